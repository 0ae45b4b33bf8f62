// The script element a script tool takes on a markup page.
#include "codetoolrunners.h"

#include <gtest/gtest.h>

#include "codetooldialogs.h"
#include "constants.h"

#include <QFile>
#include <QTemporaryDir>

// Each text marks the caret with "|", which is removed and whose index becomes the caret; the
// cases require upper-case tags to match, and require that a caret between blocks, a src script, a
// blank block or a block holding <?php or <%= tags finds nothing.
TEST(CodeToolRunners, ScriptBlockAtCaret)
{
    const struct
    {
        const char *Text;   // "|" marks the caret
        const char *Block;  // the content found; nullptr: none
    } cases[] = {
        {"<p>x</p>\r\n<script>\r\nvar |a;\r\n</script>", "\r\nvar a;\r\n"},
        {"<SCRIPT type=\"text/javascript\">|f();</SCRIPT>", "f();"},
        {"<script>a();</script><p>|</p><script>b();</script>", nullptr},
        {"<script>a();</script><p></p><script>b(|);</script>", "b();"},
        {"<script src=\"x.js\">|</script>", nullptr},
        {"<script>  | \r\n </script>", nullptr},
        {"<script>var a = <?php echo 1; ?>|;</script>", nullptr},
        {"<script>var a = <%= v %>;|</script>", nullptr},
        {"|<p>no script</p>", nullptr},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.Text);
        // The caret is the index of "|" itself, so after removing it the caret sits just before
        // the character that followed the mark.
        const int caret = int(text.indexOf(u'|'));
        text.remove(caret, 1);
        // Start and length begin at -1 and are only read when a block was found.
        int start = -1, length = -1;
        const bool found = ScriptBlockAtCaret(text, caret, start, length);
        SCOPED_TRACE(c.Text);
        ASSERT_EQ(found, c.Block != nullptr);
        // The block is everything between the tags, so in the first case the line breaks around
        // "var a;" belong to it.
        if (found)
            EXPECT_EQ(text.mid(start, length).toStdString(), c.Block);
    }
}

// ---------------------------------------------------------------------------
// The installed starters on a real document window and the real tool page.

#include "../../../documents/ui/tests/docwindowfixture.h"

#include "codetoolhooks.h"
#include "constants.h"
#include "jsexecuter.h"
#include "qf_editor.h"
#include "webengine.h"

#include "easyedit.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Runs PrepareWebEngine at static initialisation; the bool is asserted by each test.
const bool RunnerPrepared = (PrepareWebEngine(), true);

// Only terser and jshint are needed by every test; the style test checks its extra files itself.
bool ToolFilesPlaced()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() &&
           QFile::exists(ToolScriptsFolder() + QStringLiteral("/terser/bundle.min.js")) &&
           QFile::exists(ToolScriptsFolder() + QStringLiteral("/jshint/jshint.js"));
}

// One call of a result handler, kept whole so a test can check the returned block too.
struct TReply
{
    QString Result, Error;
    TToolBlock Block;
};

// SetUp installs the real runners on top of the document window fixture; TearDown swaps in default
// hooks so later tests do not run them.
class RunnersOnDocuments : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        InstallCodeToolRunners();
    }
    void TearDown() override
    {
        CodeToolHooks() = TCodeToolHooks();
        DocWindowTest::TearDown();
    }
    TToolResultHandler Recorder()
    {
        // Every handler made here captures the fixture and appends to Replies in the order the
        // replies arrive.
        return [this](const QString &R, const QString &E, const TToolBlock &B) { Replies.push_back({R, E, B}); };
    }
    bool WaitForReplies(size_t Count)
    {
        // Pumps the event loop in 10 ms steps until Count replies are in or 30 s have passed, and
        // tells whether enough arrived.
        QElapsedTimer t;
        t.start();
        while (Replies.size() < Count && t.elapsed() < 30000)
            QTest::qWait(10);
        return Replies.size() >= Count;
    }
    std::vector<TReply> Replies;
};

} // namespace

TEST_F(RunnersOnDocuments, TerserTakesTheScriptBlockAtOrAfterTheCaretAndGivesThePageBack)
{
    ASSERT_TRUE(RunnerPrepared);
    if (!ToolFilesPlaced())
        GTEST_SKIP() << "node or the placed tool files are missing (scripts/test places them)";
    const QByteArray page = "<p>x</p>\r\n  <script>\r\nvar a = 1 + 2;\r\n  </script>\r\n<p>y</p>";
    ASSERT_NE(Open(QStringLiteral("p.htm"), page), nullptr);
    TEasyEdit *e = GetActiveEditor();
    ASSERT_NE(e, nullptr);
    // RunTerser writes the flag on each call, so starting it as true shows the first call clearing
    // it.
    bool started = true;
    // After the last script block: nothing starts.
    e->SetSelStart(int(page.size()) - 2);
    EXPECT_FALSE(CodeToolHooks().RunTerser(Recorder(), {}, true, started));
    EXPECT_FALSE(started);
    // Before it: the next block is minified.
    e->SetSelStart(3);
    ASSERT_TRUE(CodeToolHooks().RunTerser(Recorder(), {}, true, started));
    EXPECT_TRUE(started);
    // The checker on the block at the caret.
    e->SetSelStart(int(page.indexOf("var")));
    // Two replies are expected, and the test reads the first as Terser's and the second as
    // JSHint's.
    ASSERT_TRUE(CodeToolHooks().RunJsHint(1, Recorder(), dtHTML, started));
    EXPECT_TRUE(started);
    ASSERT_TRUE(WaitForReplies(2));
    // The block's Original is the document text with a final CRLF added.
    const QString text = QString::fromLatin1(page) + QStringLiteral("\r\n");
    EXPECT_EQ(Replies[0].Error, QString());
    // The result gains a final line feed and the tag's indentation.
    EXPECT_EQ(Replies[0].Result,
              QStringLiteral("<p>x</p>\r\n  <script>\r\n  var a=3;\r\n  </script>\r\n<p>y</p>\r\n"));
    EXPECT_EQ(Replies[0].Block.Original, text);
    EXPECT_EQ(Replies[1].Error, QString());
    EXPECT_TRUE(Replies[1].Result.startsWith(QStringLiteral("{\"errors\":"))) << Replies[1].Result.toStdString();
}

TEST_F(RunnersOnDocuments, JsHintLineNumbersCountFromThePage)
{
    ASSERT_TRUE(RunnerPrepared);
    if (!ToolFilesPlaced())
        GTEST_SKIP() << "node or the placed tool files are missing (scripts/test places them)";
    // A missing semicolon on the page's fourth line.
    const QByteArray page = "<p>x</p>\r\n<script>\r\nvar a = 1;\r\nvar b = a\r\n</script>";
    ASSERT_NE(Open(QStringLiteral("h.htm"), page), nullptr);
    GetActiveEditor()->SetSelStart(int(page.indexOf("var a")));
    bool started = false;
    ASSERT_TRUE(CodeToolHooks().RunJsHint(1, Recorder(), dtHTML, started));
    ASSERT_TRUE(WaitForReplies(1));
    EXPECT_TRUE(Replies[0].Result.contains(QStringLiteral("\"line\":4"))) << Replies[0].Result.toStdString();
}

TEST_F(RunnersOnDocuments, CssToolsWorkOnEveryStyleBlockOfAPageOrOnTheWholeSheet)
{
    ASSERT_TRUE(RunnerPrepared);
    if (!ToolFilesPlaced() || !QFile::exists(ToolScriptsFolder() + QStringLiteral("/csso/csso.js")) ||
        !QFile::exists(ToolScriptsFolder() + QStringLiteral("/prettier/standalone.js")) ||
        !QFile::exists(ToolScriptsFolder() + QStringLiteral("/csscomb/bundle.js")))
        GTEST_SKIP() << "node or the placed tool files are missing (scripts/test places them)";
    // Indented by four blanks, by a tab, and a blank block that is not sent.
    const QByteArray page = "<p>x</p>\r\n    <style>\r\na  {  color : red ; }\r\n    </style>\r\n"
                            "\t<style>b { margin : 0 }</style>\r\n<style> </style>";
    ASSERT_NE(Open(QStringLiteral("s.htm"), page), nullptr);
    TEasyEdit *e = GetActiveEditor();
    ASSERT_NE(e, nullptr);
    // The caret outside every block does not matter.
    e->SetSelStart(3);
    // With true the CSS runners take every style block of the open page, not the text passed in.
    ASSERT_TRUE(CodeToolHooks().RunCSSO(Recorder(), {}, true));
    ASSERT_TRUE(CodeToolHooks().RunPrettierCss(1, Recorder(), {}, QStringLiteral("css"), true));
    // A whole style sheet.
    const QStringList sheet = {QStringLiteral("b{margin:0;padding:0}")};
    // The preview options come from the user settings folder.
    QTemporaryDir settings;
    const QString folder = SettingsFolder;
    SettingsFolder = settings.path();
    ASSERT_TRUE(QFile::copy(ToolScriptsFolder() + QStringLiteral("/csscomb/.csscomb.json"),
                            UserOptionsFile(QStringLiteral(".preview.csscomb.json"))));
    ASSERT_TRUE(CodeToolHooks().RunCSSComb(1, Recorder(), sheet, false));
    SettingsFolder = folder;
    ASSERT_TRUE(CodeToolHooks().RunPrettierJs(0, Recorder(), {QStringLiteral("var  x={a:1}")}, false));
    ASSERT_TRUE(WaitForReplies(4));
    for (const TReply &r : Replies)
        EXPECT_EQ(r.Error, QString()) << r.Error.toStdString();
    // Replies may arrive in any order; sorting makes the printed lists stable, and the checks
    // below look results up by content.
    std::sort(Replies.begin(), Replies.end(), [](const TReply &A, const TReply &B) { return A.Result < B.Result; });
    const QString text = QString::fromLatin1(page) + QStringLiteral("\r\n");
    // CSSO, each block's result spliced in with the tag's indentation.
    const QString minified = QStringLiteral("<p>x</p>\r\n    <style>\r\n    a{color:red}</style>\r\n"
                                            "\t<style>\r\n\tb{margin:0}</style>\r\n<style> </style>\r\n");
    // Prettier's lines are each indented like their tag, with the closing tag on its own line.
    const QString formatted = QStringLiteral("<p>x</p>\r\n    <style>\r\n    a {\r\n      color: red;\r\n    }\r\n"
                                             "    </style>\r\n\t<style>\r\n\tb {\r\n\t  margin: 0;\r\n\t}\r\n"
                                             "\t</style>\r\n<style> </style>\r\n");
    QStringList results;
    for (const TReply &r : Replies)
        results << r.Result;
    EXPECT_TRUE(results.contains(minified)) << results.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_TRUE(results.contains(formatted)) << results.join(QStringLiteral("\n----\n")).toStdString();
    // Only page replies begin with "<p>", and each must carry the whole page plus CRLF as its
    // Original.
    for (const TReply &r : Replies)
        if (r.Result.startsWith(QStringLiteral("<p>")))
            EXPECT_EQ(r.Block.Original, text);
    // The sheet reply is the one that starts with the b rule, with margin and padding on lines of
    // their own.
    EXPECT_TRUE(results.filter(QRegularExpression(QStringLiteral("^b\\s*\\{\\s+margin: 0;\\s+padding: 0"))).size() == 1) << results.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_TRUE(results.filter(QStringLiteral("var x = { a: 1 }")).size() == 1);
}

TEST_F(RunnersOnDocuments, APageWithNothingToWorkOnSaysSo)
{
    // No tool runs here, so this test needs neither node nor the tool files.
    ASSERT_TRUE(RunnerPrepared);
    ASSERT_NE(Open(QStringLiteral("n.htm"), "<p>x</p>\r\n<style>\r\n</style>\r\n<script src=\"a.js\"></script>"), nullptr);
    // Two OK answers are queued, one for each message expected; Asked must then hold both texts in
    // the order of the calls.
    Answers = {dpbOk, dpbOk};
    EXPECT_FALSE(CodeToolHooks().RunCSSO(Recorder(), {}, true));
    EXPECT_FALSE(CodeToolHooks().RunPrettierJs(0, Recorder(), {}, true));
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_TRUE(Asked[0].contains(QStringLiteral("no style block"))) << Asked[0].toStdString();
    EXPECT_TRUE(Asked[1].contains(QStringLiteral("no script block"))) << Asked[1].toStdString();
}
