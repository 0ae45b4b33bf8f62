// The real main window, off-screen: its designed layout, the documents of
// the command line, the wiring of the documents' services and commands, and
// what a close writes and the next start restores.
#include "mainform.h"

#include "actionbinder.h"
#include "childform.h"
#include "codetext.h"
#include "childformmanager.h"
#include "dataactions.h"
#include "datamain.h"
#include "documentarea.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "mainlayout.h"
#include "commandstates.h"
#include "editorevents.h"
#include "interfacestyles.h"
#include "interfacestylesui.h"
#include "outlinepanel.h"
#include "pendingfiles.h"
#include "previewhost.h"
#include "qf_documents.h"
#include "statushelpers.h"

#include "appfolders.h"
#include "appsettings.h"
#include "constants.h"
#include "myunicode.h"
#include "registry.h"
#include "storedlists.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTreeView>
#include <QDropEvent>
#include <QUrl>
#include <QSignalSpy>
#include <QSplitter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

void Guarded_ApplyLight()
{
    for (int i = 0; i < InterfaceStyleCount; ++i)
        if (!InterfaceStyle(i).Dark) {
            ApplyInterfaceStyle(nullptr, i);
            return;
        }
}

class MainForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetRegistryFilePath(m_dir.filePath(QStringLiteral("registry.dat")));
        LayoutsFolder = m_dir.filePath(QStringLiteral("layouts")) + u'/';
        SettingsFolder = m_dir.filePath(QStringLiteral("settings")) + u'/';
        // Recovery copies go below the test's own folder.
        m_oldState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toUtf8());
        StartOpen = 0;
        for (const char *name : {"a.html", "b.css"}) {
            QFile f(m_dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(name) == "a.html" ? "<p>a</p>\n" : "p { color: red; }\n");
        }
        m_data = std::make_unique<TDataMain>();
        m_actions = std::make_unique<TDataActions>();
    }
    void TearDown() override
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_actions.reset();
        m_data.reset();
        SetRegistryFilePath(QString());
        if (m_oldState.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", m_oldState);
    }

    // Creates and shows the window; returns when its first show is done.
    TQuarnfold &Start(const QStringList &Params)
    {
        m_window = std::make_unique<TQuarnfold>(*m_actions, Params);
        QSignalSpy done(m_window.get(), &TQuarnfold::FirstShowDone);
        m_window->show();
        EXPECT_TRUE(done.wait(5000));
        return *m_window;
    }
    void Close()
    {
        m_window->close();
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString File(const char *Name) const { return m_dir.filePath(QString::fromLatin1(Name)); }

    QTemporaryDir m_dir;
    QByteArray m_oldState;
    std::unique_ptr<TDataMain> m_data;
    std::unique_ptr<TDataActions> m_actions;
    std::unique_ptr<TQuarnfold> m_window;
};

TEST_F(MainForm, DesignedMenusToolbarsPanesAndPanels)
{
    TQuarnfold &w = Start({});
    QStringList menus;
    for (QAction *a : w.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Search", "&Insert", "For&mat", "&CSS", "PHP", "&JavaScript",
                                  "Sc&ript", "&View", "T&ab", "&Project", "&Tools", "&Options", "M&acro", "&AI",
                                  "Plugins", "&Help"}));
    // Menu items are the actions' QActions, with their separators.
    const QList<QAction *> file = w.MenuByName(QStringLiteral("FileMenu"))->actions();
    ASSERT_GE(file.size(), 5);
    EXPECT_EQ(file[0], w.Binder().QActionFor(QStringLiteral("ActFileNew")));
    EXPECT_TRUE(file[4]->isSeparator());
    EXPECT_EQ(file[5], w.Binder().QActionFor(QStringLiteral("ActFileOpen")));
    // First start: which toolbars show, and where.
    struct Bar { const char *Name; bool Visible; Qt::ToolBarArea Area; };
    const Bar bars[] = {
        {"tbStandard", true, Qt::TopToolBarArea},     {"tbSearch", true, Qt::TopToolBarArea},
        {"tbHTML", true, Qt::TopToolBarArea},         {"tbFormatting", true, Qt::TopToolBarArea},
        {"tbTables", false, Qt::BottomToolBarArea},   {"tbForms", false, Qt::BottomToolBarArea},
        {"tbCSS", true, Qt::LeftToolBarArea},         {"tbJavaScript", false, Qt::BottomToolBarArea},
        {"tbPHP", false, Qt::BottomToolBarArea},      {"tbWeb", false, Qt::TopToolBarArea},
        {"tbNavigate", true, Qt::TopToolBarArea},     {"barAI", true, Qt::TopToolBarArea},
    };
    for (const Bar &b : bars) {
        QToolBar *tb = w.ToolbarByName(QString::fromLatin1(b.Name));
        ASSERT_NE(tb, nullptr) << b.Name;
        EXPECT_EQ(tb->isVisible(), b.Visible) << b.Name;
        EXPECT_EQ(w.toolBarArea(tb), b.Area) << b.Name;
    }
    // Standard and Search share row 1, HTML below them.
    EXPECT_EQ(w.ToolbarByName(QStringLiteral("tbStandard"))->y(), w.ToolbarByName(QStringLiteral("tbSearch"))->y());
    EXPECT_LT(w.ToolbarByName(QStringLiteral("tbStandard"))->y(), w.ToolbarByName(QStringLiteral("tbHTML"))->y());
    // Status panes, left to right, with their widths.
    const std::pair<const char *, int> panes[] = {{"StatusPanelPosition", 63}, {"StatusPanelModified", 75},
                                                  {"StatusPanelSize", 70},     {"StatusPanelEncoding", 55}};
    int x = -1;
    for (auto [name, width] : panes) {
        QLabel *l = w.StatusPane(QString::fromLatin1(name));
        ASSERT_NE(l, nullptr) << name;
        EXPECT_EQ(l->width(), width) << name;
        EXPECT_GT(l->x(), x) << name;
        x = l->x();
    }
    EXPECT_GT(w.StatusPane(QStringLiteral("StatusPanelMain"))->x(), x);
    EXPECT_EQ(w.StatusPane(QStringLiteral("StatusPanelProject"))->width(), 156);
    EXPECT_EQ(w.StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("no project loaded"));
    // Nine tool panels, none shown without a dock layout.
    for (const TToolPanelSpec &p : ToolPanelSpecs()) {
        QDockWidget *d = w.DockByName(QString::fromUtf16(p.Name));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf16(p.Caption));
        EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
    }
    EXPECT_EQ(ToolPanelSpecs().size(), 9);
    // View > Toolbars lists every toolbar and shows or hides it.
    const QStringList toolbars = w.ListEntries(QStringLiteral("ToolbarsMenu"));
    ASSERT_EQ(toolbars.size(), 12);
    EXPECT_EQ(toolbars.value(4), QStringLiteral("HTML Tables"));
    w.ListClick(QStringLiteral("ToolbarsMenu"), 4);
    EXPECT_TRUE(w.ToolbarByName(QStringLiteral("tbTables"))->isVisible());
    // The main menu as text, lists by their entries.
    w.Environment.RecentFiles.Items = {QStringLiteral("/gone/x.html"), File("a.html")};
    const QString dump = w.DumpMainMenuAsText();
    EXPECT_TRUE(dump.startsWith(QStringLiteral("File\r\n    New\r\n")));
    EXPECT_TRUE(dump.contains(QStringLiteral("\r\n    Reopen\r\n        ") + File("a.html") + QStringLiteral("\r\n")));
    EXPECT_FALSE(dump.contains(QStringLiteral("/gone/x.html"))); // a deleted file leaves Reopen
    EXPECT_TRUE(dump.contains(QStringLiteral("\r\nFormat\r\n")));
    EXPECT_TRUE(dump.contains(QStringLiteral("\r\n    Change Character Case\r\n        ")));
    EXPECT_TRUE(dump.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(dump.count(QRegularExpression(QStringLiteral("(^|\n)\\S"))), 18);
    // StartOpen 0 without files: one new document.
    EXPECT_EQ(DocumentManager().FormCount(), 1);
    Close();
}

TEST_F(MainForm, CommandLineFilesAndTheDocumentsWiring)
{
    TQuarnfold &w = Start({File("a.html"), QStringLiteral("-nocheckfreezes"), File("b.css")});
    // Each parameter is one file; switches are no names.
    ASSERT_EQ(DocumentManager().FormCount(), 2);
    EXPECT_EQ(DocumentManager().GetChild(0)->FName, File("a.html"));
    EXPECT_EQ(DocumentManager().GetChild(1)->FName, File("b.css"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vellumo 2025 - [") + DocumentManager().GetChild(1)->Caption() + u']');
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("b.css]")));
    QApplication::processEvents();
    // The documents write the real status panes, 1-based.
    EXPECT_EQ(w.StatusPane(QStringLiteral("StatusPanelPosition"))->text(), QStringLiteral("1 : 1"));
    EXPECT_FALSE(w.StatusPane(QStringLiteral("StatusPanelEncoding"))->text().isEmpty());
    SetStatusText(QStringLiteral("hello"), 1);
    EXPECT_EQ(w.StatusPane(QStringLiteral("StatusPanelMain"))->text(), QStringLiteral("hello"));
    EXPECT_TRUE(w.StatusPane(QStringLiteral("StatusPanelMain"))->font().bold());
    // The status bar's encoding menu changes the active document's encoding.
    QMenu *encodings = w.MenuByName(QStringLiteral("EncodingPopup"));
    ASSERT_NE(encodings, nullptr);
    QAction *utf16 = encodings->findChild<QAction *>(QStringLiteral("cmdEncUcs2"));
    ASSERT_NE(utf16, nullptr);
    utf16->trigger();
    EXPECT_EQ(w.StatusPane(QStringLiteral("StatusPanelEncoding"))->text(), QStringLiteral("UTF-16"));
    EXPECT_EQ(EncodingToType(DocumentManager().ActiveChild()->TextEncoding, 255), 3);
    encodings->findChild<QAction *>(QStringLiteral("cmdEncUtf8"))->trigger();
    w.EncodingPopupPopup();
    EXPECT_TRUE(encodings->findChild<QAction *>(QStringLiteral("cmdEncUtf8"))->isChecked());
    EXPECT_FALSE(encodings->findChild<QAction *>(QStringLiteral("cmdEncAnsi"))->isChecked());
    // Commands with a handler run; those of later features stay disabled,
    // with or without a handler.
    QAction *save = w.Binder().QActionFor(QStringLiteral("ActFileSave"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(w.Binder().QActionFor(QStringLiteral("ActFind"))->isEnabled());
    EXPECT_FALSE(w.Binder().QActionFor(QStringLiteral("ActCSSFont"))->isEnabled());
    // The recent lists are the environment's.
    EXPECT_EQ(w.Environment.RecentFiles.Items.value(0), File("b.css"));
    // Command keys in the window run their command: Ctrl+S saves.
    TChildForm *css = DocumentManager().ActiveChild();
    css->Editor->Editor().SetSelStart(0);
    QTest::keyClicks(css->Editor, QStringLiteral("x"));
    EXPECT_TRUE(css->Document().Source().Modified());
    QApplication::setActiveWindow(&w);
    css->Editor->setFocus();
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(css->Document().Source().Modified());
    QFile saved(File("b.css"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("\xEF\xBB\xBFxp {")); // UTF-8 with its mark, as chosen above
    // Ctrl+Tab switches documents; it types nothing.
    {
        TChildForm *before = DocumentManager().ActiveChild();
        const QString text = before->Editor->Editor().Lines()->GetStr(0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_NE(DocumentManager().ActiveChild(), before);
        EXPECT_EQ(before->Editor->Editor().Lines()->GetStr(0), text);
        DocumentManager().ActiveChild() == before ? void() : before->Show();
        QApplication::processEvents();
        before->Editor->setFocus();
        QApplication::processEvents();
    }
    // Close runs through the window's own command.
    w.Binder().QActionFor(QStringLiteral("ActClose"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(DocumentManager().ActiveChild()->FName, File("a.html"));
    EXPECT_EQ(m_data->GetLastClosedTab(), File("b.css"));
    // Hand-overs and the pending queue open through the documents.
    w.PendingFiles().Add({File("b.css")});
    QTRY_COMPARE_WITH_TIMEOUT(DocumentManager().FormCount(), 2, 3000);
    // Dropped files open at once; folders are skipped.
    QFile c(File("c.js"));
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.close();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(m_dir.path()), QUrl::fromLocalFile(File("c.js"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_EQ(DocumentManager().FormCount(), 3);
    EXPECT_EQ(DocumentManager().ActiveChild()->FName, File("c.js"));
    Close();
}

// The window drives the document layer's recovery copies, takes the command
// states its documents push, and switches the interface style from its menu.
TEST_F(MainForm, RecoveryCopiesCommandStatesAndInterfaceStyle)
{
    TQuarnfold &w = Start({File("a.html")});
    TChildForm *doc = DocumentManager().ActiveChild();
    ASSERT_NE(doc, nullptr);
    // A modified document is copied by the window's 3000 ms tick.
    doc->Editor->Editor().SetSelStart(0);
    QTest::keyClicks(doc->Editor, QStringLiteral("typed"));
    ASSERT_TRUE(doc->Document().Source().Modified());
    EXPECT_TRUE(w.RecoveryTimer.isActive());
    EXPECT_EQ(w.RecoveryTimer.interval(), 3000);
    const QString folder = GetRecoveryFolder();
    QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files).contains(QStringLiteral("tabs.dat")), 10000);
    // The states a document pushes reach the actions.
    TAction *find = m_actions->FindAction(QStringLiteral("ActFind"));
    ASSERT_NE(find, nullptr);
    PushCommandStates({{QStringLiteral("ActFind"), false, false}});
    EXPECT_FALSE(find->Enabled());
    PushCommandStates({{QStringLiteral("ActFind"), true, false}});
    EXPECT_TRUE(find->Enabled());
    // A right click's menu is the window's editor menu; auto-replace reads
    // the environment's list.
    ASSERT_TRUE(ShowEditorPopupMenuHook);
    ShowEditorPopupMenuHook(w.mapToGlobal(QPoint(200, 200)), false);
    QMenu *editorMenu = w.MenuByName(QStringLiteral("PopupMenu"));
    ASSERT_NE(editorMenu, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(editorMenu->isVisible(), 2000);
    editorMenu->hide();
    ASSERT_TRUE(AutoReplaceListHook);
    EXPECT_EQ(AutoReplaceListHook(), &w.Environment.AutoReplace.Items);
    // Flat Dark from the Interface Style menu darkens the window.
    QMenu *styles = w.MenuByName(QStringLiteral("StyleMenu"));
    ASSERT_NE(styles, nullptr);
    emit styles->aboutToShow();
    QAction *dark = nullptr;
    for (QAction *a : styles->actions())
        if (a->text().contains(QStringLiteral("Dark")) && !a->text().contains(QStringLiteral("Blue")))
            dark = a;
    ASSERT_NE(dark, nullptr);
    dark->trigger();
    EXPECT_TRUE(InterfaceStyle(UIStyle2).Dark);
    EXPECT_LT(qApp->palette().color(QPalette::Window).lightness(), 100);
    // Back to the light style for the tests after this one.
    Guarded_ApplyLight();
    // A proper close leaves no recovery copies.
    doc->Document().Source().SetModified(false);
    Close();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(MainForm, TheActionsReadTheActiveDocumentThroughTheCodeModels)
{
    Start({File("a.html"), File("b.css")});
    // The style sheet: its text with CR LF breaks, the rule around the caret.
    const QString css = m_actions->Document.DocumentText();
    EXPECT_EQ(css, QStringLiteral("p { color: red; }\r\n\r\n")); // the last, empty line too
    auto doc = m_actions->Document.ActiveDocument();
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->DocumentType, 3);
    const int start = m_actions->Document.FindEnclosingRuleStart(css, 8);
    EXPECT_EQ(start, 3);
    QStringList params;
    EXPECT_TRUE(m_actions->Document.ParseStyleData(css, start, params));
    EXPECT_EQ(params, QStringList{QStringLiteral("color=red")});
    // The code-view tabs wrap round at both ends.
    QTabBar *views = DocumentManager().ActiveChild()->TabSet;
    ASSERT_TRUE(views && views->isVisible() && views->count() == 4);
    views->setCurrentIndex(3);
    m_window->NextCodeView();
    EXPECT_EQ(views->currentIndex(), 0);
    m_window->PreviousCodeView();
    EXPECT_EQ(views->currentIndex(), 3);
    views->setCurrentIndex(0);
    // The page: the tag around the caret.
    TChildForm *page = DocumentManager().GetChild(0);
    page->Show();
    QApplication::processEvents();
    page->Editor->Editor().SetSelStart(4);
    TCaretTag tag;
    EXPECT_FALSE(m_actions->Document.ReadTagAtCaret(tag)); // between the tags
    page->Editor->Editor().SetSelStart(2);
    ASSERT_TRUE(m_actions->Document.ReadTagAtCaret(tag));
    EXPECT_EQ(tag.Name, QStringLiteral("p"));
    Close();
}

TEST_F(MainForm, CloseWritesTheOpenDocumentsAndTheNextStartRestoresThem)
{
    // The setting is stored at exit and read at the next start.
    StartOpen = 1;
    {
        TQuarnfold &w = Start({File("a.html"), File("b.css")});
        // A page chosen to preview a style sheet in is remembered too.
        RecentCssPreviewPages.prepend(File("a.html"));
        // An untitled document is never listed.
        w.NewDocument();
        DocumentManager().GetChild(0)->Show();
        QApplication::processEvents();
        Close();
    }
    QStringList open;
    ASSERT_TRUE(LoadRecentList(open, ProductKey + QStringLiteral("Open Documents"), false));
    EXPECT_EQ(open, (QStringList{File("a.html"), File("b.css")}));
    EXPECT_EQ(OpenDocIndex, 0);
    EXPECT_TRUE(QFile::exists(LayoutsFolder + QStringLiteral("Default.lmd")));
    EXPECT_FALSE(QFile::exists(LayoutsFolder + QStringLiteral("docs.xml")));
    QStringList recent;
    ASSERT_TRUE(LoadRecentList(recent, ProductKey + QStringLiteral("MRU\\Files"), false));
    EXPECT_TRUE(recent.contains(File("a.html")));
    QStringList pages;
    ASSERT_TRUE(LoadRecentList(pages, ProductKey + QStringLiteral("Tools\\CSS Preview"), false));
    EXPECT_EQ(pages.value(0), File("a.html"));
    RecentCssPreviewPages.clear();

    StartOpen = 0;
    OpenDocIndex = 1;
    {
        TQuarnfold &w = Start({});
        ASSERT_EQ(DocumentManager().FormCount(), 2);
        EXPECT_EQ(DocumentManager().ActiveChild()->FName, File("a.html"));
        EXPECT_EQ(RecentCssPreviewPages.value(0), File("a.html"));
        // A split arrangement is kept in "docs.xml".
        w.DocumentArea()->SplitPanel(DocumentManager().GetChild(1)->Panel(), Qt::Horizontal);
        EXPECT_TRUE(qobject_cast<QSplitter *>(w.DocumentArea()->RootZone()));
        Close();
    }
    ASSERT_TRUE(QFile::exists(LayoutsFolder + QStringLiteral("docs.xml")));
    {
        TQuarnfold &w = Start({});
        ASSERT_EQ(DocumentManager().FormCount(), 2);
        // The zones come back once the documents exist.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QSplitter *>(w.DocumentArea()->RootZone()) != nullptr, 3000);
        EXPECT_EQ(w.DocumentArea()->TabZones().size(), 2);
        Close();
    }
}

TEST_F(MainForm, DockLayoutAndHiddenPanelsSurviveARestart)
{
    {
        TQuarnfold &w = Start({});
        // A panel through its command, another one through its dock (the
        // Library's command waits for its panel).
        w.Binder().QActionFor(QStringLiteral("ActCodeExplorer"))->trigger();
        w.DockByName(QStringLiteral("dockPanelLibrary"))->show();
        QApplication::processEvents();
        EXPECT_TRUE(w.DockByName(QStringLiteral("dockPanelCodeExplorer"))->isVisible());
        EXPECT_TRUE(m_actions->FindAction(QStringLiteral("ActCodeExplorer"))->Checked());
        EXPECT_TRUE(m_actions->FindAction(QStringLiteral("ActLibrary"))->Checked());
        Close();
    }
    {
        TQuarnfold &w = Start({});
        EXPECT_TRUE(w.DockByName(QStringLiteral("dockPanelCodeExplorer"))->isVisible());
        EXPECT_TRUE(w.DockByName(QStringLiteral("dockPanelLibrary"))->isVisible());
        EXPECT_FALSE(w.DockByName(QStringLiteral("dockPanelInspector"))->isVisible());
        // Hide Panels closes them and remembers them across the restart.
        w.Binder().QActionFor(QStringLiteral("ActHidePanels"))->trigger();
        EXPECT_FALSE(w.DockByName(QStringLiteral("dockPanelCodeExplorer"))->isVisible());
        EXPECT_FALSE(w.DockByName(QStringLiteral("dockPanelLibrary"))->isVisible());
        EXPECT_TRUE(HidePanels);
        Close();
    }
    ASSERT_TRUE(QFile::exists(LayoutsFolder + QStringLiteral("HiddenPanels.ini")));
    {
        TQuarnfold &w = Start({});
        EXPECT_FALSE(w.DockByName(QStringLiteral("dockPanelLibrary"))->isVisible());
        EXPECT_TRUE(m_actions->FindAction(QStringLiteral("ActHidePanels"))->Checked());
        // Showing a panel ends Hide Panels and brings the hidden ones back.
        w.Binder().QActionFor(QStringLiteral("ActCodeExplorer"))->trigger();
        EXPECT_FALSE(HidePanels);
        EXPECT_TRUE(w.DockByName(QStringLiteral("dockPanelLibrary"))->isVisible());
        EXPECT_TRUE(w.DockByName(QStringLiteral("dockPanelCodeExplorer"))->isVisible());
        EXPECT_FALSE(w.DockByName(QStringLiteral("dockPanelInspector"))->isVisible());
        Close();
    }
}

} // namespace

TEST_F(MainForm, TheOutlinePanelFollowsTheDocuments)
{
    TQuarnfold &w = Start({File("b.css")});
    QDockWidget *dock = w.DockByName(QStringLiteral("dockPanelCodeExplorer"));
    ASSERT_NE(dock, nullptr);
    auto *panel = qobject_cast<TOutlinePanel *>(dock->widget());
    ASSERT_NE(panel, nullptr);
    dock->show();
    QApplication::processEvents();
    TChildForm *css = DocumentManager().ActiveChild();
    ASSERT_EQ(css->FName, File("b.css"));

    // A node's text dragged from the tree goes in at the editor's caret;
    // other drags are not taken for the outline's.
    QMimeData data;
    data.setText(QStringLiteral(".dropped"));
    css->Editor->Editor().SetSelStart(0);
    EXPECT_TRUE(PanelDragDropHook(&data, panel->Tree(), false, css));
    EXPECT_FALSE(css->Document().Source().Modified());
    EXPECT_TRUE(PanelDragDropHook(&data, panel->Tree(), true, css));
    EXPECT_TRUE(CodeText(*css->Editor->Editor().Lines()).startsWith(QStringLiteral(".dropped")));
    QObject other;
    EXPECT_FALSE(PanelDragDropHook(&data, &other, true, css));

    // Closing the active tab while the panel shows empties the tree (no
    // other document takes its place here).
    panel->Execute(true);
    ASSERT_GT(panel->Explorer().Model().rowCount(), 0);
    css->Document().Source().SetModified(false);
    ASSERT_TRUE(css->CloseWindow());
    QApplication::processEvents();
    EXPECT_EQ(panel->Explorer().Model().rowCount(), 0);
}
