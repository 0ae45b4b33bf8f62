// The WebEngine preview and the program's own pages, offscreen: scroll kept
// across refreshes, no bridge in previews, remote file hosts refused, the
// bridge's messages in order and its refusals.
#include "webengine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// Before the application object: shared GL contexts, no sandbox as root.
const bool Prepared = (PrepareWebEngine(), true);

// The upper bound for every wait in these tests: 30 s.
constexpr int LoadTimeoutMs = 30000;

// runJavaScript answers asynchronously, so the event loop is spun in 10 ms steps until the
// callback has run. A timeout fails the test and returns a default QVariant.
QVariant Evaluate(QWebEnginePage *Page, const QString &Script)
{
    QVariant Result;
    bool Done = false;
    Page->runJavaScript(Script, [&](const QVariant &V) {
        Result = V;
        Done = true;
    });
    QElapsedTimer T;
    T.start();
    while (!Done && T.elapsed() < LoadTimeoutMs)
        QTest::qWait(10);
    EXPECT_TRUE(Done) << Script.toStdString();
    return Result;
}

// Waits until Condition holds (or the time-out).
template <typename F> bool WaitFor(F Condition)
{
    // Condition is checked once more after the loop, so the return value reflects the final state
    // even when the time ran out.
    QElapsedTimer T;
    T.start();
    while (!Condition() && T.elapsed() < LoadTimeoutMs)
        QTest::qWait(10);
    return Condition();
}

// Count lets a caller wait for several loadFinished signals on the same spy.
bool WaitLoaded(QSignalSpy &Spy, int Count = 1)
{
    return WaitFor([&] { return Spy.count() >= Count; });
}

// Truncate makes a rewrite replace the old content completely. An ASSERT failure here leaves only
// this helper, not the calling test.
void WriteFile(const QString &Path, const QByteArray &Data)
{
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Data);
}

} // namespace

TEST(WebEnginePreview, ScrollIsKeptAcrossRefreshesAndPreviewsHaveNoBridge)
{
    ASSERT_TRUE(Prepared);
    QTemporaryDir Dir;
    const QString Page = Dir.filePath(QStringLiteral("tall.html"));
    // 300 paragraphs make the page tall enough to scroll 1500 px inside a 400 px view.
    QByteArray Html = "<!DOCTYPE html><html><body>";
    for (int i = 0; i < 300; ++i)
        Html += "<p>line " + QByteArray::number(i) + "</p>";
    Html += "</body></html>";
    WriteFile(Page, Html);

    QWidget Window;
    Window.resize(600, 400);
    TWebEnginePreview Preview(&Window);
    Preview.Widget()->resize(600, 400);
    Window.show();
    int Loads = 0;
    // A failed load adds 100, so the later check that Loads equals 1 catches both a failure and an
    // extra load.
    Preview.OnLoadFinished = [&](bool Ok) { Loads += Ok ? 1 : 100; };
    Preview.Navigate(QUrl::fromLocalFile(Page), false);
    ASSERT_TRUE(WaitFor([&] { return Loads >= 1; }));
    ASSERT_EQ(Loads, 1);
    QWebEnginePage *P = Preview.View()->page();
    // A preview page exposes neither the program's data object nor the web channel's qt object.
    EXPECT_EQ(Evaluate(P, QStringLiteral("typeof QuarnfoldData")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(Evaluate(P, QStringLiteral("typeof qt")).toString(), QStringLiteral("undefined"));

    Evaluate(P, QStringLiteral("window.scrollTo(0, 1500)"));
    ASSERT_EQ(Evaluate(P, QStringLiteral("window.pageYOffset")).toInt(), 1500);
    for (int Round = 0; Round < 2; ++Round) {
        // Each round rewrites the file with a different trailing comment, so the reload reads
        // changed content. The reload must still restore the 1500 px offset.
        WriteFile(Page, Html + "<!-- " + QByteArray::number(Round) + " -->");
        const int Before = Loads;
        Preview.Reload();
        ASSERT_TRUE(WaitFor([&] { return Loads > Before; }));
        // The offset is polled, because scroll restoration may land after loadFinished has been
        // reported.
        EXPECT_TRUE(WaitFor([&] { return Evaluate(P, QStringLiteral("window.pageYOffset")).toInt() == 1500; }))
            << "round " << Round;
    }
    // Navigating with the scroll kept (a new generated copy) keeps it too.
    const QString Copy = Dir.filePath(QStringLiteral("prev0~.html"));
    WriteFile(Copy, Html);
    const int Before = Loads;
    // The second argument asks Navigate to keep the current scroll offset on the new address.
    Preview.Navigate(QUrl::fromLocalFile(Copy), true);
    ASSERT_TRUE(WaitFor([&] { return Loads > Before; }));
    EXPECT_TRUE(WaitFor([&] { return Evaluate(P, QStringLiteral("window.pageYOffset")).toInt() == 1500; }));
}

// The shared GL context is set before the application object and made for
// the first view; the page then shows (on an X server with GL, where the
// engine composes with it, as well as offscreen without it).
TEST(WebEnginePreview, TheSharedContextIsMadeForTheFirstViewAndThePageShows)
{
    // PrepareWebEngine ran before the application object, so the global share context already
    // exists before any view.
    QOpenGLContext *Shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(Shared, nullptr);
    QTemporaryDir Dir;
    const QString Page = Dir.filePath(QStringLiteral("red.html"));
    WriteFile(Page, "<!DOCTYPE html><html><body style='margin:0;background:#ff0000'></body></html>");

    QWidget Window;
    Window.resize(400, 300);
    TWebEnginePreview Preview(&Window);
    Preview.Widget()->resize(400, 300);
    Window.show();
    // Creating and showing the first view must not replace the global share context.
    EXPECT_EQ(QOpenGLContext::globalShareContext(), Shared);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_TRUE(Shared->isValid());
    }
    // StartWebEngineGraphics reports the same state as the shared context's validity.
    EXPECT_EQ(StartWebEngineGraphics(), Shared->isValid());
    int Loads = 0;
    Preview.OnLoadFinished = [&](bool Ok) { Loads += Ok ? 1 : 100; };
    Preview.Navigate(QUrl::fromLocalFile(Page), false);
    ASSERT_TRUE(WaitFor([&] { return Loads >= 1; }));
    ASSERT_EQ(Loads, 1);
    QColor Centre;
    EXPECT_TRUE(WaitFor([&] {
        // The pixel at (200, 150) is the centre of the 400x300 widget. It is polled until the page
        // has been painted red.
        Centre = Preview.Widget()->grab().toImage().pixelColor(200, 150);
        return Centre == QColor(255, 0, 0);
    })) << Centre.name().toStdString();
}

TEST(WebEnginePreview, ZoomKeysStepTheFactor)
{
    QWidget Window;
    TWebEnginePreview Preview(&Window);
    QStringList Status;
    Preview.OnStatusText = [&](const QString &T) { Status << T; };
    // Thirteen Ctrl+Plus presses stop at step 11, which is a factor of 5.0. With Shift added, the
    // key does not step the zoom.
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(Preview.View(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Preview.ZoomStep(), 11);
    EXPECT_DOUBLE_EQ(Preview.View()->zoomFactor(), 5.0);
    QTest::keyClick(Preview.View(), Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Preview.ZoomStep(), 11);
    // Thirty Ctrl+Minus presses stop at step -7, reported as 25%. Ctrl+0 then returns to step 0
    // and 100%.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(Preview.View(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(Preview.ZoomStep(), -7);
    EXPECT_EQ(Status.last(), QStringLiteral("Zoom 25%"));
    QTest::keyClick(Preview.View(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Preview.ZoomStep(), 0);
    EXPECT_EQ(Status.last(), QStringLiteral("Zoom 100%"));
}

TEST(WebEnginePreview, PopupsReachTheDesktopOnlyForWebAndMail)
{
    struct TCase { const char *Scheme; bool Allowed; };
    // Schemes are compared without regard to case, so "HTTPS" is accepted like "http".
    const TCase Cases[] = {{"http", true}, {"HTTPS", true}, {"mailto", true}, {"file", false},
                           {"javascript", false}, {"ftp", false}, {"", false}};
    for (const TCase &C : Cases)
        EXPECT_EQ(IsDesktopScheme(QString::fromLatin1(C.Scheme)), C.Allowed) << C.Scheme;
}

TEST(OwnPage, BridgeMessagesArriveInOrderAndRefusalsHold)
{
    TOwnPage Page;
    // The spy on loadFinished counts page loads.
    QSignalSpy Loaded(&Page, &QWebEnginePage::loadFinished);
    QStringList Received;
    // Plain sends are recorded as "channel=value". Native sends add "/" and the third argument,
    // which for a null arrives as empty text.
    QObject::connect(Page.Bridge(), &TPageBridgeObject::sendToBrowser,
                     [&](const QString &C, const QString &V) { Received << C + QLatin1Char('=') + V; });
    QObject::connect(Page.Bridge(), &TPageBridgeObject::sendToBrowserNative,
                     [&](const QString &C, const QString &V, const QString &X) {
                         Received << C + QLatin1Char('=') + V + QLatin1Char('/') + X;
                     });
    QStringList Answers;
    QObject::connect(&Page, &TOwnPage::Answered,
                     [&](const QString &Cb, const QString &R) { Answers << Cb + QLatin1Char(':') + R; });
    // The page sends at once, before its channel is up: the calls wait.
    Page.setHtml(QStringLiteral(
        "<html><body><script>"
        "QuarnfoldData.Send('early', 'one');"
        "QuarnfoldData.SendNative('early', 2.5, null);"
        "window.got = [];"
        "function Quarnfold_OnData(c, d) { got.push(c + ':' + d); return d.toUpperCase(); }"
        "var app = { res: function (v) { window.res = v; } };"
        "</script></body></html>"));
    ASSERT_TRUE(WaitLoaded(Loaded));
    // Both calls made before the channel was up are delivered once it is ready, in the order they
    // were sent. The number 2.5 arrives as the text "2.5".
    ASSERT_TRUE(WaitFor([&] { return Received.size() >= 2; }));
    EXPECT_EQ(Received, (QStringList{QStringLiteral("early=one"), QStringLiteral("early=2.5/")}));

    // Program to page, two on one channel, in order; answers by the stored
    // callback name.
    Page.Send(QStringLiteral("tool"), QStringLiteral("first \"quoted\" </script>"), QStringLiteral("OnFirst"));
    Page.Send(QStringLiteral("tool"), QStringLiteral("second"), QStringLiteral("OnSecond"));
    // SendNoWait reaches the page but has no callback name, so only two answers arrive while the
    // page records three calls.
    Page.SendNoWait(QStringLiteral("tool"), QStringLiteral("third"));
    ASSERT_TRUE(WaitFor([&] { return Answers.size() >= 2; }));
    EXPECT_EQ(Answers, (QStringList{QStringLiteral("OnFirst:FIRST \"QUOTED\" </SCRIPT>"), QStringLiteral("OnSecond:SECOND")}));
    EXPECT_EQ(Evaluate(&Page, QStringLiteral("got.join('|')")).toString(),
              QStringLiteral("tool:first \"quoted\" </script>|tool:second|tool:third"));

    // A forged answer for a recipient never sent is dropped.
    Evaluate(&Page, QStringLiteral("QuarnfoldData.SetCallback('alert', 999); QuarnfoldData.SendCompleted(); 1"));
    // A fixed short wait, since the check is that no further answer arrives.
    QTest::qWait(50);
    EXPECT_EQ(Answers.size(), 2);

    // SendRes accepts a dotted function name. It refuses a name containing call syntax and returns
    // false.
    EXPECT_TRUE(Page.SendRes(QStringLiteral("done"), QStringLiteral("app.res")));
    EXPECT_FALSE(Page.SendRes(QStringLiteral("x"), QStringLiteral("app.res(1);alert")));
    EXPECT_TRUE(WaitFor([&] { return Evaluate(&Page, QStringLiteral("String(window.res)")).toString() == QLatin1String("done"); }));
}

TEST(OwnPage, FileAddressesOfOtherHostsAreRefused)
{
    QTemporaryDir Dir;
    const QString Local = Dir.filePath(QStringLiteral("a.html"));
    WriteFile(Local, "<html><body>local</body></html>");
    struct TCase { QUrl Url; bool Loads; };
    const TCase Cases[] = {
        {QUrl::fromLocalFile(Local), true},
        {QUrl(QStringLiteral("file://otherhost/share/a.html")), false},
    };
    for (const TCase &C : Cases) {
        // Each case loads through the preview profile on a fresh page. A file address on another
        // host must end with loadFinished(false).
        QWebEnginePage Page(PreviewProfile());
        QSignalSpy Loaded(&Page, &QWebEnginePage::loadFinished);
        Page.load(C.Url);
        ASSERT_TRUE(WaitLoaded(Loaded)) << C.Url.toString().toStdString();
        EXPECT_EQ(Loaded.first().first().toBool(), C.Loads) << C.Url.toString().toStdString();
    }
}

TEST(WebEnginePreview, XRayHighlightsAndReportsClicks)
{
    QTemporaryDir Dir;
    const QString Page = Dir.filePath(QStringLiteral("x.html"));
    WriteFile(Page, "<html><body><ul><li>one</li><li>two</li></ul><p>a</p><p>b</p><p>c</p></body></html>");
    QWidget Window;
    TWebEnginePreview Preview(&Window);
    int Loads = 0;
    QStringList Console;
    Preview.OnLoadFinished = [&](bool) { ++Loads; };
    Preview.OnConsoleMessage = [&](const QString &M) { Console << M; };
    Preview.Navigate(QUrl::fromLocalFile(Page), false);
    ASSERT_TRUE(WaitFor([&] { return Loads >= 1; }));
    QWebEnginePage *P = Preview.View()->page();
    ASSERT_FALSE(XRayScript().isEmpty());
    // The previous highlight is hidden if one exists, then the script is defined and called for
    // the second list item with the argument 2.
    Preview.RunScript(QStringLiteral("if (window.hideAll2) {hideAll2();}\r\n") + XRayScript() +
                      QStringLiteral("\r\nxRayElementByXPath(\"(//li)[2]\", 2);"));
    // The frame sits over the second item.
    EXPECT_TRUE(WaitFor([&] {
        // The frame's top must lie within 1 px of the item's top in page coordinates, minus 2 px.
        return Evaluate(P, QStringLiteral(
                               "(function(){var b=document.querySelector('[data-qf-xray]');if(!b)return false;"
                               "var r=document.getElementsByTagName('li')[1].getBoundingClientRect();"
                               "return Math.abs(parseFloat(b.style.top)-(r.top+window.pageYOffset-2))<1;})()"))
            .toBool();
    }));
    // Clicking the third paragraph must report, through the console, a message carrying 3 and the
    // tag name p.
    Evaluate(P, QStringLiteral("document.getElementsByTagName('p')[2].click(); 1"));
    EXPECT_TRUE(WaitFor([&] { return Console.contains(QStringLiteral("QF Sync:3:p")); })) << Console.join('|').toStdString();
}

TEST(WebEnginePreview, DeveloperToolsOpenForThePage)
{
    QWidget Window;
    TWebEnginePreview Preview(&Window);
    // ShowDevTools returns a web view whose page is linked both ways with the preview's page, and
    // it loads a devtools address.
    QWidget *Tools = Preview.ShowDevTools(&Window);
    ASSERT_TRUE(Tools);
    auto *ToolsView = qobject_cast<QWebEngineView *>(Tools);
    ASSERT_TRUE(ToolsView);
    EXPECT_EQ(Preview.View()->page()->devToolsPage(), ToolsView->page());
    EXPECT_EQ(ToolsView->page()->inspectedPage(), Preview.View()->page());
    EXPECT_TRUE(WaitFor([&] { return ToolsView->url().scheme() == QLatin1String("devtools"); }))
        << ToolsView->url().toString().toStdString();
    // Hiding removes the link. Showing again returns the same widget rather than creating a new
    // one.
    Preview.HideDevTools();
    EXPECT_EQ(Preview.View()->page()->devToolsPage(), nullptr);
    EXPECT_EQ(Preview.ShowDevTools(&Window), Tools) << "made once";
}
