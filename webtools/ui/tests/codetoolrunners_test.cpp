// The script element a script tool takes on a markup page.
#include "codetoolrunners.h"

#include <gtest/gtest.h>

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
        const int caret = int(text.indexOf(u'|'));
        text.remove(caret, 1);
        int start = -1, length = -1;
        const bool found = ScriptBlockAtCaret(text, caret, start, length);
        SCOPED_TRACE(c.Text);
        ASSERT_EQ(found, c.Block != nullptr);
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
#include <QStandardPaths>

namespace {

const bool RunnerPrepared = (PrepareWebEngine(), true);

bool ToolFilesPlaced()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() &&
           QFile::exists(ToolScriptsFolder() + QStringLiteral("/terser/bundle.min.js")) &&
           QFile::exists(ToolScriptsFolder() + QStringLiteral("/jshint/jshint.js"));
}

struct TReply
{
    QString Result, Error;
    TToolBlock Block;
};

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
        return [this](const QString &R, const QString &E, const TToolBlock &B) { Replies.push_back({R, E, B}); };
    }
    bool WaitForReplies(size_t Count)
    {
        QElapsedTimer t;
        t.start();
        while (Replies.size() < Count && t.elapsed() < 30000)
            QTest::qWait(10);
        return Replies.size() >= Count;
    }
    std::vector<TReply> Replies;
};

} // namespace

TEST_F(RunnersOnDocuments, ScriptToolsTakeTheBlockAtTheCaretAndRepliesKeepTheirOrder)
{
    ASSERT_TRUE(RunnerPrepared);
    if (!ToolFilesPlaced())
        GTEST_SKIP() << "node or the placed tool files are missing (scripts/test places them)";
    const QByteArray page = "<p>x</p>\r\n<script>\r\nvar a = 1 + 2;\r\n</script>\r\n<p>y</p>";
    ASSERT_NE(Open(QStringLiteral("p.htm"), page), nullptr);
    TEasyEdit *e = GetActiveEditor();
    ASSERT_NE(e, nullptr);
    bool started = true;
    // Outside the script block: nothing starts.
    e->SetSelStart(3);
    EXPECT_FALSE(CodeToolHooks().RunTerser(Recorder(), {}, true, started));
    EXPECT_FALSE(started);
    e->SetSelStart(int(page.indexOf("var")));
    ASSERT_TRUE(CodeToolHooks().RunTerser(Recorder(), {}, true, started));
    EXPECT_TRUE(started);
    // The checker on the same block, then the whole-text formatter.
    ASSERT_TRUE(CodeToolHooks().RunJsHint(0, Recorder(), dtHTML, started));
    EXPECT_TRUE(started);
    ASSERT_TRUE(WaitForReplies(2));
    EXPECT_EQ(Replies[0].Error, QString());
    EXPECT_EQ(Replies[0].Result, QStringLiteral("var a=3;"));
    EXPECT_EQ(Replies[0].Block.Start, int(page.indexOf("<script>")) + 8);
    EXPECT_EQ(Replies[0].Block.Original, QStringLiteral("\r\nvar a = 1 + 2;\r\n"));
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
    ASSERT_TRUE(CodeToolHooks().RunJsHint(0, Recorder(), dtHTML, started));
    ASSERT_TRUE(WaitForReplies(1));
    EXPECT_TRUE(Replies[0].Result.contains(QStringLiteral("\"line\":4"))) << Replies[0].Result.toStdString();
}

TEST_F(RunnersOnDocuments, CssToolsFormatAndMinifyTheTextOrTheStyleBlockAtTheCaret)
{
    ASSERT_TRUE(RunnerPrepared);
    if (!ToolFilesPlaced() || !QFile::exists(ToolScriptsFolder() + QStringLiteral("/csso/csso.js")) ||
        !QFile::exists(ToolScriptsFolder() + QStringLiteral("/prettier/standalone.js")) ||
        !QFile::exists(ToolScriptsFolder() + QStringLiteral("/csscomb/bundle.js")))
        GTEST_SKIP() << "node or the placed tool files are missing (scripts/test places them)";
    const QByteArray page = "<p>x</p>\r\n<style>\r\na  {  color : red ; }\r\n</style>\r\n<p>y</p>";
    ASSERT_NE(Open(QStringLiteral("s.htm"), page), nullptr);
    TEasyEdit *e = GetActiveEditor();
    ASSERT_NE(e, nullptr);
    // Outside the style block nothing starts.
    e->SetSelStart(3);
    EXPECT_FALSE(CodeToolHooks().RunCSSO(Recorder(), {}, true));
    e->SetSelStart(int(page.indexOf("color")));
    ASSERT_TRUE(CodeToolHooks().RunCSSO(Recorder(), {}, true));
    ASSERT_TRUE(CodeToolHooks().RunPrettierCss(0, Recorder(), {}, QStringLiteral("css"), true));
    // A whole style sheet.
    const QStringList sheet = {QStringLiteral("b{margin:0;padding:0}")};
    ASSERT_TRUE(CodeToolHooks().RunCSSComb(2, Recorder(), sheet, false));
    ASSERT_TRUE(CodeToolHooks().RunPrettierJs(0, Recorder(), {QStringLiteral("var  x={a:1}")}, false));
    ASSERT_TRUE(WaitForReplies(4));
    for (const TReply &r : Replies)
        EXPECT_EQ(r.Error, QString()) << r.Error.toStdString();
    EXPECT_EQ(Replies[0].Result, QStringLiteral("a{color:red}"));
    EXPECT_EQ(Replies[0].Block.Start, int(page.indexOf("<style>")) + 7);
    EXPECT_EQ(Replies[0].Block.Original, QStringLiteral("\r\na  {  color : red ; }\r\n"));
    EXPECT_TRUE(Replies[1].Result.contains(QStringLiteral("color: red;"))) << Replies[1].Result.toStdString();
    EXPECT_EQ(Replies[1].Block.Start, Replies[0].Block.Start);
    EXPECT_TRUE(Replies[2].Result.contains(QStringLiteral("margin: 0"))) << Replies[2].Result.toStdString();
    EXPECT_EQ(Replies[2].Block.Start, -1);
    EXPECT_TRUE(Replies[3].Result.contains(QStringLiteral("var x = { a: 1 }"))) << Replies[3].Result.toStdString();
}
