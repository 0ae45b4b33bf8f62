// The preview window ("Full Screen Preview...", F12) in the running program:
// the active document beside the rulers, page sizes, saves and F5, scroll
// keeping, zoom keys, the Tools scripts, the developer tools and the
// settings that survive a restart.
#include "programharness.h"

#include "easyeditwidget.h"
#include "mainform.h"

#include "childform.h"
#include "constants.h"
#include "previewhost.h"
#include "previewwindow_ui.h"
#include "uitexts.h"
#include "webengine.h"
#include "zoom.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QWebEngineView>

namespace {

TfmPreview *PreviewWindow() { return TfmPreview::Instance(); }

QWebEngineView *WindowView()
{
    TfmPreview *w = PreviewWindow();
    auto *engine = w ? dynamic_cast<TWebEnginePreview *>(w->Engine()) : nullptr;
    return engine ? engine->View() : nullptr;
}

QVariant WindowScript(TProgramHarness &H, const QString &Script, int TimeoutMs = 3000)
{
    QWebEngineView *view = WindowView();
    if (!view)
        return {};
    auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view->page()->runJavaScript(Script, [answer](const QVariant &v) {
        answer->first = true;
        answer->second = v;
    });
    H.WaitFor([&] { return answer->first; }, TimeoutMs);
    return answer->second;
}

// The window's page has loaded a document whose address ends with Tail.
bool WindowShows(TProgramHarness &H, const QString &Tail, int TimeoutMs = 20000)
{
    return H.WaitFor(
        [&] {
            QWebEngineView *view = WindowView();
            return view && view->url().toString().endsWith(Tail) &&
                   WindowScript(H, QStringLiteral("document.readyState"), 1000).toString() == QLatin1String("complete");
        },
        TimeoutMs);
}

// A mark set in the page goes with a reload.
bool Reloaded(TProgramHarness &H, int TimeoutMs = 10000)
{
    return H.WaitFor(
        [&] {
            const QVariant v = WindowScript(H, QStringLiteral("document.body && document.body.dataset.mark === '1'"), 1000);
            return v.isValid() && !v.toBool();
        },
        TimeoutMs);
}

void Mark(TProgramHarness &H) { ASSERT_TRUE(WindowScript(H, QStringLiteral("document.body.dataset.mark = '1'; true")).toBool()); }

bool Near(QRgb A, QRgb B)
{
    return std::abs(qRed(A) - qRed(B)) < 40 && std::abs(qGreen(A) - qGreen(B)) < 40 && std::abs(qBlue(A) - qBlue(B)) < 40;
}

void SaveShot(const QImage &Shot, const QString &Name)
{
    if (qEnvironmentVariableIsSet("VELLUMO_SHOTS"))
        Shot.save(qEnvironmentVariable("VELLUMO_SHOTS") + QLatin1Char('/') + Name);
}

const QByteArray BoxPage = "<!DOCTYPE html><html><body style=\"margin:0;background:#ffffff\">"
                           "<div style=\"position:fixed;left:0;top:0;width:60px;height:60px;background:#ff0000\"></div>"
                           "<div style=\"height:5000px\"></div></body></html>\n";

} // namespace

// F12 shows the page in its own window with the red box at the page area's
// corner, 20 pixels right and down behind the rulers; a phone size leaves
// the scroll area's ground beside the page.
TEST(PreviewWindow, ShowsTheDocumentBehindTheRulersAndAtAPhoneSize)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("site/page.html"), BoxPage);
    ASSERT_NE(h.Open(file), nullptr);
    QAction *command = h.Action(QStringLiteral("ActPreviewFull"));
    ASSERT_NE(command, nullptr);
    // F12 in the main window.
    QApplication::setActiveWindow(&h.Window());
    h.Editor()->setFocus();
    h.Key(Qt::Key_F12);
    TfmPreview *w = PreviewWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Preview"));
    ASSERT_TRUE(WindowShows(h, QStringLiteral("page.html")));
    EXPECT_EQ(w->CurFName, file);
    w->SizeBox()->setCurrentIndex(0);
    w->ApplyScreenSize(0);
    QWidget *area = w->centralWidget();
    QImage shot;
    ASSERT_TRUE(h.WaitFor(
        [&] {
            shot = area->grab().toImage();
            return Near(shot.pixel(25, 25), qRgb(255, 0, 0)) && Near(shot.pixel(75, 75), qRgb(255, 0, 0));
        },
        10000));
    SaveShot(shot, QStringLiteral("preview-window.png"));
    EXPECT_FALSE(Near(shot.pixel(10, 10), qRgb(255, 0, 0))) << "the rulers' corner";
    EXPECT_FALSE(Near(shot.pixel(90, 90), qRgb(255, 0, 0))) << "past the box";

    // "320 x 568 - Phone, small": the page is that size at the scroll area's
    // corner; at x 330 the scroll area's own ground shows.
    const int phone = w->SizeBox()->findText(QStringLiteral("320 x 568 - Phone, small"));
    ASSERT_GT(phone, 0);
    w->SizeBox()->setCurrentIndex(phone);
    w->ApplyScreenSize(phone);
    EXPECT_EQ(w->Engine()->Widget()->size(), QSize(320, 568));
    EXPECT_EQ(PreviewWinSize, phone);
    QScrollArea *box = w->ScrollBox();
    const QRgb ground = box->viewport()->palette().color(QPalette::Dark).rgb();
    ASSERT_TRUE(h.WaitFor(
        [&] {
            shot = box->grab().toImage();
            return Near(shot.pixel(10, 10), qRgb(255, 0, 0)) && shot.pixel(330, 10) == ground;
        },
        10000));
    SaveShot(shot, QStringLiteral("preview-window-phone.png"));
    EXPECT_EQ(shot.pixel(330, 300), ground);
    EXPECT_TRUE(Near(shot.pixel(300, 300), qRgb(255, 255, 255))) << "the page's own ground inside its width";

    // A typed address without "://" that is no file gets "http://" and is
    // the list's second entry.
    w->GoToAddress(QStringLiteral("127.0.0.1:9/none"));
    EXPECT_EQ(w->AddressBox()->itemText(1), QStringLiteral("http://127.0.0.1:9/none"));
    EXPECT_EQ(w->FURL, QStringLiteral("http://127.0.0.1:9/none"));
    w->GoToAddress(QStringLiteral("Generate Preview File"));
    EXPECT_TRUE(WindowShows(h, QStringLiteral("page.html")));

    // Esc closes the window; F12 brings it back.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(h.Run(QStringLiteral("ActPreviewFull")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(PreviewWindow(), w) << "one window per run";
}

// Saving follows into the window and keeps a tall page's scroll position;
// F5 refreshes the document's own preview and the window; another
// document starts at the top.
TEST(PreviewWindow, FollowsSavesAndF5KeepingTheScroll)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("site/tall.html"), BoxPage);
    const QString other = h.WriteFile(QStringLiteral("site/other.html"), BoxPage);
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_TRUE(h.ShowPreview(3));
    ASSERT_TRUE(h.Run(QStringLiteral("ActPreviewFull")));
    ASSERT_TRUE(WindowShows(h, QStringLiteral("tall.html")));
    ASSERT_TRUE(WindowScript(h, QStringLiteral("window.scrollTo(0, 1200); window.scrollY === 1200")).toBool());
    Mark(h);

    // An edit and a save.
    QApplication::setActiveWindow(&h.Window());
    h.Editor()->setFocus();
    h.SetCaret(0, 0);
    h.Type(QStringLiteral("<!-- edited -->"));
    ASSERT_TRUE(h.Text().startsWith(QStringLiteral("<!-- edited -->"))) << h.Text().left(80).toStdString();
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(Reloaded(h)) << "the save reached the window";
    EXPECT_TRUE(h.WaitFor([&] { return WindowScript(h, QStringLiteral("window.scrollY"), 1000).toInt() == 1200; }, 10000))
        << WindowScript(h, QStringLiteral("window.scrollY")).toInt();
    EXPECT_TRUE(WindowScript(h, QStringLiteral(
                    "Array.from(document.childNodes).some(n => n.nodeType === 8 && n.data.indexOf('edited') >= 0)")).toBool())
        << WindowView()->url().toString().toStdString();

    // F5 ("Refresh Internal Preview") in the main window: both previews.
    Mark(h);
    ASSERT_TRUE(h.PreviewScript(QStringLiteral("document.body.dataset.mark = '1'; true")).toBool());
    ASSERT_TRUE(h.Run(QStringLiteral("ActRefreshPreview")));
    EXPECT_TRUE(Reloaded(h)) << "the window";
    EXPECT_TRUE(h.WaitFor(
        [&] {
            const QVariant v = h.PreviewScript(QStringLiteral("document.body && document.body.dataset.mark === '1'"), 1000);
            return v.isValid() && !v.toBool();
        },
        10000))
        << "the document's preview";

    // Another document starts at the top.
    ASSERT_NE(h.Open(other), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActPreviewFull")));
    ASSERT_TRUE(WindowShows(h, QStringLiteral("other.html")));
    EXPECT_EQ(WindowScript(h, QStringLiteral("window.scrollY")).toInt(), 0);
    EXPECT_EQ(PreviewWindow()->CurFName, other);
}

// Ctrl with plus, minus and 0 in the page: 5.0 after eleven steps up, 0.25
// after seven down, 1.0 again.
TEST(PreviewWindow, ZoomKeysStopAtTheirEnds)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("z.html"), BoxPage)), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActPreviewFull")));
    ASSERT_TRUE(WindowShows(h, QStringLiteral("z.html")));
    QWebEngineView *view = WindowView();
    ASSERT_NE(view, nullptr);
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    const struct
    {
        Qt::Key Key;
        int Times;
        double Factor;
    } table[] = {
        {Qt::Key_Plus, 11, 5.0},
        {Qt::Key_Plus, 1, 5.0},
        {Qt::Key_0, 1, 1.0},
        {Qt::Key_Minus, 7, 0.25},
        {Qt::Key_Minus, 1, 0.25},
        {Qt::Key_0, 1, 1.0},
    };
    for (const auto &row : table) {
        for (int i = 0; i < row.Times; ++i)
            QTest::keyClick(target, row.Key, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(view->zoomFactor(), row.Factor) << row.Key << " x" << row.Times;
    }
}

// X-Ray and a bookmarklet change the page; the bookmarklet items come once
// however often the Tools menu opens.
TEST(PreviewWindow, ToolsMenuScriptsRunInThePage)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("t.html"), BoxPage)), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActPreviewFull")));
    ASSERT_TRUE(WindowShows(h, QStringLiteral("t.html")));
    TfmPreview *w = PreviewWindow();

    w->Action(QStringLiteral("ActXRay"))->trigger();
    EXPECT_TRUE(h.WaitFor([&] { return WindowScript(h, QStringLiteral("!!window.__qfWXRay"), 1000).toBool(); }, 5000));

    QMenu *tools = w->ToolsMenu();
    auto snippets = [&] {
        QStringList names;
        for (QAction *a : tools->actions())
            if (a->objectName().startsWith(QLatin1String("miSnippet")) && !a->isSeparator())
                names << a->text();
        return names;
    };
    for (int open = 0; open < 2; ++open) {
        emit tools->aboutToShow();
        EXPECT_EQ(snippets(), (QStringList{QStringLiteral("Outline Elements"), QStringLiteral("Show Images Without Alt Text")}));
    }
    QAction *outline = nullptr;
    for (QAction *a : tools->actions())
        if (a->objectName() == QLatin1String("miSnippet1"))
            outline = a;
    ASSERT_NE(outline, nullptr);
    outline->trigger();
    EXPECT_TRUE(h.WaitFor(
        [&] { return WindowScript(h, QStringLiteral("!!document.getElementById('qf-outline-style')"), 1000).toBool(); }, 5000));
}

// Inspect Element opens the developer tools in the window's dock; closing
// the dock unchecks the command.
TEST(PreviewWindow, InspectElementOpensTheDockAndClosingItUnchecks)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("i.html"), BoxPage)), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActPreviewFull")));
    ASSERT_TRUE(WindowShows(h, QStringLiteral("i.html")));
    TfmPreview *w = PreviewWindow();
    QAction *devTools = w->Action(QStringLiteral("ActDevTools"));
    EXPECT_FALSE(devTools->isChecked());
    EXPECT_FALSE(w->DevToolsDock()->isVisible());
    // A right click in the page: the window's own menu with Inspect Element.
    QWidget *view = w->Engine()->Widget();
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    QMenu *menu = nullptr;
    ASSERT_TRUE(h.WaitFor(
        [&] {
            menu = w->findChild<QMenu *>(QStringLiteral("PreviewPageMenu"));
            return menu && menu->isVisible();
        },
        10000));
    QAction *inspect = menu->findChild<QAction *>(QStringLiteral("miInspectElement"));
    ASSERT_NE(inspect, nullptr);
    EXPECT_EQ(inspect->text(), QStringLiteral("Inspect Element"));
    inspect->trigger();
    menu->close();
    EXPECT_FALSE(w->DevToolsDock()->isVisible()) << "a queued step";
    ASSERT_TRUE(h.WaitFor([&] { return w->DevToolsDock()->isVisible(); }, 5000));
    EXPECT_TRUE(devTools->isChecked());
    EXPECT_EQ(w->DevToolsDock()->windowTitle(), QStringLiteral("Developer Tools"));
    ASSERT_NE(w->DevToolsDock()->widget(), nullptr);
    w->DevToolsDock()->close();
    EXPECT_FALSE(devTools->isChecked());
    EXPECT_FALSE(w->DevToolsDock()->isVisible());
    // And the command switches them on again.
    devTools->trigger();
    EXPECT_TRUE(w->DevToolsDock()->isVisible());
}

// The engine button, the size and the rulers chosen come back after a
// restart; the window's place too.
TEST(PreviewWindow, EngineSizeAndRulersSurviveARestart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("r.html"), BoxPage);
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActPreviewFull")));
    TfmPreview *w = PreviewWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Action(QStringLiteral("ActIE"))->isVisible()) << "not offered";
    EXPECT_TRUE(w->Action(QStringLiteral("ActWebkit"))->isChecked());
    w->Action(QStringLiteral("ActEdge"))->trigger();
    EXPECT_TRUE(w->Action(QStringLiteral("ActEdge"))->isChecked());
    EXPECT_FALSE(w->Action(QStringLiteral("ActWebkit"))->isChecked());
    EXPECT_EQ(int(PreviewBrowser), int(pbEdge));
    const int tablet = w->SizeBox()->findText(QStringLiteral("768 x 1024 - Tablet, portrait"));
    ASSERT_GT(tablet, 0);
    w->SizeBox()->setCurrentIndex(tablet);
    w->ApplyScreenSize(tablet);
    w->Action(QStringLiteral("ActShowRulers"))->trigger();
    EXPECT_FALSE(PreviewWinRulers);
    w->showNormal();
    w->setGeometry(120, 90, 700, 500);
    const QRect placed = w->geometry();
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(PreviewWindow(), nullptr) << "freed with the main window";
    EXPECT_EQ(int(PreviewBrowser), int(pbEdge));
    EXPECT_EQ(PreviewWinSize, tablet);
    EXPECT_FALSE(PreviewWinRulers);
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActPreviewFull")));
    w = PreviewWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Action(QStringLiteral("ActEdge"))->isChecked());
    EXPECT_EQ(w->SizeBox()->currentIndex(), tablet);
    EXPECT_EQ(w->Engine()->Widget()->size(), QSize(768, 1024));
    EXPECT_FALSE(w->findChild<QWidget *>(QStringLiteral("PaintBoxX"))->isVisible());
    EXPECT_FALSE(w->Action(QStringLiteral("ActShowRulers"))->isChecked());
    EXPECT_EQ(w->geometry().size(), placed.size());
    EXPECT_TRUE(WindowShows(h, QStringLiteral("r.html")));
}

// Without the engine's helper program the window says so, its engine
// buttons are off and the chosen engine stays the setting.
TEST(PreviewWindow, WithoutTheEngineThePaneSaysSoAndTheSettingStays)
{
    const QByteArray saved = qgetenv("QTWEBENGINEPROCESS_PATH");
    qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    ResetWebView2Loader();
    {
        TProgramHarness h;
        ASSERT_TRUE(h.Started());
        PreviewBrowser = pbEdge;
        ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("n.html"), BoxPage)), nullptr);
        ASSERT_TRUE(h.Run(QStringLiteral("ActPreviewFull")));
        TfmPreview *w = PreviewWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Engine(), nullptr);
        auto *error = w->findChild<QLabel *>(QStringLiteral("PreviewEngineError"));
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), strWebkitError);
        for (const char *name : {"ActIE", "ActWebkit", "ActEdge"})
            EXPECT_FALSE(w->Action(QLatin1String(name))->isEnabled()) << name;
        EXPECT_EQ(int(PreviewBrowser), int(pbEdge));
        // The commands still answer without an engine.
        ASSERT_TRUE(h.Run(QStringLiteral("ActRefreshPreview")));
        w->ApplyScreenSize(1);
        w->Action(QStringLiteral("ActXRay"))->trigger();
    }
    if (saved.isEmpty())
        qunsetenv("QTWEBENGINEPROCESS_PATH");
    else
        qputenv("QTWEBENGINEPROCESS_PATH", saved);
}
