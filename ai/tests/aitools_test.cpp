// The AI's file tools without windows: confinement of tool paths, read_file
// frames, list_files listings, the threaded content search and glob, the
// search-and-replace blocks and the block text of answer tags.
#include "aitooldefs.h"
#include "aitoolround.h"
#include "constants.h"
#include "aitools.h"
#include "paths.h"
#include "qf_ai.h"
#include "threadedglob.h"
#include "threadedsearch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Each test gets its own temporary folder whose "site/" subfolder is the project root, so the
// temporary folder itself is a place outside the project for the hostile-path cases. The round
// hooks and AIProgramClosing are globals, set here and cleared in TearDown so no test sees
// another's hooks.
class AITools : public ::testing::Test
{
protected:
    QTemporaryDir Tmp;
    QString Root; // the project, with a trailing "/"

    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        Root = Tmp.path() + QStringLiteral("/site/");
        QDir().mkpath(Root);
        const QString root = Root;
        // The hook captures a copy of the root, not the fixture, and always answers that folder.
        AIToolRoundHooks.ProjectRoot = [root] { return root; };
        AIToolRoundHooks.ActiveDocumentFile = nullptr;
        AIProgramClosing = false;
    }
    void TearDown() override
    {
        AIToolRoundHooks.ProjectRoot = nullptr;
        AIToolRoundHooks.ActiveDocumentFile = nullptr;
    }
    // Missing parent folders are created first, so a name such as "src/deep/util.php" is written
    // in one call; the absolute path is returned.
    QString Write(const QString &Rel, const QByteArray &Bytes)
    {
        const QString path = Root + Rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return path;
    }
    static QByteArray Lines(int N, bool FinalBreak, const char *Break = "\n")
    {
        QByteArray b;
        for (int i = 1; i <= N; ++i) {
            b += "line " + QByteArray::number(i);
            if (i < N || FinalBreak)
                b += Break;
        }
        return b;
    }
    // Runs the event loop until Done or five seconds have passed.
    static bool WaitFor(const std::function<bool()> &Done, int Ms = 5000)
    {
        QDeadlineTimer t(Ms);
        while (!Done() && !t.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return Done();
    }
    // Starts a content search under the key "k1" and waits for its one callback; once it has come,
    // no tool search may still be marked running.
    QString Search(const QString &Text, bool Regex, bool Case, const QStringList &Files, const QStringList &Dirs,
                   int MaxResults = 20, int MaxLine = 1000, const QStringList &Patterns = {}, int Timeout = 300)
    {
        QString out;
        bool done = false;
        SearchContentAsync(Text, Regex, Case, QStringLiteral("k1"), MaxLine, Files, 10, Timeout, MaxResults, Patterns,
                           Dirs, [&](const QString &T, bool) {
                               out = T;
                               done = true;
                           });
        EXPECT_TRUE(WaitFor([&] { return done; }));
        EXPECT_FALSE(AnyToolSearchRunning());
        return out;
    }
    // The same for a glob under the key "g1"; Max caps the number of results.
    QString Glob(const QString &Pattern, const QString &Cwd = QString(), const QStringList &Ignore = {},
                 bool Case = false, int Max = 100)
    {
        QString out;
        bool done = false;
        GlobAsync(Pattern, Cwd, Ignore, QStringLiteral("g1"), 30,
                  [&](const QString &T, bool) {
                      out = T;
                      done = true;
                  },
                  Case, Max);
        EXPECT_TRUE(WaitFor([&] { return done; }));
        return out;
    }
};

// ---- confinement

TEST_F(AITools, HostilePathsAreOutsideOrRefused)
{
    Write(QStringLiteral("a/in.txt"), "x");
    // Creates an empty file beside site/, so "../outside.txt" names a real file outside the
    // project.
    QFile(Tmp.path() + QStringLiteral("/outside.txt")).open(QIODevice::WriteOnly);
    const QString ssh = Tmp.path() + QStringLiteral("/home/.ssh");
    QDir().mkpath(ssh);
    // "keys" lies lexically inside the project but links to a folder outside it; loop1 and loop2
    // link to each other and so resolve to nothing.
    ASSERT_EQ(symlink(ssh.toUtf8().constData(), (Root + QStringLiteral("keys")).toUtf8().constData()), 0);
    ASSERT_EQ(symlink((Root + QStringLiteral("loop2")).toUtf8().constData(), (Root + QStringLiteral("loop1")).toUtf8().constData()), 0);
    ASSERT_EQ(symlink((Root + QStringLiteral("loop1")).toUtf8().constData(), (Root + QStringLiteral("loop2")).toUtf8().constData()), 0);
    // Inside means the path resolves within the project; Refused marks forms the tools do not
    // resolve at all: a link loop, a drive letter, a UNC share and a name with a line break. A
    // name that does not exist yet, as new/folder/file.txt, still counts as inside.
    struct Row
    {
        QString Path;
        bool Inside, Refused;
    } rows[] = {
        {QStringLiteral("a/in.txt"), true, false},
        {QStringLiteral("./a/../a/in.txt"), true, false},
        {QStringLiteral("new/folder/file.txt"), true, false},
        {QStringLiteral("../outside.txt"), false, false},
        {QStringLiteral("/etc/hostname"), false, false},
        {QStringLiteral("a/../../x"), false, false},
        {QStringLiteral("keys/id_rsa"), false, false},
        {QStringLiteral("keys"), false, false},
        {QStringLiteral("loop1/x"), false, true},
        {QStringLiteral("C:\\x"), false, true},
        {QStringLiteral("\\\\server\\share\\x"), false, true},
        {QStringLiteral("a\nb.txt"), false, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Path.toStdString());
        const TAIToolPathCheck c = CheckAIToolPath(r.Path);
        EXPECT_EQ(c.Inside, r.Inside);
        EXPECT_EQ(c.Refused, r.Refused);
        // Refused paths are reported as outside here too, since each of their rows has Inside
        // false.
        const QStringList outside = AIToolOutsidePaths(QStringLiteral("read_file"),
                                                       QJsonObject{{QStringLiteral("filename"), r.Path}});
        EXPECT_EQ(outside.isEmpty(), r.Inside);
    }
    // The card names where a link really leads.
    EXPECT_EQ(AIToolOutsidePaths(QStringLiteral("list_files"), QJsonObject{{QStringLiteral("path"), QStringLiteral("keys")}}),
              QStringList{QFileInfo(ssh).canonicalFilePath()});
    // Nothing outside is read by a refused form.
    EXPECT_TRUE(AIToolReadFile(QStringLiteral("C:\\x"), 0, 0).contains(QStringLiteral("<error>")));
}

TEST_F(AITools, WithoutABaseFolderRelativeNamesNameNothing)
{
    // With neither a root hook nor an active document there is no base folder; the current folder
    // is moved to the files' folder to show it is not used as one.
    AIToolRoundHooks.ProjectRoot = nullptr;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(Root);
    Write(QStringLiteral("here.txt"), "in the current folder\n");
    const QString text = AIToolReadFile(QStringLiteral("here.txt"), 0, 0);
    // Restored before any check, so a failing expectation does not leave the process in another
    // folder.
    QDir::setCurrent(cwd);
    EXPECT_TRUE(text.contains(QStringLiteral("No project is open"))) << text.toStdString();
    QString list;
    // list_files, the content search and glob give the same no-project answer as read_file.
    AIToolListFiles(QString(), QStringLiteral("*.*"), QString(), list, 60, true, false, 200, 5, true);
    EXPECT_TRUE(list.contains(QStringLiteral("No project is open"))) << list.toStdString();
    EXPECT_TRUE(Search(QStringLiteral("x"), false, true, {}, {}).contains(QStringLiteral("No project is open")));
    EXPECT_TRUE(Glob(QStringLiteral("*")).contains(QStringLiteral("No project is open")));
    // The active document's folder is the base when no project is open.
    const QString doc = Root + QStringLiteral("here.txt");
    // With only a document open, its folder, with a trailing slash, becomes the base and the same
    // relative name reads.
    AIToolRoundHooks.ActiveDocumentFile = [doc] { return doc; };
    EXPECT_EQ(AIToolBaseFolder(), Root);
    EXPECT_TRUE(AIToolReadFile(QStringLiteral("here.txt"), 0, 0).contains(QStringLiteral("in the current folder")));
}

TEST(AIChatFileLinks, NamesResolveAgainstTheToolsBaseKeepingTheLine)
{
    const struct
    {
        const char *Link, *Base, *Expected;
    } cases[] = {
        {"src/app.php", "/p/site/", "/p/site/src/app.php"},
        {"src/app.php|12", "/p/site/", "/p/site/src/app.php|12"},
        {"./a.js|3", "/p/site", "/p/site/a.js|3"},
        {"src\\b.css", "/p/site/", "/p/site/src/b.css"},
        {"../up.txt", "/p/site/", "/p/up.txt"},
        {"/abs/x.php|4", "/p/site/", "/abs/x.php|4"},
        // Without a base, or for a form the tools refuse, the link stays.
        {"src/app.php|2", "", "src/app.php|2"},
        {"C:\\x.php", "/p/site/", "C:\\x.php"},
        {"|5", "/p/site/", "|5"},
        {"", "/p/site/", ""},
    };
    // A trailing "|line" is kept; the name is joined to the base with one slash even when the base
    // lacks one, backslashes become slashes, "." and ".." are folded, and an absolute name ignores
    // the base. An empty base, a drive-letter form, a bare "|5" and an empty link come back
    // unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(ResolveAIChatFileLink(QString::fromUtf8(c.Link), QString::fromUtf8(c.Base)), QString::fromUtf8(c.Expected))
            << c.Link << " against " << c.Base;
}

TEST_F(AITools, OutsidePathsAskAtEveryPermission)
{
    Write(QStringLiteral("a/in.txt"), "x");
    const QString ssh = Tmp.path() + QStringLiteral("/home/.ssh");
    QDir().mkpath(ssh);
    ASSERT_EQ(symlink(ssh.toUtf8().constData(), (Root + QStringLiteral("keys")).toUtf8().constData()), 0);
    ASSERT_EQ(symlink((Root + QStringLiteral("loop2")).toUtf8().constData(), (Root + QStringLiteral("loop1")).toUtf8().constData()), 0);
    ASSERT_EQ(symlink((Root + QStringLiteral("loop1")).toUtf8().constData(), (Root + QStringLiteral("loop2")).toUtf8().constData()), 0);
    // The offered tool list is set to every tool name before any card is described.
    AIOfferedTools = AIToolNames();
    // Wraps a tool call in a function-call object, with its arguments as a compact JSON string,
    // and returns the slot DescribeToolCall fills in.
    const auto card = [](const QString &Name, const QJsonObject &Args) {
        TToolRoundSlot slot;
        DescribeToolCall(QJsonObject{{QStringLiteral("id"), QStringLiteral("c1")},
                                     {QStringLiteral("type"), QStringLiteral("function")},
                                     {QStringLiteral("function"),
                                      QJsonObject{{QStringLiteral("name"), Name},
                                                  {QStringLiteral("arguments"),
                                                   QString::fromUtf8(QJsonDocument(Args).toJson(QJsonDocument::Compact))}}}},
                         slot);
        return slot;
    };
    // Each hostile path is tried in every argument that names a place: read_file's filename,
    // list_files' path, glob's cwd and search_content's directories and files.
    const QStringList hostile = {QStringLiteral("../outside.txt"), QStringLiteral("/etc/hostname"),
                                 QStringLiteral("a/../../x"),      QStringLiteral("keys"),
                                 QStringLiteral("loop1"),          QStringLiteral("C:\\x"),
                                 QStringLiteral("a\nb.txt")};
    // Both permission settings are tried: an outside path asks whatever the setting.
    for (const int permission : {1, 2}) {
        AIToolsReadPermission = AIToolsSearchPermission = AIToolsBrowsePermission = permission;
        for (const QString &path : hostile) {
            SCOPED_TRACE((QString::number(permission) + u' ' + path).toStdString());
            const QList<QPair<QString, QJsonObject>> calls = {
                {QStringLiteral("read_file"), QJsonObject{{QStringLiteral("filename"), path}}},
                {QStringLiteral("list_files"), QJsonObject{{QStringLiteral("path"), path}}},
                {QStringLiteral("glob"), QJsonObject{{QStringLiteral("pattern"), QStringLiteral("*")}, {QStringLiteral("cwd"), path}}},
                {QStringLiteral("search_content"),
                 QJsonObject{{QStringLiteral("text"), QStringLiteral("x")}, {QStringLiteral("directories"), QJsonArray{path}}}},
                {QStringLiteral("search_content"),
                 QJsonObject{{QStringLiteral("text"), QStringLiteral("x")}, {QStringLiteral("files"), QJsonArray{path}}}},
            };
            for (const auto &[name, args] : calls) {
                const TToolRoundSlot slot = card(name, args);
                EXPECT_EQ(slot.Consent, tcAsk) << name.toStdString();
                EXPECT_TRUE(slot.Message.contains(QStringLiteral("(outside the project: "))) << slot.Message.toStdString();
            }
        }
        // Inside, the permission decides.
        const TToolRoundSlot inside = card(QStringLiteral("read_file"), QJsonObject{{QStringLiteral("filename"), QStringLiteral("a/in.txt")}});
        // Inside the project, permission 2 runs without asking and permission 1 asks.
        EXPECT_EQ(inside.Consent, permission == 2 ? tcAuto : tcAsk);
        EXPECT_FALSE(inside.Message.contains(QStringLiteral("outside")));
    }
    // The permissions are globals, so they go back to 1 for later tests.
    AIToolsReadPermission = AIToolsSearchPermission = AIToolsBrowsePermission = 1;
}

// ---- read_file

TEST_F(AITools, ReadFileRangesAndNotices)
{
    Write(QStringLiteral("two.txt"), "a\r\nb\r\n");
    Write(QStringLiteral("two-open.txt"), "a\r\nb");
    // 600 and 700 lines lie on either side of the 500-line cap applied when no range is asked for.
    Write(QStringLiteral("600.txt"), Lines(600, false));
    Write(QStringLiteral("700.txt"), Lines(700, false));
    Write(QStringLiteral("empty.txt"), "");
    // Content is the expected opening of the content element; Has and HasNot are fragments that
    // must or must not appear. A request for 1-5001 is cut to 500, and the notice names the
    // requested 5001 rather than the file's 600; only an unranged read of a long file adds the
    // "lines total" hint. A To of 0 reads to the end (650-0 gives 650-700), and a From past the
    // last line is an invalid range.
    struct Row
    {
        const char *File;
        int From, To;
        const char *Content; // the content element's opening
        QStringList Has, HasNot;
    } rows[] = {
        {"two.txt", 0, 0, "<content lines=\"1-3\" format=\"[line-number] | [line-content]\">",
         {QStringLiteral("  3 | \r\n</content>")}, {QStringLiteral("ends_without_newline")}},
        {"two-open.txt", 0, 0, "<content lines=\"1-2\" format=\"[line-number] | [line-content]\" ends_without_newline=\"true\">",
         {QStringLiteral("  2 | b\r\n</content>")}, {}},
        {"600.txt", 10, 60, "<content lines=\"10-60\"", {QStringLiteral(" 10 | line 10\r\n"), QStringLiteral(" 60 | line 60\r\n")},
         {QStringLiteral("<notice>")}},
        {"600.txt", 1, 5001, "<content lines=\"1-500\"",
         {QStringLiteral("<notice>Showing only 500 of 5001 lines. Use line_from and line_to if you need to read more.</notice>")},
         {QStringLiteral("lines total")}},
        {"700.txt", 0, 0, "<content lines=\"1-500\"",
         {QStringLiteral("Showing only 500 of 700 lines"),
          QStringLiteral("<notice>This file has 700 lines total. Consider using search_content tool with this file if applicable.</notice>"),
          QStringLiteral("500 | line 500\r\n</content>")},
         {QStringLiteral("501 |")}},
        {"700.txt", 650, 0, "<content lines=\"650-700\" format=\"[line-number] | [line-content]\" ends_without_newline=\"true\">",
         {QStringLiteral("700 | line 700")}, {QStringLiteral("<notice>")}},
        {"600.txt", 601, 700, "", {QStringLiteral("<error>Invalid line range.</error>")}, {}},
        {"empty.txt", 0, 0, "", {QStringLiteral("<notice>File is empty.</notice>")}, {}},
        {"missing.txt", 0, 0, "", {QStringLiteral("<file>\r\n<path>missing.txt</path>\r\n<error>File not found.</error>\r\n</file>")}, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.File) + " " + std::to_string(r.From) + "-" + std::to_string(r.To));
        const QString t = AIToolReadFile(QString::fromLatin1(r.File), r.From, r.To);
        // Every answer, errors included, opens with the file element and the path as given.
        EXPECT_TRUE(t.startsWith(QStringLiteral("<file>\r\n<path>") + QString::fromLatin1(r.File) + QStringLiteral("</path>\r\n")));
        EXPECT_TRUE(t.contains(QString::fromLatin1(r.Content))) << t.left(400).toStdString();
        for (const QString &h : r.Has)
            EXPECT_TRUE(t.contains(h)) << h.toStdString();
        for (const QString &h : r.HasNot)
            EXPECT_FALSE(t.contains(h)) << h.toStdString();
    }
}

TEST_F(AITools, HostileFilesAreAnsweredWithoutBlocking)
{
    const QString fifo = Root + QStringLiteral("pipe.txt");
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    // A link to /dev/zero: the link's target is checked, and it is not a regular file.
    ASSERT_EQ(symlink("/dev/zero", (Root + QStringLiteral("zero.txt")).toUtf8().constData()), 0);
    {
        QFile sparse(Root + QStringLiteral("huge.log"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // resize makes a 10 GiB file without writing its bytes; it is reported as binary with its
        // byte count, 10 * 1024^3 = 10737418240.
        ASSERT_TRUE(sparse.resize(10ll * 1024 * 1024 * 1024));
    }
    Write(QStringLiteral("image.txt"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // UTF-16 little-endian with a byte-order mark: each ASCII byte followed by a zero byte; it is
    // decoded and numbered like any other text.
    QByteArray utf16("\xFF\xFE", 2);
    for (const char c : QByteArray("wide text\nsecond\n"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    Write(QStringLiteral("wide.txt"), utf16);
    struct Row
    {
        const char *File, *Has;
    } rows[] = {
        {"pipe.txt", "<error>Not a regular file; it is not read.</error>"},
        {"zero.txt", "<error>Not a regular file; it is not read.</error>"},
        {"huge.log", "<error>Binary file (10737418240 bytes); its content is not shown.</error>"},
        {"image.txt", "<error>Binary file (16 bytes)"},
        {"wide.txt", "  1 | wide text\r\n  2 | second\r\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.File);
        EXPECT_TRUE(AIToolReadFile(QString::fromLatin1(r.File), 0, 0).contains(QString::fromLatin1(r.Has)));
    }
    // The search skips them all but the UTF-16 text, and says how many
    // files were too large.
    const QString s = Search(QStringLiteral("second"), false, true, {}, {});
    // Only wide.txt matches; huge.log is the one file counted as over the 64 MiB limit, and the
    // FIFO is passed over without being named.
    EXPECT_TRUE(s.contains(QStringLiteral("File: ") + Root + QStringLiteral("wide.txt"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QStringLiteral("Skipped 1 file(s) larger than 64 MiB."))) << s.toStdString();
    EXPECT_FALSE(s.contains(QStringLiteral("pipe.txt")));
}

// ---- list_files

TEST_F(AITools, ListFilesMasksExcludesHiddenAndLimits)
{
    Write(QStringLiteral("index.php"), "");
    Write(QStringLiteral("README"), "");
    Write(QStringLiteral(".env"), "");
    Write(QStringLiteral("src/app.php"), "");
    Write(QStringLiteral("src/deep/util.php"), "");
    Write(QStringLiteral("src/style.css"), "");
    Write(QStringLiteral(".git/config"), "");
    Write(QStringLiteral("vendor/lib.php"), "");
    // Path is relative to the root, empty for the root itself; Pattern is a file mask and Regex a
    // further filter on names, echoed in the header. Hidden names such as .env and .git are left
    // out unless Hidden is set; a recursive listing shows subfolders under "[dir] " headings with
    // their files indented beneath, a flat one shows "src/ [dir]" only, and a mask other than *.*
    // leaves folder entries out.
    struct Row
    {
        QString Path, Pattern, Regex;
        bool Hidden, Recursive;
        int MaxFiles;
        QStringList Has, HasNot;
    } rows[] = {
        {QString(), QStringLiteral("*.*"), QString(), false, true, 200,
         {QStringLiteral("  index.php\r\n"), QStringLiteral("  README\r\n"), QStringLiteral("  src/ [dir]"),
          QStringLiteral("[dir] src/deep/\r\n    util.php")},
         {QStringLiteral(".env"), QStringLiteral(".git"), QStringLiteral("**Note:**")}},
        {QString(), QStringLiteral("*.php"), QString(), false, true, 200,
         {QStringLiteral("  util.php"), QStringLiteral("  app.php")}, {QStringLiteral("src/ [dir]"), QStringLiteral("style.css")}},
        {QString(), QStringLiteral("*.*"), QString(), false, false, 200,
         {QStringLiteral("  src/ [dir]")}, {QStringLiteral("app.php")}},
        {QString(), QStringLiteral("*.*"), QString(), true, true, 200, {QStringLiteral(".env"), QStringLiteral(".git/ [dir]")}, {}},
        {QString(), QStringLiteral("*.*"), QStringLiteral("^ut"), false, true, 200, {QStringLiteral("util.php"), QStringLiteral("Regex: ^ut")},
         {QStringLiteral("app.php")}},
        // vendor is excluded by the project, but listed when asked for by name
        {QStringLiteral("vendor"), QStringLiteral("*.*"), QString(), false, true, 200,
         {QStringLiteral("Path: vendor/"), QStringLiteral("lib.php")}, {}},
        {QStringLiteral("nope"), QStringLiteral("*.*"), QString(), false, true, 200, {QStringLiteral("Directory not found: nope")}, {}},
    };
    // No project store in this test: excludes come from the project, so the
    // listing of "vendor" shows it whatever happens.
    for (const Row &r : rows) {
        SCOPED_TRACE((r.Pattern + u' ' + r.Regex + u' ' + r.Path).toStdString());
        QString t;
        AIToolListFiles(r.Path, r.Pattern, r.Regex, t, 60, true, r.Hidden, r.MaxFiles, 5, r.Recursive);
        for (const QString &h : r.Has)
            EXPECT_TRUE(t.contains(h)) << h.toStdString() << "\n" << t.toStdString();
        for (const QString &h : r.HasNot)
            EXPECT_FALSE(t.contains(h)) << h.toStdString() << "\n" << t.toStdString();
    }
    // Exactly MaxFiles entries: no note; one more: the note with MaxFiles.
    QString all;
    AIToolListFiles(QStringLiteral("src"), QStringLiteral("*.*"), QString(), all, 60, true, false, 4, 5, true);
    EXPECT_FALSE(all.contains(QStringLiteral("**Note:**"))) << all.toStdString();
    QString cut;
    AIToolListFiles(QStringLiteral("src"), QStringLiteral("*.*"), QString(), cut, 60, true, false, 3, 5, true);
    EXPECT_TRUE(cut.contains(QStringLiteral("**Note:** Output truncated. Showing first 3 files found."))) << cut.toStdString();
    // A runaway or broken expression is an error, the program goes on.
    QString bad;
    // An unclosed group in the name filter comes back as a std::runtime_error for the caller to
    // report.
    EXPECT_THROW(AIToolListFiles(QString(), QStringLiteral("*.*"), QStringLiteral("(unclosed"), bad, 60, true, false, 200, 5, true),
                 std::runtime_error);
}

// ---- content search

TEST_F(AITools, ContentSearchAnswers)
{
    Write(QStringLiteral("a.php"), "<?php\necho 'needle';\n$x = 1; // needle again\n");
    Write(QStringLiteral("b/c.js"), "let needle = 1;\n");
    // The same words in UTF-8, with é as two bytes, and in latin.txt as the single byte E9: the
    // case-insensitive row finds both, and d.txt reports column 6, so é counts as one column.
    Write(QStringLiteral("b/d.txt"), QByteArray("caf\xC3\xA9 needle\n"));
    Write(QStringLiteral("latin.txt"), QByteArray("caf\xE9 NEEDLE\n"));
    // Files, Dirs and Patterns are relative to the root; Max caps the results.
    struct Row
    {
        QString Text;
        bool Regex, Case;
        QStringList Files, Dirs, Patterns;
        int Max;
        QStringList Has, HasNot;
    } rows[] = {
        // files win over folders and patterns; a missing file is counted
        {QStringLiteral("needle"), false, true, {QStringLiteral("a.php"), QStringLiteral("gone.php")}, {QStringLiteral("b")},
         {QStringLiteral("*.js")}, 20,
         {QStringLiteral("File: ") + Root + QStringLiteral("a.php\r\nLine: 2, Column: 7\r\necho 'needle';"),
          QStringLiteral("Line: 3, Column: 12"), QStringLiteral("\r\n1 file was not found.")},
         {QStringLiteral("c.js")}},
        {QStringLiteral("needle"), false, true, {}, {QStringLiteral("b"), QStringLiteral("nowhere")}, {}, 20,
         {QStringLiteral("c.js\r\nLine: 1, Column: 5\r\n...let needle = 1;"), QStringLiteral("d.txt\r\nLine: 1, Column: 6"),
          QStringLiteral("Directory not found (skipped): \"nowhere\"")},
         {QStringLiteral("a.php")}},
        {QStringLiteral("needle"), false, true, {}, {QStringLiteral("nowhere")}, {}, 20,
         {QStringLiteral("# Content Search Results\r\nDirectory not found: \"nowhere\"")}, {}},
        {QStringLiteral("NEEDLE"), false, false, {}, {}, {}, 2,
         {QStringLiteral("Note: Search stopped after reaching the maximum result limit.")}, {QStringLiteral("Showing")}},
        {QStringLiteral("caf\u00e9 needle"), false, false, {}, {}, {}, 20,
         {QStringLiteral("d.txt"), QStringLiteral("latin.txt")}, {}},
        {QStringLiteral("ne+dle\\s+again"), true, true, {}, {}, {QStringLiteral("*.php")}, 20,
         {QStringLiteral("Line: 3, Column: 12")}, {QStringLiteral("c.js")}},
        {QStringLiteral("nothing here"), false, true, {}, {}, {}, 20,
         {QStringLiteral("No matches found for \"nothing here\"\r\nSearched 4 files.")}, {}},
    };
    // When Files is given, Dirs and Patterns are ignored, so c.js in b is not searched, and a
    // missing file is counted in the answer. A missing folder among others is reported as skipped;
    // when it is the only one, the answer is that error alone. Reaching Max adds the stop note and
    // no "Showing" line, and a search with no hits counts its four files.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Text.toStdString());
        const QString t = Search(r.Text, r.Regex, r.Case, r.Files, r.Dirs, r.Max, 1000, r.Patterns);
        for (const QString &h : r.Has)
            EXPECT_TRUE(t.contains(h)) << h.toStdString() << "\n" << t.toStdString();
        for (const QString &h : r.HasNot)
            EXPECT_FALSE(t.contains(h)) << h.toStdString() << "\n" << t.toStdString();
    }
}

TEST_F(AITools, BytesAndDecodedSearchAgree)
{
    // The same hits, whichever way a file is searched.
    const QByteArray text = "first line\r\nsecond \xC3\xA9t\xC3\xA9 line with \xF0\x9F\x98\x80 and line\r\nlast line";
    for (const bool regex : {false, true})
        for (const bool cs : {true, false}) {
            SCOPED_TRACE(std::to_string(regex) + std::to_string(cs));
            TSearchResults bytes, decoded;
            TThreadedSearcher::SearchBytes(QStringLiteral("f"), text, QStringLiteral("LINE"), regex, cs, false, 100, bytes);
            // with a BOM the file is decoded whole; positions move by nothing
            // (the mark is not text)
            TThreadedSearcher::SearchBytes(QStringLiteral("f"), "\xEF\xBB\xBF" + text, QStringLiteral("LINE"), regex, cs,
                                           false, 100, decoded);
            ASSERT_EQ(bytes.size(), decoded.size());
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                EXPECT_EQ(bytes[i].Position, decoded[i].Position);
                EXPECT_EQ(bytes[i].LineNumber, decoded[i].LineNumber);
                EXPECT_EQ(bytes[i].ColumnNumber, decoded[i].ColumnNumber);
                EXPECT_EQ(bytes[i].Length, decoded[i].Length);
                EXPECT_EQ(bytes[i].LineContent, decoded[i].LineContent);
            }
        }
}

// The search's walk over a real tree: every file the listing gives is
// searched once (links to files taken, links to folders and loops not
// entered, a FIFO passed over), masks and project excludes applied on the
// way, and a byte-order mark or UTF-16 text still found.
TEST_F(AITools, SearchWalkTable)
{
    for (const char *f : {"a.txt", "B.php", "sub/b.txt", "sub/deeper/c.php", "n\xc3\xa4me/d.txt", "vendor/v.php",
                          "skip/s.txt", "sub/deeper/none.txt"})
        Write(QString::fromUtf8(f), QByteArray(f).endsWith("none.txt") ? "nothing\n" : "x needle\n");
    Write(QStringLiteral("bom.txt"), "\xEF\xBB\xBFneedle\n");
    QByteArray utf16("\xFF\xFE", 2);
    for (const char c : QByteArray("needle\n"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    Write(QStringLiteral("wide.txt"), utf16);
    ASSERT_EQ(symlink((Root + QStringLiteral("a.txt")).toUtf8().constData(), (Root + QStringLiteral("link.txt")).toUtf8().constData()), 0);
    ASSERT_EQ(symlink((Root + QStringLiteral("sub")).toUtf8().constData(), (Root + QStringLiteral("dirlink")).toUtf8().constData()), 0);
    ASSERT_EQ(symlink((Root + QStringLiteral("loop2")).toUtf8().constData(), (Root + QStringLiteral("loop1")).toUtf8().constData()), 0);
    ASSERT_EQ(symlink((Root + QStringLiteral("loop1")).toUtf8().constData(), (Root + QStringLiteral("loop2")).toUtf8().constData()), 0);
    ASSERT_EQ(mkfifo((Root + QStringLiteral("pipe.txt")).toUtf8().constData(), 0600), 0);
    const QStringList everything = {"a.txt", "B.php", "bom.txt", "link.txt", "n\u00e4me/d.txt", "skip/s.txt",
                                    "sub/b.txt", "sub/deeper/c.php", "vendor/v.php", "wide.txt"};
    // Dirs are absolute; Found lists matched files relative to the root in path order with letter
    // case aside (a.txt before B.php); Processed counts files looked at and Excluded those dropped
    // by ExcludeFilters.
    struct Row
    {
        QStringList Dirs, Masks, Filters;
        bool Recursive;
        QStringList Found;
        int Processed, Excluded;
    } rows[] = {
        // 12 files: the ten with the text (link.txt too), none.txt and
        // pipe.txt; not the loop's links nor the folder link's files
        {{Root}, {}, {}, true, everything, 12, 0},
        {{Root}, {QStringLiteral("*.php")}, {}, true, {"B.php", "sub/deeper/c.php", "vendor/v.php"}, 3, 0},
        {{Root}, {}, {QStringLiteral("vendor/*.*"), QStringLiteral("skip/*.*")}, true,
         {"a.txt", "B.php", "bom.txt", "link.txt", "n\u00e4me/d.txt", "sub/b.txt", "sub/deeper/c.php", "wide.txt"}, 10, 2},
        {{Root}, {}, {}, false, {"a.txt", "B.php", "bom.txt", "link.txt", "wide.txt"}, 6, 0},
        {{Root + QStringLiteral("sub/"), Root + QStringLiteral("vendor/")}, {}, {}, true,
         {"sub/b.txt", "sub/deeper/c.php", "vendor/v.php"}, 4, 0},
    };
    // A mask cuts Processed to the 3 .php files, so masks apply before files are read; the two
    // filters drop vendor and skip, 12 - 2 = 10; a flat walk processes the five top-level files
    // with the text plus pipe.txt, 6; sub and vendor give b.txt, c.php, none.txt and v.php, 4.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Dirs.join(u',').toStdString() + " " + r.Masks.join(u',').toStdString() + " " +
                     r.Filters.join(u',').toStdString() + (r.Recursive ? "" : " flat"));
        TThreadedSearcher s;
        s.SearchText = QStringLiteral("needle");
        s.CaseSensitive = true;
        s.Directories = r.Dirs;
        s.FileTypes = r.Masks;
        s.ExcludeFilters = r.Filters;
        s.ProjectRootFolder = Root;
        s.Recursive = r.Recursive;
        s.MaxResults = 1000;
        bool ended = false;
        QStringList found;
        int processed = -1, excluded = -1;
        // Only the results, the processed and excluded counts and the failure text are used; a
        // non-empty Failure fails the row.
        s.OnCompleted = [&](const TSearchResults &Results, int, int Processed, int Excluded, bool, int, bool, int,
                            const QString &Failure) {
            EXPECT_TRUE(Failure.isEmpty()) << Failure.toStdString();
            for (const TSearchResult &x : Results)
                found << x.FileName.mid(Root.size());
            processed = Processed;
            excluded = Excluded;
            ended = true;
        };
        s.start();
        EXPECT_TRUE(WaitFor([&] { return ended; }));
        EXPECT_EQ(found.join(u' ').toStdString(), r.Found.join(u' ').toStdString());
        EXPECT_EQ(processed, r.Processed);
        EXPECT_EQ(excluded, r.Excluded);
    }
    // The same count as the listing the other tools use.
    int listed = 0;
    // The callback returns true to go on; the listing counts the same 12 files the first row
    // processed.
    WalkToolFiles(Root, true, [&](const QString &) { return ++listed, true; }, nullptr);
    EXPECT_EQ(listed, 12);
}

TEST_F(AITools, RunawayPatternsAreAnswered)
{
    // 30000 "a"s and a "!" make the nested-plus pattern backtrack heavily; the search must still
    // answer with its heading.
    Write(QStringLiteral("aaa.txt"), QByteArray(30000, 'a') + "!");
    const QString t = Search(QStringLiteral("(a+)+$"), true, true, {}, {});
    EXPECT_TRUE(t.contains(QStringLiteral("# Content Search Results"))) << t.left(300).toStdString();
    // An unclosed bracket in a file pattern yields no matches rather than an error.
    EXPECT_TRUE(Search(QStringLiteral("x"), false, true, {}, {}, 20, 1000, {QStringLiteral("[abc")}).contains(QStringLiteral("No matches")));
    const QString stars = QString(60, u'*') + QStringLiteral(".php");
    // A 200-character name against 60 stars must end in no match, as must an unclosed bracket.
    Write(QString(200, u'b') + QStringLiteral(".txt"), "");
    EXPECT_TRUE(Glob(stars).contains(QStringLiteral("No files found matching pattern")));
    EXPECT_TRUE(Glob(QStringLiteral("[abc")).contains(QStringLiteral("No files found matching pattern")));
}

TEST_F(AITools, TruncationWindowAroundTheMatch)
{
    // 606 characters: 300 x, the six-letter match, 300 y.
    const QString line = QString(300, u'x') + QStringLiteral("NEEDLE") + QString(300, u'y');
    QString t;
    // A window of 100 around the match: the line is cut on both sides, each cut marked "...", and
    // its full length follows in the note.
    TruncateAroundMatch(line, QStringLiteral("NEEDLE"), 100, t, false);
    EXPECT_TRUE(t.startsWith(QStringLiteral("...x")));
    EXPECT_TRUE(t.contains(QStringLiteral("NEEDLE")));
    EXPECT_TRUE(t.endsWith(QStringLiteral("y... [truncated from 606 chars]"))) << t.toStdString();
    EXPECT_LE(t.size() - 6, 100); // the two "..." marks are not counted
    EXPECT_GE(t.size() - 6, 98);
    // case differs: the window search is exact, so the line is cut from its start
    TruncateAroundMatch(line, QStringLiteral("needle"), 100, t, false);
    EXPECT_TRUE(t.startsWith(QStringLiteral("xxx")));
    EXPECT_TRUE(t.endsWith(QStringLiteral(" [truncated from 606 chars]")));
    // A line shorter than the window comes back whole.
    TruncateAroundMatch(QStringLiteral("short"), QStringLiteral("s"), 100, t, false);
    EXPECT_EQ(t, QStringLiteral("short"));
}

TEST_F(AITools, SearchTimesOutAndStops)
{
    // 400 files of about 20 KB each, so the search is still running when it is stopped.
    for (int i = 0; i < 400; ++i)
        Write(QStringLiteral("many/f%1.txt").arg(i), QByteArray(20000, 'z') + "needle\n");
    // a time limit of 0 seconds is no limit; a stop ends it with what it has
    QString out;
    bool done = false;
    SearchContentAsync(QStringLiteral("needle"), false, true, QStringLiteral("stopme"), 1000, {}, 10, 300, 100, {}, {},
                       [&](const QString &T, bool) {
                           out = T;
                           done = true;
                       });
    EXPECT_TRUE(AnyToolSearchRunning());
    EXPECT_TRUE(StopContentSearch(QStringLiteral("stopme")));
    EXPECT_TRUE(WaitFor([&] { return done; }));
    // The cancelled mark is taken once; a second call finds it gone.
    EXPECT_TRUE(TakeToolSearchCancelled(QStringLiteral("stopme")));
    EXPECT_FALSE(TakeToolSearchCancelled(QStringLiteral("stopme")));
    // Stopping a finished search or an unknown key reports false.
    EXPECT_FALSE(StopContentSearch(QStringLiteral("stopme")));
    EXPECT_FALSE(StopGlobSearch(QStringLiteral("nothing")));
    EXPECT_FALSE(TakeToolSearchCancelled(QStringLiteral("nothing")));
    EXPECT_FALSE(AnyToolSearchRunning());
    // Past its time limit a search ends and says so.
    for (int i = 0; i < 1500; ++i)
        Write(QStringLiteral("slow/f%1.txt").arg(i), "needle\n");
    TThreadedSearcher s;
    s.SearchText = QStringLiteral("needle");
    s.Directories = {Root + QStringLiteral("slow/")};
    // A 1 ms limit over 1500 files: the callback reports TimedOut and a Total below 1500.
    s.TimeoutMs = 1;
    s.MaxResults = 100000;
    bool ended = false, timedOut = false;
    int total = 0;
    s.OnCompleted = [&](const TSearchResults &, int Total, int, int, bool, int, bool TimedOut, int, const QString &) {
        ended = true;
        timedOut = TimedOut;
        total = Total;
    };
    s.start();
    EXPECT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_TRUE(timedOut);
    EXPECT_LT(total, 1500);
}

// ---- glob

TEST_F(AITools, GlobPatternsTable)
{
    // Match tells whether Path, relative to the search folder, fits Pattern; in these rows a true
    // Case flag lets letters of either case match.
    struct Row
    {
        const char *Path, *Pattern;
        bool Case, Match;
    } rows[] = {
        {"index.php", "*.php", false, true},
        {"a/b/index.php", "*.php", false, true},
        {"a/b/index.php", "**/*.php", false, true},
        {"x/src/y/z.js", "src/*.js", false, false},
        {"x/src/z.js", "src/*.js", false, true},
        {"node_modules/a/b.js", "node_modules/**", false, true},
        {"node_modules", "node_modules/**", false, false},
        {"config/app/config", "**/config", false, false},
        // the first name the mask takes must be the last: a folder named
        // like a script hides the scripts inside it, at any depth
        {"lib.js", "**/*.js", false, true},
        {"lib.js/index.js", "**/*.js", false, false},
        {"src/lib.js/index.js", "*.js", false, false},
        {"src/lib/index.js", "**/*.js", false, true},
        {"app/config", "**/config", false, true},
        {"README.MD", "*.md", true, true},
        {"readme.md", "*.MD", true, true},
        {"Src/a.js", "src/*.js", true, true},
        {"vendor/x.php", "vendor", false, false},
        {"vendor/x.php", "**/vendor/**", false, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.Path) + " ~ " + r.Pattern);
        EXPECT_EQ(MatchesGlob(QString::fromLatin1(r.Path), QString::fromLatin1(r.Pattern), r.Case), r.Match);
    }
}

// The walk answers exactly what the patterns above say over a real tree:
// folders whose names match the mask, letter case, names that are not
// ASCII, a "\" inside a name, links to files (taken) and to folders (not
// entered); results in path order, letter case aside; with a limit, the
// files before the last result counted as processed.
TEST_F(AITools, GlobWalkAgreesWithThePatterns)
{
    for (const char *f : {"index.php", "B.PHP", "lib.php/inner.php", "lib.php/readme.txt", "config/app/config",
                          "app/config", "src/a.js", "x/src/b.js", "deep/1/2/3/z.php", "n\xc3\xa4me/\xc3\xa4.php",
                          "odd\\name.php", "vendor/v.php"})
        Write(QString::fromUtf8(f), "");
    // link.php links a file and is listed; deeplink links a folder and is not entered, so deep's
    // file shows only once.
    ASSERT_TRUE(QFile::link(Root + QStringLiteral("index.php"), Root + QStringLiteral("link.php")));
    ASSERT_TRUE(QFile::link(Root + QStringLiteral("deep"), Root + QStringLiteral("deeplink")));
    struct Row
    {
        const char *Pattern;
        QStringList Found;
    } rows[] = {
        {"**/*.php",
         {"B.PHP", "deep/1/2/3/z.php", "index.php", "link.php", "n\xc3\xa4me/\xc3\xa4.php", "odd\\name.php",
          "vendor/v.php"}},
        {"*.php",
         {"B.PHP", "deep/1/2/3/z.php", "index.php", "link.php", "n\xc3\xa4me/\xc3\xa4.php", "odd\\name.php",
          "vendor/v.php"}},
        {"**/config", {"app/config"}},
        {"src/*.js", {"src/a.js", "x/src/b.js"}},
        {"lib.php/**", {"lib.php/inner.php", "lib.php/readme.txt"}},
        {"**/\xc3\x84.PHP", {"n\xc3\xa4me/\xc3\xa4.php"}},
    };
    // Rebuilds relative names from the answer: a "[dir] " line gives the absolute folder, each
    // indented line below it is a file there, and Root is cut off the joined path.
    const auto found = [this](const QString &Text) {
        QStringList out;
        QString folder;
        for (const QString &line : Text.split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QStringLiteral("[dir] ")))
                folder = line.mid(6);
            else if (line.startsWith(QStringLiteral("  ")) && !folder.isEmpty())
                out << (folder + line.mid(2)).mid(Root.size());
        }
        return out;
    };
    for (const Row &r : rows) {
        const QString text = Glob(QString::fromUtf8(r.Pattern));
        EXPECT_EQ(found(text), r.Found) << r.Pattern << "\n" << text.toStdString();
    }
    // 13 files in all (the folder link is not entered); with a limit of 2 the
    // walk stops at "deep/1/2/3/z.php", after "app/config", "B.PHP" and
    // "config/app/config".
    EXPECT_TRUE(Glob(QStringLiteral("**/*.zz")).contains(QStringLiteral("Searched 13 files.")));
    const QString limited = Glob(QStringLiteral("**/*.php"), QString(), {}, false, 2);
    EXPECT_EQ(found(limited), QStringList({QStringLiteral("B.PHP"), QStringLiteral("deep/1/2/3/z.php")}));
    EXPECT_TRUE(limited.contains(QStringLiteral("Processed files: 3\r\n"))) << limited.toStdString();
}

// A deep and wide tree: folders wait for a walker in numbers, some opened
// from their open parent folder, some (beyond the few kept open) by their
// path; none is lost. The content search walks it the same way.
TEST_F(AITools, DeepWideTreesAreWalkedWhole)
{
    QString chain;
    // A chain of 90 folders, each with three leaf folders holding one f.php: 90 * 3 = 270 files.
    for (int level = 0; level < 90; ++level) {
        chain += QStringLiteral("d%1/").arg(level);
        for (int leaf = 0; leaf < 3; ++leaf)
            Write(chain + QStringLiteral("leaf%1/f.php").arg(leaf), "needle\n");
    }
    const QString glob = Glob(QStringLiteral("**/*.php"), QString(), {}, false, 1000);
    EXPECT_TRUE(glob.contains(QStringLiteral("Processed files: 270\r\n"))) << glob.right(200).toStdString();
    // Each file is under its own "[dir] " heading, so the indented name is framed by line breaks
    // 270 times.
    EXPECT_EQ(glob.count(QStringLiteral("\r\n  f.php\r\n")), 270);
    EXPECT_TRUE(Search(QStringLiteral("nothing like it"), false, true, {}, {})
                    .contains(QStringLiteral("Searched 270 files.")));
    // With a result cap of 1000, every one of the 270 files is named.
    EXPECT_EQ(Search(QStringLiteral("needle"), false, true, {}, {}, 1000).count(QStringLiteral("File: ")), 270);
}

TEST_F(AITools, GlobAnswers)
{
    Write(QStringLiteral("index.php"), "");
    Write(QStringLiteral("src/a.php"), "");
    Write(QStringLiteral("src/sub/b.php"), "");
    Write(QStringLiteral("src/z.php"), "");
    Write(QStringLiteral("vendor/v.php"), "");
    // The ignore pattern drops vendor/v.php and is counted as one exclusion.
    const QString t = Glob(QStringLiteral("**/*.php"), QString(), {QStringLiteral("**/vendor/**")});
    // The working directory is shown without its trailing slash.
    const QString cwd = ExcludeTrailingSlash(Root);
    EXPECT_TRUE(t.startsWith(QStringLiteral("# Glob Search Results\r\n\r\nPattern: **/*.php\r\nWorking Directory: ") + cwd)) << t.toStdString();
    // a folder heads two groups when a sub-folder's files sort between its own
    EXPECT_TRUE(t.contains(QStringLiteral("[dir] ") + Root + QStringLiteral("src/\r\n  a.php\r\n\r\n[dir] ") + Root +
                           QStringLiteral("src/sub/\r\n  b.php\r\n\r\n[dir] ") + Root + QStringLiteral("src/\r\n  z.php")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Excluded by filters: 1")));
    EXPECT_FALSE(t.contains(QStringLiteral("v.php")));
    const QString limited = Glob(QStringLiteral("*.php"), QString(), {}, false, 2);
    EXPECT_TRUE(limited.contains(QStringLiteral("Note: Search stopped after reaching the maximum result limit.")));
    EXPECT_FALSE(limited.contains(QStringLiteral("Showing")));
    EXPECT_TRUE(Glob(QStringLiteral("*.php"), QStringLiteral("missing")).contains(QStringLiteral("Directory not found: missing")));
    // Five files are searched: index.php, src/a.php, src/sub/b.php, src/z.php and vendor/v.php.
    EXPECT_TRUE(Glob(QStringLiteral("*.rb")).contains(QStringLiteral("No files found matching pattern \"*.rb\"\r\nSearched 5 files.")));
}

// ---- blocks

TEST_F(AITools, DiffBlocksTable)
{
    const QString text = QStringLiteral("a\r\nb\r\nx\r\nc\r\nx\r\n");
    struct Row
    {
        // Search and Replace use plain \n breaks; a Start of 0 means no start line.
        QString Search, Replace;
        int Start;
        bool Ok;
        QString Result; // the new text, or a part of the error
    } rows[] = {
        {QStringLiteral("b"), QStringLiteral("B\nB2"), 0, true, QStringLiteral("a\r\nB\r\nB2\r\nx\r\nc\r\nx\r\n")},
        {QStringLiteral("x"), QStringLiteral("y"), 0, false,
         QStringLiteral("Multiple matches found (2 occurrences). To avoid ambiguity, either specify a start_line parameter (e.g., start_line: 3 for the first occurrence)")},
        {QStringLiteral("x"), QStringLiteral("y"), 4, true, QStringLiteral("a\r\nb\r\nx\r\nc\r\ny\r\n")},
        {QStringLiteral("x"), QStringLiteral("y"), 9, false, QStringLiteral("Invalid start line: 9. File has 5 lines.")},
        {QStringLiteral("  2 | b"), QStringLiteral("y"), 0, false,
         QStringLiteral("No match found for search content. Note: It appears your search block includes line numbers")},
        {QStringLiteral("b"), QStringLiteral("b"), 0, false, QStringLiteral("Search and replace content are identical")},
        {QString(), QStringLiteral(":12\nz"), 0, false, QStringLiteral("Found line number marker in REPLACE content")},
        {QString(), QStringLiteral("-------\nz"), 0, false, QStringLiteral("Found '-------' separator in REPLACE content")},
        {QString(), QStringLiteral("z"), 0, false, QStringLiteral("Empty search content is not allowed")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Search.toStdString());
        QString t = text, error;
        TDiffRange range;
        TDiffEdit b;
        b.SearchContent = r.Search;
        b.ReplaceContent = r.Replace;
        b.StartLine = r.Start;
        EXPECT_EQ(ApplyDiffBlock(t, b, error, range), r.Ok) << error.toStdString();
        if (r.Ok)
            EXPECT_EQ(t, r.Result);
        else
            EXPECT_TRUE(error.contains(r.Result)) << error.toStdString();
    }
    // Line breaks: the text's own are kept, and so is (or is not) its final one.
    for (const auto &[in, out] : {std::pair{QStringLiteral("a\nb\n"), QStringLiteral("a\nB\n")},
                                  std::pair{QStringLiteral("a\nb"), QStringLiteral("a\nB")},
                                  std::pair{QStringLiteral("a\rb\r"), QStringLiteral("a\rB\r")}}) {
        // LF, LF without a final break and CR-only texts each keep their own breaks.
        QString t = in, error;
        TDiffRange range;
        TDiffEdit b;
        b.SearchContent = QStringLiteral("b");
        b.ReplaceContent = QStringLiteral("B");
        ASSERT_TRUE(ApplyDiffBlock(t, b, error, range));
        EXPECT_EQ(t, out);
    }
}

TEST_F(AITools, LaterBlocksShiftByTheLinesEarlierOnesAdded)
{
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("l%1").arg(i);
    // Thirty lines, l1 to l30, each ended by \n.
    const QString text = lines.join(QStringLiteral("\n")) + u'\n';
    TDiffEdit second, first;
    second.StartLine = 20;
    second.SearchContent = QStringLiteral("l20");
    second.ReplaceContent = QStringLiteral("TWENTY");
    first.StartLine = 10;
    first.SearchContent = QStringLiteral("l10");
    first.ReplaceContent = QStringLiteral("l10\na\nb\nc");
    const TDiffOutcome o = ApplyDiffBlocksToText(text, {second, first});
    ASSERT_TRUE(o.Ok) << o.ResultText.toStdString();
    const QStringList out = TextToLines(o.Working);
    EXPECT_EQ(out[22], QStringLiteral("TWENTY")); // line 23
    EXPECT_TRUE(o.Working.endsWith(QStringLiteral("l30\n")));
    EXPECT_EQ(o.Ranges.size(), 2);
    // The first range is the line-10 block's, although that block was passed second.
    EXPECT_EQ(o.Ranges[0].LinesAdded, 3);
    EXPECT_EQ(MapLineThroughRanges(15, o.Ranges), 18);
    EXPECT_EQ(MapLineThroughRanges(9, o.Ranges), 9);
    // one failing block of two: nothing applies and the failure names it
    TDiffEdit bad;
    bad.SearchContent = QStringLiteral("nope");
    bad.ReplaceContent = QStringLiteral("x");
    // bad has no start line, so it is reported as block 1.
    const TDiffOutcome f = ApplyDiffBlocksToText(text, {first, bad});
    EXPECT_FALSE(f.Ok);
    EXPECT_TRUE(f.ResultText.contains(QStringLiteral("1 of 2 diff blocks failed to match.")));
    EXPECT_TRUE(f.ResultText.contains(QStringLiteral("Diff block 1 failed: No match found for search content")));
    // A lone block that cannot be applied gets its own wording rather than the count of failed
    // blocks.
    const TDiffOutcome one = ApplyDiffBlocksToText(QStringLiteral("x\nx\n"), {[] {
                                                       TDiffEdit e;
                                                       e.SearchContent = QStringLiteral("x");
                                                       e.ReplaceContent = QStringLiteral("y");
                                                       return e;
                                                   }()});
    EXPECT_TRUE(one.ResultText.contains(QStringLiteral("The search_content was not found in the file.")));
}

TEST_F(AITools, BlockTextParsingAndValidation)
{
    // The first block has ":start_line:3" and "-------" before its search text, and its search
    // text "\=======" escapes a marker; the second block lacks "-------".
    const QString two = QStringLiteral("<<<<<<< SEARCH\n:start_line:3\n-------\n\\=======\n=======\nsep\n>>>>>>> REPLACE\n"
                                       "<<<<<<< SEARCH\nno separator here\n=======\nz\n>>>>>>> REPLACE\n");
    QString error;
    // The whole text passes validation; the second block's missing separator is kept on the block
    // as ErrorMsg and only surfaces when blocks are applied.
    EXPECT_TRUE(ValidateSearchReplaceBlocks(two, error)) << error.toStdString();
    TDiffEditArray blocks;
    ParseSearchReplaceBlocks(two, blocks);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].StartLine, 3);
    // The backslash is dropped, leaving the marker as literal search text.
    EXPECT_EQ(blocks[0].SearchContent, QStringLiteral("======="));
    EXPECT_EQ(blocks[0].ReplaceContent, QStringLiteral("sep"));
    EXPECT_EQ(blocks[1].ErrorMsg, QStringLiteral("MISSING_SEPARATOR"));
    const TDiffOutcome o = ApplyDiffBlocksToText(QStringLiteral("a\nb\n=======\n"), blocks);
    EXPECT_FALSE(o.Ok);
    // blocks without a start line are tried first
    EXPECT_TRUE(o.ResultText.contains(QStringLiteral("Diff block 1 failed: Invalid diff format: Missing '-------' separator")))
        << o.ResultText.toStdString();
    struct Row
    {
        QString Text, Error;
    } rows[] = {
        {QStringLiteral("<<<<<<< SEARCH\n:start_line:5\n-------\na\n=======\n:start_line:5\n-------\nb\n>>>>>>> REPLACE"),
         QStringLiteral("TO FIX: Delete these two lines after the ======= marker:\r\n:start_line:5\r\n-------")},
        {QStringLiteral("<<<<<<< SEARCH\na\n=======\n-------\nb\n>>>>>>> REPLACE"),
         QStringLiteral("'-------' separator found immediately after '=======' at line 4")},
        {QStringLiteral("=======\n"), QStringLiteral("marker '=======' found at line 1. Expected: <<<<<<< SEARCH")},
        {QStringLiteral("<<<<<<< SEARCH\na\n"), QStringLiteral("Expected '=======' was not found.")},
        {QStringLiteral("<<<<<<< SEARCH\na\n=======\nb\n"), QStringLiteral("Expected '>>>>>>> REPLACE' was not found.")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Text.toStdString());
        EXPECT_FALSE(ValidateSearchReplaceBlocks(r.Text, error));
        EXPECT_TRUE(error.contains(r.Error)) << error.toStdString();
        // Any of these errors can be wrapped with the correct format for the answer.
        EXPECT_TRUE(DiffFormatErrorText(error).contains(QStringLiteral("CORRECT FORMAT:\r\n<<<<<<< SEARCH")));
    }
    // Text with no markers at all passes validation.
    EXPECT_TRUE(ValidateSearchReplaceBlocks(QStringLiteral("just words"), error));
    // Entities are undone in one pass: "&amp;lt;" becomes "&lt;", not "<".
    EXPECT_EQ(UnescapeHtmlEntities(QStringLiteral("&lt;a href=&quot;x&quot;&gt; &amp;lt; &#039;")), QStringLiteral("<a href=\"x\"> &lt; '"));
}

} // namespace
