// Zoom steps, the engine's one start and the page bridge's message rules.
#include "pagebridge.h"
#include "zoom.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

// Steps map to zoom factors: 1 gives 1.1 and -1 gives 0.9, steps 5, 6 and 11 give 2.0, 2.5 and
// 5.0, -6 gives one third, and the steps below -6 tried here all stop at 0.25.
TEST(Zoom, StepsToFactorsAndLevels)
{
    struct TCase { int Step; double Factor; };
    const TCase Cases[] = {{0, 1.0},  {-7, 0.25}, {-20, 0.25}, {-6, 1.0 / 3.0}, {-1, 0.9}, {1, 1.1},
                           {5, 2.0},  {6, 2.5},   {11, 5.0},   {-2147483647 - 1, 0.25}};
    for (const TCase &C : Cases)
        EXPECT_DOUBLE_EQ(ZoomStepToFactor(C.Step), C.Factor) << C.Step;
    // Levels count powers of 1.2: 1.44 is 1.2 squared, hence level 2, and the tolerance allows for
    // floating-point rounding.
    EXPECT_NEAR(ZoomFactorToLevel(1.0), 0.0, 1e-12);
    EXPECT_NEAR(ZoomFactorToLevel(1.44), 2.0, 1e-12);
}

// Only the first StartWebView2Loader runs the hook. A failed result sticks even after the hook
// would succeed, and only ResetWebView2Loader allows another try.
TEST(Zoom, EngineStartsOnceAndAFailureStays)
{
    ResetWebView2Loader();
    int Starts = 0;
    StartBrowserEngineHook = [&] { ++Starts; return false; };
    StartWebView2Loader();
    StartWebView2Loader();
    EXPECT_EQ(Starts, 1);
    EXPECT_TRUE(WebView2LoaderFailed());
    StartBrowserEngineHook = [&] { ++Starts; return true; };
    StartWebView2Loader();
    EXPECT_EQ(Starts, 1);
    EXPECT_TRUE(WebView2LoaderFailed());
    ResetWebView2Loader();
    StartWebView2Loader();
    EXPECT_FALSE(WebView2LoaderFailed());
    StartBrowserEngineHook = nullptr;
    ResetWebView2Loader();
}

// German uses a comma as its decimal mark, so the expected "1.5" shows numbers are written the
// same under any default locale; a list gives an empty string, as an empty variant does.
TEST(Bridge, VariantToText)
{
    const QLocale Saved;
    QLocale::setDefault(QLocale(QLocale::German));
    struct TCase { QVariant Value; QString Text; };
    const TCase Cases[] = {
        {QVariant(), QString()},
        {QVariant(QString()), QString()},
        {QVariant(QStringLiteral("abc")), QStringLiteral("abc")},
        {QVariant(42), QStringLiteral("42")},
        {QVariant(qint64(-9000000000LL)), QStringLiteral("-9000000000")},
        {QVariant(1.5), QStringLiteral("1.5")}, // "." under a comma locale too
        {QVariant(3.0), QStringLiteral("3")},
        {QVariant(QVariantList{1}), QString()},
    };
    for (const TCase &C : Cases)
        EXPECT_EQ(BridgeVariantToText(C.Value), C.Text) << C.Text.toStdString();
    QLocale::setDefault(Saved);
}

// JsStringLiteral escapes the quote, the newline, the slash of a closing script tag and U+2028,
// then wraps everything in double quotes. Removing that literal from the script must leave no
// "alert", so the text appears only inside the literal.
TEST(Bridge, ArgumentsTravelAsLiteralsNeverAsCode)
{
    const QString Hostile = QStringLiteral("\");alert(1);//\n</script>\u2028");
    const QString Literal = JsStringLiteral(Hostile);
    EXPECT_EQ(Literal, QStringLiteral("\"\\\");alert(1);//\\n<\\/script>\\u2028\""));
    const QString Script = SendNoWaitScript(QStringLiteral("ch"), Hostile);
    EXPECT_TRUE(Script.contains(Literal));
    EXPECT_FALSE(QString(Script).remove(Literal).contains(QStringLiteral("alert")));
    EXPECT_TRUE(SendScript(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("done"), 7)
                    .contains(QStringLiteral("QuarnfoldData.SetCallback(\"done\",7);")));
}

// A name is accepted only as dot-separated parts, each starting with a letter, _ or $ and going on
// with those or digits. Empty parts, a trailing dot, blanks, brackets and calls all give an empty
// script.
TEST(Bridge, SendResCallsOnlyADottedIdentifier)
{
    struct TCase { const char *Name; bool Accepted; };
    const TCase Cases[] = {
        {"onResult", true}, {"app.tools.$done_1", true}, {"_x", true},
        {"", false}, {"alert(1);x", false}, {"a..b", false}, {"1a", false}, {"a.1b", false},
        {"a b", false}, {"a[\"b\"]", false}, {"a.", false},
    };
    for (const TCase &C : Cases) {
        const QString Script = SendResScript(QStringLiteral("r"), QString::fromUtf8(C.Name));
        EXPECT_EQ(!Script.isEmpty(), C.Accepted) << C.Name;
        if (C.Accepted)
            EXPECT_TRUE(Script.endsWith(QString::fromUtf8(C.Name) +
                                        QStringLiteral("(QuarnfoldData.GetInTransferVariable());")));
    }
}

// Register hands out distinct ids. Take succeeds once per registered id and returns the name
// stored at registration, so unknown or repeated ids fail and only A stays pending.
TEST(Bridge, CallbacksOnlyForRecipientsTheProgramSent)
{
    TBridgeCallbacks Callbacks;
    const int A = Callbacks.Register(QStringLiteral("OnA"));
    const int B = Callbacks.Register(QStringLiteral("OnB"));
    EXPECT_NE(A, B);
    QString Name;
    EXPECT_FALSE(Callbacks.Take(B + 100, Name)); // never sent
    EXPECT_TRUE(Callbacks.Take(B, Name));
    EXPECT_EQ(Name, QStringLiteral("OnB"));      // the stored name, whatever the page says
    EXPECT_FALSE(Callbacks.Take(B, Name));       // answered once
    EXPECT_EQ(Callbacks.Pending(), 1);
}

// Nothing stored and a stored 0,0 both give no script, while a real position gives one script,
// once. Store takes the vertical offset first: 1200 becomes window.scroll's second argument.
TEST(Bridge, ScrollIsRestoredOnceAndOnlyWhenStored)
{
    TPageScroll Scroll;
    EXPECT_TRUE(Scroll.TakeRestoreScript().isEmpty());
    Scroll.Store(0, 0);
    EXPECT_TRUE(Scroll.TakeRestoreScript().isEmpty());
    Scroll.Store(1200, 30);
    EXPECT_EQ(Scroll.TakeRestoreScript(), QStringLiteral("try{window.scroll(30,1200);}catch(e){}"));
    EXPECT_TRUE(Scroll.TakeRestoreScript().isEmpty());
}

namespace {
class TScript : public IBridgeScript
{
public:
    QVariant CallFunction(const QString &Method, const QVariantList &Params) override
    {
        Calls << Method + QLatin1Char(':') + Params.value(1).toString();
        return Method;
    }
    QStringList Calls;
};
} // namespace

// Each channel holds one subscriber: a later Subscribe replaces the earlier one, and Unsubscribe
// by a script that no longer holds the channel changes nothing. Names match case-sensitively, the
// subscriber receives the channel first and the value second, removal keeps the others' order, and
// an out-of-range index gives an invalid QVariant.
TEST(Bridge, Subscriptions)
{
    TChromiumDataPipe Pipe;
    TScript First, Second;
    Pipe.Subscribe(&First, QStringLiteral("news"), QStringLiteral("OnNews"));
    Pipe.Subscribe(&First, QStringLiteral("other"), QStringLiteral("OnOther"));
    Pipe.Subscribe(&Second, QStringLiteral("news"), QStringLiteral("OnNews2")); // replaces the first
    EXPECT_EQ(Pipe.Subscribers().size(), 2);
    Pipe.Unsubscribe(&First, QStringLiteral("news")); // not its subscription any more
    ASSERT_EQ(Pipe.GetSubscriberIndex(QStringLiteral("news")), 0);
    EXPECT_EQ(Pipe.GetSubscriberIndex(QStringLiteral("News")), -1);
    EXPECT_EQ(Pipe.CallSubscriberMethod(0, {QStringLiteral("news"), QStringLiteral("v")}).toString(),
              QStringLiteral("OnNews2"));
    EXPECT_EQ(Second.Calls, QStringList{QStringLiteral("OnNews2:v")});
    EXPECT_TRUE(First.Calls.isEmpty());
    Pipe.Unsubscribe(&Second, QStringLiteral("news"));
    EXPECT_EQ(Pipe.GetSubscriberIndex(QStringLiteral("other")), 0); // order kept
    EXPECT_FALSE(Pipe.CallSubscriberMethod(5, {}).isValid());
}
