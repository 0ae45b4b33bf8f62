// The workspace layouts that ship with the program (data/layouts): each is
// made from the running window (its panels opened by their commands, its
// toolbars as the layout wants them), written by the window itself and
// pictured from the window as painted. With VELLUMO_LAYOUTS_OUT set (the
// script scripts/make-layouts does) the files are written there; the test
// always checks that the shipped files bring their panels back and that the
// first-run wizard offers them with their pictures.
#include "programharness.h"

#include "mainform.h"
#include "programfolder.h"
#include "welcomewizard.h"
#include "workspacelayouts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// One shipped layout: the first test sets this window state up before writing it, and the second
// checks it comes back after loading.
struct TShippedLayout
{
    // Latin-1 text used as the base of the three file names (.lay, .lmd, .png) and as the entry
    // the layouts list and the wizard show.
    const char *Name;
    QStringList Panels;     // the docks shown
    QStringList HiddenBars; // the toolbars hidden (all others as designed)
};

// Built once on first call as a function-local static and shared by the first two tests; "Coding"
// lists no panels, so all docks are hidden and only its five bars set it apart.
const QList<TShippedLayout> &ShippedLayoutSpecs()
{
    static const QList<TShippedLayout> layouts = {
        {"Normal", {QStringLiteral("dockPanelFileExplorer"), QStringLiteral("dockPanelCodeExplorer")}, {}},
        {"Coding",
         {},
         {QStringLiteral("barHTML"), QStringLiteral("barHTMLFormatting"), QStringLiteral("barCSS"),
          QStringLiteral("barNavigate"), QStringLiteral("barAI")}},
        {"Full",
         {QStringLiteral("dockPanelFileExplorer"), QStringLiteral("dockPanelLibrary"),
          QStringLiteral("dockPanelCodeExplorer"), QStringLiteral("dockPanelInspector"),
          QStringLiteral("dockPanelOutput")},
         {}},
    };
    return layouts;
}

// A panel is shown also while another panel's tab covers it.
bool Shown(QDockWidget *Dock) { return Dock->toggleViewAction()->isChecked(); }

// Linear search of ToolPanelSpecs by dock object name; an empty string means no spec matched,
// which the caller treats as having no command.
QString PanelCommandOf(const QString &Dock)
{
    for (const TToolPanelSpec &spec : ToolPanelSpecs())
        if (QString::fromUtf16(spec.Name) == Dock)
            return QString::fromUtf16(spec.Command);
    return QString();
}

// Opened in every layout so each picture shows a document instead of an empty editor.
const char LayoutPage[] = "<!DOCTYPE html>\n<html>\n<head>\n<title>Welcome</title>\n<style>\nbody { margin: 0; }\n"
                    "h1 { color: #246; }\n</style>\n</head>\n<body>\n<h1>Hello</h1>\n"
                    "<p>A page to show the layout.</p>\n</body>\n</html>\n";

} // namespace

TEST(ShippedLayouts, AreDrawnFromTheRunningWindow)
{
    // Created even when the variable is set; when it is used, its files only serve the size checks
    // and go away with it.
    QTemporaryDir temp;
    const QString out = qEnvironmentVariableIsSet("VELLUMO_LAYOUTS_OUT")
                            ? qEnvironmentVariable("VELLUMO_LAYOUTS_OUT")
                            : temp.path();
    QDir().mkpath(out);
    for (const TShippedLayout &layout : ShippedLayoutSpecs()) {
        SCOPED_TRACE(layout.Name);
        // A fresh harness per layout, so each starts from the program's start-up panels and bars,
        // not the previous layout's.
        TProgramHarness h;
        ASSERT_TRUE(h.Started());
        TQuarnfold &w = h.Window();
        // A fixed size gives every picture the same shape: scaled to 320 wide below, 1200x780
        // becomes 320x208.
        w.resize(1200, 780);
        ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("site/index.html"), LayoutPage)));
        // Only docks whose shown state differs from the layout are touched. Showing goes through
        // the panel's command, as a user would; setVisible is the fallback when there is no
        // command or the command left the dock otherwise, and it is the only way docks get hidden.
        for (const TToolPanelSpec &spec : ToolPanelSpecs()) {
            QDockWidget *dock = w.DockByName(QString::fromUtf16(spec.Name));
            const bool wanted = layout.Panels.contains(QString::fromUtf16(spec.Name));
            if (dock && Shown(dock) != wanted) {
                const QString command = PanelCommandOf(dock->objectName());
                if (wanted && !command.isEmpty())
                    h.Run(command); // a panel whose feature comes later has no command yet
                if (Shown(dock) != wanted)
                    dock->setVisible(wanted);
            }
        }
        // Bars not listed keep the fresh window's state; a name the window does not know is
        // skipped.
        for (const QString &bar : layout.HiddenBars)
            if (QToolBar *tb = w.ToolbarByName(bar))
                tb->hide();
        // Lets queued events settle so the docks' checked state and the painting are current
        // before checking, writing and grabbing.
        h.Wait(300);
        for (const QString &panel : layout.Panels)
            EXPECT_TRUE(Shown(w.DockByName(panel))) << panel.toStdString();
        const QString name = QString::fromLatin1(layout.Name);
        // The folder goes in with a trailing slash, as WorkspaceLayoutFile below also takes it.
        ASSERT_TRUE(w.WriteWorkspaceLayout(out + u'/', name));
        const QImage shot = h.Grab().scaledToWidth(320, Qt::SmoothTransformation);
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(WorkspaceLayoutFile(out + u'/', name, QStringLiteral(".png")), "PNG"));
    }
    // Runs after every layout is written; QFileInfo gives size 0 for a missing file, so a missing
    // or empty file fails here with its layout and extension.
    for (const TShippedLayout &layout : ShippedLayoutSpecs())
        for (const char *ext : {".lay", ".lmd", ".png"})
            EXPECT_GT(QFileInfo(out + u'/' + QString::fromLatin1(layout.Name) + QString::fromLatin1(ext)).size(), 0)
                << layout.Name << ext;
}

// Checks the files installed in the program data folder, not those the first test wrote, applying
// each layout through the layouts menu list.
TEST(ShippedLayouts, AreInstalledForTheUserAndBringTheirPanelsBack)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TQuarnfold &w = h.Window();
    // Read once; each name's position in this list is the row clicked.
    const QStringList listed = w.ListEntries(QStringLiteral("LayoutsMenuList"));
    for (const TShippedLayout &layout : ShippedLayoutSpecs()) {
        SCOPED_TRACE(layout.Name);
        const QString name = QString::fromLatin1(layout.Name);
        for (const char *ext : {".lay", ".lmd", ".png"})
            EXPECT_TRUE(QFile::exists(ProgramDataFolder() + QStringLiteral("/layouts/") + name + QString::fromLatin1(ext)));
        ASSERT_TRUE(listed.contains(name)) << listed.join(u'|').toStdString();
        // Layouts are applied one after another in one window, so each check also shows that
        // panels the previous layout showed are hidden again.
        w.ListClick(QStringLiteral("LayoutsMenuList"), int(listed.indexOf(name)));
        h.Wait(100);
        for (const TToolPanelSpec &spec : ToolPanelSpecs()) {
            const QString dock = QString::fromUtf16(spec.Name);
            // dockPanelSearch is left out of the comparison.
            if (QDockWidget *d = w.DockByName(dock); d && dock != u"dockPanelSearch")
                EXPECT_EQ(Shown(d), layout.Panels.contains(dock)) << dock.toStdString();
        }
        for (const QString &bar : layout.HiddenBars)
            EXPECT_FALSE(w.ToolbarByName(bar)->isVisible()) << bar.toStdString();
    }
}

// Walks the welcome wizard to its layouts page and checks the entries, the preselected one and the
// preview that follows the selection.
TEST(ShippedLayouts, WizardOffersThemWithTheirPictures)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TfmWelcome wizard(&h.Window());
    wizard.show();
    while (wizard.PageIndex() < 3)
        wizard.GoNext();
    h.Wait(100);
    auto *list = wizard.findChild<QListWidget *>(QStringLiteral("lstLayouts"));
    ASSERT_NE(list, nullptr);
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    // "Default" comes first, then the shipped names in alphabetical order, not the order of
    // ShippedLayoutSpecs.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Default"), QStringLiteral("Coding"), QStringLiteral("Full"),
                                  QStringLiteral("Normal")}));
    EXPECT_TRUE(list->isEnabled());
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Normal"));
    // The picture of the selected layout shows beside the list.
    auto *picture = wizard.findChild<QLabel *>(QStringLiteral("imgPreview"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    // A width above 100 rules out an empty or tiny pixmap.
    EXPECT_GT(picture->pixmap().width(), 100);
    // Another entry shows its own picture; "Default" has none.
    const QImage normal = picture->pixmap().toImage();
    list->setCurrentRow(1);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_NE(picture->pixmap().toImage(), normal);
    // Row 0 is "Default", which has no picture, so the label must be cleared, not left showing the
    // previous one.
    list->setCurrentRow(0);
    EXPECT_TRUE(picture->pixmap().isNull());
    list->setCurrentRow(3);
    const QImage shot = wizard.grab().toImage();
    // The screenshot is saved only when VELLUMO_SHOTS names a folder.
    if (qEnvironmentVariableIsSet("VELLUMO_SHOTS"))
        shot.save(qEnvironmentVariable("VELLUMO_SHOTS") + QStringLiteral("/wizard-layouts.png"));
    // Closes the wizard as rejected rather than accepted.
    wizard.reject();
}
