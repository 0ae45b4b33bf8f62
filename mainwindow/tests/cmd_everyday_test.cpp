// Everyday command handlers without a window: user tools, Compare With,
// bookmarks, Find Next, Match Bracket, Toggle Case, saving after a macro and
// the messages of commands whose subsystem is missing.
#include "cmd_everyday.h"
#include "plannedcommands.h"
#include "dataactions.h"
#include "constants.h"
#include "hooks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>

namespace {

struct Prompt
{
    TDocPromptKind Kind;
    QString Text;
    int Buttons;
};

class Everyday : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every prompt is recorded, and the answer is the next queued entry of answers; once the
        // queue is empty the answer is Cancel, so a test that queues nothing sees every question
        // declined.
        DocumentPromptHook = [this](TDocPromptKind Kind, const QString &Text, int Buttons) {
            prompts.push_back({Kind, Text, Buttons});
            return answers.isEmpty() ? TDocPromptButton(dpbCancel) : answers.takeFirst();
        };
        // The real shell services are copied so TearDown can put them back; StartDetached is
        // replaced for every test, and ShellMessages also replaces DefaultApplication.
        savedShell = ShellServices();
        // Each launch is logged as program, working folder, then the arguments, so
        // started[i].at(1) is the folder and mid(2) is the argument list. A real detached process
        // starts only when realStart is set; otherwise the launch reports success without running
        // anything.
        ShellServices().StartDetached = [this](const QString &P, const QStringList &A, const QString &W) {
            started << (QStringList{P, W} + A);
            return realStart ? QProcess::startDetached(P, A, W) : true;
        };
        // The everyday services are reset to their defaults before they are filled in, so no
        // callback from an earlier test survives. BeepCount also starts from its default, which
        // the bookmark test counts from.
        EverydayServices() = TEverydayServices{};
        // An empty doc means that no document is open, which is how the tools refuse with
        // MsgNoOpenFilesForTool.
        EverydayServices().ActiveDocument = [this]() { return doc; };
        // Plain Save always succeeds and clears Modified on the fixture's document, as a real save
        // would.
        EverydayServices().SaveActive = [this]() {
            saves << QStringLiteral("save");
            if (doc)
                doc->Modified = false;
            return true;
        };
        // Save As is logged but reports failure; the tests only check which of the two saves a
        // command chose.
        EverydayServices().SaveActiveAs = [this]() {
            saves << QStringLiteral("saveas");
            return false;
        };
        // The temporary copy is written into the test folder with tempText as its content. The
        // name passed in is logged after "temp:", and the returned path is what the compare
        // command must pass on as its first file.
        EverydayServices().SaveTempCopy = [this](const QString &Name) {
            const QString f = dir.filePath(QStringLiteral("temp-copy.htm"));
            QFile out(f);
            if (out.open(QIODevice::WriteOnly))
                out.write(tempText);
            saves << QStringLiteral("temp:") + Name;
            return f;
        };
    }
    void TearDown() override
    {
        DocumentPromptHook = nullptr;
        ShellServices() = savedShell;
        EverydayServices() = TEverydayServices{};
    }

    // Creates a file in the temporary folder and returns its full path. Exec adds the owner
    // execute bit, so a shell script can be launched directly by its path.
    QString Write(const QString &Name, const QByteArray &Data, bool Exec = false)
    {
        const QString f = dir.filePath(Name);
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Data);
        out.close();
        if (Exec)
            out.setPermissions(out.permissions() | QFileDevice::ExeOwner);
        return f;
    }
    // Polls every 20 ms for up to 10 s until the file ends with "END\n", the marker the helper
    // scripts write last, so a file that is only partly written is never returned. On timeout it
    // returns an empty array, which makes the caller's comparison fail.
    static QByteArray WaitFor(const QString &File)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QFile f(File);
            if (f.exists() && f.open(QIODevice::ReadOnly)) {
                const QByteArray data = f.readAll();
                if (data.endsWith("END\n"))
                    return data;
            }
            QThread::msleep(20);
        }
        return QByteArray();
    }

    QTemporaryDir dir;
    std::vector<Prompt> prompts;
    QList<TDocPromptButton> answers;
    QList<QStringList> started;
    QStringList saves;
    std::optional<TEverydayDocument> doc;
    QByteArray tempText = "temp\n";
    bool realStart = false;
    TShellServices savedShell;
};

// The parameter string is split into arguments first and the placeholders are replaced afterwards.
// A path with a space or a semicolon therefore stays one argument. Placeholder names match
// case-insensitively (%FILE, %Dir). "%file1" resolves to its own value rather than to %file
// followed by "1". Quotes only group words. "100%" and an unknown "%nothing" pass through
// unchanged, and an empty string gives no arguments.
TEST(ToolArgs, SplitFirstThenPlaceholders)
{
    const QHash<QString, QString> v = {{QStringLiteral("%file"), QStringLiteral("/t/my page;x.html")},
                                       {QStringLiteral("%dir"), QStringLiteral("/t/")},
                                       {QStringLiteral("%file1"), QStringLiteral("/a b")},
                                       {QStringLiteral("%file2"), QStringLiteral("/c")}};
    const struct { const char *Params; QStringList Args; } table[] = {
        {"%file", {QStringLiteral("/t/my page;x.html")}},
        {"--open=%FILE -x", {QStringLiteral("--open=/t/my page;x.html"), QStringLiteral("-x")}},
        {"/K cd %Dir", {QStringLiteral("/K"), QStringLiteral("cd"), QStringLiteral("/t/")}},
        {"-u \"%file1\" %file2", {QStringLiteral("-u"), QStringLiteral("/a b"), QStringLiteral("/c")}},
        {"100% %nothing", {QStringLiteral("100%"), QStringLiteral("%nothing")}},
        {"", {}},
    };
    for (const auto &row : table)
        EXPECT_EQ(ToolArguments(QString::fromLatin1(row.Params), v), row.Args) << row.Params;
}

// Both a %dir and a %FILE parameter need a document: each call refuses with one message and
// returns false.
TEST_F(Everyday, UserToolWithoutDocumentShowsMessage)
{
    for (const char *params : {"/K cd %dir", "%FILE"}) {
        prompts.clear();
        EXPECT_FALSE(RunExternalTool(QStringLiteral("true"), QString::fromLatin1(params)));
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].Text, QString::fromUtf16(MsgNoOpenFilesForTool));
    }
    EXPECT_TRUE(started.isEmpty());
    // A tool without placeholders starts without a document, in the home folder.
    EXPECT_TRUE(RunExternalTool(QStringLiteral("true"), QStringLiteral("-v")));
    ASSERT_EQ(started.size(), 1);
    // Index 1 of the logged launch is the working folder.
    EXPECT_EQ(started[0].at(1), QDir::homePath());
}

// A real script logs its argument count, each argument and pwd. The expected output is "1", the
// page path with its space intact, and then the document's folder as the working directory.
TEST_F(Everyday, UserToolGetsTheFullPathAsOneArgument)
{
    realStart = true;
    const QString page = Write(QStringLiteral("my page.html"), "<p>x</p>");
    const QString log = dir.filePath(QStringLiteral("args.txt"));
    const QString tool = Write(QStringLiteral("tool.sh"),
                               "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; echo END; } > '"
                                   + log.toUtf8() + "'\n",
                               true);
    doc = TEverydayDocument{page, false, false};
    ASSERT_TRUE(RunExternalTool(tool, QStringLiteral("%file")));
    const QByteArray out = WaitFor(log);
    EXPECT_EQ(out, "1\n" + page.toUtf8() + "\n" + dir.path().toUtf8() + "\nEND\n");
    EXPECT_TRUE(prompts.empty());
}

TEST_F(Everyday, UserToolAsksToSaveUntitledAndModified)
{
    // A document named "*.htm" counts as untitled. Any tool that needs its path is refused with
    // MsgMustSaveForTool, and nothing is saved or started.
    doc = TEverydayDocument{QStringLiteral("*.htm"), true, false};
    EXPECT_FALSE(RunExternalTool(QStringLiteral("true"), QStringLiteral("%file")));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Text, QString::fromUtf16(MsgMustSaveForTool));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(saves.isEmpty());

    prompts.clear();
    const QString page = Write(QStringLiteral("a.html"), "x");
    doc = TEverydayDocument{page, true, false};
    // Answering Yes to MsgSaveChangedForTool saves with plain Save, not Save As, and then launches
    // the tool.
    answers = {dpbYes};
    EXPECT_TRUE(RunExternalTool(QStringLiteral("true"), QStringLiteral("%dir")));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Text, QString::fromUtf16(MsgSaveChangedForTool));
    EXPECT_EQ(saves, QStringList{QStringLiteral("save")});
    // %dir expands to the document's folder with a trailing slash, i.e. dir.path() + '/'.
    EXPECT_EQ(started.last().mid(2), QStringList{dir.path() + QLatin1Char('/')});

    // A remote document starts with an empty folder and no question.
    prompts.clear();
    // The remote document is modified too, yet it gets no question. %dir becomes an empty string
    // that still takes its own argument slot, so the list keeps three entries.
    doc = TEverydayDocument{QStringLiteral("ftp://host/a.html"), true, true};
    EXPECT_TRUE(RunExternalTool(QStringLiteral("true"), QStringLiteral("/K cd %dir")));
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(started.last().mid(2), (QStringList{QStringLiteral("/K"), QStringLiteral("cd"), QString()}));
}

TEST_F(Everyday, ShellMessages)
{
    // Having no default application makes the local data.xyz file fail with MsgNoAssociation.
    ShellServices().DefaultApplication = [](const QString &) { return QString(); };
    const QString plain = Write(QStringLiteral("data.xyz"), "x");
    // A missing file names the file. A missing folder names the folder part of the path
    // (dir/no/such), not the file. A bare name or a script-like target that is neither a file nor
    // a known scheme is reported as a file not found. Each failure shows exactly one prompt and
    // returns false.
    const struct { QString Target; QString Message; } table[] = {
        {dir.filePath(QStringLiteral("missing.html")),
         QStringLiteral("File %1 not found.").arg(dir.filePath(QStringLiteral("missing.html")))},
        {dir.filePath(QStringLiteral("no/such/x.html")),
         QStringLiteral("Path %1 not found.").arg(dir.filePath(QStringLiteral("no/such")))},
        {QStringLiteral("no-such-program-here"), QStringLiteral("File no-such-program-here not found.")},
        {QStringLiteral("javascript:alert(1)"), QStringLiteral("File javascript:alert(1) not found.")},
        {plain, QString::fromUtf16(MsgNoAssociation)},
    };
    for (const auto &row : table) {
        prompts.clear();
        EXPECT_FALSE(ShellOpenReportErrors(row.Target));
        ASSERT_EQ(prompts.size(), 1u) << row.Target.toStdString();
        EXPECT_EQ(prompts[0].Text, row.Message);
    }
    // None of these failures reached StartDetached.
    EXPECT_TRUE(started.isEmpty());
    // From here every launch fails, so a web address passes the checks and fails only when
    // started, giving MsgCanNotRun.
    ShellServices().StartDetached = [](const QString &, const QStringList &, const QString &) { return false; };
    prompts.clear();
    EXPECT_FALSE(ShellOpenReportErrors(QStringLiteral("https://example.org/")));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Text, QString::fromUtf16(MsgCanNotRun));
}

TEST_F(Everyday, CompareWithRunsTheDiffCommand)
{
    realStart = true;
    const QString a = Write(QStringLiteral("left one.txt"), "a\nb\nc\n");
    const QString b = Write(QStringLiteral("right.txt"), "a\nB\nc\n");
    const QString out = dir.filePath(QStringLiteral("diff.out"));
    // The wrapper writes diff's output to a .tmp file and renames it only after appending END, so
    // WaitFor never reads half-written output.
    const QString wrapper = Write(QStringLiteral("wrap.sh"),
                                  "#!/bin/sh\ndiff -u \"$1\" \"$2\" > '" + out.toUtf8() + ".tmp'\necho END >> '"
                                      + out.toUtf8() + ".tmp'\nmv '" + out.toUtf8() + ".tmp' '" + out.toUtf8()
                                      + "'\n",
                                  true);
    EverydayServices().ChooseCompareFile = [&](const QString &) { return b; };
    doc = TEverydayDocument{a, false, false};
    // The diff template is split and substituted like a user tool: %file1 is the active document
    // and %FILE2 is the file returned by ChooseCompareFile.
    ASSERT_TRUE(CompareWithOtherFile(wrapper + QStringLiteral(" \"%file1\" \"%FILE2\"")));
    QByteArray got = WaitFor(out);
    ASSERT_TRUE(got.endsWith("END\n"));
    // Removes the 4 bytes of "END\n" before comparing with a direct diff run on the same two
    // files.
    got.chop(4);
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), a, b});
    ASSERT_TRUE(diff.waitForFinished());
    EXPECT_EQ(got, diff.readAllStandardOutput());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(Everyday, CompareWithQuestions)
{
    const QString a = Write(QStringLiteral("a.txt"), "a\n");
    const QString b = Write(QStringLiteral("b.txt"), "b\n");
    EverydayServices().ChooseCompareFile = [&](const QString &) { return b; };
    const QString diffPath = QStringLiteral("cmp %file1 %file2");

    // Empty DiffPath: only the message, whatever the document.
    doc = TEverydayDocument{QStringLiteral("*.htm"), true, false};
    // With an empty diff command only MsgNoDiffTool is shown, and even the untitled, modified
    // document is not saved.
    EXPECT_FALSE(CompareWithOtherFile(QString()));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Text, QString::fromUtf16(MsgNoDiffTool));
    EXPECT_TRUE(saves.isEmpty());

    // Untitled and modified: a temporary copy, no question.
    prompts.clear();
    // doc is still untitled and modified. SaveTempCopy is called with an empty name, so the log
    // reads just "temp:", and the launch gets the copy's path and then the chosen file.
    EXPECT_TRUE(CompareWithOtherFile(diffPath));
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(saves, QStringList{QStringLiteral("temp:")});
    EXPECT_EQ(started.last().mid(2), (QStringList{dir.filePath(QStringLiteral("temp-copy.htm")), b}));

    // A modified local file is asked to save; Cancel stops.
    saves.clear();
    prompts.clear();
    doc = TEverydayDocument{a, true, false};
    // No answer is queued, so the prompt returns Cancel: the command returns false and nothing is
    // saved.
    EXPECT_FALSE(CompareWithOtherFile(diffPath));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Text, QString::fromUtf16(MsgChangedBeforeCompare));
    EXPECT_TRUE(saves.isEmpty());
    // With Ok the document is saved by plain Save and then compared under its own path.
    answers = {dpbOk};
    EXPECT_TRUE(CompareWithOtherFile(diffPath));
    EXPECT_EQ(saves, QStringList{QStringLiteral("save")});
    EXPECT_EQ(started.last().mid(2), (QStringList{a, b}));
}

// Both a "*.htm" name and an empty name go to Save As; only a real path uses plain Save.
TEST_F(Everyday, SaveAfterMacroNeverWritesAStarName)
{
    doc = TEverydayDocument{QStringLiteral("*.htm"), true, false};
    SaveAfterMacro();
    doc = TEverydayDocument{QString(), true, false};
    SaveAfterMacro();
    doc = TEverydayDocument{dir.filePath(QStringLiteral("x.htm")), true, false};
    SaveAfterMacro();
    EXPECT_EQ(saves, (QStringList{QStringLiteral("saveas"), QStringLiteral("saveas"), QStringLiteral("save")}));
}

// A text source's bookmarks in a map.
struct FakeMarks
{
    // Bookmark number mapped to its position. The positions in these tests keep the line in y.
    std::map<int, QPoint> marks;
    QPoint caret{0, 0};
    int refreshed = 0;
    // The returned callbacks capture this, so the access must not outlive the FakeMarks.
    // DocumentEnd is fixed at (3, 99). GoTo uses at(), which throws for a number that is not set.
    TBookmarkAccess Access()
    {
        TBookmarkAccess b;
        b.Caret = [this]() { return caret; };
        b.DocumentEnd = []() { return QPoint(3, 99); };
        b.Find = [this](int n, QPoint &p) {
            auto it = marks.find(n);
            if (it == marks.end())
                return false;
            p = it->second;
            return true;
        };
        b.Set = [this](int n, QPoint p) { marks[n] = p; };
        b.Clear = [this](int n) { marks.erase(n); };
        b.GoTo = [this](int n) { caret = marks.at(n); };
        b.Refresh = [this]() { ++refreshed; };
        return b;
    }
};

TEST_F(Everyday, ToggleBookmarkTakesLowestFreeAndBeepsOnTheEleventh)
{
    FakeMarks m;
    const TBookmarkAccess b = m.Access();
    for (int i = 0; i < 10; ++i) {
        m.caret = QPoint(1, i * 2);
        EXPECT_EQ(ToggleBookmark(b), i);
    }
    m.caret = QPoint(0, 50);
    const auto before = m.marks;
    // The eleventh toggle returns -1, beeps once, and leaves the map untouched.
    EXPECT_EQ(ToggleBookmark(b), -1);
    EXPECT_EQ(EverydayServices().BeepCount, 1);
    EXPECT_EQ(m.marks, before);
    // Toggling on a marked line clears it; the next one reuses the number.
    m.caret = QPoint(5, 6);
    // Mark 3 was set at (1, 6). A caret at (5, 6) clears it, so marks are matched by line and the
    // column is ignored.
    EXPECT_EQ(ToggleBookmark(b), 3);
    EXPECT_EQ(m.marks.count(3), 0u);
    m.caret = QPoint(0, 40);
    EXPECT_EQ(ToggleBookmark(b), 3);
    // 10 sets, 1 clear and 1 more set make 12 refreshes; the refused eleventh toggle did not
    // refresh.
    EXPECT_EQ(m.refreshed, 12);
}

TEST_F(Everyday, NextAndPreviousBookmarkWrap)
{
    FakeMarks m;
    m.marks = {{4, QPoint(0, 10)}, {1, QPoint(2, 30)}};
    const TBookmarkAccess b = m.Access();
    // Forward search takes the first mark strictly after the caret line and wraps to the first
    // line's mark (from 30 or 50 to 4). Backward search takes the last mark strictly before it and
    // wraps to the last (from 10 or 0 to 1).
    const struct { int Line; bool Back; int Expected; } table[] = {
        {0, false, 4}, {10, false, 1}, {30, false, 4}, {50, false, 4},
        {50, true, 1}, {30, true, 4}, {10, true, 1}, {0, true, 1},
    };
    for (const auto &row : table) {
        m.caret = QPoint(0, row.Line);
        EXPECT_EQ(GoToNextBookmark(b, row.Back), row.Expected) << row.Line << row.Back;
    }
    FakeMarks none;
    // With no marks the search returns -1.
    EXPECT_EQ(GoToNextBookmark(none.Access(), false), -1);
}

TEST_F(Everyday, NumberedBookmarksFollowTheMenuMode)
{
    FakeMarks m;
    const TBookmarkAccess b = m.Access();
    m.caret = QPoint(2, 7);
    // Mode 0 changes nothing here. Mode 1 sets the mark, moves it to another line, or clears it
    // when the caret is on its line. Mode 2 moves the caret to it.
    NumberedBookmark(b, 0, 5);
    EXPECT_TRUE(m.marks.empty());
    NumberedBookmark(b, 1, 5);
    EXPECT_EQ(m.marks.at(5), QPoint(2, 7));
    m.caret = QPoint(0, 9);
    NumberedBookmark(b, 1, 5); // moves it
    EXPECT_EQ(m.marks.at(5), QPoint(0, 9));
    m.caret = QPoint(0, 0);
    NumberedBookmark(b, 2, 5);
    EXPECT_EQ(m.caret, QPoint(0, 9));
    // After the jump the caret is at (0, 9), the mark's own line, so mode 1 now clears it.
    NumberedBookmark(b, 1, 5); // same line: cleared
    EXPECT_TRUE(m.marks.empty());
}

TEST(MatchBracket, Table)
{
    // Indices of "f(a(b))": f0 (1 a2 (3 b4 )5 )6. A caret of 7 sits after the ")" at 6 and matches
    // the "(" at 1; a caret of 1 sits before that "(" and matches 6. In PHP mode "<?php" and "?>"
    // pair at their first characters, so "?>" at 14 matches 0. With no partner, or outside PHP,
    // the result is -1.
    const struct { const char *Text; int Caret; bool Php; int Target; } table[] = {
        {"f(a(b))", 7, false, 1},       // after ")"
        {"f(a(b))", 1, false, 6},       // before "("
        {"{ [x] }", 2, false, 4},
        {"x = 1", 2, false, -1},
        {"(unclosed", 0, false, -1},
        {"<?php echo 1; ?> <b>", 15, true, 0},   // on "?>"
        {"<?php echo 1; ?> <b>", 14, true, 0},   // just before "?>"
        {"<?php echo 1; ?>", 2, true, 14},       // inside "<?php"
        {"<? x ?>", 0, true, 5},
        {"?> only", 1, true, -1},
        {"a ?> (b)", 3, false, -1},               // not PHP: "?>" is no pair
    };
    for (const auto &row : table)
        EXPECT_EQ(MatchBracketTarget(QString::fromLatin1(row.Text), row.Caret, row.Php), row.Target)
            << row.Text << " @" << row.Caret;
}

// The cycle runs lower, then title, then upper, then lower again. A word that is neither all lower
// nor title case goes to upper. An apostrophe does not start a new word ("It's"), and digits stay
// as they are.
TEST(ToggleCase, Cycle)
{
    QString s = QStringLiteral("hello big world");
    s = NextCaseForm(s);
    EXPECT_EQ(s, QStringLiteral("Hello Big World"));
    s = NextCaseForm(s);
    EXPECT_EQ(s, QStringLiteral("HELLO BIG WORLD"));
    s = NextCaseForm(s);
    EXPECT_EQ(s, QStringLiteral("hello big world"));
    EXPECT_EQ(NextCaseForm(QStringLiteral("mIxEd")), QStringLiteral("MIXED"));
    EXPECT_EQ(NextCaseForm(QStringLiteral("it's 42")), QStringLiteral("It's 42"));
}

TEST_F(Everyday, PlannedCommandsRunNothing)
{
    // The everyday handlers leave the commands of later features alone: they
    // stay without a handler, are disabled whatever state is pushed, and
    // running one shows nothing.
    TDataActions module;
    // Planned commands are applied after the everyday handlers are registered, on the same module.
    RegisterEverydayCommands(module, nullptr, nullptr);
    ApplyPlannedCommands(module);
    module.EnableActions();
    for (const TPlannedCommand &c : PlannedCommands()) {
        TAction *a = module.FindAction(QString::fromUtf16(c.Action));
        ASSERT_NE(a, nullptr) << QString::fromUtf16(c.Action).toStdString();
        EXPECT_FALSE(a->OnExecute()) << a->Name().toStdString();
        // Enabling by hand is not enough: CanExecute stays false, so being planned outranks the
        // enabled flag.
        a->SetEnabled(true);
        EXPECT_FALSE(a->CanExecute()) << a->Name().toStdString();
        EXPECT_FALSE(a->Execute()) << a->Name().toStdString();
    }
    // Also a command of the everyday module's own, marked as coming with a
    // feature no version has (the table may be empty by now): it keeps its
    // handler but runs nothing.
    {
        TDataActions other;
        RegisterEverydayCommands(other, nullptr, nullptr);
        TAction *marked = other.FindAction(QStringLiteral("ActDiffCompare"));
        ASSERT_TRUE(marked->OnExecute());
        marked->SetEnabled(true);
        ASSERT_TRUE(marked->CanExecute());
        // SetPlanned on an action that has a handler keeps OnExecute set but blocks running it,
        // even after SetEnabled(true).
        marked->SetPlanned(QStringLiteral("99.901"), QStringLiteral("Teleporting"));
        marked->SetEnabled(true);
        EXPECT_FALSE(marked->CanExecute());
        EXPECT_FALSE(marked->Execute());
    }
    EXPECT_TRUE(prompts.empty());
    // Compare With is the everyday module's own and stays runnable.
    TAction *compare = module.FindAction(QStringLiteral("ActDiffCompare"));
    ASSERT_TRUE(compare->OnExecute());
    // An empty PlannedId shows that ActDiffCompare was not marked by ApplyPlannedCommands.
    EXPECT_TRUE(compare->PlannedId().isEmpty());
}

TEST_F(Everyday, UserToolActionRunsTheListEntry)
{
    TDataActions module;
    RegisterEverydayCommands(module, nullptr, [](const QString &Id) {
        // The lookup returns one list entry: name, program, and quoted parameters. Any other id
        // gives an empty string.
        return Id == QStringLiteral("Term") ? QStringLiteral("Term,x-terminal-emulator,\"--dir %dir\"") : QString();
    });
    ASSERT_TRUE(module.Hooks.RunUserTool);
    // The entry's %dir needs a document and none is open, so the tool is refused with the same
    // message as RunExternalTool.
    module.Hooks.RunUserTool(QStringLiteral("Term"));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Text, QString::fromUtf16(MsgNoOpenFilesForTool));
}

} // namespace

namespace {

TEST(ViewOptions, FlipCheckApplyAndCollapseModesExcludeEachOther)
{
    // The view options are globals, so they are saved here and restored at the end for the tests
    // that follow.
    const bool saved[] = {WordWrap, CodeCollapse, CodeCollapse2, MiniMap};
    TDataActions module;
    QStringList applied;
    RegisterViewOptions(module, [&](const QString &Name) { applied << Name; });
    WordWrap = false;
    // OnExecute returns the handler, which is called with the action itself. It flips WordWrap,
    // sets the check mark, and passes the action's name to the apply callback.
    module.FindAction(QStringLiteral("ActWordWrap"))->OnExecute()(*module.FindAction(QStringLiteral("ActWordWrap")));
    EXPECT_TRUE(WordWrap);
    EXPECT_TRUE(module.FindAction(QStringLiteral("ActWordWrap"))->Checked());
    EXPECT_EQ(applied, QStringList{QStringLiteral("ActWordWrap")});

    CodeCollapse = CodeCollapse2 = false;
    // Running one code-collapse mode turns the other off. Running the same mode again turns it
    // off, leaving both off.
    const struct { const char *Run; bool Sel, Code; } table[] = {
        {"ActCodeCollapse", true, false},
        {"ActCodeCollapse2", false, true},  // turns the selection mode off first
        {"ActCodeCollapse", true, false},
        {"ActCodeCollapse", false, false},
    };
    for (const auto &row : table) {
        TAction *a = module.FindAction(QString::fromLatin1(row.Run));
        a->OnExecute()(*a);
        EXPECT_EQ(CodeCollapse, row.Sel) << row.Run;
        EXPECT_EQ(CodeCollapse2, row.Code) << row.Run;
        EXPECT_EQ(module.FindAction(QStringLiteral("ActCodeCollapse"))->Checked(), row.Sel);
        EXPECT_EQ(module.FindAction(QStringLiteral("ActCodeCollapse2"))->Checked(), row.Code);
    }
    WordWrap = saved[0], CodeCollapse = saved[1], CodeCollapse2 = saved[2], MiniMap = saved[3];
}

} // namespace
