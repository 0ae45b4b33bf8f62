// A main window with menus, a toolbar, a tool panel, the document area with
// a highlighted document and a status bar, painted in Flat Blue and in Flat
// Dark: the pictures are saved and sampled at known places.
#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "datamain.h"
#include "documentarea.h"
#include "easyeditwidget.h"
#include "filetypes.h"
#include "interfacestylesui.h"
#include "qf_documents.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

// qGray gives the weighted grey level, 0 to 255, of one pixel; the tests treat above 180 as light
// and below 100 as dark.
int Lightness(const QImage &Img, QPoint P) { return qGray(Img.pixel(P)); }

// Builds a main window resembling the real one, with menus, a toolbar, an output dock, a status
// label and one highlighted HTML document. The tests can then switch interface styles and sample
// the grabbed pictures.
class StyledWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared style and document-manager state is reset first, so each test starts from the
        // same style whatever the previous test left.
        ResetInterfaceStyleState();
        ResetDocumentManagerState();
        Data = std::make_unique<TDataMain>();
        InitFileTypes();
        Host = std::make_unique<QMainWindow>();
        Host->setWindowTitle(QStringLiteral("Vellumo"));
        Host->menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Open..."));
        Host->menuBar()->addMenu(QStringLiteral("&Edit"));
        Host->menuBar()->addMenu(QStringLiteral("&View"));
        Bar = Host->addToolBar(QStringLiteral("Standard"));
        Bar->addAction(QStringLiteral("New"));
        Bar->addAction(QStringLiteral("Save"));
        Area = new TDocumentArea(Host.get());
        Host->setCentralWidget(Area);
        // Tells the document layer that Host is the window holding documents; TearDown clears the
        // hook because it captures this.
        IsDocumentHostWindowHook = [this](const QWidget *w) { return w == Host.get(); };
        auto *dock = new QDockWidget(QStringLiteral("Output"), Host.get());
        Panel = new QPlainTextEdit(dock);
        Panel->setPlainText(QStringLiteral("Build finished\n"));
        dock->setWidget(Panel);
        Host->addDockWidget(Qt::BottomDockWidgetArea, dock);
        Status = new QLabel(QStringLiteral("Ln 1, Col 1"));
        Host->statusBar()->addWidget(Status, 1);
        Host->resize(900, 640);
        Host->show();
        QStringList lines;
        lines << QStringLiteral("<!DOCTYPE html>") << QStringLiteral("<html>") << QStringLiteral("<head>")
              << QStringLiteral("  <style> body { color: #336699; } </style>") << QStringLiteral("</head>")
              << QStringLiteral("<body class=\"main\">");
        // 80 paragraph lines make the document longer than the visible editor area, so text and
        // gutter fill the viewport down to its bottom, where Where() samples.
        for (int i = 0; i < 80; ++i)
            lines << QStringLiteral("  <p id=\"p%1\">Paragraph %1 &amp; text</p> <!-- note -->").arg(i);
        lines << QStringLiteral("</body>") << QStringLiteral("</html>");
        // Lines are joined with CR LF breaks; the "*.html" filter gives the document its HTML
        // highlighting.
        Doc = CreateDocumentWindow(QStringLiteral("*.html"), QString(), lines.join(QStringLiteral("\r\n")), false, false,
                                   nullptr);
        ASSERT_NE(Doc, nullptr);
        // Runs the layout passes before any test grabs or samples the window.
        Settle();
    }
    void TearDown() override
    {
        // Each document is marked unmodified before CloseWindow, so every window is closed as
        // holding no unsaved changes.
        for (TChildForm *w : DocumentManager().Children()) {
            w->EditSource()->SetModified(false);
            w->CloseWindow();
        }
        // Flushing DeferredDelete runs pending deleteLater deletions now, before Host and the
        // shared state they belong to go away, and again after Host is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The style sheet and palette are application-wide and outlive the fixture, so the light
        // look is put back for the next test.
        qApp->setStyleSheet(QString());
        QApplication::setPalette(LightInterfacePalette());
        ResetInterfaceStyleState();
        // Data is dropped before InitFileTypes runs again, so the file types are rebuilt without
        // it.
        Data.reset();
        InitFileTypes();
        IsDocumentHostWindowHook = nullptr;
        ResetDocumentManagerState();
    }

    // Five rounds of posted layout requests plus event processing let nested layouts, which post
    // further requests, finish; a single round can leave some of them pending.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    QImage Shot(const QString &Name)
    {
        Settle();
        // grab renders the window from its widgets, so the picture does not depend on what covers
        // it on screen.
        const QImage img = Host->grab().toImage();
        // SCREENSHOT_DIR is a build-defined string; mkpath creates the folder if it is missing,
        // and the result of save is not checked, so a failed save does not fail a test.
        const QString dir = QStringLiteral(SCREENSHOT_DIR);
        QDir().mkpath(dir);
        img.save(dir + QLatin1Char('/') + Name);
        return img;
    }

    // The places the pictures are sampled at, in window coordinates.
    struct Places
    {
        QPoint MenuBar, ToolBar, Tab, ScrollBar, Gutter, Text, StatusBar, Panel;
    };
    // Recomputed after each style change, since a style can change widget sizes. Most points sit
    // near the right or bottom edge of their widget, past any text or icons.
    Places Where() const
    {
        Places p;
        // mapTo turns a widget-local point into Host coordinates, the coordinates of the image
        // grabbed from Host.
        const auto at = [this](const QWidget *W, QPoint Local) { return W->mapTo(Host.get(), Local); };
        QMenuBar *mb = Host->menuBar();
        p.MenuBar = at(mb, QPoint(mb->width() - 20, mb->height() / 2));
        p.ToolBar = at(Bar, QPoint(Bar->width() - 10, Bar->height() / 2));
        TDocumentTabZone *zone = Area->FirstTabZone();
        const QRect tab = zone->tabBar()->tabRect(0);
        // 3 pixels inside the left edge of the first tab, at its vertical centre.
        p.Tab = at(zone->tabBar(), QPoint(tab.left() + 3, tab.center().y()));
        QScrollBar *sb = Doc->Editor->verticalScrollBar();
        // Three quarters of the way down the scroll bar; for example, a height of 400 gives y =
        // 400 - 100 = 300.
        p.ScrollBar = at(sb, QPoint(sb->width() / 2, sb->height() - sb->height() / 4));
        // x = 3 in the editor viewport, where the gutter is sampled, 10 pixels above the viewport
        // bottom.
        p.Gutter = at(Doc->Editor->viewport(), QPoint(3, Doc->Editor->viewport()->height() - 10));
        p.Text = at(Doc->Editor->viewport(), QPoint(Doc->Editor->viewport()->width() - 30, Doc->Editor->viewport()->height() - 10));
        p.StatusBar = at(Host->statusBar(), QPoint(Host->statusBar()->width() - 30, Host->statusBar()->height() / 2));
        p.Panel = at(Panel->viewport(), QPoint(Panel->viewport()->width() - 10, Panel->viewport()->height() - 5));
        return p;
    }

    std::unique_ptr<TDataMain> Data;
    std::unique_ptr<QMainWindow> Host;
    QToolBar *Bar = nullptr;
    TDocumentArea *Area = nullptr;
    QPlainTextEdit *Panel = nullptr;
    QLabel *Status = nullptr;
    TChildForm *Doc = nullptr;
};

TEST_F(StyledWindow, FlatBlueAndFlatDarkScreenshots)
{
    ApplyInterfaceStyle(Host.get(), 0, 96);
    EXPECT_EQ(UIStyle2, 0);
    const QImage light = Shot(QStringLiteral("interface-flat-blue.png"));
    const Places p = Where();
    // Masking with 0xFFFFFF drops the alpha byte, so only the exact RGB of the status bar
    // background is compared.
    EXPECT_EQ(light.pixel(p.StatusBar) & 0xFFFFFF, 0xF0F5FBu);
    // Every light sample must be above 180; the point is streamed on failure to show which place
    // failed.
    for (QPoint q : {p.MenuBar, p.ToolBar, p.Tab, p.Text, p.StatusBar, p.Panel})
        EXPECT_GT(Lightness(light, q), 180) << q.x() << "," << q.y();

    ApplyInterfaceStyle(Host.get(), 2, 96);
    EXPECT_EQ(UIStyle2, 2);
    EXPECT_TRUE(DarkMode);
    const QImage dark = Shot(QStringLiteral("interface-flat-dark.png"));
    const Places d = Where();
    // Under Flat Dark the status bar background must be exactly 0x333333.
    EXPECT_EQ(dark.pixel(d.StatusBar) & 0xFFFFFF, 0x333333u);
    struct Sample
    {
        const char *Name;
        QPoint At;
    } samples[] = {{"menu bar", d.MenuBar}, {"toolbar", d.ToolBar}, {"tab", d.Tab},          {"scroll bar", d.ScrollBar},
                   {"gutter", d.Gutter},    {"text", d.Text},       {"status bar", d.StatusBar}, {"panel", d.Panel}};
    // Each of the eight places, including the scroll bar and gutter that the light check skips,
    // must be below 100.
    for (const Sample &s : samples)
        EXPECT_LT(Lightness(dark, s.At), 100) << s.Name << " at " << s.At.x() << "," << s.At.y();

    // A dialog follows the application palette.
    QDialog dlg(Host.get());
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("Find what:"), &dlg));
    layout->addWidget(new QLineEdit(QStringLiteral("paragraph"), &dlg));
    layout->addWidget(new QPushButton(QStringLiteral("Find Next"), &dlg));
    dlg.resize(300, 120);
    dlg.show();
    Settle();
    const QImage dialog = dlg.grab().toImage();
    dialog.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/interface-flat-dark-dialog.png"));
    // The top right corner of the dialog lies away from its label, line edit and button, so it
    // shows the dialog background.
    EXPECT_LT(Lightness(dialog, QPoint(dialog.width() - 5, 5)), 100);
    QLineEdit *edit = dlg.findChild<QLineEdit *>();
    // A point inside the line edit, 6 pixels from its right end and past its text, shows the
    // edit's own background.
    EXPECT_LT(Lightness(dialog, edit->mapTo(&dlg, QPoint(edit->width() - 6, edit->height() / 2))), 100);
}

TEST_F(StyledWindow, DarkToLightRestoresTheLightLook)
{
    ApplyInterfaceStyle(Host.get(), 2, 96);
    ApplyInterfaceStyle(Host.get(), 2, 96); // twice: one switch
    const QImage dark = Shot(QStringLiteral("interface-dark-twice.png"));
    EXPECT_LT(Lightness(dark, Where().Text), 100);
    ApplyInterfaceStyle(Host.get(), 0, 96);
    EXPECT_FALSE(DarkMode);
    // After returning to light, the editor's current colour set must again hold the stored light
    // gutter colour.
    EXPECT_EQ(CurrentColors.GutterColor, Colors.GutterColor);
    const QImage light = Shot(QStringLiteral("interface-back-to-blue.png"));
    EXPECT_GT(Lightness(light, Where().Text), 180);
    // The gutter is held to 150 rather than the 180 used for the text.
    EXPECT_GT(Lightness(light, Where().Gutter), 150);
}

// The style in place is not set again (each setting restyles every widget);
// another style is, and the window looks like it.
TEST_F(StyledWindow, AnUnchangedStyleRestylesNothing)
{
    // Counts StyleChange and PaletteChange events reaching the toolbar; returning false lets each
    // event continue to the toolbar.
    struct TCounter : QObject
    {
        int Restyled = 0;
        bool eventFilter(QObject *, QEvent *E) override
        {
            if (E->type() == QEvent::StyleChange || E->type() == QEvent::PaletteChange)
                ++Restyled;
            return false;
        }
    } counter;
    // Each pass first settles into style Index, then counts what a second apply of the same index
    // does.
    for (const int Index : {0, 2}) {
        ApplyInterfaceStyle(Host.get(), Index, 96);
        Settle();
        // Installed only after the first apply, so only events caused by the repeated apply are
        // counted.
        Bar->installEventFilter(&counter);
        counter.Restyled = 0;
        ApplyInterfaceStyle(Host.get(), Index, 96);
        Settle();
        EXPECT_EQ(counter.Restyled, 0) << "style " << Index;
        // Removed so that the settling apply of the next pass is not counted.
        Bar->removeEventFilter(&counter);
    }
    // With index 2 applied last, the application style is QStyleSheetStyle, which Qt installs
    // while an application-wide style sheet is set.
    EXPECT_EQ(qApp->style()->metaObject()->className(), QByteArray("QStyleSheetStyle"));
    Bar->installEventFilter(&counter);
    counter.Restyled = 0;
    ApplyInterfaceStyle(Host.get(), 0, 96);
    Settle();
    // Switching from index 2 to index 0 is a real change and must restyle the toolbar.
    EXPECT_GT(counter.Restyled, 0);
    EXPECT_FALSE(DarkMode);
    EXPECT_GT(Lightness(Shot(QStringLiteral("interface-unchanged-then-blue.png")), Where().Text), 180);
}

TEST_F(StyledWindow, FlatDarkNeedsNoFile)
{
    QTemporaryDir empty;
    // qgetenv returns a null array when the variable is unset, which lets the restore below tell
    // unset apart from set-but-empty.
    const QByteArray saved = qgetenv("VELLUMO_DATA_DIR");
    // The data folder is pointed at an empty temporary folder, so no theme files can be found.
    qputenv("VELLUMO_DATA_DIR", empty.path().toUtf8());
    QStringList reported;
    // Collects every status message reported during the style changes.
    DarkModeHooks.ReportStatus = [&reported](const QString &T) { reported << T; };
    ApplyInterfaceStyle(Host.get(), 2, 96);
    // Going through index 3 and back to 2 makes the dark style load a second time with no files
    // present.
    ApplyInterfaceStyle(Host.get(), 3, 96);
    ApplyInterfaceStyle(Host.get(), 2, 96);
    const QImage dark = Shot(QStringLiteral("interface-flat-dark-no-files.png"));
    // The variable is restored right after the last style work and before the checks.
    if (saved.isNull())
        qunsetenv("VELLUMO_DATA_DIR");
    else
        qputenv("VELLUMO_DATA_DIR", saved);
    EXPECT_EQ(UIStyle2, 2);
    EXPECT_TRUE(DarkMode);
    EXPECT_EQ(reported.size(), 1); // once per run
    // The active theme name is still the dark one even without any theme files.
    EXPECT_EQ(ActiveThemeName(), QStringLiteral("Quarnfold Dark"));
    const Places d = Where();
    for (QPoint q : {d.MenuBar, d.ToolBar, d.StatusBar, d.Text, d.Panel})
        EXPECT_LT(Lightness(dark, q), 100) << q.x() << "," << q.y();
}

} // namespace
