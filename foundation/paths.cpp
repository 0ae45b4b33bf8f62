/*
 * Path helpers for local and remote ("FTP::" prefix, remote part after the first "|") paths,
 * wildcard masks matched case-insensitively, and folder listings built on opendir and readdir. A
 * listing builds a ListContext holding compiled MaskLists. FindFilesRecursive reads each folder's
 * entries through ReadFolderEntries, closes the folder, then hands each file to OfferFile or
 * OfferFileWithStatus. After each entry it calls step, which handles progress and cancelling.
 * ListFiles sorts its result with PathLess and drops duplicates. TFolderLister reads a single
 * folder at a time and compiles its masks once for every Read.
 */
#include "paths.h"
#include "filenames.h"

#include "sysprocs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <optional>
#include <cstring>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// Used by IsValidFileName, which refuses any name containing one of these characters, and by
// SanitizeFileName, which replaces each of them with "_".
const QString ForbiddenFileNameChars = QStringLiteral("/\\:*?\"<>|");
// When SkipBinary is set, ListFiles and TFolderLister refuse any name matching one of these masks,
// even if it matches the requested masks.
const QString ListFilesSkipMasks =
    QStringLiteral("*.gif;*.jpg;*.bmp;*.png;*.swf;*.ico;*.exe;*.zip;*.rar;*.pdf;*.psd;*.avi;*.mp4;*.mp3;*.mkv");

namespace {

// IsRemotePath compares this prefix without regard to case.
const QString RemotePrefix = QStringLiteral("FTP::");

// The ";"-separated parts of a list, empty parts kept (an empty part matches
// only an empty name).
QStringList SplitMasks(const QString &Masks)
{
    // An empty Masks gives one empty part. That part matches only an empty name, so an empty skip
    // list refuses nothing.
    return Masks.split(QLatin1Char(';'));
}

// The part after the last "/".
QString NamePart(const QString &Path)
{
    // lastIndexOf gives -1 when there is no "/", so the whole path is returned: "a/b/c.txt" gives
    // "c.txt" and "c.txt" gives "c.txt".
    return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The part up to and including the last "/" (empty when there is none).
QString FolderPart(const QString &Path)
{
    // "a/b/c.txt" gives "a/b/"; a path without "/" gives left(0), which is empty.
    return Path.left(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Folder of a document path, with its trailing "/".
QString DocumentFolder(const QString &DocumentPath)
{
    // A document path without "/" gives an empty folder, which JoinFull then anchors to the
    // current folder.
    return FolderPart(DocumentPath);
}

// Joins Link to Folder and resolves "." and ".." steps; a relative folder is
// taken from the current folder.
QString JoinFull(const QString &Folder, const QString &Link)
{
    // Plain concatenation, so Folder must be empty or end in "/", as FolderPart guarantees.
    // "/site/docs/" with "../img/a.png" gives "/site/img/a.png".
    QString joined = Folder + Link;
    if (!QDir::isAbsolutePath(joined))
        joined = QDir::currentPath() + QLatin1Char('/') + joined;
    QString full = QDir::cleanPath(joined);
    // cleanPath drops a trailing "/"; a link to a folder keeps it.
    if (Link.endsWith(QLatin1Char('/')) && !full.endsWith(QLatin1Char('/')))
        full += QLatin1Char('/');
    return full;
}

// ASCII letters are lowered directly and skip Unicode case folding, which is the common case in
// file names. Anything else is folded one UTF-16 unit at a time.
inline QChar Fold(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
    return c.toCaseFolded();
}

// The character at I of a name held as UTF-16 or as ASCII bytes.
inline QChar At(QStringView s, qsizetype i)
{
    return s[i];
}
// The byte is taken as a Latin-1 character; for the ASCII names the listings pass, that is the
// character itself.
inline QChar At(QLatin1StringView s, qsizetype i)
{
    return QChar(s[i]);
}

// Length of the bracketed set that starts at Mask[i] == '[' (including both
// brackets), or 0 when it is not closed.
qsizetype SetLength(const QString &Mask, qsizetype i)
{
    // "[!]a]" at 0: the "!" moves j to 2, the "]" stands for itself and moves j to 3, and the scan
    // stops at the "]" at 4, giving 5. "[]" and "[!]" have no closing bracket and give 0.
    qsizetype j = i + 1;
    if (j < Mask.size() && Mask[j] == QLatin1Char('!'))
        ++j;
    if (j < Mask.size() && Mask[j] == QLatin1Char(']'))
        ++j; // a "]" right after the opening stands for itself
    while (j < Mask.size() && Mask[j] != QLatin1Char(']'))
        ++j;
    // With 0, WildMatch compares the "[" as an ordinary character.
    return j < Mask.size() ? j - i + 1 : 0;
}

bool InSet(const QString &Mask, qsizetype i, qsizetype len, QChar c)
{
    // The set runs from i + 1 up to end, the index of its closing "]". SetLength never gives less
    // than 3, so Mask[j] is always inside the set.
    qsizetype j = i + 1;
    const qsizetype end = i + len - 1;
    bool negate = false;
    if (Mask[j] == QLatin1Char('!')) {
        negate = true;
        ++j;
    }
    const QChar fc = Fold(c);
    bool found = false;
    while (j < end) {
        const QChar lo = Mask[j];
        // A "-" just before the closing bracket is literal: in "[a-]", j + 2 equals end, so "a"
        // and "-" are each tested as single characters.
        if (j + 2 < end && Mask[j + 1] == QLatin1Char('-')) {
            const QChar hi = Mask[j + 2];
            const char16_t a = Fold(lo).unicode(), b = Fold(hi).unicode();
            const char16_t u = fc.unicode();
            // A range matches by its folded bounds or by raw unit values. "[A-C]" matches "b"
            // because the folded bounds a..c contain b.
            if ((a <= u && u <= b) || (lo.unicode() <= c.unicode() && c.unicode() <= hi.unicode()))
                found = true;
            j += 3;
        } else {
            if (Fold(lo) == fc)
                found = true;
            ++j;
        }
    }
    // "!" inverts the result, so "[!0-9]" accepts any single character that is not a digit.
    return found != negate;
}

// Wildcard match with one level of back-tracking on the last "*": linear in
// practice, never exponential.
template <typename NameView>
bool WildMatch(NameView Name, const QString &Mask)
{
    // starM is the index of the last "*" seen and starN the name position it currently stops at.
    // "ab.txt" against "*.txt": the "." fails on "a", so n moves to 1; it fails on "b", so n moves
    // to 2; then ".txt" matches.
    qsizetype n = 0, m = 0;
    qsizetype starM = -1, starN = 0;
    const qsizetype nl = Name.size(), ml = Mask.size();
    while (n < nl) {
        if (m < ml) {
            const QChar mc = Mask[m];
            if (mc == QLatin1Char('*')) {
                starM = m++;
                starN = n;
                continue;
            }
            // "?" takes exactly one UTF-16 unit of the name.
            if (mc == QLatin1Char('?')) {
                ++m;
                ++n;
                continue;
            }
            // An unclosed "[" is compared literally.
            if (mc == QLatin1Char('[')) {
                const qsizetype len = SetLength(Mask, m);
                if (len > 0) {
                    if (InSet(Mask, m, len, At(Name, n))) {
                        m += len;
                        ++n;
                        continue;
                    }
                } else if (Fold(At(Name, n)) == Fold(mc)) {
                    ++m;
                    ++n;
                    continue;
                }
            } else if (Fold(At(Name, n)) == Fold(mc)) {
                ++m;
                ++n;
                continue;
            }
        }
        // A mismatch with no earlier "*" to stretch means the name does not match.
        if (starM < 0)
            return false;
        // The last "*" takes one more character of the name, and the mask is retried just after
        // it. Earlier stars are never revisited.
        m = starM + 1;
        n = ++starN;
    }
    // Trailing stars match an empty rest, so "abc" matches "abc**".
    while (m < ml && Mask[m] == QLatin1Char('*'))
        ++m;
    return m == ml;
}

// A compiled mask list, so that a listing splits its masks once.
struct MaskList {
    // The ";"-separated masks, tested in order; the first one that matches wins.
    QStringList masks;
    // When set, the exact mask "*.*" matches every name, including names without a dot, which
    // WildMatch itself would refuse.
    bool starDotStarAll = false;
    // By mask: the text after a leading "*" when nothing else in the mask is
    // a wildcard ("*.php"), which a name matches by its end alone.
    std::vector<std::optional<QString>> tails;

    // tails runs parallel to masks, one entry per index. "*.php" stores ".php"; "*" stores an
    // empty tail, which every name ends with; "a*.c" and "*.*" store nothing.
    MaskList(const QString &text, bool starDotStar) : masks(SplitMasks(text)), starDotStarAll(starDotStar)
    {
        for (const QString &mask : std::as_const(masks)) {
            const QStringView rest = QStringView(mask).mid(1);
            if (mask.startsWith(QLatin1Char('*')) && !rest.contains(QLatin1Char('*'))
                && !rest.contains(QLatin1Char('?')) && !rest.contains(QLatin1Char('[')))
                tails.emplace_back(rest.toString());
            else
                tails.emplace_back();
        }
    }

    template <typename NameView>
    static bool endsWithFolded(NameView name, const QString &tail)
    {
        // Compares the last m units of the name with the tail through Fold, so "X.PHP" ends with
        // ".php".
        const qsizetype n = name.size(), m = tail.size();
        if (m > n)
            return false;
        for (qsizetype i = 0; i < m; ++i)
            if (Fold(At(name, n - m + i)) != Fold(tail[i]))
                return false;
        return true;
    }

    template <typename NameView>
    bool matches(NameView name) const
    {
        static const QString starDotStar = QStringLiteral("*.*");
        for (qsizetype k = 0; k < masks.size(); ++k) {
            const QString &mask = masks[k];
            if (tails[size_t(k)]) {
                if (endsWithFolded(name, *tails[size_t(k)]) || (starDotStarAll && mask == starDotStar))
                    return true;
                continue;
            }
            // An exact, case-sensitive comparison comes before the wildcard test. A file literally
            // named "a[1].txt" thus matches the mask "a[1].txt", whose "[1]" as a set would only
            // match "a1.txt".
            if (mask == name)
                return true;
            if (starDotStarAll && mask == starDotStar)
                return true;
            if (WildMatch(name, mask))
                return true;
        }
        return false;
    }
};

// Orders paths without regard to case, with ties broken by the exact comparison, so only identical
// strings compare equal. This lets ListFiles use std::unique after sorting.
bool PathLess(const QString &a, const QString &b)
{
    // Most paths differ first in an ASCII character: compared here at once;
    // anything else takes the full comparison without regard to case.
    const auto *p = reinterpret_cast<const char16_t *>(a.utf16());
    const auto *q = reinterpret_cast<const char16_t *>(b.utf16());
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype i = 0;
    for (; i < common; ++i) {
        char16_t x = p[i], y = q[i];
        if (x == y)
            continue;
        // A differing unit outside ASCII sends the pair to the full case-insensitive comparison.
        if ((x | y) >= 128)
            break;
        // "Abc" against "abd": "A" and "a" lower to the same letter, "b" matches, and "c" < "d"
        // gives true.
        x = x >= 'A' && x <= 'Z' ? char16_t(x + 32) : x;
        y = y >= 'A' && y <= 'Z' ? char16_t(y + 32) : y;
        if (x != y)
            return x < y;
    }
    if (i == common)
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    return a < b;
}

// State shared by every level of one walk: filters, limits, counters and where the results go.
struct ListContext {
    MaskList masks;
    MaskList skip;
    bool skipBinary;
    qint64 modifiedAfter; // ms since the epoch; < 0 = any
    // Together with mainThread, this decides whether step lets the event loop run.
    bool inThread;
    bool mainThread;
    const TListProgress *progress;
    std::atomic<bool> *cancel;
    // Files refused by the filters. Files dropped for their time or a failed stat are not counted
    // here.
    int excluded = 0;
    qint64 entries = 0;
    // Once true, every later step returns false and the walk unwinds.
    bool stopped = false;
    // Paths in walk order, unsorted; ListFiles sorts them at the end.
    std::vector<QString> found;
    // With status: the files go here instead, when they pass accept.
    std::vector<TListedFile> *withStatus = nullptr;
    // An extra filter for the with-status listing, tested after the masks match.
    const std::function<bool(const QString &Path)> *accept = nullptr;
    QStringList *subFolders = nullptr; // without recursion: the folders not walked
    // Told of every file taken, as the walk meets it.
    const std::function<void(const QString &Path)> *foundHook = nullptr;

    // A relaxed load is enough: the flag orders no other data.
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }

    // Counts one entry; every 100th handles events and reports progress.
    // Returns false when the walk must stop.
    bool step()
    {
        // With 250 entries, events and progress are handled at entries 100 and 200 only.
        if (++entries % 100 == 0) {
            // Only when the walk runs on the application's own thread and the caller did not mark
            // it as a thread walk.
            if (!inThread && mainThread)
                QCoreApplication::processEvents();
            // After the call, a true stop is kept in Cancel when there is one, and otherwise in
            // stopped.
            if (progress && *progress) {
                bool stop = cancelled();
                (*progress)(stop);
                if (stop && cancel)
                    cancel->store(true);
                if (stop && !cancel)
                    stopped = true;
            }
        }
        // Cancel is checked on every entry, not only on every 100th.
        if (cancelled())
            stopped = true;
        return !stopped;
    }
};

// Closes the folder on any return or exception. FindFilesRecursive closes it itself and sets d to
// nullptr, so it is not closed twice.
struct DirCloser {
    DIR *d;
    ~DirCloser()
    {
        if (d)
            closedir(d);
    }
};

// Bytes below 0x80 read the same in Latin-1 and UTF-8, so such a name can be viewed as
// QLatin1StringView without decoding.
bool IsAscii(const char *s, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

template <typename NameView>
bool Accepted(NameView name, const ListContext &ctx)
{
    // The masks first: they usually refuse most names, and cost less than the skip list.
    return ctx.masks.matches(name) && !(ctx.skipBinary && ctx.skip.matches(name));
}

// Takes one file when its time and name pass the filters. Plain ASCII names
// (nearly all) are tested without making a string first.
void OfferFile(const char *rawName, size_t len, const QByteArray &native, const QString &prefix, ListContext &ctx)
{
    // The time filter stats the full path, following links. A file that cannot be stat'ed, or that
    // is not newer, is dropped without counting in excluded.
    if (ctx.modifiedAfter >= 0) {
        struct stat st {};
        const QByteArray full = native + '/' + QByteArray(rawName, qsizetype(len));
        if (stat(full.constData(), &st) != 0)
            return;
        // tv_sec 5 with tv_nsec 250000000 gives 5250 ms.
        const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        // Only strictly newer files pass; a time equal to modifiedAfter is refused.
        if (ms <= ctx.modifiedAfter)
            return;
    }
    bool accepted;
    if (IsAscii(rawName, len)) {
        accepted = Accepted(QLatin1StringView(rawName, qsizetype(len)), ctx);
        if (accepted)
            ctx.found.push_back(prefix + QLatin1StringView(rawName, qsizetype(len)));
    } else {
        const QString name = FileNameFromBytes(QByteArray(rawName, qsizetype(len)));
        accepted = Accepted(QStringView(name), ctx);
        if (accepted)
            ctx.found.push_back(prefix + name);
    }
    // The hook gets the path exactly as stored, while the walk is still running.
    if (!accepted)
        ++ctx.excluded;
    else if (ctx.foundHook && *ctx.foundHook)
        (*ctx.foundHook)(ctx.found.back());
}

// Takes one file with its status, read relative to the open folder dirFd.
void OfferFileWithStatus(int dirFd, const char *rawName, size_t len, const QString &prefix, ListContext &ctx)
{
    // Uses only the masks: no skip list and no time filter. The accept callback runs after the
    // masks and counts its refusals in excluded. A failed fstatat drops the file without counting
    // it.
    QString path;
    if (IsAscii(rawName, len)) {
        const QLatin1StringView name(rawName, qsizetype(len));
        if (!ctx.masks.matches(name)) {
            ++ctx.excluded;
            return;
        }
        path = prefix + name;
    } else {
        const QString name = FileNameFromBytes(QByteArray(rawName, qsizetype(len)));
        if (!ctx.masks.matches(QStringView(name))) {
            ++ctx.excluded;
            return;
        }
        path = prefix + name;
    }
    if (ctx.accept && *ctx.accept && !(*ctx.accept)(path)) {
        ++ctx.excluded;
        return;
    }
    struct stat st {};
    if (fstatat(dirFd, rawName, &st, 0) != 0)
        return;
    // The stored time is in nanoseconds: tv_sec 5 with tv_nsec 250 gives 5000000250. The second
    // field is always true here, and the third says whether the target is a regular file.
    ctx.withStatus->push_back({std::move(path), true, S_ISREG(st.st_mode),
                               qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, qint64(st.st_size)});
}

// The entries of an open folder, one after another with their NUL in Names,
// and where each begins: folders and files apart. A link to a file counts as
// that file; links to folders are left out, so that no walk follows them.
void ReadFolderEntries(DIR *Dir, std::string &Names, std::vector<size_t> &Dirs, std::vector<size_t> &Files)
{
    // Offsets rather than pointers are stored because Names may reallocate as it grows. Each
    // offset is taken before its name and NUL are appended.
    while (dirent *e = readdir(Dir)) {
        const char *n = e->d_name;
        // Skips only "." and ".."; names such as ".hidden" are kept.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        // Some file systems give no type in the entry; lstat-style fstatat decides it without
        // following links.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(dirfd(Dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // Anything that is neither a folder nor a link, devices and pipes included, is treated
            // as a file.
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_LNK) {
            struct stat st {};
            // A link whose target cannot be stat'ed, or whose target is a folder, is dropped.
            if (fstatat(dirfd(Dir), n, &st, 0) != 0 || S_ISDIR(st.st_mode))
                continue;
            type = DT_REG;
        }
        (type == DT_DIR ? Dirs : Files).push_back(Names.size());
        Names.append(n, std::strlen(n) + 1);
    }
}

// All entries are read and the folder is closed before recursing, so deeper levels never keep
// their parents' handles open. In the plain mode sub-folders are walked before the folder's own
// files; ListFiles sorts afterwards anyway.
void FindFilesRecursive(const QString &Folder, bool Recurse, ListContext &ctx)
{
    const QString folder = ExcludeTrailingSlash(Folder);
    // "/" becomes an empty folder, which opens as "/" and gives the prefix "/".
    const QByteArray native = FileNameBytes(folder.isEmpty() ? QStringLiteral("/") : folder);
    DirCloser dir{opendir(native.constData())};
    // A folder that cannot be opened is skipped silently.
    if (!dir.d)
        return;
    std::string names;
    std::vector<size_t> dirs, files;
    ReadFolderEntries(dir.d, names, dirs, files);
    // Each entry is counted once it has been handled, so a cancel takes
    // effect after the current entry.
    const QString prefix = folder + QLatin1Char('/');
    // The sub-folders, each counted once handled; false when stopped.
    auto intoSubFolders = [&]() {
        for (size_t at : dirs) {
            FindFilesRecursive(prefix + FileNameFromBytes(names.c_str() + at), true, ctx);
            // stopped is checked first because the inner walk may have stopped without this step
            // running.
            if (ctx.stopped || !ctx.step())
                return false;
        }
        return true;
    };
    if (ctx.withStatus) {
        // The files first, while their folder is open: each status is read
        // relative to it, without walking the whole path again.
        for (size_t at : files) {
            // In the with-status mode the folder stays open here so that fstatat can read each
            // status relative to it.
            const char *n = names.c_str() + at;
            OfferFileWithStatus(dirfd(dir.d), n, std::strlen(n), prefix, ctx);
            if (!ctx.step())
                return;
        }
        closedir(dir.d);
        dir.d = nullptr;
        if (Recurse) {
            // The result is not needed: nothing follows in this mode.
            intoSubFolders();
        } else if (ctx.subFolders) {
            for (size_t at : dirs)
                ctx.subFolders->append(prefix + FileNameFromBytes(names.c_str() + at));
        }
        return;
    }
    closedir(dir.d);
    dir.d = nullptr;
    if (Recurse && !intoSubFolders())
        return;
    for (size_t at : files) {
        const char *n = names.c_str() + at;
        OfferFile(n, std::strlen(n), native, prefix, ctx);
        if (!ctx.step())
            return;
    }
}

} // namespace

// The application's folder with a trailing "/".
QString GetExeFolder()
{
    return IncludeTrailingSlash(QCoreApplication::applicationDirPath());
}

// Name is appended directly to GetTempDirectory's result; no separator is added here.
QString TempFilePath(const QString &Name)
{
    return GetTempDirectory() + Name;
}

bool IsRemotePath(const QString &Path)
{
    return Path.startsWith(RemotePrefix, Qt::CaseInsensitive);
}

// The text after the first "|": "FTP::server|dir/a.txt" gives "dir/a.txt", and a path without "|"
// gives empty.
QString RemotePathPart(const QString &Path)
{
    const qsizetype bar = Path.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : Path.mid(bar + 1);
}

QString DisplayPathName(const QString &Path)
{
    if (IsRemotePath(Path)) {
        const QString part = RemotePathPart(Path);
        // A remote path without a remote part is shown whole.
        return part.isEmpty() ? Path : RemotePrefix + part;
    }
    // A byte of the name that is not UTF-8 shows as U+FFFD.
    return ReadableFileName(NamePart(Path));
}

QString PathFileName(const QString &Path)
{
    return IsRemotePath(Path) ? RemotePathPart(Path) : NamePart(Path);
}

QString BackslashesToSlashes(const QString &S)
{
    QString r = S;
    return r.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString SlashesToBackslashes(const QString &S)
{
    return QDir::toNativeSeparators(S);
}

// Removes one slash only: "a//" gives "a/".
QString ExcludeTrailingSlash(const QString &S)
{
    return S.endsWith(QLatin1Char('/')) ? S.left(S.size() - 1) : S;
}

QString IncludeTrailingSlash(const QString &S)
{
    return S.endsWith(QLatin1Char('/')) ? S : S + QLatin1Char('/');
}

QString NormalizeLocalPath(const QString &Path)
{
    // Relative paths are returned trimmed but otherwise unchanged. Absolute ones are cleaned with
    // their trailing "/" kept: "/a/./b/../c/" gives "/a/c/".
    const QString p = Path.trimmed();
    if (!p.startsWith(QLatin1Char('/')))
        return p;
    QString full = QDir::cleanPath(p);
    if (p.endsWith(QLatin1Char('/')) && !full.endsWith(QLatin1Char('/')))
        full += QLatin1Char('/');
    return full;
}

bool LocalFileExists(const QString &Path)
{
    // Paths starting with "//" are refused before any file-system access.
    if (Path.isEmpty() || Path.startsWith(QStringLiteral("//")))
        return false;
    return FileFacts(Path).Exists;
}

bool SameFolder(const QString &A, const QString &B)
{
    // Case-sensitive; only one trailing "/" is ignored, so "/a/b" and "/a/b/" are the same folder.
    return ExcludeTrailingSlash(A) == ExcludeTrailingSlash(B);
}

// "/a" with "/a/b/c" gives "b/c"; the folder itself gives empty; a path outside it is returned
// unchanged. The prefix test is case-sensitive.
QString PathRelativeToFolder(const QString &Folder, const QString &Path)
{
    const QString folder = IncludeTrailingSlash(Folder);
    if (IncludeTrailingSlash(Path) == folder)
        return QString();
    if (Path.startsWith(folder))
        return Path.mid(folder.size());
    return Path;
}

QString RelativeUrlPath(const QString &DocumentPath, const QString &FilePath)
{
    // Document "/site/p/index.html" with file "/site/img/a.png" gives "../img/a.png".
    QString folder = DocumentFolder(DocumentPath);
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    return BackslashesToSlashes(QDir(folder).relativeFilePath(FilePath));
}

QString ResolveLinkPath(const QString &DocumentPath, const QString &Link)
{
    // A link containing any ":" is returned unchanged.
    if (Link.contains(QLatin1Char(':')))
        return Link;
    QString link = BackslashesToSlashes(Link);
    // One leading "/" is dropped, so the link resolves against the document's folder, not the
    // root: "/img/a.png" from "/site/p/index.html" gives "/site/p/img/a.png".
    if (link.startsWith(QLatin1Char('/')))
        link.remove(0, 1);
    return JoinFull(DocumentFolder(DocumentPath), link);
}

QString ResolveRelativePath(const QString &DocumentPath, const QString &Link)
{
    if (IsRemotePath(DocumentPath)) {
        // The remote part of the document is dropped. "FTP::server|dir/page.html" with "img/a.png"
        // gives "FTP::server/img|a.png": the link's folder joins the host side and its name
        // follows the "|".
        const qsizetype bar = DocumentPath.indexOf(QLatin1Char('|'));
        QString result = bar < 0 ? DocumentPath : DocumentPath.left(bar);
        const qsizetype slash = Link.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            result += QLatin1Char('/') + Link.left(slash);
        result += QLatin1Char('|');
        result += slash >= 0 ? Link.mid(slash + 1) : Link;
        return result;
    }
    return JoinFull(DocumentFolder(DocumentPath), BackslashesToSlashes(Link));
}

bool IsValidFileName(const QString &Name)
{
    // An empty name is invalid, as is any name containing a character of ForbiddenFileNameChars.
    if (Name.isEmpty())
        return false;
    for (QChar c : Name)
        if (ForbiddenFileNameChars.contains(c))
            return false;
    return true;
}

QString SanitizeFileName(const QString &Name)
{
    QString r = Name;
    // "a:b?.txt" gives "a_b_.txt"; an empty name stays empty.
    for (QChar &c : r)
        if (ForbiddenFileNameChars.contains(c))
            c = QLatin1Char('_');
    return r;
}

QString FormatFileSize(qint64 Size)
{
    // The decimal point follows the current locale, so 1536 can show as "1,50 kb".
    auto fixed = [](double v, const char *unit) {
        QString s = QString::asprintf("%4.2f", v);
        const QString point = QLocale().decimalPoint();
        if (point != QLatin1String("."))
            s.replace(QLatin1Char('.'), point);
        return s + QLatin1String(unit);
    };
    // Binary units: 1023 gives "1023 bytes", 1536 gives "1.50 kb" and 1048576 gives "1.00 mb".
    if (Size < 1024)
        return QString::number(Size) + QStringLiteral(" bytes");
    if (Size < 1048576)
        return fixed(double(Size) / 1024.0, " kb");
    return fixed(double(Size) / 1048576.0, " mb");
}

void SplitCommandLine(const QString &CommandLine, QString &Program, QString &Params)
{
    const QString line = CommandLine.trimmed();
    Program = line;
    Params.clear();
    qsizetype end = -1; // index of the first character after the program
    // ".exe " and ".bat " are searched anywhere in the line before quoting is looked at.
    qsizetype p = line.indexOf(QStringLiteral(".exe "), 0, Qt::CaseInsensitive);
    if (p < 0)
        p = line.indexOf(QStringLiteral(".bat "), 0, Qt::CaseInsensitive);
    if (p >= 0) {
        // The program ends right after the extension: "run.exe -q f" gives "run.exe" and " -q f".
        // Params keeps its leading blank.
        end = p + 4;
    } else if (line.startsWith(QLatin1Char('"'))) {
        // A quoted program ends with its closing quote; without a blank
        // after one, the whole line is the program.
        p = line.indexOf(QStringLiteral("\" "));
        if (p >= 0)
            end = p + 1;
    } else {
        // Unquoted, the program ends at the first blank; with no blank, the whole line is the
        // program and Params stays empty.
        p = line.indexOf(QLatin1Char(' '));
        if (p >= 0)
            end = p;
    }
    if (end < 0)
        return;
    Program = line.left(end);
    Params = line.mid(end);
}

bool MatchesMask(const QString &Name, const QString &Mask)
{
    // Plain wildcard matching: no exact-name shortcut and no "*.*" rule.
    return WildMatch(QStringView(Name), Mask);
}

bool MatchesMask(QLatin1StringView Name, const QString &Mask)
{
    return WildMatch(Name, Mask);
}

bool MatchesMaskList(const QString &FileName, const QString &Masks, bool StarDotStarMatchesAll)
{
    // Compiles the list on every call and tests only the name part, with "*.*" matching every
    // name.
    return MaskList(Masks, StarDotStarMatchesAll).matches(QStringView(NamePart(FileName)));
}

bool PathMatchesFilter(const QString &Path, const QString &Filter)
{
    const QString filter = BackslashesToSlashes(Filter);
    const QString folder = FolderPart(filter);
    if (!folder.isEmpty() && !Path.startsWith(folder))
        return false;
    return MatchesMaskList(NamePart(Path), NamePart(filter), true);
}

bool MatchesAnyFilter(const QString &Path, const QStringList &Filters, const QString &BaseFolder)
{
    const QString base = BaseFolder.isEmpty() ? QString() : IncludeTrailingSlash(BaseFolder);
    for (const QString &f : Filters)
        if (PathMatchesFilter(Path, base + f))
            return true;
    return false;
}

bool InExcludedFolder(const QString &Path, const QStringList &Filters, const QString &BaseFolder)
{
    static const QString wholeFolder = QStringLiteral("/*.*");
    const QString base = BaseFolder.isEmpty() ? QString() : IncludeTrailingSlash(BaseFolder);
    for (const QString &f : Filters) {
        const QString filter = BackslashesToSlashes(f);
        if (filter.endsWith(wholeFolder)
            && PathMatchesFilter(Path, base + filter.left(filter.size() - wholeFolder.size())))
            return true;
    }
    return false;
}

void RemoveFilteredPaths(QStringList &List, const QStringList &Filters, const QString &BaseFolder)
{
    // Walks backwards so that removeAt never shifts an index still to be visited.
    for (qsizetype i = List.size() - 1; i >= 0; --i)
        if (MatchesAnyFilter(List[i], Filters, BaseFolder))
            List.removeAt(i);
}

void ListFiles(const QString &Folder, const QString &Masks, bool Recurse, const TListProgress &Progress,
               const QDateTime &ModifiedAfter, bool InThread, int &ExcludedCount, bool SkipBinary,
               QStringList &List, std::atomic<bool> *Cancel, const std::function<void(const QString &Path)> &Found)
{
    // Reset first, so it is 0 when Folder is empty or unreadable.
    ExcludedCount = 0;
    // An empty Masks lists every file. mainThread is true only when an application object exists
    // and this is its thread.
    ListContext ctx{MaskList(Masks.isEmpty() ? QStringLiteral("*") : Masks, false),
                    MaskList(SkipBinary ? ListFilesSkipMasks : QString(), false),
                    SkipBinary,
                    ModifiedAfter.isValid() ? ModifiedAfter.toMSecsSinceEpoch() : -1,
                    InThread,
                    QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread(),
                    &Progress,
                    Cancel,
                    0,
                    0,
                    false,
                    {}};
    ctx.foundHook = &Found;
    // Any exception ends the walk early; the paths found so far are still sorted and returned.
    try {
        if (!Folder.isEmpty())
            FindFilesRecursive(Folder, Recurse, ctx);
    } catch (...) {
        // Whatever was found up to the error is still handed over.
    }
    std::sort(ctx.found.begin(), ctx.found.end(), PathLess);
    // PathLess breaks ties exactly, so identical paths end up adjacent and unique can remove them.
    ctx.found.erase(std::unique(ctx.found.begin(), ctx.found.end()), ctx.found.end());
    List = QStringList(ctx.found.begin(), ctx.found.end());
    ExcludedCount = ctx.excluded;
}

bool ListPathLess(const QString &A, const QString &B)
{
    return PathLess(A, B);
}

// Compiled once by the constructor and reused for every Read.
struct TFolderLister::TMasks
{
    MaskList Masks, Skip;
    bool SkipBinary;
};

TFolderLister::TFolderLister(const QString &Masks, bool SkipBinary)
    : F(new TMasks{MaskList(Masks.isEmpty() ? QStringLiteral("*") : Masks, false),
                   MaskList(SkipBinary ? ListFilesSkipMasks : QString(), false), SkipBinary})
{
}

TFolderLister::~TFolderLister() = default;

int TFolderLister::Read(const QString &Folder, std::vector<QString> &Files, std::vector<QString> &SubFolders,
                        std::vector<std::pair<quint64, quint64>> *Ids) const
{
    // Reads one folder without recursing. Files, SubFolders and Ids are appended to, never
    // cleared. An unreadable folder returns 0, the same as nothing refused.
    const QString folder = ExcludeTrailingSlash(Folder);
    const QByteArray native = FileNameBytes(folder.isEmpty() ? QStringLiteral("/") : folder);
    DirCloser dir{opendir(native.constData())};
    if (!dir.d)
        return 0;
    std::string names;
    std::vector<size_t> dirs, files;
    ReadFolderEntries(dir.d, names, dirs, files);
    const QString prefix = folder + QLatin1Char('/');
    // Every sub-folder is returned; the masks apply only to files.
    for (size_t at : dirs)
        SubFolders.push_back(prefix + FileNameFromBytes(names.c_str() + at));
    int refused = 0;
    auto accepted = [&](auto Name) { return F->Masks.matches(Name) && !(F->SkipBinary && F->Skip.matches(Name)); };
    for (size_t at : files) {
        const char *n = names.c_str() + at;
        const size_t len = std::strlen(n);
        bool taken;
        if (IsAscii(n, len)) {
            const QLatin1StringView name(n, qsizetype(len));
            taken = accepted(name);
            if (taken)
                Files.push_back(prefix + name);
        } else {
            const QString name = FileNameFromBytes(QByteArray(n, qsizetype(len)));
            taken = accepted(QStringView(name));
            if (taken)
                Files.push_back(prefix + name);
        }
        // Ids gets one entry per accepted file, in the same order as Files, with (0, 0) when the
        // status cannot be read, so the two stay aligned.
        if (!taken) {
            ++refused;
        } else if (Ids) {
            // Read relative to the open folder: no walk of the whole path.
            struct stat st {};
            if (fstatat(dirfd(dir.d), n, &st, 0) == 0)
                Ids->emplace_back(quint64(st.st_dev), quint64(st.st_ino));
            else
                Ids->emplace_back(0, 0);
        }
    }
    return refused;
}

void ListFilesWithStatus(const QString &Folder, const QString &Masks, bool Recurse,
                         const std::function<bool(const QString &Path)> &Accept, std::vector<TListedFile> &List,
                         std::atomic<bool> *Cancel, QStringList *SubFolders)
{
    // inThread is passed as true, so step never runs the event loop. List is appended to, not
    // cleared.
    static const TListProgress NoProgress;
    ListContext ctx{MaskList(Masks.isEmpty() ? QStringLiteral("*") : Masks, false),
                    MaskList(QString(), false),
                    false,
                    -1,
                    true,
                    false,
                    &NoProgress,
                    Cancel,
                    0,
                    0,
                    false,
                    {}};
    ctx.withStatus = &List;
    ctx.accept = &Accept;
    // SubFolders is filled only without recursion; with recursion those folders are walked
    // instead.
    ctx.subFolders = Recurse ? nullptr : SubFolders;
    try {
        if (!Folder.isEmpty())
            FindFilesRecursive(Folder, Recurse, ctx);
    } catch (...) {
        // Whatever was found up to the error is still handed over.
    }
}

void ListFileNamesNoExt(QStringList &List, const QString &Folder, const QString &Mask)
{
    List.clear();
    QDir dir(Folder);
    if (Folder.isEmpty() || !dir.exists())
        return;
    // Folders, hidden and system entries are all listed, sorted by name.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                            QDir::Name);
    for (const QString &name : names) {
        if (!WildMatch(QStringView(name), Mask) && name != Mask)
            continue;
        // Only the part after the last "." is removed: "a.b.txt" gives "a.b", and ".profile" gives
        // an empty string.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        List.append(dot < 0 ? name : name.left(dot));
    }
}

QString PathsToTreeText(const QStringList &Paths, const QString &BaseFolder)
{
    QStringList entries;
    entries.reserve(Paths.size());
    for (QString p : Paths) {
        if (!BaseFolder.isEmpty()) {
            // The first occurrence of BaseFolder is removed wherever it appears, compared without
            // regard to case, not only at the start.
            const qsizetype at = p.indexOf(BaseFolder, 0, Qt::CaseInsensitive);
            if (at >= 0)
                p.remove(at, BaseFolder.size());
        }
        if (p.startsWith(QLatin1Char('/')))
            p.remove(0, 1);
        entries.append(p);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    // Within a folder its files come before the entries of its sub-folders.
    for (qsizetype i = 1; i < entries.size(); ++i) {
        const QString entry = entries[i];
        const qsizetype depth = entry.count(QLatin1Char('/'));
        const QString folder = FolderPart(entry);
        qsizetype j = i;
        while (j > 0 && entries[j - 1].count(QLatin1Char('/')) > depth
               && entries[j - 1].startsWith(folder, Qt::CaseInsensitive)) {
            entries[j] = entries[j - 1];
            --j;
        }
        entries[j] = entry;
    }
    QString out;
    QSet<QString> written;
    const QString crlf = QStringLiteral("\r\n");
    // Each folder line is written once, tracked in written by its path with "/". The example gives
    // "a", "    c.txt", "    b", "        x.txt", with four spaces per level and CRLF line ends.
    for (const QString &entry : std::as_const(entries)) {
        const QStringList segments = entry.split(QLatin1Char('/'));
        QString cumulative;
        for (qsizetype level = 0; level + 1 < segments.size(); ++level) {
            cumulative += segments[level] + QLatin1Char('/');
            if (written.contains(cumulative))
                continue;
            written.insert(cumulative);
            out += QString(4 * level, QLatin1Char(' ')) + segments[level] + crlf;
        }
        out += QString(4 * (segments.size() - 1), QLatin1Char(' ')) + segments.last() + crlf;
    }
    return out;
}
