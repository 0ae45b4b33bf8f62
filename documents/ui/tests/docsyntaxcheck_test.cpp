// The background check in a real document window against a fake checker:
// the request it gets, the mark, hint and status a reply leaves, and the
// replies that are dropped.
#include "docwindowfixture.h"
#include "docsyntaxcheck.h"

#include "constants.h"
#include "easyedit.h"

namespace {

class SyntaxCheckWindow : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        OldSetting = SilentSyntaxChckJavaScript;
        SilentSyntaxChckJavaScript = true;
        StartSyntaxCheckHook = [this](QObject *D, const TSyntaxCheckRequest &R, const TSyntaxCheckText &Text) {
            EXPECT_EQ(R.Document, D);
            Requests << R;
            Texts << Text.Text;
            return 2;
        };
    }
    void TearDown() override
    {
        StartSyntaxCheckHook = nullptr;
        SilentSyntaxChckJavaScript = OldSetting;
        DocWindowTest::TearDown();
    }

    // Schedules a check and lets the pause run out.
    TSyntaxCheckRequest Check(TChildForm *W)
    {
        const int before = int(Requests.size());
        StartSyntaxCheckCounter(W);
        WaitForRequests(before + 1);
        EXPECT_EQ(Requests.size(), before + 1);
        return Requests.isEmpty() ? TSyntaxCheckRequest() : Requests.last();
    }

    // Lets the pause (600 ms) run out; on a busy machine the timer may fire
    // late, so wait up to 5 s for the N-th request.
    void WaitForRequests(int N)
    {
        QTest::qWait(700);
        for (int i = 0; i < 215 && Requests.size() < N; ++i)
            QTest::qWait(20);
    }

    static int Marked(TChildForm *W) { return W->EditSource()->InvalidSyntaxLine(); }
    static int LineStyle(TChildForm *W, int Line) { return W->EditSource()->GetLineStyle(Line); }
    static int ErrorStyle(TChildForm *W)
    {
        return W->Editor->Editor().LineStyles()->IndexOfName(QStringLiteral("Error"));
    }

    static TLintMessage Error(int Line, const char *Reason = "Unmatched '{'.")
    {
        return TLintMessage{Line, 1, QStringLiteral("E019"), QString::fromUtf8(Reason)};
    }

    bool OldSetting = false;
    QList<TSyntaxCheckRequest> Requests;
    QStringList Texts;
};

TEST_F(SyntaxCheckWindow, AnErrorMarksItsLineOnceHintedAndTheFixClearsIt)
{
    TChildForm *w = Open(QStringLiteral("a.js"), QByteArray("var a = 1;\nfunction f() {\nvar b = {;\n}\nf();\n"));
    ASSERT_NE(w, nullptr);
    Settle();
    w->Editor->Editor().SetSelStart(3);
    TSyntaxCheckRequest r = Check(w);
    EXPECT_EQ(r.Document, w);
    EXPECT_TRUE(Texts.last().startsWith(QStringLiteral("var a = 1;\r\nfunction")));
    DeliverSyntaxCheckReply(r, {TLintMessage{1, 1, QStringLiteral("W033"), QStringLiteral("Missing")}, Error(3)});
    EXPECT_EQ(Marked(w), 2);
    ASSERT_GE(ErrorStyle(w), 0);
    EXPECT_EQ(LineStyle(w, 2), ErrorStyle(w));
    EXPECT_EQ(LastStatusText, QStringLiteral("JavaScript error on line 3"));
    EXPECT_EQ(LastStatusKind, 1);
    TDocSyntaxCheck *c = TDocSyntaxCheck::Of(w);
    EXPECT_EQ(c->HintsShown, 1);
    // The same message again: no second hint; the line after the last
    // marks the last line.
    r = Check(w);
    DeliverSyntaxCheckReply(r, {Error(7)});
    EXPECT_EQ(Marked(w), 5);
    EXPECT_EQ(LineStyle(w, 2), -1);
    EXPECT_EQ(c->HintsShown, 1);
    // "Too many errors" alone is no error: mark and status go.
    r = Check(w);
    DeliverSyntaxCheckReply(r, {Error(3, "Too many errors. (30% scanned).")});
    EXPECT_EQ(Marked(w), -1);
    EXPECT_EQ(LastStatusText, QString());
    // Another status text stays when the error goes.
    r = Check(w);
    DeliverSyntaxCheckReply(r, {Error(2, "Other")});
    EXPECT_EQ(c->HintsShown, 2);
    r = Check(w);
    DeliverSyntaxCheckReply(r, {});
    DocSetStatusText(QStringLiteral("Saved"), 0);
    r = Check(w);
    DeliverSyntaxCheckReply(r, {});
    EXPECT_EQ(Marked(w), -1);
    EXPECT_EQ(LastStatusText, QStringLiteral("Saved"));
}

TEST_F(SyntaxCheckWindow, StaleAndForeignRepliesAreDroppedAndAStaleOneChecksAgain)
{
    TChildForm *w = Open(QStringLiteral("a.js"), QByteArray("var a = {;\nb();\n"));
    TChildForm *v = Open(QStringLiteral("b.js"), QByteArray("var c = 1;\n"));
    ASSERT_TRUE(w && v);
    Settle();
    const TSyntaxCheckRequest r = Check(w);
    // Another document does not take w's reply.
    TSyntaxCheckRequest foreign = r;
    foreign.Document = v;
    DeliverSyntaxCheckReply(foreign, {Error(1)});
    EXPECT_EQ(Marked(v), -1);
    EXPECT_EQ(Marked(w), -1);
    // The text changed since it was sent: dropped, and checked again.
    w->Editor->Editor().SetSelStart(0);
    QTest::keyClicks(w->Editor, QStringLiteral("x"));
    DeliverSyntaxCheckReply(r, {Error(1)});
    EXPECT_EQ(Marked(w), -1);
    EXPECT_TRUE(TDocSyntaxCheck::Of(w)->Timer.isActive());
    WaitForRequests(2);
    ASSERT_EQ(Requests.size(), 2);
    EXPECT_TRUE(Texts.last().startsWith(u'x'));
    // An older request of the same document is out of date too.
    DeliverSyntaxCheckReply(r, {Error(1)});
    EXPECT_EQ(Marked(w), -1);
    DeliverSyntaxCheckReply(Requests.last(), {Error(1)});
    EXPECT_EQ(Marked(w), 0);
    // A closed window's reply goes nowhere.
    const TSyntaxCheckRequest last = Check(v);
    v->EditSource()->SetModified(false);
    ASSERT_TRUE(v->CloseWindow());
    Flush();
    DeliverSyntaxCheckReply(last, {Error(1)});
}

TEST_F(SyntaxCheckWindow, NothingIsScheduledOutsideScriptOrWithTheSettingOff)
{
    TChildForm *css = Open(QStringLiteral("a.css"), QByteArray("a { color: red }\n"));
    TChildForm *html = Open(QStringLiteral("a.html"), QByteArray("<p>x</p>\n<script>\nvar a = 1;\n</script>\n"));
    ASSERT_TRUE(css && html);
    Settle();
    StartSyntaxCheckCounter(css);
    EXPECT_FALSE(TDocSyntaxCheck::Of(css)->Timer.isActive());
    html->Editor->Editor().SetSelStart(2); // markup
    StartSyntaxCheckCounter(html);
    EXPECT_FALSE(TDocSyntaxCheck::Of(html)->Timer.isActive());
    html->Editor->Editor().SetSelStart(24); // in the script
    StartSyntaxCheckCounter(html);
    EXPECT_TRUE(TDocSyntaxCheck::Of(html)->Timer.isActive());
    SilentSyntaxChckJavaScript = false;
    StartSyntaxCheckCounter(html);
    EXPECT_FALSE(TDocSyntaxCheck::Of(html)->Timer.isActive());
    // Without a checker (the default hook) nothing is marked.
    SilentSyntaxChckJavaScript = true;
    StartSyntaxCheckHook = nullptr;
    StartSyntaxCheckCounter(html);
    QTest::qWait(700);
    EXPECT_EQ(Marked(html), -1);
    EXPECT_EQ(TDocSyntaxCheck::Of(html)->CheckerKind, -1);
}

TEST_F(SyntaxCheckWindow, EscapeRemovesTheMark)
{
    InstallDocumentSyntaxCheckHooks();
    TChildForm *w = Open(QStringLiteral("e.js"), QByteArray("var a = {;\n"));
    ASSERT_NE(w, nullptr);
    Settle();
    DeliverSyntaxCheckReply(Check(w), {Error(1)});
    ASSERT_EQ(Marked(w), 0);
    w->Editor->setFocus();
    QTest::keyClick(w->Editor, Qt::Key_Escape);
    EXPECT_EQ(Marked(w), -1);
    EXPECT_EQ(LineStyle(w, 0), -1);
    EXPECT_EQ(LastStatusText, QString());
}

TEST_F(SyntaxCheckWindow, AnErrorOutOfSightIsMarkedWithoutAHint)
{
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += "var a" + QByteArray::number(i) + " = 1;\n";
    TChildForm *w = Open(QStringLiteral("long.js"), text);
    ASSERT_NE(w, nullptr);
    Settle();
    const TSyntaxCheckRequest r = Check(w);
    DeliverSyntaxCheckReply(r, {Error(250)});
    EXPECT_EQ(Marked(w), 249);
    EXPECT_EQ(LastStatusText, QStringLiteral("JavaScript error on line 250"));
    EXPECT_EQ(TDocSyntaxCheck::Of(w)->HintsShown, 0);
}

} // namespace

// A large script is copied a slice per turn of the event loop and hashed and
// split on a worker: the main thread never holds a whole-text step, the
// checker still gets the whole text with its fingerprint, and an edit while
// the copy is made sends the edited text instead.
TEST_F(SyntaxCheckWindow, ALargeScriptIsGatheredInSlicesAndHashedOffTheMainThread)
{
    QByteArray bytes;
    QString expected;
    for (int i = 0; i < 40000; ++i) {
        const QString line = QStringLiteral("var a%1 = { b: %1 }; // a line of a large script").arg(i);
        bytes += line.toUtf8() + '\n';
        expected += line + QStringLiteral("\r\n");
    }
    // The empty line after the last line break.
    expected += QStringLiteral("\r\n");
    ASSERT_GT(expected.size(), 8 * SyntaxCheckSliceUnits);
    TChildForm *w = Open(QStringLiteral("big.js"), bytes);
    ASSERT_TRUE(w);
    Settle();
    TDocSyntaxCheck *c = TDocSyntaxCheck::Of(w);
    const qint64 hashedBefore = SyntaxCheckCharsHashedOnMainThread();
    const TSyntaxCheckRequest r = Check(w);
    EXPECT_EQ(SyntaxCheckCharsHashedOnMainThread(), hashedBefore);
    EXPECT_GT(c->LargestSlice, 0);
    EXPECT_LE(c->LargestSlice, SyntaxCheckSliceUnits + 64);
    ASSERT_EQ(Texts.size(), 1);
    EXPECT_EQ(Texts.last().size(), expected.size());
    EXPECT_TRUE(Texts.last() == expected);
    EXPECT_EQ(r.TextFingerprint, SyntaxCheckFingerprint(expected));
    // The reply to the unchanged text marks its line.
    DeliverSyntaxCheckReply(r, {Error(3)});
    EXPECT_EQ(Marked(w), 2);

    // An edit while the lines are being copied: that copy is dropped and
    // the edited text goes out after the pause, once.
    c->OnTimer();
    w->Editor->Editor().SetSelStart(0);
    QTest::keyClicks(w->Editor, QStringLiteral("x"));
    WaitForRequests(2);
    QTest::qWait(300);
    ASSERT_EQ(Requests.size(), 2);
    EXPECT_TRUE(Texts.last() == u'x' + expected);
    EXPECT_EQ(SyntaxCheckCharsHashedOnMainThread(), hashedBefore + expected.size());
}
