/*
 * Tests the path and file-name helpers, driven mostly by tables of inputs and expected results. It
 * covers remote paths of the form "FTP::site|path", local path normalizing and case-sensitive
 * comparison, link resolving, wildcard masks and folder filters, size formatting, command-line
 * splitting and list ordering. The directory walks ListFiles, ListFilesWithStatus and
 * ListFileNamesNoExt run on real trees in QTemporaryDir. Those trees get file times set with utime
 * and utimensat, symbolic links and a FIFO. The walk tests also check counting of excluded files,
 * cancellation, progress callbacks and event handling on the main thread.
 */
#include "paths.h"
#include "filenames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QTemporaryDir>

#include "delayqueue.h"

#include <atomic>
#include <thread>
#include <utime.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// An input and its expected output, shared by the one-argument path tests.
struct Case2 {
    const char *in;
    const char *out;
};

// A path is remote when it starts with "FTP::" in any letter case. Its file name is everything
// after the first "|", so a later bar stays in the name, and the display form drops the site
// between prefix and bar. A remote path with no bar has no file name and displays unchanged.
// "FTP:" with one colon is an ordinary local path.
TEST(RemotePaths, NamesAndParts)
{
    struct Row {
        const char *path;
        bool remote;
        const char *display;
        const char *fileName;
    } rows[] = {
        {"FTP::site|/a.html", true, "FTP::/a.html", "/a.html"},
        {"ftp::site|/www/b.css", true, "FTP::/www/b.css", "/www/b.css"},
        {"Ftp::site", true, "Ftp::site", ""},
        {"FTP::site|/a|b", true, "FTP::/a|b", "/a|b"},
        {"/home/u/page.html", false, "page.html", "page.html"},
        {"relative/x.js", false, "x.js", "x.js"},
        {"FTP:/not-remote", false, "not-remote", "not-remote"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path);
        const QString p = QString::fromUtf8(r.path);
        EXPECT_EQ(IsRemotePath(p), r.remote);
        EXPECT_EQ(DisplayPathName(p), QString::fromUtf8(r.display));
        EXPECT_EQ(PathFileName(p), QString::fromUtf8(r.fileName));
    }
    // Without a bar the remote part is a null QString.
    EXPECT_EQ(RemotePathPart(QStringLiteral("no bar")), QString());
    // A name that is not UTF-8 shows its byte as U+FFFD and keeps it.
    const QString raw = FileNameFromBytes("/home/u/caf\xe9.html");
    EXPECT_EQ(DisplayPathName(raw), QStringLiteral("caf\uFFFD.html"));
    // FileNameBytes of the file name gives back the original byte, so the name still leads to the
    // same file.
    EXPECT_EQ(FileNameBytes(PathFileName(raw)), QByteArray("caf\xe9.html"));
}

TEST(LocalPaths, SeparatorsAndTrailingSlash)
{
    // SlashesToBackslashes leaves slashes as they are here.
    EXPECT_EQ(BackslashesToSlashes(QStringLiteral("a\\b\\c")), QStringLiteral("a/b/c"));
    EXPECT_EQ(SlashesToBackslashes(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
    // Only one trailing slash is removed, and an empty path stays empty.
    const Case2 exclude[] = {{"/a/", "/a"}, {"/a//", "/a/"}, {"/a", "/a"}, {"", ""}};
    for (const Case2 &c : exclude)
        EXPECT_EQ(ExcludeTrailingSlash(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // IncludeTrailingSlash turns an empty path into "/".
    const Case2 include[] = {{"/a", "/a/"}, {"/a/", "/a/"}, {"", "/"}};
    for (const Case2 &c : include)
        EXPECT_EQ(IncludeTrailingSlash(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Normalizing trims blanks, drops "." segments, resolves ".." in absolute paths, collapses
    // doubled slashes and keeps a trailing slash. A relative path containing ".." comes back
    // unchanged.
    const Case2 normalize[] = {{"  /a/./b/../c  ", "/a/c"}, {"/a//b/", "/a/b/"}, {"rel/../x", "rel/../x"}};
    for (const Case2 &c : normalize)
        EXPECT_EQ(NormalizeLocalPath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Names that differ only in letter case are different files here.
TEST(LocalPaths, ComparisonsAreCaseSensitive)
{
    // A trailing slash makes no difference; letter case does.
    EXPECT_TRUE(SameFolder(QStringLiteral("/p/src/"), QStringLiteral("/p/src")));
    EXPECT_FALSE(SameFolder(QStringLiteral("/p/Src"), QStringLiteral("/p/src")));

    // A path inside the folder comes back relative, the folder itself as an empty string, and any
    // other path unchanged. "/pq" is not inside "/p" because the folder must end at a separator.
    struct Row {
        const char *folder, *path, *result;
    } rows[] = {
        {"/p", "/p/a/b.txt", "a/b.txt"},
        {"/p/", "/p/a/b.txt", "a/b.txt"},
        {"/p", "/p/", ""},
        {"/p/", "/p", ""},
        {"/p", "/P/a.txt", "/P/a.txt"},
        {"/p", "/pq/a.txt", "/pq/a.txt"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(PathRelativeToFolder(QString::fromUtf8(r.folder), QString::fromUtf8(r.path)),
                  QString::fromUtf8(r.result))
            << r.folder << " " << r.path;
}

// Links resolve against the document's folder, keeping letter case and turning backslashes into
// slashes. A leading slash is dropped, so the link stays under that folder. Anything with a scheme
// such as http: or mailto: is returned as it is.
TEST(LocalPaths, LinksResolvedAgainstTheDocument)
{
    const QString doc = QStringLiteral("/site/Pages/Index.html");
    struct Row {
        const char *link, *result;
    } rows[] = {
        {"Img/Logo.PNG", "/site/Pages/Img/Logo.PNG"}, // letter case kept
        {"../Css/Main.css", "/site/Css/Main.css"},
        {"/Img/a.png", "/site/Pages/Img/a.png"}, // one leading slash dropped
        {"sub\\x.js", "/site/Pages/sub/x.js"},
        {"http://example.com/a.png", "http://example.com/a.png"},
        {"mailto:a@b.c", "mailto:a@b.c"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ResolveLinkPath(doc, QString::fromUtf8(r.link)), QString::fromUtf8(r.result)) << r.link;

    // ResolveRelativePath follows ".." out of the document's folder.
    EXPECT_EQ(ResolveRelativePath(doc, QStringLiteral("../Other/B.html")), QStringLiteral("/site/Other/B.html"));
    // For a remote document the result is the site, then the link's folders, then a bar before the
    // file name; the document's own folder "/www" does not appear. With no folders in the link,
    // the bar follows the site directly.
    EXPECT_EQ(ResolveRelativePath(QStringLiteral("FTP::My Site|/www/index.html"), QStringLiteral("css/s/a.css")),
              QStringLiteral("FTP::My Site/css/s|a.css"));
    EXPECT_EQ(ResolveRelativePath(QStringLiteral("FTP::My Site|/www/index.html"), QStringLiteral("a.css")),
              QStringLiteral("FTP::My Site|a.css"));

    // RelativeUrlPath goes the other way, from the document to a target, using ".." where the
    // target lies outside the document's folder.
    EXPECT_EQ(RelativeUrlPath(doc, QStringLiteral("/site/Css/Main.css")), QStringLiteral("../Css/Main.css"));
    EXPECT_EQ(RelativeUrlPath(doc, QStringLiteral("/site/Pages/a/b.png")), QStringLiteral("a/b.png"));
}

TEST(LocalPaths, ExistenceSkipsNetworkStylePaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("x.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(LocalFileExists(f.fileName()));
    EXPECT_FALSE(LocalFileExists(dir.filePath(QStringLiteral("y.txt"))));
    // Prefixing "/" makes an existing file's path begin with "//", and such a path is reported as
    // missing although the file is there.
    EXPECT_FALSE(LocalFileExists(QStringLiteral("/") + f.fileName())); // begins with "//"
    EXPECT_FALSE(LocalFileExists(QString()));
}

TEST(FileNames, ValidityAndSanitizing)
{
    EXPECT_FALSE(IsValidFileName(QString()));
    EXPECT_TRUE(IsValidFileName(QStringLiteral("ok name (1).txt")));
    // Each forbidden character makes a name invalid and is replaced by "_" one for one; the list
    // holds exactly nine.
    for (QChar c : ForbiddenFileNameChars) {
        const QString name = QStringLiteral("a") + c + QStringLiteral("b");
        EXPECT_FALSE(IsValidFileName(name)) << name.toStdString();
        EXPECT_EQ(SanitizeFileName(name), QStringLiteral("a_b"));
    }
    EXPECT_EQ(ForbiddenFileNameChars.size(), 9);
    // Every forbidden character is replaced, adjacent ones included.
    EXPECT_EQ(SanitizeFileName(QStringLiteral("a<b>|c?.txt")), QStringLiteral("a_b__c_.txt"));
}

TEST(FileNames, FormatFileSize)
{
    const QLocale saved;
    // The C locale fixes the decimal point, and the saved default is restored at the end. Worked:
    // 1536 bytes is 1536 / 1024 = 1.5 kb, shown with two decimals as "1.50 kb". Kilobytes run from
    // 1024 up to 1048575, which shows as "1024.00 kb", and megabytes start at 1048576.
    QLocale::setDefault(QLocale::c());
    struct Row {
        qint64 size;
        const char *text;
    } rows[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 kb"},
        {1536, "1.50 kb"},
        {1048575, "1024.00 kb"},
        {1048576, "1.00 mb"},
        {2147483648LL, "2048.00 mb"}, // 2 GiB and more stay positive
        {5368709120LL, "5120.00 mb"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(FormatFileSize(r.size), QString::fromUtf8(r.text)) << r.size;
    // Under a German default the decimal separator becomes a comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatFileSize(1536), QStringLiteral("1,50 kb"));
    QLocale::setDefault(saved);
}

// The program is the first word, or a quoted part with its quotes kept. The parameters keep their
// leading blank, and blanks around the whole line are trimmed. Both outputs start as "stale", so
// each row shows both are assigned, even for an empty line.
TEST(CommandLines, SplitIntoProgramAndParams)
{
    struct Row {
        const char *line, *program, *params;
    } rows[] = {
        {"/opt/tool/run.exe -a b", "/opt/tool/run.exe", " -a b"},
        {"  /opt/Tool.EXE x  ", "/opt/Tool.EXE", " x"},
        {"/bin/build.bat all", "/bin/build.bat", " all"},
        {"\"/my tools/fmt\" --in a.js", "\"/my tools/fmt\"", " --in a.js"},
        {"\"/my tools/fmt\"", "\"/my tools/fmt\"", ""},
        {"tidy -q file.html", "tidy", " -q file.html"},
        {"single", "single", ""},
        {"", "", ""},
    };
    for (const Row &r : rows) {
        QString program = QStringLiteral("stale"), params = QStringLiteral("stale");
        SplitCommandLine(QString::fromUtf8(r.line), program, params);
        EXPECT_EQ(program, QString::fromUtf8(r.program)) << r.line;
        EXPECT_EQ(params, QString::fromUtf8(r.params)) << r.line;
    }
}

// "?" takes exactly one character and "*" any run, including none. Brackets hold a set, a range,
// or a negated set after "!"; a "]" right after "[" is a member, and an unclosed "[" is literal.
// Letter case is ignored, letters outside ASCII included, and "*.*" needs a dot.
TEST(FileMasks, WildcardRules)
{
    struct Row {
        const char *name, *mask;
        bool match;
    } rows[] = {
        {"index.HTML", "*.html", true}, // masks ignore letter case
        {"Index.html", "INDEX.*", true},
        {"a.js", "?.js", true},
        {"ab.js", "?.js", false},
        {"a.min.js", "*.js", true},
        {"a.json", "*.js", false},
        {"README", "*.*", false}, // "*.*" needs a dot
        {"README.", "*.*", true},
        {"b1.txt", "[abc]?.txt", true},
        {"d1.txt", "[abc]?.txt", false},
        {"x.txt", "[a-z].txt", true},
        {"X.txt", "[a-z].txt", true},
        {"5.txt", "[!0-9].txt", false},
        {"q.txt", "[!0-9].txt", true},
        {"]", "[]]", true},
        {"[a.txt", "[a.txt", true}, // unclosed "[" stands for itself
        {"", "*", true},
        {"", "?", false},
        {"éTÉ.css", "ÉTé.*", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", "*a*a*a*a*a*a*a*a*b", false},
        {"abcbcd", "a*bcd", true},
    };
    // The row with eight stars against a long run of "a" must end in a non-match. "abcbcd" against
    // "a*bcd" needs the star to take more after a first partial match.
    for (const Row &r : rows) {
        EXPECT_EQ(MatchesMask(QString::fromUtf8(r.name), QString::fromUtf8(r.mask)), r.match)
            << r.name << " ~ " << r.mask;
        // An ASCII name held as bytes answers the same.
        const QByteArray name(r.name);
        // The Latin-1 overload is tried only for names whose bytes are all ASCII, where its answer
        // must be the same.
        if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            EXPECT_EQ(MatchesMask(QLatin1StringView(name), QString::fromUtf8(r.mask)), r.match)
                << r.name << " ~ " << r.mask << " (bytes)";
    }
}

// Lists are split on ";" and tried against the file name alone, never its folders. With
// starDotStarAll, "*.*" also takes a name without a dot. A name equal to a mask matches even when
// the mask's brackets would not. An empty list matches nothing.
TEST(FileMasks, MaskLists)
{
    struct Row {
        const char *file, *masks;
        bool starDotStarAll, match;
    } rows[] = {
        {"/p/a.gif", "*.png;*.gif", false, true},
        {"/p/a.GIF", "*.png;*.gif", false, true},
        {"/p/a.jpeg", "*.png;*.gif", false, false},
        {"/p/Makefile", "*.*", false, false},
        {"/p/Makefile", "*.*", true, true},
        {"/p/Makefile", "*.c;Makefile", false, true},
        {"/p/[x].txt", "[x].txt", false, true}, // equal to the mask
        {"/p.d/name", "*.d", false, false},     // only the file name counts
        {"/p/x", "", false, false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(MatchesMaskList(QString::fromUtf8(r.file), QString::fromUtf8(r.masks), r.starDotStarAll), r.match)
            << r.file << " ~ " << r.masks;
}

// A list of masks matches a name exactly as its masks do one by one, "*.ext"
// masks (matched by the name's end) included.
TEST(FileMasks, MaskListsAgreeWithTheirMasks)
{
    const char *masks[] = {"*.php", "*.PHP", "*", "*.", "*é.css", "*.min.js", "*php", "*.[ch]", "*.p?p", "a*.js"};
    const char *names[] = {"a.php", "A.PHP", "php", "x.phpx", "", "É.CSS", "aé.css", "a.min.js", "min.js", ".php",
                           "a.c", "a.", "pxp", "a.pxp"};
    for (const char *mask : masks)
        for (const char *name : names)
            EXPECT_EQ(MatchesMaskList(QStringLiteral("/p/") + QString::fromUtf8(name), QString::fromUtf8(mask), false),
                      MatchesMask(QString::fromUtf8(name), QString::fromUtf8(mask)))
                << name << " ~ " << mask;
}

// The list order: without regard to case, then by case; every pair of a
// table of names (prefixes, letters outside ASCII, "/" against ".") ordered
// as that rule orders it.
TEST(ListOrder, PathsCompareWithoutRegardToCaseThenByCase)
{
    // Includes names that differ only in case, non-ASCII letters in both cases, four-byte UTF-8
    // characters, and the folder "/p" itself as a prefix of the rest.
    const char *paths[] = {"/p/README", "/p/Readme", "/p/readme.md", "/p/Read", "/p/b/x", "/p/b.txt", "/p/B.txt",
                           "/p/éte", "/p/Éte", "/p/ete", "/p/Z", "/p/_a", "/p/[a", "/p/a", "/p/ä/b", "/p/Ä/c",
                           "/p/\xF0\x9D\x90\x80", "/p/\xEF\xBC\xA1", "/p/\xEF\xBD\x81", "/p"};
    for (const char *a : paths)
        for (const char *b : paths) {
            const QString x = QString::fromUtf8(a), y = QString::fromUtf8(b);
            const int c = QString::compare(x, y, Qt::CaseInsensitive);
            // The expected order is QString's case-insensitive compare, falling back to its
            // case-sensitive operator< only when that compare finds the two equal.
            EXPECT_EQ(ListPathLess(x, y), c != 0 ? c < 0 : x < y) << a << " < " << b;
        }
}

// A filter is a folder part and a mask. The folder part must begin the path's folder,
// case-sensitively, deeper folders included. The mask is matched against the name without regard
// to case, and "*.*" in a filter takes names without a dot. A filter that is only a mask applies
// in any folder.
TEST(FolderFilters, FoldersAndMasks)
{
    struct Row {
        const char *path, *filter;
        bool match;
    } rows[] = {
        {"/p/docs/a.md", "/p/docs/*.md", true},
        {"/p/docs/deep/a.md", "/p/docs/*.md", true},
        {"/p/a.md", "/p/docs/*.md", false},
        {"/p/Docs/a.md", "/p/docs/*.md", false}, // folders compare case-sensitively
        {"/p/docs/A.MD", "/p/docs/*.md", true},  // masks do not
        {"/p/docs/Makefile", "/p/docs/*.*", true},
        {"/p/docs/a.md", "/p/docs\\*.md", true}, // a filter may use "\"
        {"/anything/a.log", "*.log", true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(PathMatchesFilter(QString::fromUtf8(r.path), QString::fromUtf8(r.filter)), r.match)
            << r.path << " ~ " << r.filter;

    // Filters in a list are relative to a base folder, given with or without a trailing slash;
    // paths outside the base match none of them.
    const QStringList filters = {QStringLiteral("docs/*.md"), QStringLiteral("*.tmp"),
                                 QStringLiteral("node_modules/*.*")};
    EXPECT_TRUE(MatchesAnyFilter(QStringLiteral("/p/docs/a.md"), filters, QStringLiteral("/p")));
    EXPECT_FALSE(MatchesAnyFilter(QStringLiteral("/p/a.md"), filters, QStringLiteral("/p")));
    EXPECT_TRUE(MatchesAnyFilter(QStringLiteral("/p/x/y.TMP"), filters, QStringLiteral("/p/")));
    EXPECT_FALSE(MatchesAnyFilter(QStringLiteral("/q/docs/a.md"), filters, QStringLiteral("/p")));

    struct FolderRow {
        const char *folder;
        bool excluded;
    } folders[] = {
        {"/p/node_modules", true},
        {"/p/node_modules2", false},
        {"/p/lib/node_modules", true},
        {"/p/Node_Modules", true}, // a folder name is a mask here
        {"/p/docs", false},        // "docs/*.md" does not name a whole folder
        {"/q/node_modules", false},
    };
    for (const FolderRow &r : folders)
        EXPECT_EQ(InExcludedFolder(QString::fromUtf8(r.folder), filters, QStringLiteral("/p")), r.excluded)
            << r.folder;

    QStringList list = {QStringLiteral("/p/a.md"), QStringLiteral("/p/docs/b.md"), QStringLiteral("/p/c.tmp"),
                        QStringLiteral("/p/node_modules/x.js"), QStringLiteral("/p/docs/c.txt")};
    // Removes the matching paths in place and keeps the order of the rest.
    RemoveFilteredPaths(list, filters, QStringLiteral("/p"));
    EXPECT_EQ(list, (QStringList{QStringLiteral("/p/a.md"), QStringLiteral("/p/docs/c.txt")}));
}

// A small tree on disk for the listing tests.
class ListFilesTest : public ::testing::Test
{
protected:
    // Ten files, two of them with names differing only in case, nested up to two levels deep.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        for (const char *name : {"a.php", "B.php", "b.php", "c.txt", "logo.png", "Makefile", "sub/d.php", "sub/e.gif",
                                 "sub/deeper/f.php", "vendor/lib/g.php"})
            touch(QString::fromUtf8(name));
    }

    // Creates missing parent folders and writes one byte.
    void touch(const QString &rel)
    {
        const QString path = root + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // The list starts with a stale entry to show that ListFiles replaces the output. The root and
    // its slash are cut off so results compare as relative paths.
    QStringList list(const QString &masks, bool recurse, bool skipBinary, int &excluded,
                     const QDateTime &after = QDateTime())
    {
        QStringList out = {QStringLiteral("stale entry")};
        ListFiles(root, masks, recurse, nullptr, after, true, excluded, skipBinary, out, nullptr);
        for (QString &p : out)
            p = p.mid(root.size() + 1);
        return out;
    }

    QTemporaryDir dir;
    QString root;
};

TEST_F(ListFilesTest, MasksSortingAndCounts)
{
    // Recursive "*.php" takes 6 of the 10 files, so 4 count as excluded.
    int excluded = -1;
    // Sorted without regard to case; names differing only in case both stay.
    EXPECT_EQ(list(QStringLiteral("*.php"), true, false, excluded),
              (QStringList{QStringLiteral("a.php"), QStringLiteral("B.php"), QStringLiteral("b.php"),
                           QStringLiteral("sub/d.php"), QStringLiteral("sub/deeper/f.php"),
                           QStringLiteral("vendor/lib/g.php")}));
    EXPECT_EQ(excluded, 4);

    // Without recursion only the six top-level files are seen: four match and two count as
    // excluded, and files in sub-folders are not counted.
    EXPECT_EQ(list(QStringLiteral("*.php;Makefile"), false, false, excluded),
              (QStringList{QStringLiteral("a.php"), QStringLiteral("B.php"), QStringLiteral("b.php"),
                           QStringLiteral("Makefile")}));
    EXPECT_EQ(excluded, 2);

    // An empty mask list takes everything but the skipped types; each
    // skipped file is counted.
    const QStringList all = list(QString(), true, true, excluded);
    // Ten files minus the .png and .gif leaves eight, and those two are the excluded count.
    EXPECT_EQ(all.size(), 8);
    EXPECT_FALSE(all.contains(QStringLiteral("logo.png")));
    EXPECT_FALSE(all.contains(QStringLiteral("sub/e.gif")));
    EXPECT_EQ(excluded, 2);
    EXPECT_EQ(list(QStringLiteral("*.txt"), true, true, excluded), QStringList{QStringLiteral("c.txt")});
    // With skipping on, "*.txt" takes c.txt and counts the other nine files as excluded.
    EXPECT_EQ(excluded, 9);
}

// The walk tells of each file it takes as it meets it: exactly the files of
// the sorted list, each once, none of those the masks or the skip list refuse.
TEST_F(ListFilesTest, FoundTellsOfEveryListedFileOnce)
{
    // For both skip settings, the reported paths and the listing are equal once both are sorted.
    // With skipping on, e.gif is neither listed nor reported.
    for (const bool skipBinary : {false, true}) {
        QStringList met, listed;
        int excluded = 0;
        ListFiles(root, QStringLiteral("*.php;*.gif;Makefile"), true, nullptr, QDateTime(), true, excluded, skipBinary,
                  listed, nullptr, [&](const QString &Path) { met << Path; });
        QStringList sorted = listed;
        sorted.sort();
        met.sort();
        EXPECT_EQ(met, sorted) << skipBinary;
        EXPECT_EQ(listed.contains(root + QStringLiteral("/sub/e.gif")), !skipBinary);
    }
}

TEST_F(ListFilesTest, ModifiedAfterAndMissingFolders)
{
    // c.txt gets a time long before the cutoff, while the other files carry the time they were
    // just written, so only the three top-level php files remain.
    const QString old = root + QStringLiteral("/c.txt");
    struct utimbuf times {1000000000, 1000000000};
    ASSERT_EQ(utime(QFile::encodeName(old).constData(), &times), 0);
    int excluded = 0;
    const QStringList recent = list(QStringLiteral("*.txt;*.php"), false, false, excluded,
                                    QDateTime::fromSecsSinceEpoch(1500000000));
    EXPECT_EQ(recent, (QStringList{QStringLiteral("a.php"), QStringLiteral("B.php"), QStringLiteral("b.php")}));

    // A missing root clears the output and resets the excluded count to zero.
    QStringList out = {QStringLiteral("stale")};
    ListFiles(root + QStringLiteral("/missing"), QString(), true, nullptr, QDateTime(), true, excluded, false, out,
              nullptr);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(excluded, 0);
}

TEST_F(ListFilesTest, LinkLoopsAreNotFollowed)
{
    // The link from sub back to the root would make a walk that followed it loop forever; the file
    // link is listed under its own path.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/sub/loop")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/c.txt"), root + QStringLiteral("/sub/link.txt")));
    int excluded = 0;
    EXPECT_EQ(list(QStringLiteral("*.txt"), true, false, excluded),
              (QStringList{QStringLiteral("c.txt"), QStringLiteral("sub/link.txt")}));
}

// The listing with status holds what ListFiles holds (less what Accept
// refuses), each file with the state of what its name leads to.
TEST_F(ListFilesTest, WithStatusGivesEachAcceptedFileTheStateOfWhatItsNameLeadsTo)
{
    // Sets both access and modification time to the same second and nanosecond.
    const auto setTime = [&](const char *rel, time_t sec, long nsec) {
        const struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(root + QLatin1Char('/') + QLatin1String(rel)).constData(),
                            times, 0),
                  0);
    };
    setTime("a.php", 1500000000, 123456789);
    setTime("sub/deeper/f.php", 1600000000, 1);
    {
        // Appending "more" to the one-byte file makes its size 5.
        QFile f(root + QStringLiteral("/sub/d.php"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("more");
    }
    // A link to a file, a link to a missing file, a link to a folder and a FIFO, all named *.php.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/a.php"), root + QStringLiteral("/sub/alias.php")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/gone.php"), root + QStringLiteral("/sub/dangling.php")));
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/sub/loop.php")));
    ASSERT_EQ(mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.php")).constData(), 0644), 0);

    struct
    {
        const char *name;
        QString masks;
        bool recurse;
        std::function<bool(const QString &)> accept;
    } cases[] = {
        {"every php file", QStringLiteral("*.php"), true, {}},
        {"this folder only", QStringLiteral("*.php"), false, {}},
        {"accepted by path", QStringLiteral("*.*"), true,
         [](const QString &path) { return path.contains(QLatin1String("/sub/")); }},
        {"refused by the masks before accept", QStringLiteral("*.txt"), true,
         [](const QString &path) { return path.endsWith(QLatin1String(".php")); }},
    };
    // Each case's expected list is ListFiles's result for the same masks, minus whatever Accept
    // refuses. Both lists are sorted case-sensitively and compared.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected;
        int excluded = 0;
        ListFiles(root, c.masks, c.recurse, nullptr, QDateTime(), true, excluded, false, expected, nullptr);
        expected.removeIf([&](const QString &path) { return c.accept && !c.accept(path); });
        expected.sort(Qt::CaseSensitive);

        std::vector<TListedFile> listed;
        ListFilesWithStatus(root, c.masks, c.recurse, c.accept, listed, nullptr);
        QStringList paths;
        for (const TListedFile &file : listed) {
            paths << file.Path;
            struct stat st {};
            // stat follows links, so each entry must carry the state of the target rather than of
            // the link itself.
            ASSERT_EQ(stat(QFile::encodeName(file.Path).constData(), &st), 0) << file.Path.toStdString();
            EXPECT_EQ(file.Regular, S_ISREG(st.st_mode)) << file.Path.toStdString();
            EXPECT_EQ(file.Size, qint64(st.st_size)) << file.Path.toStdString();
            // ModifiedNs is seconds times 10^9 plus nanoseconds. For a.php that is 1500000000 ×
            // 10^9 + 123456789 = 1500000000123456789.
            EXPECT_EQ(file.ModifiedNs, qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec)
                << file.Path.toStdString();
        }
        paths.sort(Qt::CaseSensitive);
        EXPECT_EQ(paths, expected);
    }

    // By hand: the link has its target's state, the pipe is no regular file,
    // the dangling link and the link to a folder are not there.
    std::vector<TListedFile> listed;
    ListFilesWithStatus(root, QStringLiteral("*.php"), true, {}, listed, nullptr);
    QMap<QString, TListedFile> byName;
    for (const TListedFile &file : listed)
        byName.insert(file.Path.mid(root.size() + 1), file);
    // QMap sorts its keys case-sensitively, so "B.php" comes first. The dangling link and the link
    // to the root are absent; the FIFO is present.
    EXPECT_EQ(byName.keys(), (QStringList{QStringLiteral("B.php"), QStringLiteral("a.php"), QStringLiteral("b.php"),
                                          QStringLiteral("pipe.php"), QStringLiteral("sub/alias.php"),
                                          QStringLiteral("sub/d.php"), QStringLiteral("sub/deeper/f.php"),
                                          QStringLiteral("vendor/lib/g.php")}));
    EXPECT_EQ(byName[QStringLiteral("sub/alias.php")].ModifiedNs, 1500000000123456789LL);
    EXPECT_EQ(byName[QStringLiteral("a.php")].ModifiedNs, 1500000000123456789LL);
    EXPECT_EQ(byName[QStringLiteral("sub/deeper/f.php")].ModifiedNs, 1600000000000000001LL);
    EXPECT_EQ(byName[QStringLiteral("sub/d.php")].Size, 5);
    EXPECT_TRUE(byName[QStringLiteral("a.php")].Regular);
    EXPECT_FALSE(byName[QStringLiteral("pipe.php")].Regular);

    // Without recursion the sub-folders a walk would enter come back apart
    // (a link to a folder is not among them).
    QStringList subs;
    listed.clear();
    // Listing sub gives d.php and alias.php, while dangling.php and the folder link loop.php are
    // dropped. Only the real folder deeper comes back for a later walk.
    ListFilesWithStatus(root + QStringLiteral("/sub"), QStringLiteral("*.php"), false, {}, listed, nullptr, &subs);
    EXPECT_EQ(subs, QStringList{root + QStringLiteral("/sub/deeper")});
    EXPECT_EQ(listed.size(), 2u); // d.php and alias.php
    subs.clear();
    listed.clear();
    ListFilesWithStatus(root, QStringLiteral("*.php"), false, {}, listed, nullptr, &subs);
    subs.sort();
    EXPECT_EQ(subs, (QStringList{root + QStringLiteral("/sub"), root + QStringLiteral("/vendor")}));

    // A cancelled listing finds at most the entry it was at.
    std::atomic<bool> cancel{true};
    listed.clear();
    ListFilesWithStatus(root, QString(), true, {}, listed, &cancel);
    EXPECT_LE(listed.size(), 1u);
}

TEST(ListFilesCancel, StopsAfterTheCurrentEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 450 empty files make four full groups of 100 plus 50.
    for (int i = 0; i < 450; ++i) {
        QFile f(dir.filePath(QStringLiteral("f%1.txt").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    int excluded = 0;
    QStringList out;
    // Set before the walk: it stops at its first entry.
    std::atomic<bool> cancel{true};
    ListFiles(dir.path(), QString(), true, nullptr, QDateTime(), true, excluded, false, out, &cancel);
    EXPECT_LE(out.size(), 1);

    // Set from another thread while the walk runs: progress comes every
    // 100 entries, and what was found up to then is handed over.
    cancel = false;
    // The helper thread is joined at once, so the flag is set before the first progress call
    // returns. The walk stops there with the first 100 files, and out is replaced rather than
    // added to.
    int calls = 0;
    ListFiles(dir.path(), QString(), true,
              [&](bool &) {
                  ++calls;
                  std::thread([&] { cancel = true; }).join();
              },
              QDateTime(), true, excluded, false, out, &cancel);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out.size(), 100);

    // Progress may stop the walk by itself.
    cancel = false;
    calls = 0;
    // Setting stop in the second progress call ends the walk with the 200 files found by then.
    ListFiles(dir.path(), QString(), true,
              [&](bool &stop) {
                  if (++calls == 2)
                      stop = true;
              },
              QDateTime(), true, excluded, false, out, nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(out.size(), 200);

    // Without a progress procedure every file is found.
    ListFiles(dir.path(), QString(), true, nullptr, QDateTime(), true, excluded, false, out, &cancel);
    // The flag is still false from the last reset, so this walk runs to the end.
    EXPECT_EQ(out.size(), 450);
}

TEST(ListFilesEvents, MainThreadListingKeepsEventsFlowing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 250; ++i) {
        QFile f(dir.filePath(QStringLiteral("f%1.txt").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    bool ran = false;
    int ranAt = -1;
    int calls = 0;
    // Queues a callback for the main thread's events before the walk starts.
    RunDelayed([&] { ran = true; });
    int excluded = 0;
    QStringList out;
    ListFiles(dir.path(), QString(), false,
              [&](bool &) {
                  ++calls;
                  if (ran && ranAt < 0)
                      ranAt = calls;
              },
              QDateTime(), false, excluded, false, out, nullptr);
    // 250 files give two progress reports, and the queued call has run by the first.
    EXPECT_EQ(ranAt, 1); // handled before the first progress report

    // Listing in a worker never handles the main thread's events.
    ran = false;
    // ran stays false across the worker's walk. A call queued afterwards runs only when
    // processEvents is called here.
    std::thread([&] {
        QStringList list;
        int count = 0;
        ListFiles(dir.path(), QString(), false, nullptr, QDateTime(), false, count, false, list, nullptr);
    }).join();
    EXPECT_FALSE(ran);
    RunDelayed([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

// Only the last extension is removed, folders whose names match the mask are listed too, and the
// list is cleared first.
TEST(ListFileNames, WithoutExtensions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"dark.ini", "Light.ini", "notes.txt", "archive.tar.ini"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));
    QStringList list = {QStringLiteral("stale")};
    ListFileNamesNoExt(list, dir.path() + QLatin1Char('/'), QStringLiteral("*.ini"));
    list.sort();
    EXPECT_EQ(list, (QStringList{QStringLiteral("Light"), QStringLiteral("archive.tar"), QStringLiteral("dark"),
                                 QStringLiteral("folder")}));
    // A missing folder leaves the list empty.
    ListFileNamesNoExt(list, dir.path() + QStringLiteral("/missing/"), QStringLiteral("*"));
    EXPECT_TRUE(list.isEmpty());
}

// Paths below the base become lines indented four blanks per level and ended with CRLF. Within
// each folder its files come before its sub-folders.
TEST(TreeText, FilesBeforeSubfolders)
{
    const QString crlf = QStringLiteral("\r\n");
    EXPECT_EQ(PathsToTreeText({QStringLiteral("/p/src/lib/c.js"), QStringLiteral("/p/a.txt"),
                               QStringLiteral("/p/src/b.js")},
                              QStringLiteral("/p")),
              QStringLiteral("a.txt\r\nsrc\r\n    b.js\r\n    lib\r\n        c.js\r\n"));
    // "src/a/..." sorts before "src/b.js", yet the folder's own file comes
    // first; the base folder is removed without regard to case.
    EXPECT_EQ(PathsToTreeText({QStringLiteral("/P/src/a/x.js"), QStringLiteral("/p/src/b.js"),
                               QStringLiteral("/p/src/a/y/z.js"), QStringLiteral("/p/Z.md")},
                              QStringLiteral("/p/")),
              QStringLiteral("Z.md") + crlf + QStringLiteral("src") + crlf + QStringLiteral("    b.js") + crlf
                  + QStringLiteral("    a") + crlf + QStringLiteral("        x.js") + crlf
                  + QStringLiteral("        y") + crlf + QStringLiteral("            z.js") + crlf);
    // No paths give an empty string.
    EXPECT_EQ(PathsToTreeText({}, QStringLiteral("/p")), QString());
}

} // namespace
