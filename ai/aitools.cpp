/*
 * Resolves tool paths against a base folder and checks whether they stay inside it, reads files as
 * numbered line ranges, lists and walks folders, matches PCRE2 patterns on UTF-8 bytes, tracks
 * running searches, and parses and applies SEARCH/REPLACE diff blocks. Paths start at
 * AIToolBaseFolder (the project root, else the active local document's folder) and pass through
 * ResolveAIToolPath and CheckAIToolPath, which reading, listing and the outside-path check all
 * share. Running content and glob searches sit in one process-wide registry under two locks, with
 * cancelled keys in one shared set. Diff text is meant to pass ValidateSearchReplaceBlocks, then
 * ParseSearchReplaceBlocks, then ApplyDiffBlocksToText, which applies the blocks in order of start
 * line.
 */
#include "aitools.h"

#include "aitoolround.h"
#include "constants.h"
#include "myunicode.h"
#include "paths.h"
#include "projects.h"
#include "textfile.h"
#include "threadedglob.h"
#include "threadedsearch.h"

// PCRE2 needs its code unit width defined before its header; 8 selects the byte API that
// TToolRegex runs on UTF-8 data.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Every tool text built in this file uses CR LF line breaks.
const QString CRLF = QStringLiteral("\r\n");
// Returned in place of a result when a relative path has no base folder to resolve against.
const QString NoBaseText =
    QStringLiteral("No project is open and no file is currently active. Open a project or file first.");

// True for any C0 control character or DEL, so names with embedded breaks or tabs can be refused.
bool HasControlChars(const QString &S)
{
    for (const QChar c : S)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// The last path step after backslashes become slashes: "a\b/c.txt" gives "c.txt", and a name
// ending in a slash gives an empty string.
QString FileNamePart(const QString &Path)
{
    const QString p = BackslashesToSlashes(Path);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

// "." and ".." steps and doubled separators resolved without the file
// system (".." above the root stays at the root).
QString PlainPath(const QString &Path)
{
    // Example: "/a/./b//../c/" gives "/a/c/"; the relative "x/../../y" keeps its extra step as
    // "../y", while an absolute path drops such a step.
    const bool absolute = Path.startsWith(u'/');
    QStringList out;
    for (const QString &part : Path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // A ".." only cancels a real step; after a kept ".." it stacks, so "../../a" stays as
            // it is.
            if (!out.isEmpty() && out.last() != u"..")
                out.removeLast();
            else if (!absolute)
                out << part;
            continue;
        }
        out << part;
    }
    QString r = (absolute ? QStringLiteral("/") : QString()) + out.join(u'/');
    if (Path.endsWith(u'/') && !r.endsWith(u'/'))
        r += u'/';
    return r;
}

// realpath resolves every link, "." and ".." on the file system and needs a PATH_MAX buffer; an
// empty result means the path is missing or cannot be resolved.
QString RealOf(const QString &Path)
{
    char buf[PATH_MAX];
    const QByteArray p = QFile::encodeName(Path);
    if (!realpath(p.constData(), buf))
        return QString();
    return QFile::decodeName(QByteArray(buf));
}

// lstat does not follow the last link, so a dangling link still counts as existing.
bool LExists(const QString &Path)
{
    struct stat st;
    return lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

// Loaded is true only when a project is selected, its folder record loads and its root is not
// empty; otherwise the returned record should not be used.
TProjectFolder CurrentProject(bool &Loaded)
{
    TProjectFolder p;
    Loaded = !SelectedProject.isEmpty() && LoadProjectFolder(SelectedProject, p) && !p.RootFolder.isEmpty();
    return p;
}

// Whether the hook reports an open project root; this decides whether tool file names are shown in
// full or by file name only.
bool ProjectIsCurrent()
{
    return AIToolRoundHooks.ProjectRoot && !AIToolRoundHooks.ProjectRoot().isEmpty();
}

} // namespace

// ---- base folder and paths

QString AIToolBaseFolder()
{
    // The project root wins; a non-empty result always ends with a slash.
    const QString root = AIToolRoundHooks.ProjectRoot ? AIToolRoundHooks.ProjectRoot() : QString();
    if (!root.isEmpty())
        return IncludeTrailingSlash(BackslashesToSlashes(root));
    const QString doc = AIToolRoundHooks.ActiveDocumentFile ? AIToolRoundHooks.ActiveDocumentFile() : QString();
    // Remote documents give no base; a local one gives its folder with a trailing slash, so
    // "/home/u/x.txt" gives "/home/u/".
    if (!doc.isEmpty() && !IsRemotePath(doc)) {
        const QString d = BackslashesToSlashes(doc);
        const int slash = d.lastIndexOf(u'/');
        if (slash >= 0)
            return d.left(slash + 1);
    }
    return QString();
}

bool IsRefusedToolPath(const QString &Path)
{
    // The control character check uses the untrimmed text, so a trailing newline also refuses the
    // path.
    const QString p = BackslashesToSlashes(Path.trimmed());
    if (HasControlChars(Path))
        return true;
    // Drive-letter forms such as "C:" or "c:/x" are refused.
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter())
        return true;
    // A leading double slash is refused, including a leading backslash pair, since backslashes
    // were turned into slashes first.
    return p.startsWith(QStringLiteral("//"));
}

QString ResolveAIToolPath(const QString &Path, const QString &Base)
{
    // "./" prefixes are stripped repeatedly, so "././a" becomes "a".
    QString p = BackslashesToSlashes(Path).trimmed();
    while (p.startsWith(QStringLiteral("./")))
        p.remove(0, 2);
    // An empty name or "." names the base folder itself.
    if (p.isEmpty() || p == u".")
        return Base;
    // Absolute and refused forms pass through unchanged, so later checks see them as given.
    if (p.startsWith(u'/') || IsRefusedToolPath(p))
        return p;
    // A relative name without a base gives an empty result meaning "no base"; the process's
    // current folder is never used.
    if (Base.isEmpty())
        return QString();
    return IncludeTrailingSlash(Base) + p;
}

QString ResolveAIToolFolder(const QString &Path, const QString &Base)
{
    // An empty result stays empty so callers can still tell that no base was available.
    const QString r = ResolveAIToolPath(Path, Base);
    return r.isEmpty() ? r : IncludeTrailingSlash(r);
}

QString RealToolPath(const QString &Path)
{
    // A relative path cannot be looked up on disk, so only its plain form is returned.
    const QString plain = PlainPath(Path);
    if (!plain.startsWith(u'/'))
        return plain;
    // The longest existing part, resolved through links; the rest in plain
    // form. Walking part by part lets ".." after a link step out of the
    // link's target as the system does.
    const QStringList parts = Path.split(u'/', Qt::SkipEmptyParts);
    QString cur = QStringLiteral("/");
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part == u".")
            continue;
        const QString next = cur.endsWith(u'/') ? cur + part : cur + u'/' + part;
        // From the first missing step on nothing can be resolved, so the rest is appended and
        // cleaned in plain form: "/tmp/new/../f" with "/tmp/new" missing gives "/tmp/f".
        if (!LExists(next)) {
            QString rest = next;
            for (int j = i + 1; j < parts.size(); ++j)
                rest += u'/' + parts[j];
            return PlainPath(rest);
        }
        // Each existing prefix is resolved anew, so a link met midway is followed before the next
        // step is added.
        const QString r = RealOf(next);
        if (r.isEmpty())
            return QString(); // a loop or an unreadable link
        cur = r;
    }
    // Every step existed, so cur is the fully resolved real path.
    return cur;
}

TAIToolPathCheck CheckAIToolPath(const QString &Path, const QString &Base)
{
    // Refused forms report Full and Real as given and never reach the containment test.
    TAIToolPathCheck c;
    if (IsRefusedToolPath(Path)) {
        c.Refused = true;
        c.Full = c.Real = Path;
        return c;
    }
    const QString resolved = ResolveAIToolPath(Path, Base);
    // NoBase is set when a relative path has no base; Full and Real stay empty.
    if (resolved.isEmpty()) {
        c.NoBase = true;
        return c;
    }
    c.Full = NormalizeLocalPath(resolved);
    // Real is empty only when an existing step fails to resolve, which is then treated as refused.
    c.Real = RealToolPath(c.Full);
    if (c.Real.isEmpty()) {
        c.Refused = true;
        c.Real = c.Full;
        return c;
    }
    // Without a base there is nothing to be inside of, so Inside is not set.
    if (Base.isEmpty())
        return c;
    // The base is resolved the same way, so links on either side are compared by their real paths.
    QString realBase = RealToolPath(ExcludeTrailingSlash(Base));
    if (realBase.isEmpty())
        return c;
    realBase = ExcludeTrailingSlash(realBase);
    const QString r = ExcludeTrailingSlash(c.Real);
    // Inside when the real path equals the base or lies below it; the added slash keeps "/p/ab"
    // from counting as inside "/p/a". A base that resolves to the root becomes empty here and
    // contains everything.
    c.Inside = r == realBase || r.startsWith(realBase + u'/') || realBase == u"";
    return c;
}

// The same check against the current base folder.
TAIToolPathCheck CheckAIToolPath(const QString &Path) { return CheckAIToolPath(Path, AIToolBaseFolder()); }

bool ResolveAIToolFile(const QString &FileName, QString &DisplayName, QString &FullPath)
{
    // With a project open the name is shown as given; otherwise only its file name part is shown.
    DisplayName = ProjectIsCurrent() ? FileName : FileNamePart(FileName);
    if (IsRefusedToolPath(FileName)) {
        FullPath.clear();
        return false;
    }
    const QString r = ResolveAIToolPath(FileName, AIToolBaseFolder());
    // Without a base folder a relative name names nothing: the process's
    // current folder is never used.
    FullPath = r.isEmpty() ? QString() : NormalizeLocalPath(r);
    if (FullPath.isEmpty())
        return false;
    // True only when the path exists and is not a folder; FullPath stays set on a miss, so callers
    // can tell "not found" from "no base".
    QFileInfo fi(FullPath);
    return fi.exists() && !fi.isDir();
}

QString ResolveAIChatFileLink(const QString &Link, const QString &Base)
{
    // A link may carry a "|" suffix after the file name; only the name is resolved and the suffix
    // is kept, so "a.txt|12" with base "/p/" gives the normalized "/p/a.txt" followed by "|12".
    const qsizetype bar = Link.indexOf(u'|');
    const QString name = bar < 0 ? Link : Link.left(bar);
    // Empty or refused names, and relative names without a base, return the link unchanged.
    if (name.trimmed().isEmpty() || IsRefusedToolPath(name))
        return Link;
    const QString full = ResolveAIToolPath(name, Base);
    if (full.isEmpty())
        return Link;
    return NormalizeLocalPath(full) + (bar < 0 ? QString() : Link.mid(bar));
}

QStringList AIToolOutsidePaths(const QString &Name, const QJsonObject &Args)
{
    // The path arguments are gathered per tool name; any other tool name gives an empty list.
    QStringList paths;
    QJsonObject a = Args;
    const auto str = [&a](const char *K) { return a.value(QString::fromLatin1(K)).toString(); };
    if (Name == u"read_file" || Name == u"write_entire_file" || Name == u"apply_diff")
        paths << str("filename");
    else if (Name == u"list_files")
        paths << str("path");
    else if (Name == u"glob")
        paths << str("cwd");
    else if (Name == u"search_content") {
        QJsonArray files, dirs;
        GetJsonArrayParam(a, QStringLiteral("files"), files);
        GetJsonArrayParam(a, QStringLiteral("directories"), dirs);
        for (const QJsonValue &v : files)
            if (!v.toString().trimmed().isEmpty())
                paths << v.toString();
        // Directories are considered only when no files are given.
        if (files.isEmpty())
            for (const QJsonValue &v : dirs)
                paths << v.toString();
    } else
        return {};
    const QString base = AIToolBaseFolder();
    QStringList out;
    for (const QString &p : paths) {
        // An empty path means the base folder for the listing tools and is skipped; for read_file
        // (the only handled name starting with 'r'), write_entire_file and apply_diff it is still
        // checked.
        if (p.trimmed().isEmpty() && !Name.startsWith(u'r') && Name != u"write_entire_file" && Name != u"apply_diff")
            continue; // the base folder itself
        const TAIToolPathCheck c = CheckAIToolPath(p, base);
        // Paths with no base are left out here.
        if (c.NoBase)
            continue; // answered with the no-project text
        // Refused paths are reported as given; paths outside the base are reported by their real
        // path, which shows where a link leads.
        if (c.Refused || !c.Inside)
            out << (c.Refused ? p : c.Real);
    }
    return out;
}

// ---- files

bool IsBinaryHead(const QByteArray &Head)
{
    // A view on the first 64 KiB: no copy of the file's bytes.
    const QByteArrayView h(Head.constData(), std::min<qsizetype>(Head.size(), 64 * 1024));
    // A UTF-16 byte-order mark means text, even though such text holds zero bytes.
    if (h.startsWith("\xFF\xFE") || h.startsWith("\xFE\xFF"))
        return false;
    // Otherwise any zero byte in the first 64 KiB marks the file as binary.
    return memchr(h.data(), 0, size_t(h.size())) != nullptr;
}

bool IsRegularToolFile(const QString &Path, qint64 *Size)
{
    struct stat st;
    // stat follows links, so a link to a regular file passes, while folders, devices and pipes
    // fail; Size is written only on success.
    if (stat(QFile::encodeName(Path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (Size)
        *Size = qint64(st.st_size);
    return true;
}

namespace {

// Wraps content in a file element with its path element, each part on its own CRLF-separated line.
QString Frame(const QString &Display, const QString &Inner)
{
    return QStringLiteral("<file>") + CRLF + QStringLiteral("<path>") + Display + QStringLiteral("</path>") + CRLF +
           Inner + CRLF + QStringLiteral("</file>");
}

// The text of a file too large to read whole: the lines From..To (1-based)
// decoded, the line count and whether the last line ends with a break.
// Lines are split at LF (a CR before it is dropped).
void StreamLines(const QString &Path, bool Utf8, int From, int To, QStringList &Lines, int &Count, bool &EndsWithBreak)
{
    // Example: "a\nb" gives Count 2 and EndsWithBreak false; "a\nb\n" reaches the end with n 2 and
    // lastBreak true, adds an empty third line, and gives Count 3 and EndsWithBreak true.
    Lines.clear();
    Count = 0;
    EndsWithBreak = false;
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the file cannot be read");
    QByteArray line;
    int n = 0;
    bool lastBreak = true;
    while (!f.atEnd()) {
        // At most 16 MiB is read per call, so a longer line arrives in pieces; lastBreak tells
        // whether the previous piece ended a line.
        line = f.readLine(16 * 1024 * 1024);
        if (line.isEmpty())
            break;
        if (!lastBreak) {
            // the rest of a line longer than one read: counts to the same line
            if (n >= From && n <= To && !Lines.isEmpty()) {
                // A piece is appended only to a line that is being kept; for skipped lines only
                // the break state is followed.
                QByteArray b = line;
                lastBreak = b.endsWith('\n');
                while (b.endsWith('\n') || b.endsWith('\r'))
                    b.chop(1);
                Lines.last() += Utf8 ? QString::fromUtf8(b) : QString::fromLatin1(b);
            } else
                lastBreak = line.endsWith('\n');
            continue;
        }
        ++n;
        lastBreak = line.endsWith('\n');
        if (n >= From && n <= To) {
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            Lines << (Utf8 ? QString::fromUtf8(line) : QString::fromLatin1(line));
        }
    }
    // A final break starts an empty last line, as in the whole-file reading.
    if (lastBreak && n > 0) {
        ++n;
        if (n >= From && n <= To)
            Lines << QString();
    }
    // An empty stream still reports one line.
    Count = std::max(n, 1);
    EndsWithBreak = lastBreak && n > 0;
}

} // namespace

QString AIToolReadFile(const QString &FileName, int LineFrom, int LineTo)
{
    QString display, full;
    // Resolving first sets the display name, so every error below is framed under it.
    const bool exists = ResolveAIToolFile(FileName, display, full);
    const auto error = [&](const QString &E) { return Frame(display, QStringLiteral("<error>") + E + QStringLiteral("</error>")); };
    // Refusal is tested before the missing base because both leave full empty.
    if (IsRefusedToolPath(FileName))
        return error(QStringLiteral("This path form is not allowed here."));
    if (full.isEmpty())
        return error(NoBaseText);
    if (!exists)
        return error(QStringLiteral("File not found."));
    qint64 size = 0;
    // Folders, devices and pipes are refused before any byte is read.
    if (!IsRegularToolFile(full, &size))
        return error(QStringLiteral("Not a regular file; it is not read."));
    QByteArray head;
    {
        QFile f(full);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(("File \"" + full + "\" cannot be opened for reading").toStdString());
        // Only the first 64 KiB is read for the binary test; the block closes the file before the
        // full decode.
        head = f.read(64 * 1024);
    }
    if (IsBinaryHead(head))
        return error(QStringLiteral("Binary file (") + QString::number(size) +
                     QStringLiteral(" bytes); its content is not shown."));

    QStringList lines;
    int n = 0;
    bool endsWithBreak = false;
    // Files up to 32 MiB are decoded whole with encoding detection; larger files are streamed and
    // must be UTF-8.
    const bool whole = size <= 32ll * 1024 * 1024;
    QString text;
    QList<qsizetype> starts;
    if (whole) {
        const TEncoding *enc = nullptr;
        bool detected = false;
        // Breaks become CRLF, so each line start can be found with one scan.
        text = EnsureCRLFLineBreaks(DecodeFileText(full, enc, detected));
        if (text.isEmpty())
            return Frame(display, QStringLiteral("<notice>File is empty.</notice>"));
        // starts holds the offset of every line: "a\r\nb\r\n" gives 0, 3 and 6, so n is 3 with an
        // empty last line, the same count StreamLines gives.
        starts << 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\r') {
                if (i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                starts << i + 1;
            } else if (c == u'\n')
                starts << i + 1;
        }
        n = int(starts.size());
        endsWithBreak = text.endsWith(u'\n') || text.endsWith(u'\r');
    }
    // A zero LineFrom means the first line and a zero LineTo means the last line.
    int from = LineFrom == 0 ? 1 : LineFrom;
    int to = LineTo == 0 ? INT_MAX : LineTo;
    from = std::max(from, 1);
    if (!whole) {
        if (size == 0)
            return Frame(display, QStringLiteral("<notice>File is empty.</notice>"));
        // Streaming decodes only UTF-8, so a large file with a UTF-16 mark is refused.
        const bool utf8 = !head.startsWith("\xFF\xFE") && !head.startsWith("\xFE\xFF");
        if (!utf8)
            return error(QStringLiteral("File is too large to be read in this encoding."));
        // The span is cut before the file is read, so only these lines are kept.
        const qint64 wantTo = LineTo == 0 ? qint64(from) + 499 : std::min<qint64>(to, qint64(from) + 499);
        StreamLines(full, true, from, int(wantTo), lines, n, endsWithBreak);
    }
    // requested is the span asked for before capping and feeds the notice; with no LineTo it is
    // the total count minus from plus one.
    const qint64 requested = (LineTo == 0 ? qint64(n) : qint64(to)) - from + 1;
    if (LineTo == 0)
        to = n;
    to = std::min(to, n);
    bool truncated = false;
    // At most 500 lines are shown. Example: a 1200-line file read with no range gives requested
    // 1200 and to 500, the "500 of 1200" notice and, since from is 1 and n is over 600, the search
    // hint.
    if (qint64(to) - from + 1 > 500) {
        to = from + 499;
        truncated = true;
    }
    // A start beyond the last line, or an end below the start, ends here.
    if (to < from)
        return error(QStringLiteral("Invalid line range."));
    QString out = QStringLiteral("<file>") + CRLF + QStringLiteral("<path>") + display + QStringLiteral("</path>") + CRLF;
    if (truncated) {
        out += QStringLiteral("<notice>Showing only %1 of %2 lines. Use line_from and line_to if you need to read more.</notice>")
                   .arg(to - from + 1)
                   .arg(requested) +
               CRLF;
        if (from == 1 && n > 600)
            out += QStringLiteral("<notice>This file has %1 lines total. Consider using search_content tool with this file if applicable.</notice>")
                       .arg(n) +
                   CRLF;
    }
    out += QStringLiteral("<content lines=\"") + QString::number(from) + u'-' + QString::number(to) +
           QStringLiteral("\" format=\"[line-number] | [line-content]\"");
    // A missing final break is reported only when the last line is among those shown.
    if (!endsWithBreak && to == n)
        out += QStringLiteral(" ends_without_newline=\"true\"");
    out += u'>' + CRLF;
    for (int l = from; l <= to; ++l) {
        QString line;
        if (whole) {
            // Each line runs from its start to the next line's start, with its break cut off.
            const qsizetype s = starts[l - 1];
            const qsizetype e = l < n ? starts[l] : text.size();
            line = text.mid(s, e - s);
            while (line.endsWith(u'\n') || line.endsWith(u'\r'))
                line.chop(1);
        } else
            line = lines.value(l - from);
        // Line numbers are padded to at least three characters.
        out += QString::asprintf("%3d | ", l) + line + CRLF;
    }
    out += QStringLiteral("</content>") + CRLF + QStringLiteral("</file>");
    return out;
}

void WalkToolFiles(const QString &Folder, bool Recurse, const std::function<bool(const QString &Path)> &Found,
                   const std::atomic<bool> *Stop)
{
    // Depth-first walk over a stack of encoded folder paths, beginning with the folder without its
    // trailing slash.
    std::vector<QByteArray> pending{QFile::encodeName(ExcludeTrailingSlash(Folder))};
    while (!pending.empty()) {
        // The stop flag is checked before each folder and after each reported file.
        if (Stop && Stop->load())
            return;
        const QByteArray dir = std::move(pending.back());
        pending.pop_back();
        // The root folder becomes empty once its slash is cut, so it is opened as "/"; folders
        // that cannot be opened are skipped.
        DIR *d = opendir(dir.isEmpty() ? "/" : dir.constData());
        if (!d)
            continue;
        std::vector<QByteArray> subs;
        while (dirent *e = readdir(d)) {
            const char *n = e->d_name;
            // "." and ".." are skipped.
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            QByteArray path = dir;
            path += '/';
            path += n;
            unsigned char type = e->d_type;
            // When the file system gives no type, lstat decides; anything that is neither a folder
            // nor a link counts as a file.
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (lstat(path.constData(), &st) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            if (type == DT_DIR) {
                if (Recurse)
                    subs.push_back(std::move(path));
                continue;
            }
            if (type == DT_LNK) {
                struct stat st;
                // Links are followed with stat: links to folders and dangling links are skipped,
                // and links to anything else are reported.
                if (stat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode))
                    continue; // a link to a folder is not entered
            }
            // Found returning false ends the whole walk at once.
            if (!Found(QFile::decodeName(path))) {
                closedir(d);
                return;
            }
            if (Stop && Stop->load()) {
                closedir(d);
                return;
            }
        }
        closedir(d);
        // Subfolders are pushed in reverse, so the first one read is walked first.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            pending.push_back(std::move(*it));
    }
}

// Known types other than links come back as they are. Unknown entries and links are checked with
// fstatat relative to Fd: a link to a non-folder gives DT_REG, and a link to a folder, a dangling
// link or a failed stat gives 0. Non-folders such as devices also give DT_REG.
unsigned char ToolEntryKind(int Fd, const char *Name, unsigned char Type)
{
    if (Type != DT_UNKNOWN && Type != DT_LNK)
        return Type;
    struct stat st;
    if (fstatat(Fd, Name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISLNK(st.st_mode))
        return fstatat(Fd, Name, &st, 0) != 0 || S_ISDIR(st.st_mode) ? 0 : DT_REG;
    return S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
}

// Closes the held descriptor and gives back its slot in the counter it was kept under.
TToolOpenFolder::~TToolOpenFolder()
{
    close(FFd);
    --*FKept;
}

// At most 64 descriptors are kept per counter: the counter is raised first and lowered again when
// it already stood at 64 or more, and null is returned with Fd left open. On success the new
// object owns Fd.
std::shared_ptr<TToolOpenFolder> TToolOpenFolder::Keep(int Fd, std::atomic<int> &Kept)
{
    if (Kept.fetch_add(1) >= 64) {
        --Kept;
        return nullptr;
    }
    return std::make_shared<TToolOpenFolder>(Fd, &Kept);
}

// A relative Path is taken against the process's current folder, as openat does with AT_FDCWD.
int ReadToolFile(const QString &Path, qint64 MaxSize, QByteArray &Bytes)
{
    return ReadToolFileAt(AT_FDCWD, QFile::encodeName(Path).constData(), MaxSize, Bytes);
}

// Returns 0 when the file cannot be opened or is not regular, -1 when it is larger than MaxSize,
// and 1 after reading. O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and the
// fstat on the opened descriptor then rejects it.
int ReadToolFileAt(int Folder, const char *Name, qint64 MaxSize, QByteArray &Bytes)
{
    const int fd = openat(Folder, Name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    if (st.st_size > MaxSize) {
        close(fd);
        return -1;
    }
    Bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    // Reading stops at the full size, at end of file or on error; Bytes is cut to what arrived, so
    // a file that shrinks meanwhile still gives 1 with fewer bytes.
    while (got < Bytes.size()) {
        const ssize_t r = read(fd, Bytes.data() + got, size_t(Bytes.size() - got));
        if (r <= 0)
            break;
        got += r;
    }
    close(fd);
    Bytes.truncate(got);
    return 1;
}

// ---- regular expressions on bytes

TToolRegex::TToolRegex(const QString &Pattern, bool IgnoreCase)
{
    // The pattern is compiled as UTF-8 with Unicode properties, with ^ and $ at every line and "."
    // matching breaks; CR, LF and CRLF all count as breaks.
    const QByteArray p = Pattern.toUtf8();
    int error = 0;
    PCRE2_SIZE offset = 0;
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_DOTALL;
    if (IgnoreCase)
        options |= PCRE2_CASELESS;
    pcre2_compile_context *cc = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cc, PCRE2_NEWLINE_ANYCRLF);
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.constData()), PCRE2_SIZE(p.size()), options, &error,
                                     &offset, cc);
    pcre2_compile_context_free(cc);
    // A bad pattern throws with the engine's message and the offset of the error.
    if (!code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(error, buf, sizeof buf);
        throw std::runtime_error(std::string(reinterpret_cast<const char *>(buf)) + " at offset " +
                                 std::to_string(offset));
    }
    // A failed JIT compile is not checked: pcre2_match then falls back to the interpreter.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    FCode = code;
}

TToolRegex::~TToolRegex() { pcre2_code_free(static_cast<pcre2_code *>(FCode)); }

namespace {
// One match context per thread with limits that bound backtracking; going over a limit makes
// pcre2_match fail, which Find reports as -1.
struct TToolMatchResources
{
    pcre2_match_context *Context = nullptr;
    pcre2_jit_stack *Stack = nullptr;
    TToolMatchResources()
    {
        Context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(Context, 2000000);
        pcre2_set_depth_limit(Context, 5000);
        pcre2_set_heap_limit(Context, 64 * 1024); // KiB
        // The JIT stack starts at 32 KiB and may grow to 1 MiB; if it cannot be created, the
        // context keeps the default stack.
        Stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
        if (Stack)
            pcre2_jit_stack_assign(Context, nullptr, Stack);
    }
    ~TToolMatchResources()
    {
        pcre2_jit_stack_free(Stack);
        pcre2_match_context_free(Context);
    }
};
} // namespace

// Searches from byte From and returns 1 with the first non-empty match, 0 when there is none, and
// -1 on an engine error or an exceeded limit. Start and Length may be null.
int TToolRegex::Find(const char *Data, size_t Size, size_t From, size_t *Start, size_t *Length) const
{
    // thread_local gives each searching thread its own context and JIT stack, created the first
    // time that thread calls Find.
    thread_local TToolMatchResources res;
    auto *code = static_cast<pcre2_code *>(FCode);
    // Match data is made per call, so one TToolRegex can be used from several threads.
    pcre2_match_data *md = pcre2_match_data_create_from_pattern(code, nullptr);
    int result = 0;
    size_t at = From;
    while (at <= Size) {
        // The callers hand over valid UTF-8 only (files are checked first,
        // texts are converted), so the engine's own check is skipped.
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(Data), Size, at, PCRE2_NO_UTF_CHECK, md, res.Context);
        if (rc == PCRE2_ERROR_NOMATCH) {
            result = 0;
            break;
        }
        if (rc < 0) {
            result = -1;
            break;
        }
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
        if (ov[1] > ov[0]) {
            if (Start)
                *Start = ov[0];
            if (Length)
                *Length = ov[1] - ov[0];
            result = 1;
            break;
        }
        // Example: "x*" on "ab" matches empty at 0, 1 and 2, after which at passes Size and the
        // result is 0. UTF-8 continuation bytes are skipped so a match never starts inside a
        // character.
        at = ov[1] + 1; // an empty match: go on one byte further
        while (at < Size && (static_cast<unsigned char>(Data[at]) & 0xC0) == 0x80)
            ++at;
    }
    pcre2_match_data_free(md);
    return result;
}

// Searches the whole UTF-8 form of the text.
int TToolRegex::Find(const QString &Text) const
{
    const QByteArray b = Text.toUtf8();
    return Find(b.constData(), size_t(b.size()));
}

// ---- list_files

QStringList AIToolExcludeFilters()
{
    // The selected project's exclude filters, or an empty list when no project loads.
    bool loaded = false;
    const TProjectFolder p = CurrentProject(loaded);
    return loaded ? p.ExcludeFilters : QStringList();
}

namespace {
// A folder waiting to be listed, with a trailing slash and its depth below the listing root, which
// has depth 0.
struct TDirStackRecord
{
    QString Path;
    int Depth = 0;
};

bool StartsWithCI(const QString &S, const QString &Prefix) { return S.startsWith(Prefix, Qt::CaseInsensitive); }
} // namespace

void AIToolListFiles(const QString &Path, const QString &Pattern, const QString &FilenameRegex, QString &Text,
                     int TimeoutSeconds, bool RespectExcludes, bool IncludeHidden, int MaxFiles, int MaxDepth,
                     bool Recursive)
{
    // Exclude filters are used only when asked for.
    const QStringList filters = RespectExcludes ? AIToolExcludeFilters() : QStringList();
    const QString base = AIToolBaseFolder();
    const QString head = QStringLiteral("# Directory listing") + CRLF + CRLF;
    // Refused paths are reported as not found rather than resolved.
    if (IsRefusedToolPath(Path)) {
        Text = head + QStringLiteral("Directory not found: ") + Path;
        return;
    }
    QString root = ResolveAIToolFolder(Path, base);
    if (root.isEmpty()) {
        Text = head + NoBaseText;
        return;
    }
    root = IncludeTrailingSlash(NormalizeLocalPath(root));
    if (!QFileInfo(root).isDir()) {
        Text = head + QStringLiteral("Directory not found: ") + Path;
        return;
    }
    std::unique_ptr<TToolRegex> regex;
    // The file name regex ignores case; a bad pattern throws from its constructor and ends the
    // listing.
    if (!FilenameRegex.isEmpty())
        regex = std::make_unique<TToolRegex>(FilenameRegex, true);
    // Makes a path relative to the base with a trailing slash: base "/p/" and "/p/src/" give
    // "src/". Folders outside the base keep their full path.
    const auto relName = [&](const QString &Folder) {
        QString r = Folder;
        if (!base.isEmpty() && StartsWithCI(r, base))
            r = r.mid(base.size());
        r = BackslashesToSlashes(r);
        if (r.startsWith(u'/') && !base.isEmpty() && Folder.startsWith(base))
            r.remove(0, 1);
        if (!r.isEmpty() && !r.endsWith(u'/'))
            r += u'/';
        return r;
    };
    const QString rootRel = relName(root);
    // When the listed folder itself matches an exclude filter, everything under it is let through,
    // so asking for an excluded folder still lists it.
    const bool rootExcluded = RespectExcludes && !rootRel.isEmpty() && MatchesAnyFilter(rootRel, filters, QString());
    const auto excluded = [&](const QString &Rel) {
        if (!RespectExcludes || filters.isEmpty())
            return false;
        if (rootExcluded && StartsWithCI(Rel, rootRel))
            return false;
        return MatchesAnyFilter(Rel, filters, QString());
    };
    const auto nameMatches = [&](const QString &Name) {
        // "*.*" lets every name through, names without a dot included; otherwise the mask and the
        // regex must both match. A regex over its match limit ends the listing with an exception.
        if (Pattern != u"*.*" && !MatchesMask(Name, Pattern))
            return false;
        if (regex) {
            const int r = regex->Find(Name);
            if (r < 0)
                throw std::runtime_error("the regular expression exceeded its match limit on \"" + Name.toStdString() + '"');
            if (r == 0)
                return false;
        }
        return true;
    };

    QStringList result;
    bool stop = false, timedOut = false;
    int folders = 0;
    QElapsedTimer clock;
    clock.start();
    // The queue makes the walk breadth-first, so shallower entries are gathered first when
    // MaxFiles cuts it short.
    std::deque<TDirStackRecord> queue{{root, 0}};
    const auto add = [&](const QString &Entry) {
        // The first entry past MaxFiles sets stop instead of being added, so truncation is
        // reported only when more entries existed.
        if (result.size() < MaxFiles)
            result << Entry;
        else
            stop = true;
    };
    while (!queue.empty() && !stop) {
        const TDirStackRecord rec = queue.front();
        queue.pop_front();
        ++folders;
        // The clock is read only on every 50th folder, so a timeout can be noticed up to 49
        // folders late.
        if (TimeoutSeconds > 0 && folders % 50 == 0 && clock.elapsed() > qint64(TimeoutSeconds) * 1000) {
            timedOut = stop = true;
            break;
        }
        const QString rel = relName(rec.Path);
        QDir dir(rec.Path);
        // Hidden and system entries are fetched so the leading-dot test alone decides what is
        // hidden.
        const QFileInfoList dirs =
            dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QFileInfo &d : dirs) {
            if (stop)
                break;
            const QString name = d.fileName();
            if (name.startsWith(u'.') && !IncludeHidden)
                continue;
            const QString subRel = rel + name + u'/';
            // An excluded folder is neither listed nor entered.
            const bool ex = excluded(subRel);
            if (!ex && nameMatches(name))
                add(subRel);
            // A link to a folder is listed but never entered.
            if (!ex && Recursive && rec.Depth < MaxDepth && !d.isSymLink())
                queue.push_back({IncludeTrailingSlash(d.absoluteFilePath()), rec.Depth + 1});
        }
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QFileInfo &f : files) {
            if (stop)
                break;
            const QString name = f.fileName();
            if (name.startsWith(u'.') && !IncludeHidden)
                continue;
            if (!excluded(rel + name) && nameMatches(name))
                add(rel + name);
        }
    }
    // Sorting the relative paths case-insensitively brings the entries of one folder together for
    // grouping.
    std::sort(result.begin(), result.end(),
              [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    QString out = QStringLiteral("# Directory listing") + CRLF;
    if (!rootRel.isEmpty())
        out += QStringLiteral("Path: ") + rootRel + CRLF;
    out += QStringLiteral("Pattern: ") + Pattern + CRLF;
    if (!FilenameRegex.isEmpty())
        out += QStringLiteral("Regex: ") + FilenameRegex + CRLF;
    out += CRLF;
    // prevFolder starts at a value no folder equals, so the first entry always sets the indent.
    QString prevFolder = QStringLiteral("\x01");
    QString indent;
    for (const QString &e : result) {
        const bool isDir = e.endsWith(u'/');
        const QString x = isDir ? e.left(e.size() - 1) : e;
        const int slash = x.lastIndexOf(u'/');
        const QString folder = x.left(slash + 1), name = x.mid(slash + 1);
        if (folder != prevFolder) {
            // Two spaces per level below the first: "src/ai/" has two slashes and gets two spaces,
            // and its entries two more.
            indent = QString(2 * std::max(int(folder.count(u'/')) - 1, 0), u' ');
            if (!folder.isEmpty())
                out += CRLF + indent + QStringLiteral("[dir] ") + folder + CRLF;
            prevFolder = folder;
        }
        out += indent + QStringLiteral("  ") + name + (isDir ? QStringLiteral("/ [dir]") : QString()) + CRLF;
    }
    if (stop) {
        out += CRLF + QStringLiteral("...") + CRLF + CRLF;
        if (timedOut)
            out += QStringLiteral("**Note:** Output truncated due to timeout (%1s). Showing first %2 files found.")
                       .arg(TimeoutSeconds)
                       .arg(result.size()) +
                   CRLF + QStringLiteral("Use a more specific path or pattern to reduce scan time.") + CRLF;
        else
            out += QStringLiteral("**Note:** Output truncated. Showing first %1 files found.").arg(result.size()) + CRLF +
                   QStringLiteral("Use a more specific path, pattern, or reduce recursion depth for a complete listing.") +
                   CRLF;
    }
    Text = out;
}

// ---- registry

namespace {
// Owning pointers to running searchers and globbers, plus lookups by key for those registered with
// one. Cancelled holds keys whose stop was asked for, for both kinds, and is guarded by
// ContentLock.
struct TRegistry
{
    std::recursive_mutex ContentLock, GlobLock;
    QList<TThreadedSearcher *> Searchers;
    QHash<QString, TThreadedSearcher *> SearchKeys;
    QList<TThreadedGlobber *> Globbers;
    QHash<QString, TThreadedGlobber *> GlobKeys;
    QSet<QString> Cancelled;
};
// The registry is created on first use and lives until the process ends.
TRegistry &Registry()
{
    static TRegistry r;
    return r;
}
} // namespace

// The registry takes ownership; an empty key makes the search unreachable by key, and a repeated
// key points to the newer searcher.
void RegisterContentSearch(TThreadedSearcher *Searcher, const QString &Key)
{
    TRegistry &r = Registry();
    std::lock_guard g(r.ContentLock);
    r.Searchers << Searcher;
    if (!Key.isEmpty())
        r.SearchKeys.insert(Key, Searcher);
}

// A pointer not registered is left alone and not deleted, so each search is deleted only once.
// Only the first key mapped to it is removed.
void ReleaseContentSearch(TThreadedSearcher *Searcher)
{
    TRegistry &r = Registry();
    std::lock_guard g(r.ContentLock);
    if (!r.Searchers.removeOne(Searcher))
        return;
    for (auto it = r.SearchKeys.begin(); it != r.SearchKeys.end(); ++it)
        if (it.value() == Searcher) {
            r.SearchKeys.erase(it);
            break;
        }
    delete Searcher;
}

// The key is marked cancelled before the stop request, so the search's result can later be told
// apart by TakeToolSearchCancelled.
bool StopContentSearch(const QString &Key)
{
    TRegistry &r = Registry();
    std::lock_guard g(r.ContentLock);
    TThreadedSearcher *s = r.SearchKeys.value(Key);
    if (!s)
        return false;
    r.Cancelled.insert(Key);
    s->RequestStop();
    return true;
}

// The same rules as RegisterContentSearch, under GlobLock.
void RegisterGlobSearch(TThreadedGlobber *Globber, const QString &Key)
{
    TRegistry &r = Registry();
    std::lock_guard g(r.GlobLock);
    r.Globbers << Globber;
    if (!Key.isEmpty())
        r.GlobKeys.insert(Key, Globber);
}

// The same rules as ReleaseContentSearch, for globbers.
void ReleaseGlobSearch(TThreadedGlobber *Globber)
{
    TRegistry &r = Registry();
    std::lock_guard g(r.GlobLock);
    if (!r.Globbers.removeOne(Globber))
        return;
    for (auto it = r.GlobKeys.begin(); it != r.GlobKeys.end(); ++it)
        if (it.value() == Globber) {
            r.GlobKeys.erase(it);
            break;
        }
    delete Globber;
}

// The lookup and the stop take the glob lock separately, with the cancel mark taken under
// ContentLock in between, so both locks are never held at once; the second check skips a globber
// released meanwhile.
bool StopGlobSearch(const QString &Key)
{
    TRegistry &r = Registry();
    TThreadedGlobber *g = nullptr;
    {
        std::lock_guard l(r.GlobLock);
        g = r.GlobKeys.value(Key);
    }
    if (!g)
        return false;
    MarkToolSearchCancelled(Key);
    std::lock_guard l(r.GlobLock);
    if (r.Globbers.contains(g))
        g->RequestStop();
    return true;
}

// Cancel marks of both kinds go into the one set under ContentLock.
void MarkToolSearchCancelled(const QString &Key)
{
    TRegistry &r = Registry();
    std::lock_guard g(r.ContentLock);
    r.Cancelled.insert(Key);
}

// True once for each mark: taking a mark removes it.
bool TakeToolSearchCancelled(const QString &Key)
{
    TRegistry &r = Registry();
    std::lock_guard g(r.ContentLock);
    return r.Cancelled.remove(Key);
}

// Each lock is taken in turn and never both at once; the glob keys are marked after the glob lock
// is released.
void StopAllToolSearches()
{
    TRegistry &r = Registry();
    {
        std::lock_guard g(r.ContentLock);
        for (auto it = r.SearchKeys.cbegin(); it != r.SearchKeys.cend(); ++it)
            r.Cancelled.insert(it.key());
        for (TThreadedSearcher *s : r.Searchers)
            s->RequestStop();
    }
    QStringList keys;
    {
        std::lock_guard g(r.GlobLock);
        keys = r.GlobKeys.keys();
        for (TThreadedGlobber *g2 : r.Globbers)
            g2->RequestStop();
    }
    for (const QString &k : keys)
        MarkToolSearchCancelled(k);
}

// Checks content searches first, then globbers, each under its own lock.
bool AnyToolSearchRunning()
{
    TRegistry &r = Registry();
    {
        std::lock_guard g(r.ContentLock);
        if (!r.Searchers.isEmpty())
            return true;
    }
    std::lock_guard g(r.GlobLock);
    return !r.Globbers.isEmpty();
}

// Deletes every registered searcher and globber and clears all keys and cancel marks; pointers
// held elsewhere are then invalid.
void FinalizeToolSearches()
{
    TRegistry &r = Registry();
    {
        std::lock_guard g(r.ContentLock);
        for (TThreadedSearcher *s : r.Searchers) {
            s->RequestStop();
            delete s; // waits for its thread
        }
        r.Searchers.clear();
        r.SearchKeys.clear();
        r.Cancelled.clear();
    }
    std::lock_guard g(r.GlobLock);
    for (TThreadedGlobber *g2 : r.Globbers) {
        g2->RequestStop();
        delete g2;
    }
    r.Globbers.clear();
    r.GlobKeys.clear();
}

// ---- blocks

QStringList TextToLines(const QString &Text)
{
    // CR, LF and CRLF each end a line, and a final break adds no empty line: "a\r\nb\n" gives "a"
    // and "b", "a\n\n" gives "a" and "", and an empty text gives no lines.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\r' || c == u'\n') {
            lines << Text.mid(start, i - start);
            if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < Text.size())
        lines << Text.mid(start);
    return lines;
}

bool SameTextIgnoringTrailingBlanks(const QString &A, const QString &B)
{
    const QStringList a = TextToLines(A), b = TextToLines(B);
    if (a.size() != b.size())
        return false;
    const auto cut = [](QString S) {
        // Characters up to space, tabs and CR among them, are cut from line ends; the line counts
        // must still match.
        while (!S.isEmpty() && S.back().unicode() <= 0x20)
            S.chop(1);
        return S;
    };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (cut(a[i]) != cut(b[i]))
            return false;
    return true;
}

int MapLineThroughRanges(int Line, const TDiffRangeArray &Ranges)
{
    int shift = 0;
    for (const TDiffRange &r : Ranges) {
        if (r.StartLine <= Line && Line <= r.EndLine)
            return r.StartLine + shift;
        if (r.EndLine < Line)
            shift += r.LinesAdded;
    }
    return Line + shift;
}

// The kind of the first break: LF, CRLF or a lone CR; Default when the text has no break.
QString LineBreakOf(const QString &Text, const QString &Default)
{
    const qsizetype i = Text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (i < 0)
        return Default;
    if (Text[i] == u'\n')
        return QStringLiteral("\n");
    return i + 1 < Text.size() && Text[i + 1] == u'\n' ? CRLF : QStringLiteral("\r");
}

bool ApplyDiffBlock(QString &Text, const TDiffEdit &Block, QString &Error, TDiffRange &Range)
{
    const QStringList lines = TextToLines(Text), search = TextToLines(Block.SearchContent),
                      replace = TextToLines(Block.ReplaceContent);
    // With an empty search the error names the most likely format mistake, checked in order.
    if (search.isEmpty()) {
        const QString &r = Block.ReplaceContent;
        static const QRegularExpression lineMarker(QStringLiteral("\\A:\\d+(\\n|\\z)"));
        if (Block.ErrorMsg == u"MISSING_SEPARATOR")
            Error = QStringLiteral("Invalid diff format: Missing '-------' separator in SEARCH section. ") + CRLF +
                    QStringLiteral("The SEARCH section must include the '-------' marker after the line number to indicate where content begins.") +
                    CRLF + CRLF + QStringLiteral("Example:") + CRLF + QStringLiteral("<<<<<<< SEARCH") + CRLF +
                    QStringLiteral(":start_line:42") + CRLF + QStringLiteral("-------") + CRLF +
                    QStringLiteral("[search content here]");
        else if (r.contains(QStringLiteral("-------")))
            Error = QStringLiteral("Invalid diff format: Found '-------' separator in REPLACE content. The '-------' marker should only appear in the SEARCH section after the line marker.");
        else if (r.contains(QStringLiteral(":start_line:")) || lineMarker.match(r).hasMatch())
            Error = QStringLiteral("Invalid diff format: Found line number marker in REPLACE content. Line markers should only appear in the SEARCH section.");
        else
            Error = QStringLiteral("Empty search content is not allowed");
        return false;
    }
    // The raw texts are compared, so blocks that differ only in line breaks still pass.
    if (Block.SearchContent == Block.ReplaceContent) {
        Error = QStringLiteral("Search and replace content are identical - no changes would be made");
        return false;
    }
    const int n = int(search.size());
    // Compares the search lines exactly at offset S, with no tolerance for whitespace.
    const auto at = [&](int S) {
        for (int k = 0; k < n; ++k)
            if (lines[S + k] != search[k])
                return false;
        return true;
    };
    int placed = -1;
    if (Block.StartLine >= 1) {
        if (Block.StartLine > lines.size()) {
            Error = QStringLiteral("Invalid start line: %1. File has %2 lines.").arg(Block.StartLine).arg(lines.size());
            return false;
        }
        for (int s = Block.StartLine - 1; s + n <= lines.size(); ++s)
            if (at(s)) {
                placed = s;
                break;
            }
    } else {
        // Without a start line the match must be unique; count and the first position give the
        // error text.
        int count = 0, first = -1;
        for (int s = 0; s + n <= lines.size(); ++s)
            if (at(s)) {
                if (count++ == 0)
                    first = s;
            }
        if (count > 1) {
            Error = QStringLiteral("Multiple matches found (%1 occurrences). To avoid ambiguity, either specify a start_line parameter (e.g., start_line: %2 for the first occurrence) or expand the search block to include more unique context.")
                        .arg(count)
                        .arg(first + 1);
            return false;
        }
        placed = first;
    }
    if (placed < 0) {
        Error = Block.StartLine >= 1
                    ? QStringLiteral("No match found for search content starting at line %1").arg(Block.StartLine)
                    : QStringLiteral("No match found for search content");
        // When the first search line looks like "12 | text", the hint about copied line numbers is
        // added.
        static const QRegularExpression numbered(QStringLiteral("^\\s*\\d+\\s*\\|\\s+"));
        if (numbered.match(search.first()).hasMatch())
            Error += QStringLiteral(". Note: It appears your search block includes line numbers ") +
                     QStringLiteral("(e.g., \"123 | ...\"). Line numbers shown by the Read tool are not part of the actual ") +
                     QStringLiteral("file content and should not be included in the search block.");
        return false;
    }
    QStringList out = lines.mid(0, placed);
    out += replace;
    out += lines.mid(placed + n);
    // The lines are joined with the first break kind of the old text (CRLF when it had none) and
    // its final break is kept, so mixed breaks become one kind.
    const QString br = LineBreakOf(Text, CRLF);
    const bool finalBreak = Text.endsWith(u'\n') || Text.endsWith(u'\r');
    Text = out.join(br);
    if (finalBreak && !out.isEmpty())
        Text += br;
    // The range is 0-based: StartLine is the index of the first replaced line, EndLine that of the
    // last, and LinesAdded the net change in lines (negative when the block shrinks the text).
    Range.StartLine = placed;
    Range.EndLine = placed + n - 1;
    Range.LinesAdded = int(replace.size()) - n;
    return true;
}

TDiffOutcome ApplyDiffBlocksToText(const QString &OldText, TDiffEditArray Blocks)
{
    // The double loop orders blocks by ascending StartLine, so blocks without a start line come
    // first; blocks with equal start lines may change their relative order.
    TDiffOutcome o;
    for (int i = 0; i < Blocks.size(); ++i)
        for (int j = i + 1; j < Blocks.size(); ++j)
            if (Blocks[j].StartLine < Blocks[i].StartLine)
                std::swap(Blocks[i], Blocks[j]);
    o.Working = OldText;
    int added = 0, failed = 0;
    QStringList failures;
    for (int i = 0; i < Blocks.size(); ++i) {
        TDiffEdit b = Blocks[i];
        // Later start lines are shifted by the lines already added: after a block at 10 turns 2
        // lines into 5, a block at 20 is searched from 23.
        if (b.StartLine > 0)
            b.StartLine += added;
        QString err;
        TDiffRange range;
        if (ApplyDiffBlock(o.Working, b, err, range)) {
            o.Ranges << range;
            added += range.LinesAdded;
            // LastStartLine keeps the unshifted start line of the last block that applied.
            o.LastStartLine = Blocks[i].StartLine;
        } else {
            failures << QStringLiteral("Diff block %1 failed: %2").arg(i + 1).arg(err);
            ++failed;
        }
    }
    // Ok only when every block applied; Working holds the text after every block that did apply.
    if (failed == 0) {
        o.Ok = true;
        return o;
    }
    QString t = QStringLiteral("# Diff Application Failed") + CRLF + CRLF;
    // With several blocks each failure is listed by its 1-based position in sorted order.
    if (Blocks.size() > 1)
        t += QStringLiteral("%1 of %2 diff blocks failed to match.").arg(failed).arg(Blocks.size()) + CRLF + CRLF +
             QStringLiteral("The search_content in the following diff blocks was not found in the file:") + CRLF +
             failures.join(CRLF) + CRLF;
    else
        t += QStringLiteral("The search_content was not found in the file.") + CRLF + CRLF;
    t += QStringLiteral("This usually means the file content has changed or differs from what was expected.") + CRLF +
         QStringLiteral("No changes were made to the file.");
    o.ResultText = t;
    o.Status = QStringLiteral("Diff failed: search content not found");
    return o;
}

// ---- tags

bool HasFileTags(const QString &Html)
{
    // Looks for the HTML-escaped openings of the two file tags.
    return Html.contains(QStringLiteral("&lt;write_to_ide_file_content")) ||
           Html.contains(QStringLiteral("&lt;apply_diff_content"));
}

// "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
QString UnescapeHtmlEntities(const QString &Text)
{
    QString s = Text;
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#039;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// A backslash before a marker is removed, letting content hold marker text: "\=======" becomes
// "=======".
QString UnescapeDiffMarkers(const QString &Text)
{
    QString s = Text;
    for (const char *m : {"<<<<<<< SEARCH", "=======", ">>>>>>> REPLACE", "-------", ":start_line:"})
        s.replace(u'\\' + QString::fromLatin1(m), QString::fromLatin1(m));
    return s;
}

namespace {
// Markers are compared with trimmed lines.
const QString MSearch = QStringLiteral("<<<<<<< SEARCH"), MSep = QStringLiteral("======="),
              MReplace = QStringLiteral(">>>>>>> REPLACE"), MDash = QStringLiteral("-------");

// A line marker is ":start_line:" with anything after it, or a colon followed by digits.
bool IsLineMarker(const QString &T)
{
    static const QRegularExpression num(QStringLiteral("^:\\d+"));
    return T.startsWith(QStringLiteral(":start_line:")) || num.match(T).hasMatch();
}
} // namespace

// Walks the trimmed lines through outside, SEARCH and REPLACE states and fails at the first marker
// out of order, with 1-based line numbers in the error. Text outside blocks is ignored.
bool ValidateSearchReplaceBlocks(const QString &BlockText, QString &Error)
{
    enum { Outside, Search, Replace } state = Outside;
    // lastMarker is the last line marker seen in any SEARCH section so far.
    QString lastMarker;
    bool justAfter = false;
    const QStringList lines = TextToLines(BlockText);
    const auto malformed = [&](const QString &M, int L, const QString &Expected) {
        Error = QStringLiteral("ERROR: Diff block is malformed: marker '%1' found at line %2. Expected: %3").arg(M).arg(L).arg(Expected);
        return false;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        const int ln = i + 1;
        if (state == Outside) {
            if (t == MSep || t == MReplace)
                return malformed(t, ln, MSearch);
            if (t == MSearch)
                state = Search;
        } else if (state == Search) {
            if (t == MSearch || t == MReplace)
                return malformed(t, ln, MSep);
            if (t == MSep) {
                state = Replace;
                justAfter = true;
            } else if (IsLineMarker(t))
                lastMarker = t;
        } else {
            if (t == MSearch || t == MSep)
                return malformed(t, ln, MReplace);
            // Only the first line after the separator is checked for a repeated line marker or a
            // dash line.
            if (justAfter) {
                justAfter = false;
                if (!lastMarker.isEmpty() && t == lastMarker) {
                    Error = QStringLiteral("ERROR: Invalid diff format: line marker '%1' found in REPLACE section at line %2. ")
                                .arg(t)
                                .arg(ln) +
                            CRLF + QStringLiteral("This line marker should only appear in the SEARCH section, not in the REPLACE section.") +
                            CRLF + CRLF + QStringLiteral("TO FIX: Delete these two lines after the ======= marker:") + CRLF +
                            t + CRLF + MDash + CRLF + CRLF +
                            QStringLiteral("The REPLACE section must start DIRECTLY with your new content (e.g., the PHPDoc comment).");
                    return false;
                }
                if (t == MDash) {
                    Error = QStringLiteral("ERROR: Invalid diff format: '%1' separator found immediately after '%2' at line %3. ")
                                .arg(MDash, MSep)
                                .arg(ln) +
                            CRLF + QStringLiteral("The '%1' separator should only appear once in the SEARCH section after the line marker.").arg(MDash) +
                            CRLF + CRLF +
                            QStringLiteral("TO FIX: Remove the '%1' line from the REPLACE section. The REPLACE section should start directly with the new content.")
                                .arg(MDash);
                    return false;
                }
            }
            if (t == MReplace)
                state = Outside;
        }
    }
    // An unfinished block at the end fails.
    if (state == Search) {
        Error = QStringLiteral("ERROR: Unexpected end of sequence: Expected '%1' was not found.").arg(MSep);
        return false;
    }
    if (state == Replace) {
        Error = QStringLiteral("ERROR: Unexpected end of sequence: Expected '%1' was not found.").arg(MReplace);
        return false;
    }
    return true;
}

bool ParseSearchReplaceBlocks(const QString &BlockText, TDiffEditArray &Blocks)
{
    // Parsing never fails and always returns true; text outside blocks and an unfinished last
    // block are dropped.
    Blocks.clear();
    enum { Outside, Search, Replace } state = Outside;
    TDiffEdit cur;
    bool sepSeen = false, contentWithoutSep = false;
    QStringList replaceLines;
    static const QRegularExpression colonNum(QStringLiteral("^:(\\d+)$"));
    const auto dropLeadingBreak = [](QString &S) {
        if (S.startsWith(CRLF))
            S.remove(0, 2);
        else if (S.startsWith(u'\n'))
            S.remove(0, 1);
    };
    for (const QString &raw : TextToLines(BlockText)) {
        const QString t = raw.trimmed();
        if (state == Outside) {
            if (t == MSearch) {
                cur = TDiffEdit();
                sepSeen = contentWithoutSep = false;
                state = Search;
            }
        } else if (state == Search) {
            if (t == MSep) {
                dropLeadingBreak(cur.SearchContent);
                // Non-blank lines before the dash line are only noted; if any were seen and no
                // content followed, MISSING_SEPARATOR lets ApplyDiffBlock explain the mistake.
                if (cur.SearchContent.isEmpty() && contentWithoutSep)
                    cur.ErrorMsg = QStringLiteral("MISSING_SEPARATOR");
                state = Replace;
            } else if (t.startsWith(QStringLiteral(":start_line:"))) {
                // ":start_line:42" and ":start_line: 42:" both give 42; anything that is not a
                // number gives 0, meaning no start line.
                QString rest = t.mid(12).trimmed();
                if (rest.endsWith(u':'))
                    rest.chop(1);
                bool ok = false;
                const int v = rest.toInt(&ok);
                cur.StartLine = ok ? v : 0;
            } else if (const auto m = colonNum.match(t); m.hasMatch()) {
                cur.StartLine = m.captured(1).toInt();
            } else if (t == MDash) {
                sepSeen = true;
            } else if (sepSeen) {
                if (!cur.SearchContent.isEmpty())
                    cur.SearchContent += CRLF;
                cur.SearchContent += raw;
            } else if (!t.isEmpty())
                contentWithoutSep = true;
        } else {
            if (t == MReplace) {
                // Replace lines "" and "x" join to CRLF followed by "x", and the leading break is
                // then dropped, giving "x"; an empty first replace line is lost.
                cur.ReplaceContent = replaceLines.join(CRLF);
                replaceLines.clear();
                dropLeadingBreak(cur.ReplaceContent);
                // Escaped markers are unescaped only after the block's bounds are found, so they
                // never end a block.
                cur.SearchContent = UnescapeDiffMarkers(cur.SearchContent);
                cur.ReplaceContent = UnescapeDiffMarkers(cur.ReplaceContent);
                Blocks << cur;
                state = Outside;
            } else
                replaceLines << raw;
        }
    }
    return true;
}

QString DiffFormatErrorText(const QString &Error)
{
    // Puts the given error above a format template and a worked example, joined with CRLF.
    const QStringList lines = {QStringLiteral("# Diff Application Error"), QString(), Error, QString(),
                               QStringLiteral("CORRECT FORMAT:"), MSearch,
                               QStringLiteral(":start_line: followed by the line number (e.g., :start_line:42)"), MDash,
                               QStringLiteral("[exact content to find including whitespace]"), MSep,
                               QStringLiteral("[new content to replace with]"), MReplace, QString(),
                               QStringLiteral("EXAMPLE:"), MSearch, QStringLiteral(":start_line:67"), MDash,
                               QStringLiteral("    public static function foo()"), MSep, QStringLiteral("    /**"),
                               QStringLiteral("     * Documentation here"), QStringLiteral("     */"),
                               QStringLiteral("    public static function foo()"), MReplace};
    return lines.join(CRLF);
}

// ---- files in progress

namespace {
// Guards the set of names in progress; names are compared exactly as given, with no path
// normalisation.
std::mutex &ProgressLock()
{
    static std::mutex m;
    return m;
}
QSet<QString> &InProgress()
{
    static QSet<QString> s;
    return s;
}
} // namespace

bool IsFileInProgress(const QString &FileName)
{
    std::lock_guard g(ProgressLock());
    return InProgress().contains(FileName);
}

// Test and insert under one lock: only the caller that adds the name gets true, and later adds
// fail until it is removed.
bool AddFileInProgress(const QString &FileName)
{
    std::lock_guard g(ProgressLock());
    if (InProgress().contains(FileName))
        return false;
    InProgress().insert(FileName);
    return true;
}

// Removing a name that is not in the set does nothing.
void RemoveFileInProgress(const QString &FileName)
{
    std::lock_guard g(ProgressLock());
    InProgress().remove(FileName);
}
