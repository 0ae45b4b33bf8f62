// The code-tool, AI and outside-preview commands on real document windows:
// which tool each document type gets, the replies written back, the AI
// action types, and the browsers started with the page's address.
#include "plannedcommands.h"
#include "commandfixture.h"

#include "appfolders.h"
#include "cmd_ai.h"
#include "cmd_codetools.h"
#include "cmd_everyday.h"
#include "codetoolgate.h"
#include "previewfiles.h"
#include "previewhost.h"
#include "qf_documents.h"

#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

namespace {

class ToolCommands : public CommandWindowTest
{
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // The main window's chat toggle, bound before the AI commands.
        Actions.Bind(QStringLiteral("ActAIChat"), [this](TAction &) { ++ChatToggles; });
        BindCodeToolCommands(Actions);
        BindAICommands(Actions);
    }
    void TearDown() override
    {
        CodeToolHooks() = TCodeToolHooks();
        AIServices() = TAIServices();
        ShowGradientDialogHook = nullptr;
        CommandWindowTest::TearDown();
    }
    // Every window is marked unmodified first, so closing them all raises no save question that
    // would use up a queued answer.
    void CloseAll()
    {
        for (TChildForm *w : DocumentManager().Children())
            w->EditSource()->SetModified(false);
        CloseAllDocuments();
        Flush();
    }
    // Fake starters: each records its call and keeps the handler.
    void InstallRecorders(bool Start = true)
    {
        TCodeToolHooks &h = CodeToolHooks();
        // Each fake records a call string such as "PrettierCss 2 css markup" for Mode 2, Lang
        // "css" and M true, which the table rows compare against. This one returns false, so
        // nothing is written back.
        h.RunPrettierCss = [this](int Mode, TToolResultHandler H, const QStringList &, const QString &Lang, bool M) {
            Calls << QStringLiteral("PrettierCss %1 %2%3").arg(Mode).arg(Lang, M ? QStringLiteral(" markup") : QString());
            Handler = H;
            return false; // as if its settings dialog was cancelled
        };
        h.RunPrettierJs = [this](int Mode, TToolResultHandler H, const QStringList &, bool M) {
            Calls << QStringLiteral("PrettierJs %1%2").arg(Mode).arg(M ? QStringLiteral(" markup") : QString());
            Handler = H;
            return true;
        };
        h.RunCSSComb = [this](int Mode, TToolResultHandler H, const QStringList &, bool M) {
            Calls << QStringLiteral("CSSComb %1%2").arg(Mode).arg(M ? QStringLiteral(" markup") : QString());
            Handler = H;
            return true;
        };
        // CSSO and Terser also keep the lines they were sent, so a test can check the text the
        // command passed in.
        h.RunCSSO = [this](TToolResultHandler H, const QStringList &Lines, bool M) {
            Calls << QStringLiteral("CSSO%1").arg(M ? QStringLiteral(" markup") : QString());
            Sent = Lines;
            Handler = H;
            return true;
        };
        // Start gives both the Started out-value and the return value. InstallRecorders(false)
        // makes JsHint and Terser report that they did not start, and each command answers that
        // with a message.
        h.RunJsHint = [this, Start](int Mode, TToolResultHandler H, int DocType, bool &Started) {
            Calls << QStringLiteral("JsHint %1 type %2").arg(Mode).arg(DocType);
            Handler = H;
            Started = Start;
            return Start;
        };
        h.RunTerser = [this, Start](TToolResultHandler H, const QStringList &Lines, bool M, bool &Started) {
            Calls << QStringLiteral("Terser%1").arg(M ? QStringLiteral(" markup") : QString());
            Sent = Lines;
            Handler = H;
            Started = Start;
            return Start;
        };
    }

    int ChatToggles = 0;
    QStringList Calls;
    QStringList Sent;
    TToolResultHandler Handler;
};

// The order matters: each row's Expected array is read by the same index as these seven names.
const char *const ToolActions[] = {"ActCSSFormatter",     "ActCSSFormatterLegacyCssComb", "ActCSSCompress",
                                   "ActCSSCompressLegacy", "ActJavaScriptFormat",         "ActJavaScriptLint",
                                   "ActJavascriptMinify"};

} // namespace

TEST_F(ToolCommands, EachDocumentTypeGetsItsToolOrNone)
{
    // Type is the DocType the window must report for File; Expected lists the recorded call for
    // each of the seven actions.
    struct TRow
    {
        const char *File;
        int Type;
        // One entry per ToolActions; "" = no call.
        const char *Expected[7];
    };
    // The .scss and .less rows show that compressing calls "CSSComb 0", the same call as the
    // legacy compress, instead of CSSO. Their formatter call carries the language name.
    const TRow rows[] = {
        {"page.htm", 1, {"PrettierCss 2 css markup", "CSSComb 2 markup", "CSSO markup", "CSSComb 0 markup",
                         "PrettierJs 1 markup", "JsHint 0 type 1", "Terser markup"}},
        {"s.css", 3, {"PrettierCss 2 css", "CSSComb 2", "CSSO", "CSSComb 0", "", "", ""}},
        {"a.js", 4, {"", "", "", "", "PrettierJs 1", "JsHint 0 type 4", "Terser"}},
        {"t.txt", 7, {"", "", "", "", "", "", ""}},
        {"p.php", 9, {"PrettierCss 2 css markup", "CSSComb 2 markup", "CSSO markup", "CSSComb 0 markup",
                      "PrettierJs 1 markup", "JsHint 0 type 9", "Terser markup"}},
        {"s.scss", 19, {"PrettierCss 2 scss", "CSSComb 2", "CSSComb 0", "CSSComb 0", "", "", ""}},
        {"s.less", 20, {"PrettierCss 2 less", "CSSComb 2", "CSSComb 0", "CSSComb 0", "", "", ""}},
        {"i.svg", 22, {"PrettierCss 2 css markup", "CSSComb 2 markup", "CSSO markup", "CSSComb 0 markup",
                       "PrettierJs 1 markup", "JsHint 0 type 22", "Terser markup"}},
        {"r.md", 23, {"", "", "", "", "", "", ""}},
    };
    // The '|' in the opened text marks the caret, and Shown() gives it back the same way.
    InstallRecorders();
    for (const TRow &r : rows) {
        SCOPED_TRACE(r.File);
        TChildForm *w = OpenWith(QString::fromLatin1(r.File), QStringLiteral("x|y"));
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->DocType, r.Type);
        // Calls is cleared before each action, so the comparison sees only that action's call.
        for (int i = 0; i < 7; ++i) {
            Calls.clear();
            ASSERT_TRUE(Run(QString::fromLatin1(ToolActions[i])));
            // Testing the first character turns an "" entry into an empty expected list, meaning
            // that the action called no tool.
            const QStringList expected =
                *r.Expected[i] ? QStringList{QString::fromLatin1(r.Expected[i])} : QStringList();
            EXPECT_EQ(Calls, expected) << ToolActions[i];
        }
        // No reply came: the text is as it was (a cancelled settings dialog
        // among them).
        EXPECT_EQ(Std(Shown()), "x|y");
        // No tool reply and no message box: the seven actions run silently for every type,
        // including PrettierCss returning false.
        EXPECT_TRUE(Asked.isEmpty());
        CloseAll();
    }
    // The core table agrees with the commands for a type no fixture opens.
    EXPECT_EQ(CodeToolCallFor(QStringLiteral("ActCSSCompress"), 10), (TCodeToolCall{TCodeTool::CSSO, 0, {}, true}));
    EXPECT_EQ(CodeToolCallFor(QStringLiteral("ActJavascriptMinify"), 10).Tool, TCodeTool::None);
    EXPECT_EQ(CodeToolCallFor(QStringLiteral("ActHTMLBreak"), 1).Tool, TCodeTool::None);
}

TEST_F(ToolCommands, CheckerAndMinifierThatDidNotStartSaySo)
{
    // With both fakes reporting not started, each action shows one message, and the two queued
    // dpbOk answers cover them in order.
    InstallRecorders(false);
    ASSERT_NE(OpenWith(QStringLiteral("page.htm"), QStringLiteral("<p>|</p>")), nullptr);
    Answers = {dpbOk, dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActJavaScriptLint")));
    ASSERT_TRUE(Run(QStringLiteral("ActJavascriptMinify")));
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_EQ(Asked[0], QString::fromUtf16(MsgJsHintNotStarted));
    // The text is checked both against the named constant and by its opening words, so a changed
    // constant fails here.
    EXPECT_TRUE(Asked[0].startsWith(QStringLiteral("JavaScript syntax checking only works in JavaScript files")));
    EXPECT_EQ(Asked[1], QString::fromUtf16(MsgTerserNotStarted));
}

// No recorders are installed, so the tool hooks are empty. The five actions together show exactly
// one message, answered by the single dpbOk, and the text stays as it was.
TEST_F(ToolCommands, ToolsNotInstalledDoNothing)
{
    ASSERT_NE(OpenWith(QStringLiteral("s.css"), QStringLiteral("a{}|")), nullptr);
    Answers = {dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActCSSFormatter")));
    ASSERT_TRUE(Run(QStringLiteral("ActCSSCompress")));
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLFormatter")));
    ASSERT_TRUE(Run(QStringLiteral("ActCSSGradient")));
    ASSERT_TRUE(Run(QStringLiteral("ActCSSFormatterLegacy")));
    EXPECT_EQ(Asked, (QStringList{QStringLiteral("Deprecated action")}));
    EXPECT_EQ(Std(Shown()), "a{}|");
}

// OnExecute is called straight from the action and must report true. With no planned id the action
// also runs through Run, asks nothing and leaves the text and its modified flag untouched.
TEST_F(ToolCommands, LegacyPhpFormatRunsAndChangesNothing)
{
    ASSERT_NE(OpenWith(QStringLiteral("p.php"), QStringLiteral("<?php  echo  1 ;|")), nullptr);
    TAction *a = Actions.FindAction(QStringLiteral("ActPHPFormatLegacy"));
    ASSERT_TRUE(a->OnExecute());
    EXPECT_TRUE(a->PlannedId().isEmpty());
    ASSERT_TRUE(Run(QStringLiteral("ActPHPFormatLegacy")));
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(Std(Shown()), "<?php  echo  1 ;|");
    EXPECT_FALSE(GetActiveEditor()->EditSource()->Modified());
}

// The minify call receives the two lines without the caret mark. Calling Handler as the tool
// replaces the whole text, and the caret ends at its start.
TEST_F(ToolCommands, RepliesReplaceTheTextOrTheirBlock)
{
    InstallRecorders();
    TChildForm *w = OpenWith(QStringLiteral("a.js"), QStringLiteral("var a = 1;\nvar b = 2;|"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActJavascriptMinify")));
    EXPECT_EQ(Sent, (QStringList{QStringLiteral("var a = 1;"), QStringLiteral("var b = 2;")}));
    ASSERT_TRUE(Handler);
    Handler(QStringLiteral("var a=1,b=2;"), QString(), TToolBlock());
    EXPECT_EQ(Std(Shown()), "|var a=1,b=2;");
    // One undo brings the whole text back.
    GetActiveEditor()->Undo();
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "var a = 1;\nvar b = 2;");

    // A reply is the page's new text, applied only while the page still
    // holds the text the run started from.
    TChildForm *page = OpenWith(QStringLiteral("p.htm"), QStringLiteral("<script>\nf( 1 );|\n</script>\n<p>x</p>"));
    ASSERT_NE(page, nullptr);
    TToolBlock block;
    // Original uses CRLF line ends while the editor holds LF lines. The first reply is still
    // applied, so the check that the page is unchanged does not depend on the line ends.
    block.Original = QStringLiteral("<script>\r\nf( 1 );\r\n</script>\r\n<p>x</p>\r\n");
    block.BaseLine = 1;
    page->EditSource()->SetBookMark(3, QPoint(0, 2));
    // The handler is bound to page itself, not to whichever window is active when the reply comes.
    TToolResultHandler h = MakeToolResultHandler(page);
    h(QStringLiteral("<script>\r\nf(1);\r\n</script>\r\n<p>x</p>\r\n"), QString(), block);
    EXPECT_EQ(Std(Shown()), "|<script>\nf(1);\n</script>\n<p>x</p>");
    QPoint mark;
    EXPECT_FALSE(page->EditSource()->FindBookMark(3, mark));
    Answers = {dpbOk, dpbOk};
    // The page no longer holds block.Original, so this reply is refused and the first queued dpbOk
    // answers the "not applied" message.
    h(QStringLiteral("g();"), QString(), block); // the text is not the one sent any more
    // "[2]" names the second line sent, the block's first line being line 1.
    h(QString(), QStringLiteral("[2] Unexpected token"), block);
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_TRUE(Asked[0].contains(QStringLiteral("not applied")));
    EXPECT_EQ(Asked[1], QStringLiteral("The operation could not be performed due to following error:\r\n\r\n Unexpected token"));
    // The error marker "[2]" with BaseLine 1 gives 1 + 2 - 1 = 2, so the caret moves to row 2 and
    // column 0. The message keeps only the text after the marker.
    EXPECT_EQ(GetActiveEditor()->CaretPos(), QPoint(0, 2));
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "<script>\nf(1);\n</script>\n<p>x</p>");
    // One undo restores the page.
    GetActiveEditor()->Undo();
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "<script>\nf( 1 );\n</script>\n<p>x</p>");

    // A reply for a closed window is dropped.
    page->EditSource()->SetModified(false);
    page->CloseWindow();
    Flush();
    h(QStringLiteral("late"), QString(), TToolBlock());
    EXPECT_EQ(Asked.size(), 2);
}

// The JsHint reply is JSON with an errors array. Each entry becomes one list line, "line L, column
// C: [code] reason"; here W033 is listed as a Warning and E019 as an Error, under the fixed title.
TEST_F(ToolCommands, JsHintRepliesAreListed)
{
    QStringList listed;
    QString title;
    ShowToolMessagesHook = [&](const QString &T, const QStringList &M, const QList<int> &) {
        title = T;
        listed = M;
    };
    TToolResultHandler h = MakeJsLintResultHandler();
    h(QStringLiteral(R"({"errors":[{"line":3,"character":7,"code":"W033","reason":"Missing semicolon."},)"
                     R"({"line":9,"character":1,"code":"E019","reason":"Unmatched '{'."}]})"),
      QString(), TToolBlock());
    EXPECT_EQ(title, QStringLiteral("JavaScript Lint Errors and Warnings"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Warning: line 3, column 7: [W033] Missing semicolon."),
                                   QStringLiteral("Error: line 9, column 1: [E019] Unmatched '{'.")}));
    Answers = {dpbOk};
    // A reply that is not JSON gives one message instead of a list.
    h(QStringLiteral("not json"), QString(), TToolBlock());
    EXPECT_EQ(Asked.size(), 1);
    ShowToolMessagesHook = nullptr;
}

// The dialog receives the value under the caret without its trailing semicolon, and the value it
// returns replaces that value where it stood.
TEST_F(ToolCommands, GradientOnlyInsideARule)
{
    QStringList offered;
    ShowGradientDialogHook = [&](QString &Value) {
        offered << Value;
        Value = QStringLiteral("linear-gradient(red, blue)");
        return true;
    };
    ASSERT_NE(OpenWith(QStringLiteral("s.css"),
                       QStringLiteral("a {\n  background-image: linear-gradient(#fff, #000);|\n}\n\nb { }")),
              nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSGradient")));
    EXPECT_EQ(offered, QStringList{QStringLiteral("linear-gradient(#fff, #000)")});
    EXPECT_TRUE(Shown(false).contains(QStringLiteral("background-image: linear-gradient(red, blue);")))
        << Std(Shown());
    // Outside a rule (between rules, or in the page outside its style
    // element): no dialog.
    ASSERT_NE(OpenWith(QStringLiteral("t.css"), QStringLiteral("a { }\n|")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSGradient")));
    ASSERT_NE(OpenWith(QStringLiteral("t.htm"), QStringLiteral("<style>a { }</style>\n<p>|</p>")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSGradient")));
    EXPECT_EQ(offered.size(), 1);
    EXPECT_EQ(Std(Shown()), "<style>a { }</style>\n<p>|</p>");
}

// The brackets select the text. Each action passes its own number, 0 to 6 in the order listed.
TEST_F(ToolCommands, AIActionsPassTheirTypes)
{
    QList<int> types;
    AIServices().ShowAIPromptForAction = [&](int Type) { types << Type; };
    ASSERT_NE(OpenWith(QStringLiteral("a.js"), QStringLiteral("[var a;]")), nullptr);
    for (const char *name :
         {"ActAIAsk", "ActAIWrite", "ActAIModify", "ActAICheck", "ActAIExplain", "ActAISimplify", "ActAIComments"})
        ASSERT_TRUE(Run(QString::fromLatin1(name)));
    EXPECT_EQ(types, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    // Without a selection the selection-bound requests go nowhere.
    types.clear();
    // With no selection, Explain shows MsgAISelectText, which the single dpbOk answers, while Ask
    // still opens its prompt with type 0.
    GetActiveEditor()->SetSelLength(0);
    Answers = {dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActAIExplain")));
    ASSERT_TRUE(Run(QStringLiteral("ActAIAsk")));
    EXPECT_EQ(types, QList<int>{0});
    EXPECT_EQ(Asked, QStringList{QString::fromUtf16(MsgAISelectText)});
}

// ActAIChat starts a Codex session when Codex is selected, otherwise the agent CLI when Claude
// Code is selected, and only when neither is selected does it reach the bound chat toggle.
TEST_F(ToolCommands, AIChatAgentsToolsSwitchAndMissingServices)
{
    int codex = 0, claude = 0;
    bool codexSelected = true, claudeSelected = false;
    AIServices().IsCodexSelected = [&] { return codexSelected; };
    AIServices().IsClaudeCodeSelected = [&] { return claudeSelected; };
    AIServices().StartCodexSession = [&] { ++codex; };
    AIServices().StartAgentCli = [&] { ++claude; };
    ASSERT_TRUE(Run(QStringLiteral("ActAIChat")));
    EXPECT_EQ(codex, 1);
    EXPECT_EQ(ChatToggles, 0);
    codexSelected = false;
    claudeSelected = true;
    ASSERT_TRUE(Run(QStringLiteral("ActAIChat")));
    EXPECT_EQ(claude, 1);
    claudeSelected = false;
    ASSERT_TRUE(Run(QStringLiteral("ActAIChat")));
    EXPECT_EQ(ChatToggles, 1);

    // Each run flips AIEnableTools, and the action's check shows the switch inverted: checked
    // means the tools are off.
    const bool saved = AIEnableTools;
    AIEnableTools = true;
    TAction *off = Actions.FindAction(QStringLiteral("ActAIToolsDisable"));
    ASSERT_TRUE(Run(QStringLiteral("ActAIToolsDisable")));
    EXPECT_FALSE(AIEnableTools);
    EXPECT_TRUE(off->Checked());
    ASSERT_TRUE(Run(QStringLiteral("ActAIToolsDisable")));
    EXPECT_TRUE(AIEnableTools);
    EXPECT_FALSE(off->Checked());
    AIEnableTools = saved;

    // The permissions dialog may switch the tools: the menu's check follows.
    AIServices().ShowAISettings = [] { AIEnableTools = false; };
    ASSERT_TRUE(Run(QStringLiteral("ActAITools")));
    EXPECT_TRUE(off->Checked());
    AIEnableTools = saved;

    // A history choice shows the chat panel.
    AIServices().ShowAIHistory = [] { return true; };
    ASSERT_TRUE(Run(QStringLiteral("ActAILoadChat")));
    EXPECT_EQ(ChatToggles, 2);

    // Without their services the commands do nothing; the program shows
    // them disabled (planned), and then they do not run at all.
    AIServices() = TAIServices();
    const QStringList ai = {QStringLiteral("ActAITools"), QStringLiteral("ActAICodex"),
                            QStringLiteral("ActAIClaudeCode"), QStringLiteral("ActAILoadChat"),
                            QStringLiteral("ActAIAsk")};
    for (const QString &name : ai)
        ASSERT_TRUE(Run(name)) << name.toStdString();
    EXPECT_TRUE(Asked.isEmpty());
    ApplyPlannedCommands(Actions);
    // Asking the AI, its history, the tool permissions and both agent
    // launchers are built: none of them waits.
    for (const QString &name : ai)
        EXPECT_TRUE(Run(name)) << name.toStdString();
    EXPECT_TRUE(Run(QStringLiteral("ActAIToolsDisable")));
    EXPECT_EQ(AIEnableTools, !saved);
    AIEnableTools = saved;
}

// No document is open: no tool is called and no message is shown, with the recorders ready.
TEST_F(ToolCommands, NothingWithoutDocument)
{
    InstallRecorders();
    for (const char *name : ToolActions)
        ASSERT_TRUE(Run(QString::fromLatin1(name)));
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLFormatter")));
    ASSERT_TRUE(Run(QStringLiteral("ActCSSGradient")));
    EXPECT_TRUE(Calls.isEmpty());
    EXPECT_TRUE(Asked.isEmpty());
}

// The command flips LockToolbars and its check, and applies the switch to every toolbar of the
// window: both become unmovable, then movable again.
TEST_F(ToolCommands, LockToolbarsAppliesToEveryToolbar)
{
    QMainWindow main;
    auto *a = main.addToolBar(QStringLiteral("a"));
    auto *b = main.addToolBar(QStringLiteral("b"));
    const bool saved = LockToolbars;
    LockToolbars = false;
    ASSERT_TRUE(Run(QStringLiteral("ActLockToolbars")));
    EXPECT_TRUE(Actions.FindAction(QStringLiteral("ActLockToolbars"))->Checked());
    EXPECT_FALSE(a->isMovable());
    EXPECT_FALSE(b->isMovable());
    ASSERT_TRUE(Run(QStringLiteral("ActLockToolbars")));
    EXPECT_TRUE(a->isMovable());
    EXPECT_FALSE(LockToolbars);
    LockToolbars = saved;
}

// ---------------------------------------------------------------------------
// Outside browsers

namespace {

// Fixture that writes stub firefox and opera scripts into Bin and makes Bin the whole PATH.
// Firefox is found by name through PATH, Opera by full path, and Edge has no path. Each stub
// appends its arguments, one per line, and then END to Bin/<name>.args.
class BrowserPreview : public ToolCommands
{
protected:
    void SetUp() override
    {
        ToolCommands::SetUp();
        // PATH is saved here and restored in TearDown, since qputenv changes it for the whole
        // process.
        FPath = qgetenv("PATH");
        Bin = Dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(Bin);
        for (const char *name : {"firefox", "opera"}) {
            const QString script = Bin + u'/' + QString::fromLatin1(name);
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // One line per argument, then an end mark.
            f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1/%2.args'; done\n"
                                   "printf 'END\\n' >> '%1/%2.args'\n")
                        .arg(Bin, QString::fromLatin1(name))
                        .toUtf8());
            f.close();
            // The owner's execute permission lets the #!/bin/sh stubs run as programs.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", Bin.toUtf8());
        // FSaved keeps the order FireFoxPath, OperaPath, EdgePath, DefPreview, which TearDown
        // restores by index.
        FSaved = {FireFoxPath, OperaPath, EdgePath, DefPreview};
        FNoSave = NoSavePrev;
        FMappings = UseMappings;
        // NoSavePrev off makes a changed document ask to save before preview, and UseMappings off
        // keeps addresses as files.
        NoSavePrev = false;
        UseMappings = false;
        FireFoxPath = QStringLiteral("firefox");
        OperaPath = Bin + QStringLiteral("/opera");
        EdgePath.clear();
    }
    void TearDown() override
    {
        qputenv("PATH", FPath);
        FireFoxPath = FSaved[0];
        OperaPath = FSaved[1];
        EdgePath = FSaved[2];
        DefPreview = FSaved[3];
        NoSavePrev = FNoSave;
        UseMappings = FMappings;
        ToolCommands::TearDown();
    }
    // The arguments the stub recorded, once it has finished.
    QStringList Recorded(const QString &Name)
    {
        const QString file = Bin + u'/' + Name + QStringLiteral(".args");
        QStringList lines;
        for (int i = 0; i < 200; ++i) {
            lines = QString::fromUtf8(Read(file)).split(u'\n', Qt::SkipEmptyParts);
            if (lines.contains(QStringLiteral("END")))
                break;
            QTest::qWait(25);
        }
        lines.removeAll(QStringLiteral("END"));
        return lines;
    }

    QByteArray FPath;
    QString Bin;
    QStringList FSaved;
    bool FNoSave = false, FMappings = true;
};

} // namespace

TEST_F(BrowserPreview, BrowserGetsTheFileAsOneEncodedAddress)
{
    TChildForm *w = OpenWith(QStringLiteral("a b#c.html"), QStringLiteral("<p>|</p>"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActPreviewFireFox")));
    const QStringList args = Recorded(QStringLiteral("firefox"));
    ASSERT_EQ(args.size(), 1) << Std(args.join(u'|'));
    EXPECT_TRUE(args[0].startsWith(QStringLiteral("file:///"))) << Std(args[0]);
    EXPECT_TRUE(args[0].endsWith(QStringLiteral("a%20b%23c.html"))) << Std(args[0]);
    ASSERT_TRUE(Run(QStringLiteral("ActPreviewOpera")));
    EXPECT_EQ(Recorded(QStringLiteral("opera")), args);
    EXPECT_TRUE(Asked.isEmpty());
}

TEST_F(BrowserPreview, EdgeMissingAndUntitledCancelled)
{
    ASSERT_NE(OpenWith(QStringLiteral("e.html"), QStringLiteral("|")), nullptr);
    Answers = {dpbOk};
    // EdgePath is empty, so the launch fails with a message, which the queued dpbOk answers.
    ASSERT_TRUE(Run(QStringLiteral("ActPreviewEdge")));
    EXPECT_EQ(Asked, QStringList{QStringLiteral("Launching Edge browser failed.")});

    // An untitled page whose save is cancelled starts no browser.
    Asked.clear();
    ASSERT_NE(CreateDocumentWindow(QStringLiteral("*.htm"), QString(), QStringLiteral("<p></p>"), false, false,
                                   nullptr),
              nullptr);
    Flush();
    // Cancelling the save question stops the preview; after a 100 ms wait the firefox stub has
    // still written no file.
    Answers = {dpbCancel};
    ASSERT_TRUE(Run(QStringLiteral("ActPreviewFireFox")));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], QStringLiteral("You must save the document before previewing it.\r\n\r\n"
                                       "Would you like to save it now?"));
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(Bin + QStringLiteral("/firefox.args")));
}

TEST_F(BrowserPreview, AddressesAndServerPages)
{
    const struct
    {
        const char *Name;
        const char *Expected;
    } args[] = {
        {"http://localhost/a b.php", "http://localhost/a b.php"},
        {"https://x.test/?q=1#f", "https://x.test/?q=1#f"},
        {"/srv/50%/x#1.html", "file:///srv/50%25/x%231.html"},
        {"/srv/plain.html", "file:///srv/plain.html"},
    };
    for (const auto &a : args)
        EXPECT_EQ(Std(BrowserPreviewArgument(QString::fromUtf8(a.Name))), a.Expected);

    // A PHP page without a mapping to a web address shows the program's
    // page on setting up a server (a file that is there); with one, the
    // mapped address.
    EXPECT_EQ(PrepareWebserverIfNeeded(QStringLiteral("/srv/site/p.php"), dtPHP), PhpPreviewPage());
    EXPECT_TRUE(QFileInfo::exists(PhpPreviewPage()));
    EXPECT_EQ(PrepareWebserverIfNeeded(QStringLiteral("/srv/site/p.htm"), dtHTML), QStringLiteral("/srv/site/p.htm"));
    const QStringList saved = FolderMappings;
    UseMappings = true;
    // A mapping is written as "folder=address". With it, the PHP file's address starts with the
    // mapped web address and ends with the file name.
    FolderMappings = {QStringLiteral("/srv/site=http://localhost/site")};
    const QString mapped = PrepareWebserverIfNeeded(QStringLiteral("/srv/site/p.php"), dtPHP);
    EXPECT_TRUE(mapped.startsWith(QStringLiteral("http://localhost/site"))) << Std(mapped);
    EXPECT_TRUE(mapped.endsWith(QStringLiteral("p.php"))) << Std(mapped);
    FolderMappings = saved;
}

TEST_F(ToolCommands, FileListsSaveAndLoadTheOpenDocuments)
{
    ASSERT_NE(OpenWith(QStringLiteral("one.htm"), QStringLiteral("1")), nullptr);
    ASSERT_NE(OpenWith(QStringLiteral("two.css"), QStringLiteral("2")), nullptr);
    ASSERT_NE(CreateDocumentWindow(QStringLiteral("*.htm"), QString(), QStringLiteral("x"), false, false, nullptr),
              nullptr);
    Flush();
    const QString list = Dir.filePath(QStringLiteral("docs"));
    // Saving is given a name without an extension, and the list is read back from that name plus
    // ".flist"; loading is given the name with the extension.
    FileListDialogHook = [&](bool Save) { return Save ? list : list + QStringLiteral(".flist"); };
    ASSERT_TRUE(Run(QStringLiteral("ActSaveFileList")));
    const QString saved = QString::fromUtf8(Read(list + QStringLiteral(".flist")));
    EXPECT_TRUE(saved.contains(QStringLiteral("one.htm")) && saved.contains(QStringLiteral("two.css"))) << Std(saved);
    // The untitled window has no file, so the list holds only the two named documents, and loading
    // reopens exactly two.
    EXPECT_FALSE(saved.contains(u'*')) << Std(saved);
    CloseAll();
    ASSERT_TRUE(DocumentManager().Children().isEmpty());
    ASSERT_TRUE(Run(QStringLiteral("ActLoadFileList")));
    Flush();
    EXPECT_EQ(DocumentManager().Children().size(), 2);
    EXPECT_NE(FindDocumentByFileName(Dir.filePath(QStringLiteral("two.css"))), nullptr);
    FileListDialogHook = nullptr;
}

TEST_F(BrowserPreview, UnsavedChangesAndPreviewCopies)
{
    // Document windows with their preview side, as in the program.
    InstallPreviewHost();
    // The destructor clears the preview hooks when the test ends, even when an ASSERT returns
    // early.
    struct TUninstall
    {
        ~TUninstall()
        {
            CreatePreviewHostHook = nullptr;
            RemovePreviewFileHook = nullptr;
        }
    } uninstall;
    TChildForm *w = OpenWith(QStringLiteral("m.html"), QStringLiteral("<p>|</p>"));
    ASSERT_NE(w, nullptr);
    Type(w, QStringLiteral("new"));
    ASSERT_TRUE(w->EditSource()->Modified());
    // Yes saves, then the page is shown.
    Answers = {dpbYes};
    ASSERT_TRUE(Run(QStringLiteral("ActPreviewFireFox")));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], QStringLiteral("Document has changed.\r\n\r\nWould you like to save it and preview the new version?"));
    EXPECT_FALSE(w->EditSource()->Modified());
    EXPECT_TRUE(QString::fromUtf8(Read(Dir.filePath(QStringLiteral("m.html")))).contains(QStringLiteral("new")));
    const QStringList first = Recorded(QStringLiteral("firefox"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first[0].endsWith(QStringLiteral("/m.html"))) << Std(first[0]);

    // Previewing unsaved text: a copy beside the file, no question.
    NoSavePrev = true;
    Asked.clear();
    Type(w, QStringLiteral("more"));
    QFile::remove(Bin + QStringLiteral("/opera.args"));
    ASSERT_TRUE(Run(QStringLiteral("ActPreviewOpera")));
    EXPECT_TRUE(Asked.isEmpty());
    const QStringList copy = Recorded(QStringLiteral("opera"));
    ASSERT_EQ(copy.size(), 1);
    EXPECT_FALSE(copy[0].endsWith(QStringLiteral("/m.html"))) << Std(copy[0]);
    const QString copyFile = QUrl(copy[0]).toLocalFile();
    EXPECT_TRUE(QString::fromUtf8(Read(copyFile)).contains(QStringLiteral("more"))) << Std(copyFile);
    EXPECT_TRUE(w->EditSource()->Modified());
}

// Each switch flips its check, stores it in its setting and applies it to the preview window.
// Checking the action first makes the first run always go to false.
TEST_F(BrowserPreview, PreviewSwitchesFollowTheirChecks)
{
    InstallPreviewHost();
    struct TUninstall
    {
        ~TUninstall()
        {
            CreatePreviewHostHook = nullptr;
            RemovePreviewFileHook = nullptr;
        }
    } uninstall;
    // The four settings are saved here and restored at the end, because the runs leave them true.
    const bool saved[] = {PreviewToolbar, PreviewRulers, PreviewSynch, PreviewTabs};
    TChildForm *w = OpenWith(QStringLiteral("s.html"), QStringLiteral("<p>|</p>"));
    ASSERT_NE(w, nullptr);
    TPreviewHost *host = TPreviewHost::Of(w);
    ASSERT_NE(host, nullptr);
    auto *bar = w->findChild<QWidget *>(QStringLiteral("PreviewToolbar"));
    ASSERT_NE(bar, nullptr);
    // Each switch flips its check, stores it and applies it.
    const struct
    {
        const char *Action;
        bool *Setting;
        std::function<bool()> Applied;
    } switches[] = {
        {"ActPreviewToolbar", &PreviewToolbar, [&] { return !bar->isHidden(); }},
        {"ActPreviewRulers", &PreviewRulers, [&] { return !host->RulerX()->isHidden(); }},
        {"ActPreviewSynch", &PreviewSynch, [&] { return host->Synchronize(); }},
        {"ActPreviewTabs", &PreviewTabs, [&] { return !w->TabSet->isHidden(); }},
    };
    for (const auto &s : switches) {
        SCOPED_TRACE(s.Action);
        TAction *a = Actions.FindAction(QString::fromLatin1(s.Action));
        ASSERT_NE(a, nullptr);
        a->SetChecked(true);
        ASSERT_TRUE(Run(QString::fromLatin1(s.Action)));
        EXPECT_FALSE(a->Checked());
        EXPECT_FALSE(*s.Setting);
        EXPECT_FALSE(s.Applied());
        ASSERT_TRUE(Run(QString::fromLatin1(s.Action)));
        EXPECT_TRUE(a->Checked());
        EXPECT_TRUE(*s.Setting);
        EXPECT_TRUE(s.Applied());
    }
    PreviewToolbar = saved[0];
    PreviewRulers = saved[1];
    PreviewSynch = saved[2];
    PreviewTabs = saved[3];
}

// With no comparison tool set, the command only shows a message. An untitled, unmodified document
// compares the temporary copy from SaveTempCopy, and a changed one asks to save first.
TEST_F(ToolCommands, CompareWithRemoteAsksForWhatItNeeds)
{
    QStringList compared;
    CompareWithRemoteHook = [&](const QString &Name) { compared << Name; };
    const QString savedDiff = DiffPath;
    const QString copy = Write(QStringLiteral("copy~1.htm"), "x");
    EverydayServices().SaveTempCopy = [&](const QString &) { return copy; };
    // The destructor restores DiffPath and clears both hooks, even when an ASSERT returns early.
    struct TRestore
    {
        QString Diff;
        ~TRestore()
        {
            DiffPath = Diff;
            CompareWithRemoteHook = nullptr;
            EverydayServices().SaveTempCopy = nullptr;
        }
    } restore{savedDiff};

    ASSERT_NE(CreateDocumentWindow(QStringLiteral("*.htm"), QString(), QStringLiteral("x"), false, false, nullptr),
              nullptr);
    Flush();
    DiffPath.clear();
    Answers = {dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActCompareWithRemote")));
    EXPECT_EQ(Asked, QStringList{QStringLiteral("You must first specify an external file comparison tool in Preferences.")});
    // An untitled, unmodified document: its temporary copy, no question.
    DiffPath = QStringLiteral("meld");
    Asked.clear();
    ASSERT_TRUE(Run(QStringLiteral("ActCompareWithRemote")));
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(compared, QStringList{copy});
    CloseAll();

    // A changed document must be saved first; Cancel stops.
    TChildForm *w = OpenWith(QStringLiteral("r.htm"), QStringLiteral("|"));
    ASSERT_NE(w, nullptr);
    Type(w, QStringLiteral("new"));
    compared.clear();
    // The first run's question is cancelled and nothing is compared. On the second run dpbOk saves
    // the file and compares the window's file name.
    Answers = {dpbCancel, dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActCompareWithRemote")));
    EXPECT_TRUE(compared.isEmpty());
    ASSERT_TRUE(Run(QStringLiteral("ActCompareWithRemote")));
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_TRUE(Asked[0].startsWith(QStringLiteral("The document has changed since the last save.")));
    EXPECT_EQ(compared, QStringList{w->FName});
    EXPECT_FALSE(w->EditSource()->Modified());
}

#include "colorpicker.h"

// The picker hook records the document's colours and the project's colours and returns false, so
// nothing is inserted.
TEST_F(ToolCommands, InsertColorOffersTheDocumentsColours)
{
    QStringList offered;
    SetColorPickerHooks(
        [&](QWidget *, QString &, const QString &Document, const QString &Project) {
            offered << Document << Project;
            return false;
        },
        nullptr);
    ProjectColorsHook = [] { return QStringLiteral("#123456"); };
    ASSERT_NE(OpenWith(QStringLiteral("c.css"),
                       QStringLiteral("a { color: red; }\nb { color: #00ff00; background-color: red; }|")),
              nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActColToHex")));
    ASSERT_EQ(offered.size(), 2);
    // "red" appears twice in the text and "#00ff00" once, so the document list has two lines with
    // no duplicates.
    QStringList document = offered[0].split(u'\n');
    EXPECT_EQ(document.size(), 2) << Std(offered[0]);
    EXPECT_EQ(document.removeDuplicates(), 0);
    EXPECT_EQ(offered[1], QStringLiteral("#123456"));
    // A text document has no colours of its own.
    ASSERT_NE(OpenWith(QStringLiteral("t.txt"), QStringLiteral("color: red|")), nullptr);
    // The text document gives an empty colour list.
    EXPECT_EQ(LoadCSSColors(1), QString());
    SetColorPickerHooks(nullptr, nullptr);
    ProjectColorsHook = nullptr;
}
