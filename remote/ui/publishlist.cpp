/*
 * Supplies the publish dialog's data: which local files to offer, their stored upload times and
 * remembered ticks, and the table model that shows them. ListPublishFiles gathers full paths
 * together with a parallel list of base folders. BuildPublishEntries turns each pair into a
 * TMyFileRec whose FileName is the path after its base, and looks up upload times and remembered
 * ticks under PublishKey, the sub-path prefix plus that name, compared in lower case. Upload times
 * are read from the projects upload file, while remembered ticks and the dialog options share the
 * publish file, with one section per project plus General. TPublishListModel owns the rows and
 * does its own sorting and tick handling.
 */
#include "publishlist.h"

#include "datafile.h"
#include "paths.h"
#include "projects.h"
#include "remotelocation.h"
#include "services.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStyle>

#include <algorithm>

namespace {

const QString GeneralSection = QStringLiteral("General");

QString WithSlash(const QString &Folder)
{
    return Folder.endsWith(u'/') ? Folder : Folder + u'/';
}

// Strips trailing slashes but keeps a lone "/": "/srv//" becomes "/srv", while "/" stays "/".
QString WithoutSlash(const QString &Folder)
{
    QString f = Folder;
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f;
}

void ListFolder(const QString &Folder, const QString &Masks, const QDateTime &Limit, QStringList &Files,
                std::atomic<bool> *Cancel)
{
    int excluded = 0;
    // The count of excluded files that ListFiles reports is discarded.
    ListFiles(WithoutSlash(Folder), Masks, true, {}, Limit, false, excluded, false, Files, Cancel);
}

// Icons are shared by theme name, or by cache key when they have no name, so many files of the
// same type store one icon. Index 0 is the generic file icon, which is also returned for files
// whose icon is null.
struct TIconList
{
    QList<QIcon> Icons;
    QHash<QString, int> ByName;
    QFileIconProvider Provider;
    TIconList() { Icons << Provider.icon(QFileIconProvider::File); }
    int IndexOf(const QFileInfo &Info)
    {
        const QIcon icon = Provider.icon(Info);
        const QString key = icon.name().isEmpty() ? QString::number(icon.cacheKey()) : icon.name();
        if (icon.isNull())
            return 0;
        auto it = ByName.constFind(key);
        if (it != ByName.constEnd())
            return *it;
        Icons << icon;
        ByName.insert(key, int(Icons.size() - 1));
        return int(Icons.size() - 1);
    }
};

TIconList &IconList()
{
    // Built on first use and kept for the program's lifetime, so an ImageIndex stays valid across
    // dialogs.
    static TIconList list;
    return list;
}

quint32 FileDateOf(const QDateTime &Time)
{
    // An invalid date maps to 0, so "no date" sorts first and, for uploads, counts as never
    // uploaded.
    return Time.isValid() ? DateTimeToFileDate(Time) : 0;
}

} // namespace

QDateTime PublishDateLimit(int Filter, const QDateTime &Now)
{
    switch (Filter) {
    case pdfToday:
        // Today means the last 24 hours, not the time since midnight; Month goes back one calendar
        // month.
        return Now.addSecs(-24 * 3600);
    case pdfWeek:
        return Now.addSecs(-168 * 3600);
    case pdfMonth:
        return Now.addMonths(-1);
    default:
        return QDateTime();
    }
}

void ListPublishFiles(const TPublishSource &Source, const QDateTime &Limit, const QStringList &PreviewCopies,
                      QStringList &Files, QStringList &BaseDirs, std::atomic<bool> *Cancel)
{
    Files.clear();
    BaseDirs.clear();
    // Root folder files come first, then the chosen entries. Each file gets exactly one base
    // folder, which keeps both lists parallel.
    if (!Source.ProjectFolder.isEmpty()) {
        const QString root = WithoutSlash(Source.ProjectFolder);
        ListFolder(root, Source.ProjectFilter, Limit, Files, Cancel);
        // Exclude filters are applied only to the root folder's listing, not to the chosen folders
        // and files.
        RemoveFilteredPaths(Files, Source.ProjectExcludeFilters, root);
        for (qsizetype i = 0; i < Files.size(); ++i)
            BaseDirs << WithSlash(root);
    }
    for (const QString &entry : Source.PublishProjectFoldersAndFiles) {
        // Cancellation is checked between entries; a folder's listing also receives the flag.
        if (Cancel && Cancel->load())
            break;
        const QFileInfo info(entry);
        if (info.isFile()) {
            Files << info.absoluteFilePath();
            BaseDirs << WithSlash(info.absolutePath());
            continue;
        }
        // A folder: its files get names that begin with the folder's own.
        const QString folder = WithoutSlash(QFileInfo(entry).absoluteFilePath());
        QStringList found;
        ListFolder(folder, Source.ProjectFilter, Limit, found, Cancel);
        // The base is the folder's parent. For example, "/data/site/img" gives the base
        // "/data/site/", so its files are named "img/a.png" and so on.
        const QString base = WithSlash(QFileInfo(folder).absolutePath());
        for (const QString &f : std::as_const(found)) {
            Files << f;
            BaseDirs << base;
        }
    }
    // The preview copies of open documents are never published.
    for (const QString &copy : PreviewCopies) {
        // The loop runs backwards so that removing a match does not skip the next entry. The match
        // is exact and case-sensitive.
        for (qsizetype i = Files.size() - 1; i >= 0; --i)
            if (Files.at(i) == copy) {
                Files.removeAt(i);
                BaseDirs.removeAt(i);
            }
    }
}

QString PublishKeyPrefix(const QString &SubPath)
{
    // An empty sub-path gives no prefix; "img" and "img/" both give "img/".
    if (SubPath.isEmpty())
        return QString();
    return SubPath.endsWith(u'/') ? SubPath : SubPath + u'/';
}

QString PublishKey(const QString &SubPath, const QString &FileName)
{
    return PublishKeyPrefix(SubPath) + FileName;
}

QHash<QString, quint32> ReadUploadTimes(const QString &ProjectName)
{
    QHash<QString, quint32> times;
    if (ProjectName.isEmpty() || !QFileInfo::exists(ProjectsUploadIniFile()))
        return times;
    const TMemDataFile file(ProjectsUploadIniFile(), QStringConverter::Utf8);
    QStringList lines;
    file.ReadSectionValues(ProjectName, lines);
    for (const QString &line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        bool ok = false;
        const quint32 n = line.mid(eq + 1).trimmed().toUInt(&ok);
        // Names are stored in lower case for case-insensitive lookups. A value that is not a
        // number is stored as 0, which counts as never uploaded.
        times.insert(line.left(eq).toLower(), ok ? n : 0);
    }
    return times;
}

bool IsUnpublished(const TMyFileRec &Rec)
{
    // For example, an uploaded stamp lower than the modified stamp, or no upload at all, makes the
    // file unpublished; equal stamps count as published.
    const quint32 up = FileDateOf(Rec.DateUploaded);
    return up == 0 || up < FileDateOf(Rec.DateModified);
}

QList<TMyFileRec> BuildPublishEntries(const QStringList &Files, const QStringList &BaseDirs, const QString &SubPath,
                                      const QHash<QString, quint32> &UploadTimes, bool OnlyUnpublished,
                                      const QStringList *Remembered, const QDateTime &Now)
{
    QList<TMyFileRec> list;
    QSet<QString> remembered;
    if (Remembered)
        for (const QString &r : *Remembered)
            remembered.insert(r.toLower());
    // Icons are looked up only for fewer than 1000 files, which keeps large lists fast; above
    // that, ImageIndex keeps its default.
    const bool icons = Files.size() < 1000;
    for (qsizetype i = 0; i < Files.size(); ++i) {
        const QFileInfo info(Files.at(i));
        // Files that vanished since listing are skipped, so the result can be shorter than Files.
        if (!info.exists())
            continue;
        TMyFileRec rec;
        rec.FullName = Files.at(i);
        rec.BaseDir = BaseDirs.value(i);
        // The name is the full path after its base. For example, "/data/site/img/a.png" with the
        // base "/data/site/" gives "img/a.png" and the Folder "img/".
        rec.FileName = rec.FullName.mid(rec.BaseDir.size());
        const qsizetype slash = rec.FileName.lastIndexOf(u'/');
        rec.Folder = slash < 0 ? QString() : rec.FileName.left(slash + 1);
        rec.DateModified = info.lastModified();
        // When the modification time is invalid, Now stands in for it, so the row shows a date and
        // counts as changed.
        if (!rec.DateModified.isValid())
            rec.DateModified = Now;
        const QString key = PublishKey(SubPath, rec.FileName);
        const quint32 up = UploadTimes.value(key.toLower(), 0);
        rec.DateUploaded = up ? FileDateToDateTime(up) : QDateTime();
        // The same test as IsUnpublished, done on the stamp already looked up.
        if (OnlyUnpublished && !(up == 0 || up < FileDateOf(rec.DateModified)))
            continue;
        if (icons)
            rec.ImageIndex = IconList().IndexOf(info);
        // Remembered lines are full keys including the sub-path, compared in lower case like the
        // upload times.
        rec.Checked = Remembered && remembered.contains(key.toLower());
        list << rec;
    }
    return list;
}

const QList<QIcon> &PublishIcons()
{
    return IconList().Icons;
}

QStringList ReadRememberedSelection(const QString &ProjectName)
{
    QStringList lines;
    if (ProjectName.isEmpty() || !QFileInfo::exists(PublishIniFile()))
        return lines;
    const TMemDataFile file(PublishIniFile(), QStringConverter::Utf8);
    file.ReadSectionValues(ProjectName, lines);
    return lines;
}

void SavePublishState(const QString &ProjectName, const QString &SubPath, const QList<TMyFileRec> &Entries,
                      bool Remember, int DateFilter, bool AutoSelect)
{
    TMemDataFile file(PublishIniFile(), QStringConverter::Utf8);
    if (!ProjectName.isEmpty()) {
        // With a sub-path, only the saved lines under the sub-path plus the first entry's top
        // folder are replaced. For example, SubPath "up" with the first entry "img/a.png" clears
        // "up/img/...". When the first entry has no folder, nothing is cleared and the new lines
        // are added to the existing ones.
        if (!SubPath.isEmpty()) {
            // Only the lines of the folder published now are replaced.
            const QString first = Entries.isEmpty() ? QString() : Entries.first().FileName;
            const qsizetype sep = first.indexOf(u'/');
            if (sep >= 0) {
                const QString prefix = PublishKeyPrefix(SubPath) + first.left(sep + 1);
                QStringList lines;
                file.ReadSectionValues(ProjectName, lines);
                lines.erase(std::remove_if(lines.begin(), lines.end(),
                                           [&](const QString &l) { return l.startsWith(prefix, Qt::CaseInsensitive); }),
                            lines.end());
                file.EraseSection(ProjectName);
                for (const QString &l : std::as_const(lines))
                    file.WriteValue(ProjectName, l);
            }
        } else {
            // A whole-project publish replaces the project's entire remembered selection.
            file.EraseSection(ProjectName);
        }
        // Only ticked rows are written, and only when Remember is on; so unticking Remember clears
        // the selection that was saved before.
        if (Remember)
            for (const TMyFileRec &rec : Entries)
                if (rec.Checked)
                    file.WriteValue(ProjectName, PublishKey(SubPath, rec.FileName));
    }
    // The options are written even without a project name.
    file.WriteInteger(GeneralSection, QStringLiteral("DateFilter"), DateFilter);
    file.WriteBool(GeneralSection, QStringLiteral("AutoSelectUnpublished"), AutoSelect);
    try {
        file.UpdateFile();
    } catch (const EDataFileError &) {
        // The state is a convenience: an unwritable settings folder loses it.
    }
}

void ReadPublishOptions(bool &AutoSelect, int &DateFilter)
{
    AutoSelect = true;
    DateFilter = 0;
    if (!QFileInfo::exists(PublishIniFile()))
        return;
    const TMemDataFile file(PublishIniFile(), QStringConverter::Utf8);
    AutoSelect = file.ReadBool(GeneralSection, QStringLiteral("AutoSelectUnpublished"), true);
    DateFilter = file.ReadInteger(GeneralSection, QStringLiteral("DateFilter"), 0);
    // An out-of-range saved value falls back to Show All.
    if (DateFilter < pdfShowAll || DateFilter > pdfMonth)
        DateFilter = pdfShowAll;
}

// ---- TPublishListModel ----

TPublishListModel::TPublishListModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TPublishListModel::SetEntries(QList<TMyFileRec> Entries)
{
    beginResetModel();
    FEntries = std::move(Entries);
    // After new rows arrive, no column counts as sorted, so the next header click sorts in
    // ascending order.
    FSortColumn = -1;
    endResetModel();
}

void TPublishListModel::RemoveEntry(int Row)
{
    if (Row < 0 || Row >= FEntries.size())
        return;
    beginRemoveRows(QModelIndex(), Row, Row);
    FEntries.removeAt(Row);
    endRemoveRows();
}

void TPublishListModel::SetChecked(int Row, bool Checked)
{
    // Out-of-range rows and unchanged ticks are ignored, so no needless dataChanged is emitted.
    if (Row < 0 || Row >= FEntries.size() || FEntries[Row].Checked == Checked)
        return;
    FEntries[Row].Checked = Checked;
    emit dataChanged(index(Row, 0), index(Row, ColCount - 1));
}

void TPublishListModel::SetAllChecked(bool Checked)
{
    for (TMyFileRec &rec : FEntries)
        rec.Checked = Checked;
    if (!FEntries.isEmpty())
        emit dataChanged(index(0, 0), index(int(FEntries.size()) - 1, ColCount - 1));
}

void TPublishListModel::CheckUnpublished()
{
    for (TMyFileRec &rec : FEntries)
        if (IsUnpublished(rec))
            rec.Checked = true;
    if (!FEntries.isEmpty())
        emit dataChanged(index(0, 0), index(int(FEntries.size()) - 1, ColCount - 1));
}

QColor TPublishListModel::CheckedColor()
{
    // A lighter blue on a dark theme keeps the ticked colour readable.
    return DarkThemeActive() ? QColor(102, 172, 233) : QColor(0, 0, 255);
}

void TPublishListModel::sort(int Column, Qt::SortOrder Order)
{
    // A stable sort keeps rows with equal keys in their earlier order. Descending order swaps the
    // arguments instead of reversing the result, which keeps that stability. Dates are compared as
    // file-date numbers, so missing dates (0) come first.
    if (Column < 0 || Column >= ColCount)
        return;
    emit layoutAboutToBeChanged();
    auto less = [Column](const TMyFileRec &A, const TMyFileRec &B) {
        switch (Column) {
        case ColFileName:
            return A.FileName.toLower() < B.FileName.toLower();
        case ColDirectory:
            return A.Folder.toLower() < B.Folder.toLower();
        case ColModified:
            return FileDateOf(A.DateModified) < FileDateOf(B.DateModified);
        default:
            return FileDateOf(A.DateUploaded) < FileDateOf(B.DateUploaded);
        }
    };
    if (Order == Qt::AscendingOrder)
        std::stable_sort(FEntries.begin(), FEntries.end(), less);
    else
        std::stable_sort(FEntries.begin(), FEntries.end(),
                         [&less](const TMyFileRec &A, const TMyFileRec &B) { return less(B, A); });
    FSortColumn = Column;
    FSortOrder = Order;
    emit layoutChanged();
}

void TPublishListModel::SortByHeaderClick(int Column)
{
    // A click on the column already sorted ascending sorts it descending; any other click sorts
    // ascending. For example, clicking Modified three times gives ascending, then descending, then
    // ascending.
    const bool descending = Column == FSortColumn && FSortOrder == Qt::AscendingOrder;
    sort(Column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int TPublishListModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FEntries.size());
}

int TPublishListModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : ColCount;
}

QString TPublishListModel::DateText(const QDateTime &Time)
{
    return Time.isValid() ? QLocale().toString(Time, QLocale::ShortFormat) : QStringLiteral("n/a");
}

QVariant TPublishListModel::data(const QModelIndex &Index, int Role) const
{
    // Rows past the end, which can occur during a removal, give no data.
    if (!Index.isValid() || Index.row() >= FEntries.size())
        return {};
    const TMyFileRec &rec = FEntries.at(Index.row());
    switch (Role) {
    case Qt::DisplayRole:
        switch (Index.column()) {
        case ColFileName:
            return rec.FileName;
        case ColDirectory:
            return rec.Folder;
        case ColModified:
            return DateText(rec.DateModified);
        case ColUploaded:
            return DateText(rec.DateUploaded);
        }
        break;
    case Qt::CheckStateRole:
        if (Index.column() == ColFileName)
            return rec.Checked ? Qt::Checked : Qt::Unchecked;
        break;
    case Qt::DecorationRole:
        if (Index.column() == ColFileName)
            return PublishIcons().value(rec.ImageIndex);
        break;
    case Qt::ForegroundRole:
        // The foreground is set for every column of a ticked row; the delegate adjusts it for
        // selected rows.
        if (rec.Checked)
            return QBrush(CheckedColor());
        break;
    case Qt::ToolTipRole:
        return rec.FullName;
    }
    return {};
}

bool TPublishListModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    // Only the check state of the file name column can be edited. The call returns true even when
    // the tick did not change.
    if (!Index.isValid() || Role != Qt::CheckStateRole || Index.column() != ColFileName)
        return false;
    SetChecked(Index.row(), Value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TPublishListModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Index.column() == ColFileName)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TPublishListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return {};
    switch (Section) {
    case ColFileName:
        return tr("File name");
    case ColDirectory:
        return tr("Directory");
    case ColModified:
        return tr("Modified");
    case ColUploaded:
        return tr("Uploaded");
    }
    return {};
}
