/*
 * A flat item model listing one folder's entries in name, size, type and date columns, read with
 * POSIX calls so that names that are not UTF-8 keep their raw bytes. SetFolder, SetShowHidden,
 * Refresh and the file-system watcher all lead to Reload, which reads the folder on a pool thread;
 * the answer returns on the model's thread, where Apply either resets the rows (a new folder) or
 * merges them in place (the same folder) so that persistent indexes survive. A reading counter
 * discards stale answers, and FAgain with FFollowUp folds a burst of change notices into one
 * delayed re-read. Rows are kept in EntryBefore order, on which RowFor's binary search and Resort
 * rely.
 */
#include "folderlistmodel.h"

#include "filenames.h"

#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QMimeDatabase>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names compared as people read them: runs of digits by their value ("a9"
// before "a10"), other characters without regard to case.
int NaturalCompare(const QString &A, const QString &B)
{
    // i and j advance separately because digit runs of different lengths are consumed whole.
    qsizetype i = 0, j = 0;
    while (i < A.size() && j < B.size()) {
        if (A[i].isDigit() && B[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < A.size() && A[ei].isDigit())
                ++ei;
            while (ej < B.size() && B[ej].isDigit())
                ++ej;
            // Leading zeros do not count; then the longer run is the larger.
            qsizetype zi = i, zj = j;
            // At least one digit is kept, so "000" compares as "0"; "007" and "7" tie here and
            // EntryBefore breaks the tie with a plain comparison.
            while (zi + 1 < ei && A[zi] == u'0')
                ++zi;
            while (zj + 1 < ej && B[zj] == u'0')
                ++zj;
            // Runs of equal length then compare digit by digit: "12" against "19" gives -1.
            if (ei - zi != ej - zj)
                return ei - zi < ej - zj ? -1 : 1;
            if (const int c = QStringView(A).sliced(zi, ei - zi).compare(QStringView(B).sliced(zj, ej - zj)); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        // Case folding works per UTF-16 unit, so "B" and "b" compare equal and fall to the next
        // characters.
        const QChar a = A[i].toCaseFolded(), b = B[j].toCaseFolded();
        if (a != b)
            return a < b ? -1 : 1;
        ++i;
        ++j;
    }
    // All compared characters equal: the shorter name comes first, "a" before "ab".
    if (i < A.size() || j < B.size())
        return i < A.size() ? 1 : -1;
    return 0;
}

QString Joined(const QString &Folder, const QString &Name)
{
    // Avoids a double slash when the folder is the root "/".
    return Folder.endsWith(u'/') ? Folder + Name : Folder + u'/' + Name;
}

} // namespace

TFolderListModel::TFolderListModel(QObject *Parent) : QAbstractItemModel(Parent)
{
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &Path) {
        // Notices about other paths, such as a folder just left, are ignored.
        if (Path == FFolder)
            Reload(false);
    });
}

std::atomic<int> TFolderListModel::ReadPauseMs{0};

QList<TFolderListModel::TEntry> TFolderListModel::ReadFolder(const QString &Folder, bool ShowHidden)
{
    // Read on the pool thread, hence atomic; when it is non-zero each reading sleeps that long
    // first.
    if (const int pause = ReadPauseMs.load())
        QThread::msleep(static_cast<unsigned long>(pause));
    QList<TEntry> out;
    const QByteArray folder = FileNameBytes(Folder.isEmpty() ? QStringLiteral("/") : Folder);
    // A missing or non-directory path yields an empty list, the same as an empty folder.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return out;
    // fdopendir takes over dirFd and closedir closes it; only when fdopendir fails must the
    // descriptor be closed here.
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return out;
    }
    while (const dirent *e = ::readdir(dir)) {
        const char *name = e->d_name;
        // "." and ".." are always skipped; other dot names only when hidden entries are off.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (name[0] == '.' && !ShowHidden)
            continue;
        struct stat st;
        // Links are followed; a broken one is listed as the link itself.
        if (::fstatat(dirFd, name, &st, 0) != 0 && ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        TEntry entry;
        entry.Name = FileNameFromBytes(QByteArrayView(name));
        entry.Folder = S_ISDIR(st.st_mode);
        // A folder's size is stored as 0, so size sorting never weighs a directory's own size.
        entry.Size = entry.Folder ? 0 : qint64(st.st_size);
        // Example: tv_sec 10 and tv_nsec 2500000 give 10002 milliseconds; sub-millisecond parts
        // are dropped.
        entry.Modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
        out.append(entry);
    }
    ::closedir(dir);
    return out;
}

bool TFolderListModel::EntryBefore(const TEntry &A, const TEntry &B, int Column, Qt::SortOrder Order)
{
    // Ascending: folders first, then the column, then the name; descending
    // is the exact reverse.
    if (Order == Qt::DescendingOrder)
        return EntryBefore(B, A, Column, Qt::AscendingOrder);
    // Folders come before files in ascending order and, through the swap above, after them in
    // descending order.
    if (A.Folder != B.Folder)
        return A.Folder;
    int c = 0;
    switch (Column) {
    case ColSize:
        c = A.Size < B.Size ? -1 : A.Size > B.Size ? 1 : 0;
        break;
    case ColType: {
        // section takes what follows the last dot: "archive.tar.gz" gives "gz", ".bashrc" gives
        // "bashrc"; a name without a dot gets an empty type and so sorts before those with one.
        const QString a = A.Name.section(u'.', -1), b = B.Name.section(u'.', -1);
        c = (A.Name.contains(u'.') ? a : QString()).compare(B.Name.contains(u'.') ? b : QString(), Qt::CaseInsensitive);
        break;
    }
    case ColDate:
        c = A.Modified < B.Modified ? -1 : A.Modified > B.Modified ? 1 : 0;
        break;
    default:
        break;
    }
    if (c != 0)
        return c < 0;
    c = NaturalCompare(A.Name, B.Name);
    if (c != 0)
        return c < 0;
    // The final plain comparison makes distinct names never tie, so the order is strict, as
    // lower_bound and is_sorted need.
    return A.Name < B.Name;
}

void TFolderListModel::SetFolder(const QString &Folder)
{
    QString folder = Folder;
    // A trailing slash is dropped except from the root "/", so "dir/" and "dir" count as the same
    // folder.
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (folder == FFolder) { // the same folder keeps its rows
        Reload(false);
        return;
    }
    if (!FFolder.isEmpty())
        FWatcher.removePath(FFolder);
    // The rows of the former folder go at once: their names are not this
    // folder's.
    beginResetModel();
    FFolder = folder;
    FEntries.clear();
    endResetModel();
    // A folder whose path holds raw bytes is not watched; only Refresh and SetShowHidden update
    // it.
    if (!FFolder.isEmpty() && !HoldsRawBytes(FFolder))
        FWatcher.addPath(FFolder);
    Reload(true);
}

void TFolderListModel::SetShowHidden(bool Show)
{
    if (Show == FShowHidden)
        return;
    FShowHidden = Show;
    Reload(false);
}

void TFolderListModel::Refresh() { Reload(false); }

void TFolderListModel::Reload(bool Reset)
{
    // The folder is read on a worker (a large folder, or one on a slow
    // mount, would stop the window). Another folder's reading (Reset) wins
    // over the one on its way; the same folder's waits for it: its answer is
    // newer than the rows whatever changed since, and those changes bring
    // one more reading once it is merged.
    if (!Reset && FReadingOnItsWay) {
        FAgain = true;
        return;
    }
    if (!Reset && FFollowUp)
        return; // the reading due after the pause covers it
    // Raising the counter makes every earlier reading's answer return early in its handler.
    const quint64 reading = ++FReading;
    const QString folder = FFolder;
    const bool hidden = FShowHidden;
    FLoading = true;
    FReadingOnItsWay = true;
    FAgain = false;
    // The watcher goes with the model, and the reading's answer with it.
    auto promise = std::make_shared<QPromise<QList<TEntry>>>();
    auto *watcher = new QFutureWatcher<QList<TEntry>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, reading, Reset, hidden] {
        watcher->deleteLater();
        // The reading on its way flag now belongs to the newer reading, so it is left alone.
        if (reading != FReading)
            return; // another folder's reading came after it
        FReadingOnItsWay = false;
        if (watcher->future().resultCount() == 0)
            return;
        // SetShowHidden during a reading only set FAgain; the mismatch is caught here and the
        // folder is read again at once under the new choice.
        if (hidden != FShowHidden) {
            Reload(Reset); // read under the former choice of hidden entries
            return;
        }
        FLoading = false;
        Apply(watcher->future().result(), Reset);
        if (FAgain && !FFollowUp) {
            FFollowUp = true;
            // FollowUp blocks further Reload(false) calls until this fires; capturing reading lets
            // a folder change made meanwhile cancel it.
            QTimer::singleShot(FollowUpMs, this, [this, reading] {
                FFollowUp = false;
                if (reading == FReading)
                    Reload(false);
            });
        }
    });
    watcher->setFuture(promise->future());
    // The task captures only the promise and copies of folder and hidden, so the worker touches no
    // model state.
    QThreadPool::globalInstance()->start([promise, folder, hidden] {
        promise->start();
        promise->addResult(folder.isEmpty() ? QList<TEntry>() : ReadFolder(folder, hidden));
        promise->finish();
    });
}

void TFolderListModel::Apply(QList<TEntry> Now, bool Reset)
{
    const int column = FSortColumn;
    const Qt::SortOrder order = FSortOrder;
    if (Reset) {
        beginResetModel();
        // The whole list is replaced and sorted inside one reset, so views see it only complete.
        FEntries = std::move(Now);
        std::stable_sort(FEntries.begin(), FEntries.end(),
                         [column, order](const TEntry &A, const TEntry &B) { return EntryBefore(A, B, column, order); });
        endResetModel();
        emit FolderLoaded(FFolder);
        return;
    }
    QHash<QString, qsizetype> fresh;
    for (qsizetype i = 0; i < Now.size(); ++i)
        fresh.insert(Now[i].Name, i);
    // Gone entries leave, changed ones change in place.
    for (int row = int(FEntries.size()) - 1; row >= 0; --row) {
        // Walking from the last row means a removal never shifts the rows still to visit.
        const auto at = fresh.constFind(FEntries[row].Name);
        if (at == fresh.cend()) {
            beginRemoveRows(QModelIndex(), row, row);
            FEntries.removeAt(row);
            endRemoveRows();
            continue;
        }
        const TEntry &n = Now[*at];
        TEntry &e = FEntries[row];
        // Only a differing kind, size or time counts as a change, so an unchanged entry sends no
        // dataChanged.
        if (e.Folder != n.Folder || e.Size != n.Size || e.Modified != n.Modified) {
            e = n;
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        }
    }
    // New entries come in at their place.
    QHash<QString, int> listed;
    // Rebuilt after the removals, since only names still listed should stop an insertion.
    for (int row = 0; row < FEntries.size(); ++row)
        listed.insert(FEntries[row].Name, row);
    for (const TEntry &n : std::as_const(Now))
        if (!listed.contains(n.Name))
            InsertEntry(n);
    // Changed sizes or times may have broken the order; Resort restores it.
    Resort();
    emit FolderLoaded(FFolder);
}

void TFolderListModel::InsertEntry(const TEntry &Entry)
{
    // RowFor's binary search places the entry among the sorted rows, so views get one insertion at
    // its final row.
    const int row = RowFor(Entry);
    beginInsertRows(QModelIndex(), row, row);
    FEntries.insert(row, Entry);
    endInsertRows();
}

void TFolderListModel::Resort()
{
    // A changed size or time can move an entry.
    const int column = FSortColumn;
    const Qt::SortOrder order = FSortOrder;
    // Re-sorting only when the order is broken avoids layout signals on every merge.
    if (!std::is_sorted(FEntries.cbegin(), FEntries.cend(), [column, order](const TEntry &A, const TEntry &B) {
            return EntryBefore(A, B, column, order);
        }))
        sort(column, order);
}

bool TFolderListModel::ReadEntry(const QString &Name, TEntry &Entry) const
{
    struct stat st;
    const QByteArray path = FileNameBytes(Joined(FFolder, Name));
    // As in ReadFolder: links are followed, and a broken link is described by itself.
    if (::stat(path.constData(), &st) != 0 && ::lstat(path.constData(), &st) != 0)
        return false;
    Entry.Name = Name;
    Entry.Folder = S_ISDIR(st.st_mode);
    Entry.Size = Entry.Folder ? 0 : qint64(st.st_size);
    Entry.Modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    return true;
}

int TFolderListModel::RowFor(const TEntry &Entry) const
{
    const int column = FSortColumn;
    const Qt::SortOrder order = FSortOrder;
    // lower_bound puts a new entry before the first row that does not come before it.
    return int(std::lower_bound(FEntries.cbegin(), FEntries.cend(), Entry,
                                [column, order](const TEntry &A, const TEntry &B) {
                                    return EntryBefore(A, B, column, order);
                                })
               - FEntries.cbegin());
}

void TFolderListModel::sort(int Column, Qt::SortOrder Order)
{
    FSortColumn = Column;
    FSortOrder = Order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are remembered by name before sorting, since the rows they point at will
    // move.
    const QModelIndexList before = persistentIndexList();
    // A row past the end gets a null name, which matches no listed entry and so becomes an invalid
    // index.
    QStringList names;
    for (const QModelIndex &i : before)
        names << (i.row() < FEntries.size() ? FEntries[i.row()].Name : QString());
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [Column, Order](const TEntry &A, const TEntry &B) { return EntryBefore(A, B, Column, Order); });
    QHash<QString, int> rows;
    for (int row = 0; row < FEntries.size(); ++row)
        rows.insert(FEntries[row].Name, row);
    QModelIndexList after;
    for (qsizetype k = 0; k < before.size(); ++k) {
        // Each index moves to its entry's new row in the same column; an entry no longer found
        // loses its index.
        const auto at = rows.constFind(names[k]);
        after << (at == rows.cend() ? QModelIndex() : index(*at, before[k].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString TFolderListModel::FilePath(const QModelIndex &Index) const
{
    // An invalid or foreign index stands for the folder itself.
    if (!Index.isValid() || Index.model() != this || Index.row() >= FEntries.size())
        return FFolder;
    return Joined(FFolder, FEntries[Index.row()].Name);
}

bool TFolderListModel::IsFolder(const QModelIndex &Index) const
{
    // The folder itself counts as a folder whenever one is set.
    if (!Index.isValid() || Index.row() >= FEntries.size())
        return !FFolder.isEmpty();
    return FEntries[Index.row()].Folder;
}

QModelIndex TFolderListModel::IndexOf(const QString &Path) const
{
    // A linear scan comparing joined paths; the first match is returned.
    for (int row = 0; row < FEntries.size(); ++row)
        if (Joined(FFolder, FEntries[row].Name) == Path)
            return index(row, 0);
    return {};
}

QModelIndex TFolderListModel::MakeFolder(const QString &Name)
{
    if (FReadOnly || Name.isEmpty() || Name.contains(u'/') || FFolder.isEmpty())
        return {};
    const QString path = Joined(FFolder, Name);
    TEntry made;
    // The directory is created with 0777, narrowed by the process umask; it must then be readable
    // to be listed.
    if (::mkdir(FileNameBytes(path).constData(), 0777) != 0 || !ReadEntry(Name, made))
        return {};
    // Inserted only when not yet listed; the watcher's later reload finds it present and leaves it
    // in place.
    if (!IndexOf(path).isValid())
        InsertEntry(made);
    return IndexOf(path);
}

QModelIndex TFolderListModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    // A flat model: any valid parent, or a row or column out of range, gives an invalid index.
    if (Parent.isValid() || Row < 0 || Row >= FEntries.size() || Column < 0 || Column >= ColumnCount)
        return {};
    return createIndex(Row, Column);
}

QModelIndex TFolderListModel::parent(const QModelIndex &) const { return {}; }

int TFolderListModel::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : int(FEntries.size()); }

int TFolderListModel::columnCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : ColumnCount; }

QString TFolderListModel::TypeText(const TEntry &Entry) const
{
    if (Entry.Folder)
        return QStringLiteral("Folder");
    // Qt's file classes cannot read a name that is not UTF-8: its type
    // goes by the extension, which its stray bytes do not change.
    if (HoldsRawBytes(Joined(FFolder, Entry.Name)))
        return QMimeDatabase().mimeTypeForFile(ReadableFileName(Entry.Name), QMimeDatabase::MatchExtension).comment();
    // Names that are UTF-8 get the icon provider's type text from the full path.
    return FIcons.type(QFileInfo(Joined(FFolder, Entry.Name)));
}

QVariant TFolderListModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= FEntries.size())
        return {};
    const TEntry &e = FEntries[Index.row()];
    switch (Role) {
    case Qt::DisplayRole:
        switch (Index.column()) {
        case ColName: return ReadableFileName(e.Name);
        case ColSize: return e.Folder ? QString() : QLocale::system().formattedDataSize(e.Size);
        case ColType: return TypeText(e);
        case ColDate: return QLocale::system().toString(e.Modified, QLocale::ShortFormat);
        default: return {};
        }
    case Qt::EditRole:
        // The edit starts from the readable name, which setData compares against, so an untouched
        // edit of a raw-byte name renames nothing.
        return Index.column() == ColName ? QVariant(ReadableFileName(e.Name)) : QVariant();
    case Qt::DecorationRole:
        if (Index.column() != ColName)
            return {};
        // In a folder whose name holds such bytes too.
        if (HoldsRawBytes(Joined(FFolder, e.Name))) {
            if (e.Folder)
                return FIcons.icon(QAbstractFileIconProvider::Folder);
            const QIcon byType = QIcon::fromTheme(
                QMimeDatabase().mimeTypeForFile(ReadableFileName(e.Name), QMimeDatabase::MatchExtension).iconName());
            return byType.isNull() ? FIcons.icon(QAbstractFileIconProvider::File) : byType;
        }
        return FIcons.icon(QFileInfo(Joined(FFolder, e.Name)));
    case Qt::TextAlignmentRole:
        // Sizes are right-aligned so their digits line up.
        return Index.column() == ColSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ToolTipRole:
        return Index.column() == ColName ? QVariant(ReadableFileName(Joined(FFolder, e.Name))) : QVariant();
    default:
        return {};
    }
}

QVariant TFolderListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(Section, Orientation, Role);
    switch (Section) {
    case ColName: return QStringLiteral("Name");
    case ColSize: return QStringLiteral("Size");
    case ColType: return QStringLiteral("Type");
    case ColDate: return QStringLiteral("Date Modified");
    default: return {};
    }
}

Qt::ItemFlags TFolderListModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    // Only the name column is editable, and only when the model is not read-only.
    if (!FReadOnly && Index.column() == ColName)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TFolderListModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (FReadOnly || Role != Qt::EditRole || !Index.isValid() || Index.column() != ColName
        || Index.row() >= FEntries.size())
        return false;
    const QString name = Value.toString();
    const TEntry &e = FEntries[Index.row()];
    // Returning true without renaming ends the edit as accepted.
    if (name == ReadableFileName(e.Name))
        return true; // left as it was
    // A name with a slash, or "." or "..", would point outside the entry, so it is refused.
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return false;
    const QByteArray from = FileNameBytes(Joined(FFolder, e.Name));
    const QByteArray to = FileNameBytes(Joined(FFolder, name));
    // Never over another entry.
    struct stat st;
    // An existing target, even a broken link found by lstat, refuses the rename, because rename
    // would replace it.
    if (::lstat(to.constData(), &st) == 0 || ::rename(from.constData(), to.constData()) != 0)
        return false;
    // The entry takes its new name and place at once.
    const int row = Index.row();
    // The entry leaves its row and comes back through InsertEntry, so it lands at the sorted place
    // for its new name at once.
    beginRemoveRows(QModelIndex(), row, row);
    TEntry renamed = FEntries.takeAt(row);
    endRemoveRows();
    renamed.Name = name;
    InsertEntry(renamed);
    return true;
}
