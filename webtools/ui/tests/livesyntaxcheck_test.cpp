// The document windows' background check on the real JSHint of the tool
// runner: the error line of a script block is marked in the window that
// asked, and windows checked at the same time each get their own reply.
#include "../../../documents/ui/tests/docwindowfixture.h"

#include "constants.h"
#include "docsyntaxcheck.h"
#include "jsexecuter.h"
#include "livesyntaxcheck.h"
#include "webengine.h"

#include "easyedit.h"
#include "easypopup.h"

#include <QElapsedTimer>

namespace {

const bool Prepared = (PrepareWebEngine(), true);

class LiveSyntaxCheck : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        OldSetting = SilentSyntaxChckJavaScript;
        SilentSyntaxChckJavaScript = true;
        InstallLiveSyntaxCheck();
    }
    void TearDown() override
    {
        StartSyntaxCheckHook = nullptr;
        SilentSyntaxChckJavaScript = OldSetting;
        DocWindowTest::TearDown();
    }
    template <typename F> static bool WaitFor(F Condition, int Ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!Condition() && t.elapsed() < Ms)
            QTest::qWait(20);
        return Condition();
    }
    static int Marked(TChildForm *W) { return W->EditSource()->InvalidSyntaxLine(); }
    bool OldSetting = false;
};

} // namespace

TEST_F(LiveSyntaxCheck, AScriptBlockMissingABraceIsMarkedByJsHint)
{
    if (!JsHintFilesPresent())
        GTEST_SKIP() << "jshint.js is not placed (scripts/test places it)";
    TChildForm *page = Open(QStringLiteral("page.html"),
                            QByteArray("<html>\n<body>\n<p>text</p>\n<script>\nfunction f() {\n  var a = 1;\n"
                                       "</script>\n<p>more</p>\n</body>\n</html>\n"));
    TChildForm *good = Open(QStringLiteral("good.js"), QByteArray("var a = 1;\nfunction f() {\n  return a;\n}\n"));
    ASSERT_TRUE(page && good);
    // Syntax errors only: the user's options turn the program's style checks
    // (strict mode, var statements...) off.
    QTemporaryDir settings;
    const QString folder = SettingsFolder;
    SettingsFolder = settings.path();
    QFile options(settings.filePath(QStringLiteral(".jshintrc")));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("{}");
    options.close();
    struct TRestore
    {
        QString Folder;
        ~TRestore() { SettingsFolder = Folder; }
    } restore{folder};
    Settle();
    page->Editor->Editor().SetSelStart(int(QByteArray("<html>\r\n<body>\r\n<p>text</p>\r\n<script>\r\nfunc").size()));
    good->Editor->Editor().SetSelStart(3);
    QStringList statuses;
    SetStatusTextHook = [&](const QString &Text, int) { statuses << Text; };
    // Both checks are on their way at once; each reply finds its window.
    StartSyntaxCheckCounter(page);
    StartSyntaxCheckCounter(good);
    ASSERT_TRUE(TDocSyntaxCheck::Of(page)->Timer.isActive());
    ASSERT_TRUE(WaitFor([&] { return Marked(page) >= 0; })) << "no mark from JSHint";
    // The error lies in the script block (lines 5 to 7), never in the markup.
    EXPECT_GE(Marked(page), 4);
    EXPECT_LE(Marked(page), 6);
    EXPECT_TRUE(statuses.contains(QStringLiteral("JavaScript error on line %1").arg(Marked(page) + 1)))
        << statuses.join(u'|').toStdString();
    QTest::qWait(500);
    EXPECT_EQ(Marked(good), -1);
    // Fixed, the mark goes.
    page->Editor->Editor().SetSelStart(int(QByteArray("<html>\r\n<body>\r\n<p>text</p>\r\n<script>\r\nfunction f() {\r\n  var a = 1;").size()));
    Type(page, QStringLiteral("}"));
    StartSyntaxCheckCounter(page);
    EXPECT_TRUE(WaitFor([&] { return Marked(page) < 0; }));
}

TEST_F(LiveSyntaxCheck, NothingToCheckAnswersZero)
{
    TChildForm *page = Open(QStringLiteral("plain.html"), QByteArray("<p>no script</p>\n"));
    TChildForm *blank = Open(QStringLiteral("blank.js"), QByteArray("  \n\n"));
    ASSERT_TRUE(page && blank);
    Settle();
    const QString missing = JsHintFilesPresent() ? QString() : QStringLiteral("absent");
    EXPECT_EQ(StartLiveSyntaxCheck(page, TSyntaxCheckRequest{page, 1, 0}, SyntaxCheckText(QStringLiteral("<p>no script</p>\r\n"))), 0);
    EXPECT_EQ(StartLiveSyntaxCheck(blank, TSyntaxCheckRequest{blank, 1, 0}, SyntaxCheckText(QStringLiteral("  \r\n\r\n"))), 0);
    EXPECT_EQ(StartLiveSyntaxCheck(nullptr, TSyntaxCheckRequest{}, SyntaxCheckText(QStringLiteral("var a;"))), 0);
    // Without the checker's files the setting goes off.
    EXPECT_EQ(SilentSyntaxChckJavaScript, missing.isEmpty());
}

TEST(JsHintReply, TheHintTextKeepsBracesAndBackslashes)
{
    const struct
    {
        const char *Reason; // as the JSON text carries it
        const char *Shown;  // as the hint lays it out
    } cases[] = {
        {R"(Unmatched '{'.)", "Unmatched '{'."},
        {R"(Expected '}' to match '{' from line 2 and instead saw '(end)'.)",
         "Expected '}' to match '{' from line 2 and instead saw '(end)'."},
        {R"(Bad escaping of EOL. Use option multistr if needed: \\u{41}.)",
         R"(Bad escaping of EOL. Use option multistr if needed: \u{41}.)"},
    };
    TEasyRtfPainter painter;
    for (const auto &c : cases) {
        QList<TLintMessage> m;
        const QString reply = QStringLiteral(R"({"errors":[{"line":2,"character":1,"code":"E019","reason":")")
                              + QString::fromUtf8(c.Reason) + QStringLiteral(R"("}]})");
        ASSERT_TRUE(ReadJsHintReply(reply, m)) << c.Reason;
        ASSERT_EQ(m.size(), 1) << c.Reason;
        QString shown;
        for (const TEasyRtfInfo &run : painter.AddRtfString(m[0].Reason)->Runs)
            shown += run.FString;
        EXPECT_EQ(shown.toStdString(), std::string(c.Shown));
    }
}
