/*
 * Supplies the data side of the file picker: per-extension size limits, node records built from
 * the disk, captions, filter matching and scoring, batch sizing, the project walk and the joined
 * text of the chosen files. MakeFileNodeInfo uses the threshold functions to set the flags that
 * FileNodeCaption shows. FilterMatches decides whether a node is listed, and FilterScore decides
 * how it ranks.
 */
#include "aifilepicker.h"

#include "fuzzy.h"
#include "paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVarLengthArray>

QStringList RecentlySentFiles;
QStringList RememberedFileSelection;

// An unknown value gives an empty caption.
QString FileCategoryCaption(TFileCategory C)
{
    switch (C) {
    case fcAdditional: return QStringLiteral("Manually Added Files");
    case fcSuggested: return QStringLiteral("Suggested Files");
    case fcRecentlySent: return QStringLiteral("Recently Sent Files");
    case fcOpen: return QStringLiteral("Open Files");
    case fcProject: return QStringLiteral("Project Files");
    }
    return QString();
}

namespace {

// Returns the last extension with its dot, lower-cased, only when the dot lies after the last "/"
// or "\". Both "dir.v/file" and "README" give an empty string.
QString LowerSuffix(const QString &FileName)
{
    const qsizetype dot = FileName.lastIndexOf(u'.');
    const qsizetype slash = std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    return dot > slash ? FileName.mid(dot).toLower() : QString();
}

bool IsPickerImage(const QString &Ext)
{
    return Ext == u".png" || Ext == u".jpg" || Ext == u".jpeg" || Ext == u".gif" || Ext == u".webp";
}

} // namespace

// Images and PDFs get fixed limits of 1 MiB and 5 MiB, whatever the text setting is; every other
// file uses TextThreshold.
qint64 SizeThresholdFor(const QString &FileName, qint64 TextThreshold)
{
    const QString ext = LowerSuffix(FileName);
    if (IsPickerImage(ext))
        return 1048576;
    if (ext == u".pdf")
        return 5242880;
    return TextThreshold;
}

// The same split applies to the hard limit: 5 MiB for images and 32 MiB for PDFs.
qint64 TooLargeThresholdFor(const QString &FileName, qint64 TextThreshold)
{
    const QString ext = LowerSuffix(FileName);
    if (IsPickerImage(ext))
        return 5242880;
    if (ext == u".pdf")
        return 33554432;
    return TextThreshold;
}

TFileNodeInfo MakeFileNodeInfo(const QString &FullName, const QString &ProjectFolder, qint64 SizeThreshold,
                               qint64 TooLargeThreshold, const QStringList &AlreadySentLower)
{
    TFileNodeInfo n;
    n.FullName = FullName;
    const QString folder = ProjectFolder.toLower();
    // The prefix test ignores case. FileName keeps the original case because it is cut from the
    // full name at the folder's length, while BaseDir stays lower-cased.
    if (!folder.isEmpty() && FullName.toLower().startsWith(folder)) {
        n.BaseDir = folder;
        n.FileName = FullName.mid(folder.size());
    } else
        n.FileName = FullName;
    // Only "/" separates folders here, so a name that uses "\" gets an empty Folder.
    const qsizetype slash = n.FileName.lastIndexOf(u'/');
    n.Folder = slash >= 0 ? n.FileName.left(slash + 1) : QString();
    const QFileInfo fi(FullName);
    // A missing file keeps size 0 and an invalid time, so neither size flag is set when the
    // threshold is positive.
    if (fi.exists()) {
        n.FileSize = fi.size();
        n.DateModified = fi.lastModified();
        if (!n.DateModified.isValid())
            n.DateModified = QDateTime::currentDateTime();
    }
    // AlreadySentLower must hold lower-cased full paths, since only FullName is lowered for this
    // test.
    n.AlreadySent = AlreadySentLower.contains(FullName.toLower());
    n.ExceedsSizeThreshold = n.FileSize > SizeThresholdFor(FullName, SizeThreshold);
    n.ExceedsTooLargeThreshold = n.FileSize > TooLargeThresholdFor(FullName, TooLargeThreshold);
    return n;
}

QString FileNodeCaption(const TFileNodeInfo &Info)
{
    QString s = Info.FileName;
    // The hard limit wins, so a file over both limits shows only "[TOO LARGE]".
    if (Info.ExceedsTooLargeThreshold)
        s += QStringLiteral(" [TOO LARGE]");
    else if (Info.ExceedsSizeThreshold)
        s += QStringLiteral(" [LARGE]");
    if (Info.AlreadySent)
        s += QStringLiteral(" [SENT]");
    return s;
}

QString FileSizeText(qint64 Size)
{
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    double v = double(Size);
    int unit = 0;
    // Divides by 1024 until the value is below 1024 or the unit is TB. Example: 12800 bytes give
    // 12.50 KB.
    while (v >= 1024 && unit < 4) {
        v /= 1024;
        ++unit;
    }
    return QString::asprintf("%.2f %s", v, units[unit]);
}

bool FilterMatches(const QString &Filter, QStringView FileName, QStringView Folder)
{
    if (Filter.isEmpty())
        return true;
    // The filter matches the shown name or the folder put before it. The
    // name ends that longer text, so a match in the name is one in the
    // longer text too: one in-order scan over folder and name decides, with
    // the fuzzy matcher's rules ("/" is "\", case ignored, a blank is any
    // one character), and without building the joined text.
    if (FileName.isEmpty() && Folder.isEmpty())
        return false;
    auto fold = [](char16_t U) -> char16_t {
        if (U < 128)
            return U == u'\\' ? u'/' : (U >= u'A' && U <= u'Z') ? char16_t(U + 32) : U;
        // Non-ASCII units are folded one at a time through QChar, so surrogate pairs are compared
        // unfolded.
        return QChar(U).toLower().unicode();
    };
    // The filter folded once; most names fail, so the scan is the hot loop.
    QVarLengthArray<char16_t, 64> want;
    for (const QChar c : Filter)
        want.push_back(fold(c.unicode()));
    const char16_t *w = want.constData();
    const char16_t *const wEnd = w + want.size();
    // The filter position w carries over from Folder into FileName, so the filter may match partly
    // in each. For example, "smc" matches folder "src/" with name "main.cpp" through s, m and c.
    for (const QStringView piece : {Folder, FileName}) {
        const char16_t *p = piece.utf16();
        const char16_t *const end = p + piece.size();
        for (; p < end; ++p) {
            if (*w == u' ' || fold(*p) == *w) {
                if (++w == wEnd)
                    return true;
            }
        }
    }
    return false;
}

long double FilterScore(const QString &Filter, const QString &FileName, const QString &Folder)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const QString bare = slash >= 0 ? FileName.mid(slash + 1) : FileName;
    const long double s = FuzzyPathScore(Filter, bare);
    long double result = s;
    if (!Folder.isEmpty()) {
        // With a folder, the better of the bare-name and whole-name scores is taken, and 100 is
        // added only when the bare name scored above zero. Scores of 5 and 8 give 108, and a
        // filter equal to the bare name then gives 1080.
        const long double a = std::max(s, FuzzyPathScore(Filter, FileName));
        result = s > 0 ? a + 100 : a;
    }
    if (Filter.toLower() == bare.toLower())
        result *= 10;
    return result;
}

int ProjectBatchSize(int Count)
{
    // Example: 300 files give 30, raised to 50; 1200 files give 120; 5000 files give 500, capped
    // at 200.
    return std::clamp(Count / 10, 50, 200);
}

int ProjectBatchCount(int Count)
{
    const int size = ProjectBatchSize(Count);
    // Ceiling division: 130 files in batches of 50 make 3 batches, and 0 files make 0.
    return (Count + size - 1) / size;
}

QStringList ListProjectFiles(const QString &Root, const QString &FileTypes, const QStringList &ExcludeFilters,
                             std::atomic<bool> *Cancel)
{
    QStringList files;
    int excluded = 0;
    QString root = Root;
    while (root.endsWith(u'/'))
        root.chop(1);
    ListFiles(root, FileTypes, true, nullptr, QDateTime(), true, excluded, false, files, Cancel);
    RemoveFilteredPaths(files, ExcludeFilters, root);
    return files;
}

void AddRecentlySentFile(const QString &Path)
{
    // A path already in the list moves to the front instead of appearing twice. The match is
    // case-sensitive, and the list is cut to ten entries.
    RecentlySentFiles.removeOne(Path);
    RecentlySentFiles.prepend(Path);
    while (RecentlySentFiles.size() > 10)
        RecentlySentFiles.removeLast();
}

QString SelectedFilesContent(const std::vector<TFileNodeInfo> &Files)
{
    QString out;
    bool first = true;
    for (const TFileNodeInfo &f : Files) {
        QFile file(f.FullName);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        QString text;
        // Detection relies on a byte-order mark in the data; without one, the bytes are read as
        // UTF-8.
        if (auto enc = QStringConverter::encodingForData(bytes)) {
            QStringDecoder d(*enc);
            text = d(bytes);
        } else
            text = QString::fromUtf8(bytes);
        // Order matters: CRLF and lone CR become LF first, so the final LF-to-CRLF pass never
        // doubles an existing CR.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        text.replace(u'\n', QStringLiteral("\r\n"));
        if (!first)
            out += QStringLiteral("\r\n");
        first = false;
        QString name = f.FileName;
        name.replace(u'\\', u'/');
        // Each file becomes "---", its name with "/" separators, "---" and its text, with blocks
        // joined by a CRLF. Files that cannot be opened are skipped without notice.
        out += QStringLiteral("---\r\n") + name + QStringLiteral("\r\n---\r\n") + text;
    }
    // The closing "---" is added only when at least one file was read, so a set with no readable
    // files gives an empty string.
    if (!first)
        out += QStringLiteral("\r\n---");
    return out;
}
