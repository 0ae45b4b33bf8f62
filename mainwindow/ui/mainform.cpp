/*
 * Implements the main window. The constructor builds the menus, toolbars, status bar and dock
 * panels from the designed layout tables, and FormCreate then loads the environment and settings,
 * binds the commands and restores the stored dock, toolbar and popup layouts over the designed
 * ones. The first show runs FormShow from a zero timer, which opens the documents and ends the
 * docks' loading phase. closeEvent asks FormCloseQuery whether the documents may close and then
 * runs FormClose; the destructor saves what remains and clears every application-wide hook the
 * window set. Menus, toolbars, panes, boxes and placed actions are kept in maps by name, which the
 * named-item methods and the menu lists (rebuilt on each opening through ListEntries and
 * ListClick) look up.
 */
#include "mainform.h"

#include "commandicons.h"
#include "filenames.h"
#include "openfiledialog.h"
#include "floatingdocuments.h"
#include "remotesettingshooks.h"
#include "newdocuments.h"
#include "plannedcommands.h"
#include "cmd_ai.h"
#include "cmd_codetools.h"
#include "cmd_tidy.h"
#include "cmd_validators.h"
#include "networkcommands.h"
#include "settingstransfer.h"
#include "cmd_authoring.h"
#include "cmd_css.h"
#include "cmd_markup.h"
#include "cmd_preview.h"
#include "cmd_preferences.h"
#include "cmd_completion.h"
#include "cmd_spelling.h"
#include "previewhost.h"

#include "actionbinder.h"
#include "appmessages.h"
#include "childform.h"
#include "childformmanager.h"
#include "datamainui.h"
#include "services.h"
#include "cmd_everyday_ui.h"
#include "dataactions.h"
#include "datamain.h"
#include "docrecovery.h"
#include "interfacestyles.h"
#include "interfacestylesui.h"
#include "keyboardshortcuts.h"
#include "keyroutingfilter.h"
#include "layoutsdialog.h"
#include "macros.h"
#include "customizemenu.h"
#include "shortcutsdialog.h"
#include "uireplacementsui.h"
#include "uireplacements.h"
#include "uitexts.h"
#include "workspacelayouts.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "documentarea.h"
#include "documenthost.h"
#include "mainlayout.h"
#include "outlinehost.h"
#include "editprocs_css.h"
#include "pendingfiles.h"
#include "qf_documents.h"
#include "startup.h"
#include "statushelpers.h"

#include "appfolders.h"
#include "appsettings.h"
#include "constants.h"
#include "filetypes.h"
#include "newdocs.h"
#include "myunicode.h"
#include "paths.h"
#include "programfolder.h"
#include "settingsstore.h"
#include "storedlists.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QStatusTipEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QSaveFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QTabBar>
#include <QKeyEvent>
#include <QMimeData>
#include <QSessionManager>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <exception>

// Installs the documents' services (status bar, title, timers, recent lists,
// closed tabs, dialogs) with this window's; mainform_hooks.cpp.
void InstallMainWindowDocumentHooks(TQuarnfold *Window);
// Undoes InstallMainWindowDocumentHooks; the destructor calls it so the documents no longer reach
// into a window that is going away.
void ResetMainWindowDocumentHooks();
// The settings read and write the window's placement through these.
void InstallMainWindowPlacementHooks(TQuarnfold *Window);
// The documents' open batch (recent lists merged once at its end).
void BeginDocumentOpenBatch();
// Pairs with BeginDocumentOpenBatch; ReopenOpenDocuments wraps all of its opens between the two
// calls.
void EndDocumentOpenBatch();

// Shared with the rest of the window: FormCreate resets it, FlagDocksLoading stays true from there
// until FormShow ends (and while ApplyWorkspaceLayout restores a state), and the Hide Panels lists
// live here.
TLayoutSettings LayoutSettings;

namespace {

// Set first thing in the constructor and cleared in the destructor only when it still points at
// that window; Instance() returns it, null before and after.
TQuarnfold *gMainWindow = nullptr;

// The project pane's text from FormCreate on.
const QString NoProjectLoaded = QStringLiteral("no project loaded");
// The first entry of the line-spacing list: no value.
const QString CssLineSpacingDefault = QStringLiteral("default");

// The bar manager's item categories.
constexpr int BarCategories = 25;

// An empty name or one starting with '*' (for example "*Untitled1") counts as untitled: such
// documents are left out of the saved open-documents list and never give the open dialog its
// folder.
bool IsUntitledName(const QString &Name) { return Name.isEmpty() || Name.startsWith(u'*'); }

// Runs Step and reports any exception on stderr with What as the step's name (e.g. "vellumo:
// saving the macros failed: ..."), then returns normally, so the next load or save step still
// runs.
template <typename F>
void Guarded(const char *What, F &&Step)
{
    try {
        Step();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vellumo: %s failed: %s\n", What, e.what());
    } catch (...) {
        std::fprintf(stderr, "vellumo: %s failed\n", What);
    }
}

// Drop-down menus of toolbar buttons.
struct TDropDown { const char16_t *Item; const char16_t *Popup; };
// Toolbar items that get a popup menu in DecorateToolbar; the pair is skipped on a bar where
// either the button or the popup menu is missing.
constexpr TDropDown DropDowns[] = {
    {u"ActFileNew", u"NewDocPopup"},
    {u"ActFileOpen", u"MRUPopup"},
    {u"cmdPreviewIn", u"PreviewPopup"},
    {u"ActTidyRun", u"TidyPopup"},
};

// Any value outside the four sides falls back to the top area.
Qt::ToolBarArea AreaOf(TToolbarSide Side)
{
    switch (Side) {
    case TToolbarSide::Top: return Qt::TopToolBarArea;
    case TToolbarSide::Bottom: return Qt::BottomToolBarArea;
    case TToolbarSide::Left: return Qt::LeftToolBarArea;
    case TToolbarSide::Right: return Qt::RightToolBarArea;
    }
    return Qt::TopToolBarArea;
}

} // namespace

// The order decides the docks' creation order, and with it which dock of an area the later ones of
// that area are tabbed onto. An empty Command means no command is bound to the panel and no check
// mark follows it.
const QList<TToolPanelSpec> &ToolPanelSpecs()
{
    static const QList<TToolPanelSpec> specs = {
        {u"dockPanelClipboard", u"Clipboard", u""},
        {u"dockPanelLanguageBrowser", u"Language Browser", u"ActWinObjects"},
        {u"dockPanelOutput", u"Messages", u"ActWinOutput"},
        {u"dockPanelFileExplorer", u"File Explorer", u"ActFileExplorer"},
        {u"dockPanelInspector", u"Inspector", u"ActInspector"},
        {u"dockPanelLibrary", u"Library", u"ActLibrary"},
        {u"dockPanelCodeExplorer", u"Code Explorer", u"ActCodeExplorer"},
        {u"dockPanelAIChat", u"AI Chat", u"ActAIChat"},
        {u"dockPanelSearch", u"Search", u""},
    };
    return specs;
}

// The document layer's code features (one bit each: inspector, explorer,
// markup, objects, CSS toolbar) as the action module's set.
void InvokeActionCodeFeatures(unsigned DocumentFeatures)
{
    // Without an action module the document features are dropped.
    TDataActions *module = DataActions();
    if (!module)
        return;
    static const TCodeFeature map[] = {TCodeFeature::cfInspector, TCodeFeature::cfExplorer, TCodeFeature::cfMarkup,
                                       TCodeFeature::cfObjects, TCodeFeature::cfCssToolbar,
                                       TCodeFeature::cfCssPreview};
    TCodeFeatures set = 0;
    // Bit i of DocumentFeatures selects map[i]: 0b101 gives the inspector and markup features;
    // bits past the table's end are ignored.
    for (unsigned i = 0; i < std::size(map); ++i)
        if (DocumentFeatures & (1u << i))
            set |= CodeFeature(map[i]);
    module->InvokeCodeFeatures(set);
}

void EnableActionsFromDocuments()
{
    // Nothing happens before the action module exists.
    if (TDataActions *module = DataActions())
        module->EnableActions();
}

// The window while one exists; null otherwise (see gMainWindow).
TQuarnfold *TQuarnfold::Instance() { return gMainWindow; }

// The steps run in order: widgets first, then FormCreate (which restores states that name those
// widgets), then the filters, whose order decides which one sees a key first.
TQuarnfold::TQuarnfold(TDataActions &Actions, const QStringList &Params, TProgramStart *Start, QWidget *Parent)
    : QMainWindow(Parent), FActions(Actions), FParams(Params), FStart(Start)
{
    // Set before anything else so code reached during construction through Instance() already
    // finds the window.
    gMainWindow = this;
    // The widgets below take the interface style as they are made (the
    // settings' style, once read, is applied again in FormCreate and only
    // restyles them when it differs).
    // The command icons: breeze and the program's own web-command icons.
    InstallCommandIcons(InterfaceStyle(ClampInterfaceStyle(UIStyle2)).Dark);
    Guarded("applying the interface style", [] { ApplyInterfaceStyle(nullptr, UIStyle2); });
    setObjectName(QStringLiteral("Quarnfold"));
    setWindowTitle(ApplicationTitle());
    setDockOptions(AnimatedDocks | AllowTabbedDocks | AllowNestedDocks);
    // The binder gives each action of the module its QAction, which menus and toolbars share.
    FBinder = std::make_unique<TActionBinder>(FActions, this);
    // Only items the binder knows get their icon; names without a QAction are skipped.
    for (const QString &item : CommandIconItems())
        if (QAction *a = FBinder->QActionFor(item))
            a->setIcon(CommandIcon(item));
    // The document area exists before the settings are read; its tab options are applied again in
    // FormCreate once they are.
    FArea = new TDocumentArea(this);
    setCentralWidget(FArea);
    // Menus come before the toolbars: toolbar menu buttons reuse BuildMenu's cached menus, and
    // DecorateToolbar looks the drop-down popups up in FMenus.
    BuildMenus();
    BuildToolbars();
    BuildStatusBar();
    BuildDocks();
    resize(1084, 631);
    // Run after every dock and toolbar exists, since the dock layout it restores refers to them by
    // object name.
    FormCreate();
    // Installed on the application, so eventFilter sees every object's events; it acts only on
    // mouse releases over the project and encoding panes.
    qApp->installEventFilter(this);
    // Keys reach their target in the routing order: editing keys stay in the
    // box being typed in, clipboard keys go to the focused editor, then the
    // user's snippet and macro keys, then the commands. Installed before the
    // message filter below, which therefore sees Ctrl+Tab first.
    InstallKeyRouting(this, FActions);
    // Ctrl+Tab and the code-view keys of the documents.
    FMessageFilter = new TAppMessageFilter(this);
    // The message filter reaches the window and the active document only through these callbacks.
    FMessageFilter->MainWindow = [this]() -> QWidget * { return this; };
    FMessageFilter->ActiveDocument = []() -> QWidget * { return DocumentManager().ActiveChild(); };
    FMessageFilter->PreviousCodeView = [this] { PreviousCodeView(); };
    FMessageFilter->NextCodeView = [this] { NextCodeView(); };
    FMessageFilter->Install();
}

// Steps the active document's code-view tabs backwards with wrap-around: with 3 tabs, index 0 goes
// to 2. Does nothing without an active document or while its tab set is missing, hidden or empty.
void TQuarnfold::PreviousCodeView()
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w || !w->TabSet || !w->TabSet->isVisible() || w->TabSet->count() == 0)
        return;
    const int i = w->TabSet->currentIndex();
    // i <= 0 also covers -1 (no current tab), which goes to the last tab.
    w->TabSet->setCurrentIndex(i <= 0 ? w->TabSet->count() - 1 : i - 1);
}

// Steps forwards with wrap-around: with 3 tabs, index 2 goes to 0; same conditions as
// PreviousCodeView.
void TQuarnfold::NextCodeView()
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w || !w->TabSet || !w->TabSet->isVisible() || w->TabSet->count() == 0)
        return;
    const int i = w->TabSet->currentIndex();
    w->TabSet->setCurrentIndex(i >= w->TabSet->count() - 1 ? 0 : i + 1);
}

// Order matters: background services stop, then the settings and layouts are saved, then filters
// and hooks are cleared, and the global pointer goes last.
TQuarnfold::~TQuarnfold()
{
    // The agents' servers close and the terminals' programs end with the
    // window.
    if (AIServices().StopCodexServers)
        AIServices().StopCodexServers();
    // Only one of the two runs: the agent servers' stop hook when it is set, the terminals'
    // shutdown hook otherwise.
    if (AIServices().StopAgentServers)
        AIServices().StopAgentServers();
    else if (AIServices().ShutdownAllTerminals)
        AIServices().ShutdownAllTerminals();
    // FormDestroy: each save in its own guard.
    StopNetworkWork();
    // FormClose has already run when closeEvent accepted a close; FClosed keeps it from saving the
    // environment and dock layout a second time.
    if (!FClosed)
        FormClose();
    // The hidden panels' file is written only while Hide Panels is on.
    if (HidePanels)
        Guarded("saving the hidden panels", [this] { SaveHiddenPanels(); });
    // The saved macros are written and freed with the window, not at the
    // process's end when what their file writer needs is gone.
    Guarded("saving the macros", [] { ResetMacros(); });
    Guarded("saving the FTP sites", [] {
        if (RemoteSettingsHooks.Save)
            RemoteSettingsHooks.Save();
    });
    // The toolbars, then the editor's and the document tab's popup menus.
    Guarded("saving the toolbar and menu layouts", [this] {
        // The folder is created first, since the layouts may be written before anything else
        // created it.
        const QString dir = LayoutsDir();
        QDir().mkpath(dir);
        // The || chain stops at the first failure, so one message covers all three files.
        if (!SaveToolbarLayout(dir + QStringLiteral("Default.lay"))
            || !SavePopupMenuLayout(PopupLayoutFile(QStringLiteral("PopupMenu")), QStringLiteral("PopupMenu"))
            || !SavePopupMenuLayout(PopupLayoutFile(QStringLiteral("TaskbarPopup")), QStringLiteral("TaskbarPopup")))
            std::fprintf(stderr, "vellumo: the toolbar and menu layouts could not be saved\n");
    });
    // Removed before the hooks below are cleared, so no event reaches this window's filter past
    // this point.
    qApp->removeEventFilter(this);
    // The action module stops placing menu items in this window.
    FActions.SetMainWindowItems(nullptr);
    if (FClipboardListener)
        FClipboardListener->StopClipboardMonitoring();
    // Cleared so the settings code cannot ask a destroyed window for its placement.
    GetMainWindowPlacementHook = nullptr;
    SetMainWindowPlacementHook = nullptr;
    ResetMainWindowDocumentHooks();
    OpenFileHook = nullptr;
    OpenFileListHook = nullptr;
    DarkModeHooks.MainFormCreating = nullptr;
    DarkModeHooks.ReportStatus = nullptr;
    FinishNetworkCommands();
    // A newer window that already took the pointer keeps it.
    if (gMainWindow == this)
        gMainWindow = nullptr;
}

// ---------------------------------------------------------------------------
// Building the designed layout

void TQuarnfold::AddItem(QMenu *Menu, const TLayoutItem &Item)
{
    // Items come in four kinds: without a caption, an action of the module; with one, a submenu
    // when a menu spec has that name, a window command when the name starts with "cmd", else a
    // list slot.
    if (Item.SeparatorBefore)
        Menu->addSeparator();
    const QString name = QString::fromUtf16(Item.Name);
    // A captionless item names a module action; an unknown name adds nothing.
    if (!Item.Caption) {
        if (QAction *a = FBinder->QActionFor(name))
            Menu->addAction(a);
        return;
    }
    const QString caption = QString::fromUtf16(Item.Caption);
    // BuildMenu's cache makes a menu named in several places the same QMenu in each.
    if (MainLayout::FindMenu(name)) {
        Menu->addMenu(BuildMenu(name, caption));
        return;
    }
    if (name.startsWith(u"cmd")) {
        // A command of the window itself.
        auto *a = new QAction(caption, Menu);
        a->setObjectName(name);
        Menu->addAction(a);
        // Kept by name: BindCommands later connects the encoding commands and disables the rest.
        FWindowCommands.insert(name, a);
        return;
    }
    // A list: its entries are put before an invisible marker when the menu opens.
    auto *marker = new QAction(caption, Menu);
    marker->setObjectName(name);
    marker->setVisible(false);
    Menu->addAction(marker);
    // The slot starts with no entries; RefreshLists fills it each time the menu opens.
    FListSlots.append({Menu, marker, name, {}});
}

// Built once per name: a second call returns the cached menu and ignores Caption, so the first
// caller's caption stays.
QMenu *TQuarnfold::BuildMenu(const QString &Name, const QString &Caption)
{
    if (QMenu *m = FMenus.value(Name))
        return m;
    auto *menu = new QMenu(Caption, this);
    menu->setObjectName(Name);
    FMenus.insert(Name, menu);
    if (const TMenuSpec *spec = MainLayout::FindMenu(Name))
        FillMenu(menu, *spec);
    // Connected only when the menu is first built, so each opening refreshes its lists once.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { RefreshLists(menu); });
    return menu;
}

void TQuarnfold::FillMenu(QMenu *Menu, const TMenuSpec &Spec)
{
    for (int i = 0; i < Spec.Count; ++i)
        AddItem(Menu, Spec.Items[i]);
}

// The menu bar's menus are the items of the "barMainMenu" toolbar spec; without that spec the bar
// stays empty.
void TQuarnfold::BuildMenus()
{
    const TToolbarSpec *bar = MainLayout::FindToolbar(QStringLiteral("barMainMenu"));
    menuBar()->setObjectName(QStringLiteral("barMainMenu"));
    for (int i = 0; bar && i < bar->Count; ++i)
        menuBar()->addMenu(BuildMenu(QString::fromUtf16(bar->Items[i].Name), QString::fromUtf16(bar->Items[i].Caption)));
    // Popup menus have no title and are stored directly in FMenus rather than through BuildMenu.
    for (int i = 0; i < MainLayout::PopupCount(); ++i) {
        const TMenuSpec &spec = MainLayout::Popup(i);
        auto *menu = new QMenu(this);
        menu->setObjectName(QString::fromUtf16(spec.Name));
        FMenus.insert(menu->objectName(), menu);
        FillMenu(menu, spec);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { RefreshLists(menu); });
    }
    // Menus of the layout that no other menu names (filled at run time).
    for (int i = 0; i < MainLayout::MenuCount(); ++i)
        BuildMenu(QString::fromUtf16(MainLayout::Menu(i).Name), QString::fromUtf16(MainLayout::Menu(i).Caption));
}

void TQuarnfold::BuildToolbars()
{
    // Side by side, each side's rows from the window's edge inwards.
    for (TToolbarSide side : {TToolbarSide::Top, TToolbarSide::Bottom, TToolbarSide::Left, TToolbarSide::Right}) {
        // One pass per side; each pass collects that side's bars, sorts them by row and adds them
        // row by row.
        QList<const TToolbarSpec *> bars;
        for (int i = 0; i < MainLayout::ToolbarCount(); ++i) {
            const TToolbarSpec &t = MainLayout::Toolbar(i);
            if (t.Side == side && QStringView(t.Name) != u"barMainMenu")
                bars << &t;
        }
        // stable_sort keeps the layout's order for bars that share a row.
        std::stable_sort(bars.begin(), bars.end(), [](auto *a, auto *b) { return a->Row < b->Row; });
        // row starts at -1 so no break comes before the first bar; rows 0, 0, 1 give one break,
        // before the third bar.
        int row = -1;
        for (const TToolbarSpec *t : bars) {
            if (row >= 0 && t->Row != row)
                addToolBarBreak(AreaOf(side));
            row = t->Row;
            auto *tb = new QToolBar(QString::fromUtf16(t->Caption), this);
            // The old name identifies the bar in stored layouts.
            const QString oldName = QString::fromUtf16(t->OldName);
            // saveState and restoreState identify toolbars by object name, so the stored layouts
            // keep working under the old name.
            tb->setObjectName(oldName.isEmpty() ? QString::fromUtf16(t->Name) : oldName);
            // DecorateToolbar matches a bar to its designed layout through this property.
            tb->setProperty("barName", QString::fromUtf16(t->Name));
            tb->setIconSize(QSize(16, 16));
            tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
            for (int i = 0; i < t->Count; ++i) {
                const TLayoutItem &item = t->Items[i];
                if (item.SeparatorBefore)
                    tb->addSeparator();
                const QString name = QString::fromUtf16(item.Name);
                QAction *added = nullptr;
                // Same four kinds as in AddItem, but a window command becomes a tool button and a
                // list name becomes an editable combo box.
                if (!item.Caption) {
                    added = FBinder->QActionFor(name);
                    if (added)
                        tb->addAction(added);
                } else if (MainLayout::FindMenu(name)) {
                    QMenu *m = BuildMenu(name, QString::fromUtf16(item.Caption));
                    auto *button = new QToolButton(tb);
                    button->setObjectName(name);
                    button->setText(m->title());
                    button->setToolTip(QString(m->title()).remove(u'&'));
                    button->setIcon(CommandIcon(name));
                    button->setMenu(m);
                    button->setPopupMode(QToolButton::InstantPopup);
                    // The button copies the menu's state now; SetItemEnabled relies on that and
                    // only updates buttons when the state changes.
                    button->setEnabled(m->menuAction()->isEnabled());
                    FBarWidgets.insert(name, tb->addWidget(button));
                } else if (name.startsWith(u"cmd")) {
                    // A button of the window with its own drop-down.
                    auto *button = new QToolButton(tb);
                    button->setObjectName(name);
                    button->setText(QString::fromUtf16(item.Caption).remove(u'&'));
                    button->setToolTip(button->text());
                    button->setIcon(CommandIcon(name));
                    // Stays disabled until DecorateToolbar gives it a drop-down menu (see
                    // DropDowns).
                    button->setEnabled(false);
                    FBarWidgets.insert(name, tb->addWidget(button));
                    FBoxes.insert(name, button);
                } else {
                    // A toolbar box.
                    auto *box = new QComboBox(tb);
                    box->setObjectName(name);
                    box->setEditable(true);
                    box->setToolTip(QString::fromUtf16(item.Caption));
                    // Minimum widths in characters: 30 for the URL box, 16 for the find box, 6 for
                    // any other box.
                    box->setMinimumContentsLength(name == u"cbxURL" ? 30 : name == u"cbxFind" ? 16 : 6);
                    FBarWidgets.insert(name, tb->addWidget(box));
                    FBoxes.insert(name, box);
                }
                Q_UNUSED(added);
            }
            addToolBar(AreaOf(side), tb);
            // The designed visibility; the stored toolbar layout read in FormCreate may change it.
            tb->setVisible(t->ShownAtFirstStart);
            // Registered under both names, so lookups by the design name ("tbCSS", the toolbar
            // list) and by the stored name both find the bar.
            FToolbars.insert(tb->objectName(), tb);
            FToolbars.insert(QString::fromUtf16(t->Name), tb);
            DecorateToolbar(tb);
        }
    }
    // The designed layouts: DecorateToolbar reads them, and FormCreate applies them when no stored
    // toolbar layout can be read.
    FBars = DesignedToolbarLayouts();
    for (int i = 0; i < MainLayout::PopupCount(); ++i) {
        const QString name = QString::fromUtf16(MainLayout::Popup(i).Name);
        // Each popup's designed item links, by popup name.
        FPopupLinks.insert(name, DesignedPopupLayout(name).Links);
    }
    // The boxes' Enter keys.
    if (auto *find = qobject_cast<QComboBox *>(FBoxes.value(QStringLiteral("cbxFind"))))
        find->setEnabled(false);
}

void TQuarnfold::DecorateToolbar(QToolBar *Bar)
{
    // Buttons show their icons; their words only where the bar's layout
    // asks for them (a link's own paint style), or when a button has no icon.
    const auto layout = std::find_if(FBars.cbegin(), FBars.cend(), [Bar](const TBarLayout &B) {
        // A layout matches by the bar's design name or its object name, whichever the layout uses.
        return B.Name == Bar->property("barName").toString() || B.Name == Bar->objectName();
    });
    // Each tool button's style comes from its layout link's paint style, or 0 (the default)
    // without one; a button with no icon shows its text.
    for (QAction *a : Bar->actions()) {
        auto *button = qobject_cast<QToolButton *>(Bar->widgetForAction(a));
        if (!button)
            continue;
        // Action buttons are named by their action; window buttons and menu buttons by their own
        // object name.
        const QString item = button->defaultAction() ? button->defaultAction()->objectName() : button->objectName();
        int paint = 0;
        if (layout != FBars.cend())
            for (const TItemLink &l : layout->Links)
                if (l.ItemName == item && (l.UserDefine & udPaintStyle)) {
                    paint = l.UserPaintStyle;
                    break;
                }
        button->setToolButtonStyle(ToolButtonStyleOf(paint, !button->icon().isNull()));
    }
    // Drop-down buttons.
    for (const TDropDown &d : DropDowns) {
        // Each drop-down pair is looked up afresh on every bar; bars without the button are left
        // alone.
        QMenu *popup = FMenus.value(QString::fromUtf16(d.Popup));
        const QString item = QString::fromUtf16(d.Item);
        QToolButton *button = nullptr;
        if (QAction *a = FBinder->QActionFor(item))
            button = qobject_cast<QToolButton *>(Bar->widgetForAction(a));
        if (!button)
            button = Bar->findChild<QToolButton *>(item);
        if (button && popup) {
            button->setMenu(popup);
            // With an action the button keeps running its command and shows the menu from a
            // separate arrow; without one, a click opens the menu.
            button->setPopupMode(button->defaultAction() ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
            button->setEnabled(true);
        }
    }
}

void TQuarnfold::BuildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    struct P { const char16_t *Name; int Width; };
    // The four panes with a positive width keep that minimum; the main pane (width 0) takes the
    // remaining space through stretch 1.
    const P panes[] = {{StatusPanelPosition, 63}, {StatusPanelModified, 75}, {StatusPanelSize, 70},
                       {StatusPanelEncoding, 55}, {StatusPanelMain, 0}};
    for (const P &p : panes) {
        auto *l = new QLabel(statusBar());
        l->setObjectName(QString::fromUtf16(p.Name));
        if (p.Width > 0) {
            // The designed width, wider when the text needs it (the line
            // number of a file of millions of lines, the size of a large one).
            l->setMinimumWidth(p.Width);
            statusBar()->addWidget(l);
        } else {
            statusBar()->addWidget(l, 1);
        }
        // Panes are kept by object name for SetItemText, ItemText and SetStatusPaneStyle.
        FPanes.insert(l->objectName(), l);
    }
    FPanes.value(QString::fromUtf16(StatusPanelPosition))->setAlignment(Qt::AlignCenter);
    auto *project = new QLabel(statusBar());
    project->setObjectName(QStringLiteral("StatusPanelProject"));
    // The project pane sits on the right as a permanent widget, so temporary status messages do
    // not hide it.
    project->setFixedWidth(156);
    // Mouse-ups: the encoding menu, the project menu.
    project->installEventFilter(this);
    // Mouse releases on these two panes reach eventFilter, which opens their menus.
    FPanes.value(QString::fromUtf16(StatusPanelEncoding))->installEventFilter(this);
    statusBar()->addPermanentWidget(project);
    FPanes.insert(project->objectName(), project);
}

void TQuarnfold::BuildDocks()
{
    // Every dock gets an empty content widget; its subsystem supplies the real content later.
    for (const TToolPanelSpec &spec : ToolPanelSpecs()) {
        auto *dock = new QDockWidget(QString::fromUtf16(spec.Caption), this);
        const QString name = QString::fromUtf16(spec.Name);
        dock->setObjectName(name);
        // The panel's content comes from its own subsystem; until then an empty pane.
        auto *content = new QWidget(dock);
        content->setObjectName(name + QStringLiteral("Content"));
        dock->setWidget(content);
        // Right by default; file explorer, library and AI chat go left; messages and search go to
        // the bottom.
        Qt::DockWidgetArea area = Qt::RightDockWidgetArea;
        if (name == u"dockPanelFileExplorer" || name == u"dockPanelLibrary" || name == u"dockPanelAIChat")
            area = Qt::LeftDockWidgetArea;
        else if (name == u"dockPanelOutput" || name == u"dockPanelSearch")
            area = Qt::BottomDockWidgetArea;
        // The first earlier dock in the same area becomes the one the new dock is tabbed onto, so
        // each area holds one tab group.
        QDockWidget *sibling = nullptr;
        for (QDockWidget *d : std::as_const(FDocks))
            if (dockWidgetArea(d) == area) {
                sibling = d;
                break;
            }
        addDockWidget(area, dock);
        if (sibling)
            tabifyDockWidget(sibling, dock);
        FDocks.insert(name, dock);
        const QString command = QString::fromUtf16(spec.Command);
        // The command's check mark follows the panel.
        connect(dock->toggleViewAction(), &QAction::toggled, this, [this, command](bool On) {
            // Panels without a command have no check mark to update.
            if (command.isEmpty())
                return;
            if (TAction *a = FActions.FindAction(command))
                a->SetChecked(On);
        });
        // An empty widget as title bar leaves the search panel without the usual title bar.
        if (name == u"dockPanelSearch")
            dock->setTitleBarWidget(new QWidget(dock));
    }
}

// ---------------------------------------------------------------------------
// List items

QStringList TQuarnfold::CssFontList() const
{
    // "default" is prepended, so font entry i of the file shows at index i + 1 of the list.
    QStringList fonts = DataFileSectionLines(CssFontsIniFile(), QStringLiteral("Fonts"));
    fonts.prepend(CssLineSpacingDefault);
    return fonts;
}

QStringList TQuarnfold::ListEntries(const QString &ListName)
{
    // Lists registered in FListSources come first and so replace a document list or built-in list
    // of the same name; an unknown name gives an empty list.
    if (const auto source = FListSources.constFind(ListName); source != FListSources.cend())
        return source->Entries ? source->Entries() : QStringList();
    if (QStringList entries; DocumentListEntries(ListName, entries))
        return entries;
    if (ListName == u"ListCSSFont")
        return CssFontList();
    if (ListName == u"ReopenMenuList") {
        // A local file that no longer exists leaves the list; remote ones stay.
        QStringList &l = Environment.RecentFiles.Items;
        // Runs backwards so removing an entry does not shift the ones still to be checked; this
        // changes the environment's recent list itself, not a copy.
        for (int i = l.size() - 1; i >= 0; --i)
            if (!l[i].startsWith(QStringLiteral("FTP::")) && !FileFacts(l[i]).Exists)
                l.removeAt(i);
        return l;
    }
    if (ListName == u"LstOpenFrom")
        return Environment.RecentFolders.Items;
    if (ListName == u"TidyTasksList")
        return TidyTaskListNames();
    if (ListName == u"LayoutsMenuList")
        return WorkspaceLayoutNames(LayoutsDir());
    if (ListName == u"ToolbarsMenu") {
        QStringList names;
        // The entries are the layout's toolbars in order, without the main menu bar and without
        // names FToolbars does not hold.
        for (int i = 0; i < MainLayout::ToolbarCount(); ++i)
            if (QToolBar *tb = FToolbars.value(QString::fromUtf16(MainLayout::Toolbar(i).Name));
                tb && QStringView(MainLayout::Toolbar(i).Name) != u"barMainMenu")
                names << tb->windowTitle();
        return names;
    }
    if (ListName == u"InterfaceStyleList") {
        QStringList names;
        for (int i = 0; i < InterfaceStyleCount; ++i)
            names << QString::fromUtf16(InterfaceStyle(i).Name);
        return names;
    }
    if (ListName == u"WindowList") {
        QStringList names;
        for (TChildForm *w : DocumentManager().Children())
            names << DocumentPanelCaption(w);
        return names;
    }
    if (ListName == u"LstWebLinks" || ListName == u"LstPreviewMenu") {
        // Only each line's name part is listed; ListClick takes the value part of the same line.
        const QStringList &src = ListName == u"LstWebLinks" ? Environment.WebLinks.Items : Environment.Browsers.Items;
        QStringList names;
        for (const QString &line : src)
            names << ListLineName(line);
        return names;
    }
    return {};
}

void TQuarnfold::ListClick(const QString &ListName, int Index)
{
    // Same lookup order as ListEntries: a registered source's click wins, then the document lists,
    // then the built-in names.
    if (const auto source = FListSources.constFind(ListName); source != FListSources.cend()) {
        if (source->Click)
            source->Click(Index);
        return;
    }
    if (DocumentListClick(ListName, Index))
        return;
    if (ListName == u"ReopenMenuList") {
        // Indexes come from the entries shown when the menu opened; an index outside the current
        // list does nothing.
        if (Index >= 0 && Index < Environment.RecentFiles.Items.size())
            OpenFile(Environment.RecentFiles.Items.at(Index), false);
    } else if (ListName == u"LstOpenFrom") {
        if (Index >= 0 && Index < Environment.RecentFolders.Items.size()) {
            // The open dialog starts in the chosen recent folder and opens every file picked
            // there.
            TFileChooser dlg(this, QStringLiteral("Open"), Environment.RecentFolders.Items.at(Index));
            if (dlg.exec() == QDialog::Accepted)
                for (const QString &f : dlg.ChosenFiles())
                    OpenFile(f, false);
        }
    } else if (ListName == u"TidyTasksList") {
        const QStringList names = TidyTaskListNames();
        if (Index >= 0 && Index < names.size())
            RunTidyTask(names.at(Index));
    } else if (ListName == u"LayoutsMenuList") {
        const QStringList names = WorkspaceLayoutNames(LayoutsDir());
        if (Index >= 0 && Index < names.size())
            ApplyWorkspaceLayout(names.at(Index));
    } else if (ListName == u"ToolbarsMenu") {
        // Shows or hides the toolbar of that entry.
        for (int i = 1, n = 0; i < MainLayout::ToolbarCount(); ++i, ++n)
            if (n == Index)
                if (QToolBar *tb = FToolbars.value(QString::fromUtf16(MainLayout::Toolbar(i).Name)))
                    tb->setVisible(!tb->isVisible());
    } else if (ListName == u"InterfaceStyleList") {
        // Updates are off while the style changes so the window is not repainted halfway through.
        if (Index >= 0 && Index < InterfaceStyleCount) {
            setUpdatesEnabled(false);
            Guarded("applying the interface style", [this, Index] { ApplyInterfaceStyle(this, Index); });
            setUpdatesEnabled(true);
        }
    } else if (ListName == u"WindowList") {
        const QList<TChildForm *> forms = DocumentManager().Children();
        // WindowList indexes follow DocumentManager().Children(), the same order ListEntries lists
        // them in.
        if (Index >= 0 && Index < forms.size())
            forms.at(Index)->Show();
    } else if (ListName == u"LstWebLinks") {
        if (Index >= 0 && Index < Environment.WebLinks.Items.size()) {
            // The value part of the web-link line is the address; an empty value opens nothing.
            const QString url = ListLineValue(Environment.WebLinks.Items.at(Index));
            if (!url.isEmpty())
                QDesktopServices::openUrl(QUrl(url));
        }
    }
}

// Gives the menu bar as text, one item per line ending in CRLF and indented four spaces per
// submenu level, with each list shown as its current entries.
QString TQuarnfold::DumpMainMenuAsText()
{
    QString out;
    // Drops the shortcut text after a tab and the '&' accelerators, keeping "&&" as one '&': "Save
    // &As...\tCtrl+S" gives "Save As...".
    const auto plain = [](QString Caption) {
        Caption = Caption.section(u'\t', 0, 0);
        QString text;
        for (int i = 0; i < Caption.size(); ++i) {
            if (Caption[i] == u'&') {
                // A doubled ampersand is a literal '&'; the second one is skipped.
                if (i + 1 < Caption.size() && Caption[i + 1] == u'&')
                    text += u'&', ++i;
                continue;
            }
            text += Caption[i];
        }
        return text;
    };
    std::function<void(QMenu *, int, int)> walk = [&](QMenu *Menu, int Depth, int Guard) {
        // More than 16 nested levels are not walked, which also ends a menu that contains itself.
        if (Guard > 16)
            return;
        const QString indent(4 * Depth, u' ');
        for (QAction *a : Menu->actions()) {
            if (a->isSeparator())
                continue;
            const auto slot = std::find_if(FListSlots.cbegin(), FListSlots.cend(),
                                           [a](const TListSlot &S) { return S.Marker == a; });
            // A list marker stands for its entries, read fresh from ListEntries, not for the
            // marker's own caption.
            if (slot != FListSlots.cend()) {
                for (const QString &entry : ListEntries(slot->Name))
                    out += indent + entry + QStringLiteral("\r\n");
                continue;
            }
            // Hidden actions and entry actions that RefreshLists inserted earlier are skipped, so
            // a list's entries appear once.
            if (!a->isVisible() || FListSlots.end() != std::find_if(FListSlots.begin(), FListSlots.end(),
                                                                    [a](const TListSlot &S) { return S.Entries.contains(a); }))
                continue;
            out += indent + plain(a->text()) + QStringLiteral("\r\n");
            if (QMenu *sub = a->menu())
                walk(sub, Depth + 1, Guard + 1);
        }
    };
    // Top-level menus are written without indent and their items from depth 1.
    for (QAction *a : menuBar()->actions()) {
        out += plain(a->text()) + QStringLiteral("\r\n");
        if (QMenu *sub = a->menu())
            walk(sub, 1, 0);
    }
    return out;
}

void TQuarnfold::RefreshLists(QMenu *Menu)
{
    // A menu may hold several list slots; each of them is rebuilt.
    for (TListSlot &slot : FListSlots) {
        if (slot.Menu != Menu)
            continue;
        // The previous entries are deleted first, so each opening shows the current list once.
        qDeleteAll(slot.Entries);
        slot.Entries.clear();
        const QStringList entries = ListEntries(slot.Name);
        const auto source = FListSources.constFind(slot.Name);
        // -2 means the list has no check mark; a source's Checked() gives the index to check, and
        // any index outside the list checks nothing.
        const int checked = source != FListSources.cend() && source->Checked ? source->Checked() : -2;
        TChildForm *active = DocumentManager().ActiveChild();
        for (int i = 0; i < entries.size(); ++i) {
            // A file name that is not UTF-8 shows its stray bytes as U+FFFD.
            auto *a = new QAction(ReadableFileName(entries[i]), Menu);
            // Three built-in lists mark their current state: the active document, the current
            // interface style, the visible toolbars.
            if (slot.Name == u"WindowList") {
                a->setCheckable(true);
                a->setChecked(DocumentManager().Children().value(i) == active);
            } else if (slot.Name == u"InterfaceStyleList") {
                a->setCheckable(true);
                a->setChecked(i == ClampInterfaceStyle(UIStyle2));
            } else if (slot.Name == u"ToolbarsMenu") {
                a->setCheckable(true);
                // Entry i is layout toolbar i + 1, the same toolbar ListClick toggles for that
                // index.
                QToolBar *tb = FToolbars.value(QString::fromUtf16(MainLayout::Toolbar(i + 1).Name));
                a->setChecked(tb && tb->isVisible());
            } else if (checked != -2) {
                a->setCheckable(true);
                a->setChecked(i == checked);
            }
            // A related-styles list without a match shows "(n/a)" disabled.
            if (slot.Name == u"LstRelatedStyles" && CSSSettings.ssRelatedStyles.isEmpty())
                a->setEnabled(false);
            const QString list = slot.Name;
            // The click captures the list name and index, and ListClick resolves them when the
            // entry is triggered.
            connect(a, &QAction::triggered, this, [this, list, i] { ListClick(list, i); });
            Menu->insertAction(slot.Marker, a);
            slot.Entries << a;
        }
    }
}

// ---------------------------------------------------------------------------
// Life cycle

void TQuarnfold::FormCreate()
{
    // FlagDocksLoading stays true until FormShow ends, so DocksLoading() reports the loading phase
    // to the dark-mode hook.
    LayoutSettings = TLayoutSettings();
    LayoutSettings.FlagDocksLoading = true;
    // The hand-over queue; hand-overs are served from now on.
    FPending = new TPendingFiles(this);
    // The queue can ask the window to come back from minimised and repaint.
    FPending->RestoreAndRepaint = [this] {
        if (isMinimized())
            showNormal();
        update();
    };
    // A second start comes to the front; a minimised window stays
    // minimised until a handed-over file opens.
    FPending->Activate = [this](const QString &) {
        raise();
        activateWindow();
    };
    // Hooks other code uses to open a file or a file list; the destructor clears them.
    OpenFileHook = [](const QString &FileName) { OpenFile(FileName, false); };
    // A ".flist" on the command line, handed over by a second start or
    // dropped on the window opens the files it lists.
    OpenFileListHook = [](const QString &FileName, bool Restore) { OpenFileList(FileName, Restore); };
    // Drops are handled by dragEnterEvent and dropEvent.
    setAcceptDrops(true);
    // Hand-overs are listened for only once the queue's callbacks are set.
    if (FStart)
        FStart->ListenForHandOvers(*FPending);
    // A single-shot 200 ms timer: several activations within that time cause one check of the
    // active document.
    TmpTimer.setSingleShot(true);
    TmpTimer.setInterval(200);
    connect(&TmpTimer, &QTimer::timeout, this, [] {
        if (TChildForm *w = DocumentManager().ActiveChild())
            w->OnActivateTimer();
    });
    // Started in FormShow, once the window has been shown.
    RecoveryTimer.setInterval(3000);
    // Coalesces RequestCssToolbarVisibility: the last request within 200 ms decides whether the
    // CSS toolbar shows.
    ToolbarTimer.setSingleShot(true);
    ToolbarTimer.setInterval(200);
    connect(&ToolbarTimer, &QTimer::timeout, this, [this] {
        if (QToolBar *tb = FToolbars.value(QStringLiteral("tbCSS")))
            tb->setVisible(CssToolbarVisibilityToSet);
    });
    // The session ends (log-out): the window closes as for a close request.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
        // Marks the close as part of a session end before the usual close path runs.
        FlagWindowsShuttingDown = true;
        close();
    });
    // The application becomes active: the active document checks its file on disk.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        // Only when a document is active; the timer's slot checks the active document again when
        // it fires.
        if (State == Qt::ApplicationActive && DocumentManager().ActiveChild())
            TmpTimer.start();
    });
    Guarded("reading the file types", [] { InitFileTypes(); });
    // Installed before LoadSettings, which reads the window's placement through these hooks.
    InstallMainWindowPlacementHooks(this);
    // The layouts that ship with the program join the user's (the wizard
    // and the Layouts menu offer them); the user's own files stay.
    Guarded("installing the shipped layouts",
            [this] { InstallShippedLayouts(ProgramDataFolder() + QStringLiteral("/layouts"), LayoutsDir()); });
    // The commands that arrive while the environment loads (user tools,
    // plug-ins) get their menu items from now on.
    FActions.SetMainWindowItems(this);
    // The environment comes before the settings and before InstallServices binds the commands.
    LoadEnvironment();
    // The main settings in their own guard: when they fail, they are not
    // written back at the end.
    // The stored sites of the built-in FTP client.
    Guarded("reading the FTP sites", [] {
        // Without a load hook no sites are read.
        if (RemoteSettingsHooks.Load)
            RemoteSettingsHooks.Load();
    });
    // FSettingsLoaded becomes true only when LoadSettings returns; SaveEnvironment checks it
    // before writing the settings.
    try {
        LoadSettings();
        FSettingsLoaded = true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vellumo: the settings could not be read: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "vellumo: the settings could not be read\n");
    }
    // The tab area was made before the settings were read.
    if (FArea)
        FArea->ApplyTabOptions();
    // A new version may add file types to the dialogs' lists while the
    // settings load; the environment keeps them from now on.
    if (Environment.OpenDialogTypes.Loaded && !OpenDialogFilterList.isEmpty())
        Environment.OpenDialogTypes.Items = OpenDialogFilterList;
    if (Environment.SaveDialogTypes.Loaded && !SaveDialogFilterList.isEmpty())
        Environment.SaveDialogTypes.Items = SaveDialogFilterList;
    // Runs after the settings, so the commands are bound with the settings already read.
    InstallServices();
    // Toolbars stay where they are while they are locked.
    ApplyToolbarLock(this);
    // The lock command's check mark shows the lock state read from the settings.
    if (TAction *lock = FActions.FindAction(QStringLiteral("ActLockToolbars")))
        lock->SetChecked(LockToolbars);
    // The network commands get this window and the action module.
    InstallNetworkCommands(*this, FActions);
    // The dock layout; without one every tool panel is closed. A layout
    // that cannot be read (cut short, damaged) may have been taken in part:
    // the designed layout comes back whole instead.
    const QString lmd = LayoutsDir() + QStringLiteral("Default.lmd");
    QFile f(lmd);
    bool restored = false;
    if (f.open(QIODevice::ReadOnly)) {
        // The constructor's designed layout, taken before restoreState can change any part of it.
        const QByteArray designed = saveState();
        restored = restoreState(f.readAll());
        if (!restored) {
            std::fprintf(stderr, "vellumo: the dock layout could not be read; the default one is used\n");
            restoreState(designed);
        }
    }
    // Without a stored layout (missing file or failed read) every tool panel starts hidden.
    if (!restored)
        for (QDockWidget *d : std::as_const(FDocks))
            d->hide();
    // The toolbars and the popup menus as the user left them. The dock
    // layout above holds the toolbars' places of its own run too, so the
    // toolbars are put in place after it: as "Default.lay" says, or as
    // designed when that file is missing or damaged.
    Guarded("reading the toolbar layout", [this] {
        const QString lay = LayoutsDir() + QStringLiteral("Default.lay");
        // A readable stored layout wins; otherwise the designed layouts are applied, and a message
        // is printed only when the file exists but could not be read.
        if (LoadToolbarLayout(lay))
            return;
        if (QFileInfo::exists(lay))
            std::fprintf(stderr, "vellumo: the toolbar layout could not be read; the designed one stays\n");
        ApplyToolbarLayouts(FBars);
    });
    // Each popup layout is read in its own guard, so a failure in one still reads the other.
    for (const QString &popup : {QStringLiteral("PopupMenu"), QStringLiteral("TaskbarPopup")})
        Guarded("reading a popup menu layout", [this, popup] { LoadPopupMenuLayout(PopupLayoutFile(popup), popup); });
    // The actions take their initial state from the settings once the layouts are in place.
    FActions.InitActionsBySettings();
    // With Hide Panels on at start, the stored hidden-panel lists are read so turning it off can
    // bring those panels back.
    if (HidePanels) {
        LoadHiddenPanels();
        if (TAction *a = FActions.FindAction(QStringLiteral("ActHidePanels")))
            a->SetChecked(true);
    }
    SetItemText(QStringLiteral("StatusPanelProject"), NoProjectLoaded);
    // The user's keys, the interface style, the tab lists and the hints.
    Guarded("reading the keyboard file", [this] { LoadKeyboardShortcuts(FActions, IsNewVersionRun()); });
    // The clipboard history records every text put on the clipboard.
    if (TDataMain *data = DataMainModule()) {
        // The listener exists whenever the data module does; it records only while WatchClipboard
        // is set, and the destructor stops it.
        FClipboardListener = new TClipboardListener(*data, this);
        if (WatchClipboard)
            FClipboardListener->StartClipboardMonitoring();
    }
    // The keyboard file is read again after the shortcuts dialog closes, whichever button ended
    // it.
    if (TAction *a = FActions.FindAction(QStringLiteral("ActKeyboardShortcuts")))
        a->SetOnExecute([this](TAction &) {
            TfmShortcuts dlg(FActions, this);
            dlg.exec();
            Guarded("reading the keyboard file", [this] { LoadKeyboardShortcuts(FActions, false); });
        });
    // Ctrl+Tab and Ctrl+Shift+Tab step through the open documents.
    for (const bool back : {false, true})
        if (TAction *a = FActions.FindAction(back ? QStringLiteral("ActTabPrevious") : QStringLiteral("ActTabNext")))
            if (!a->OnExecute())
                a->SetOnExecute([back](TAction &) {
                    // Bound only when the action had no handler yet, so an earlier binding stays.
                    // Fewer than two documents leave nothing to step through.
                    const QList<TChildForm *> forms = DocumentManager().Children();
                    const qsizetype n = forms.size();
                    if (n < 2)
                        return;
                    // An active document missing from the list counts as index 0. With 3 documents
                    // and i = 0, forward shows (0 + 1) % 3 = 1 and back shows (0 + 2) % 3 = 2, the
                    // last one.
                    const qsizetype i = std::max<qsizetype>(0, forms.indexOf(DocumentManager().ActiveChild()));
                    forms.at((i + (back ? n - 1 : 1)) % n)->Show();
                });
    // Applied again now that the settings hold the user's style.
    Guarded("applying the interface style", [this] { ApplyInterfaceStyle(this, UIStyle2); });
    InstallTabListMenus(FArea);
    InstallHintWindow();
    // Crash recovery: the documents' memory and recovery copies, every
    // 3000 ms once the window has been shown.
    InstallDocumentRecovery();
    // Each tick saves the recovery data; the timer itself starts in FormShow.
    connect(&RecoveryTimer, &QTimer::timeout, this, [] { AutoSaveRecoveryData(); });
    // Commands of features that come later stay disabled and say so.
    ApplyPlannedCommands(FActions);
}

void TQuarnfold::LoadEnvironment()
{
    // The auto-replace folder is the settings folder; it is set before the environment loads.
    Environment.AutoReplaceFolder = SettingsFolder;
    Environment.Load();
    // The dialects and style-sheet levels the data files describe: the
    // doctype of a document names its dialect only when it is one of them.
    LoadKnownSpecLists();
    // The open and save dialogs offer the environment's file types.
    SetDialogTypeLists(Environment.OpenDialogTypes.Items, Environment.SaveDialogTypes.Items);
    // The preview host keeps the recent CSS preview pages while running.
    RecentCssPreviewPages = Environment.CssPreviewFiles.Items;
    // The CSS toolbar's boxes are filled from the environment just loaded.
    FillCssToolbarBoxes();
    // Plug-ins last: their commands join the action module before the
    // keyboard file is applied.
    if (PluginWindowHooks.LoadAllPlugins)
        PluginWindowHooks.LoadAllPlugins(FParams);
}

// Copies the running lists back into the environment, saves it, and writes the settings only when
// they were read without failure.
void TQuarnfold::SaveEnvironment()
{
    // The preview host's recent pages go back into the environment before it is saved.
    Environment.CssPreviewFiles.Items = RecentCssPreviewPages;
    BeforeSettingsSave();
    Environment.Save();
    if (FSettingsLoaded)
        Guarded("saving the settings", [] { SaveSettings(); });
}

// The frame's offset is what geometry() adds to pos(): with pos (100,50) and geometry at (108,81),
// frame is (8,31).
TMainWindowPlacement TQuarnfold::Placement() const
{
    // Top and Left are where the window's frame stands (what move() takes);
    // Height and Width are its inside, as resize() takes them.
    TMainWindowPlacement p;
    const QPoint frame = geometry().topLeft() - pos();
    const QRect bounds(pos(), size());
    p.Top = bounds.top();
    p.Left = bounds.left();
    p.Height = bounds.height();
    p.Width = bounds.width();
    p.Maximized = isMaximized();
    // normalGeometry() measures the inside, so shifting it by -frame gives frame coordinates like
    // bounds: (208,131) becomes (200,100).
    p.NormalBounds = p.Maximized ? normalGeometry().translated(-frame) : bounds;
    return p;
}

void TQuarnfold::ApplyPlacement(const TMainWindowPlacement &Placement)
{
    // A maximised placement restores the normal bounds it saved, so un-maximising later returns
    // there; otherwise the plain rectangle is used.
    const QRect bounds = Placement.Maximized && Placement.NormalBounds.isValid()
                             ? Placement.NormalBounds
                             : QRect(Placement.Left, Placement.Top, Placement.Width, Placement.Height);
    // A zero or negative size keeps the current size; the position is applied regardless.
    if (bounds.width() > 0 && bounds.height() > 0)
        resize(bounds.size());
    // Before the first show the frame offset is unknown, so this move may land off by the frame;
    // showEvent moves the window again.
    move(bounds.topLeft());
    // Before the first show the frame is not known yet: the position is
    // given again once it is.
    if (!isVisible())
        FPendingPosition = bounds.topLeft();
    // Only the maximised flag changes; other window-state bits are kept.
    if (Placement.Maximized != isMaximized())
        setWindowState(Placement.Maximized ? windowState() | Qt::WindowMaximized
                                           : windowState() & ~Qt::WindowMaximized);
}

bool TQuarnfold::event(QEvent *Event)
{
    // Status tips go to the main status pane through SetStatusText and are consumed, so the base
    // class does not handle them.
    if (Event->type() == QEvent::StatusTip) {
        SetStatusText(static_cast<QStatusTipEvent *>(Event)->tip());
        return true;
    }
    return QMainWindow::event(Event);
}

void TQuarnfold::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // The position saved before the first show is applied once, after the show, unless the window
    // is maximised by then.
    if (FPendingPosition) {
        const QPoint at = *FPendingPosition;
        FPendingPosition.reset();
        if (!isMaximized())
            QTimer::singleShot(0, this, [this, at] {
                if (!isMaximized())
                    move(at);
            });
    }
    // FormShow runs only for the first show, after the window has mapped.
    if (!FFirstShowDone) {
        FFirstShowDone = true;
        // After the window maps: the steps of the first show.
        QTimer::singleShot(0, this, [this] { FormShow(); });
    }
}

void TQuarnfold::dragEnterEvent(QDragEnterEvent *Event)
{
    // Any drag that carries URLs is accepted here; the drop itself decides what opens.
    if (Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

void TQuarnfold::dropEvent(QDropEvent *Event)
{
    // Only local files are passed on; other URLs are ignored.
    QStringList names;
    for (const QUrl &url : Event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    // The window comes to the front only when something was opened.
    if (OpenDroppedFiles(names)) {
        Event->acceptProposedAction();
        raise();
        activateWindow();
    }
}

bool TQuarnfold::eventFilter(QObject *Watched, QEvent *Event)
{
    // Filters both the two panes and the whole application, but only mouse releases on the named
    // panes are acted on.
    if (Event->type() == QEvent::MouseButtonRelease) {
        const QString name = Watched->objectName();
        QMenu *menu = nullptr;
        if (name == u"StatusPanelProject")
            menu = FMenus.value(QStringLiteral("ProjectPopup"));
        else if (name == QStringView(StatusPanelEncoding) && DocumentManager().ActiveChild())
            menu = FMenus.value(QStringLiteral("EncodingPopup"));
        // A missing or empty menu lets the event pass on unhandled; a shown menu consumes the
        // release.
        if (menu && !menu->isEmpty()) {
            menu->popup(QCursor::pos());
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TQuarnfold::ReopenOpenDocuments()
{
    QStringList files;
    // Reads the list FormCloseQuery saved under the same key, then turns portable paths back into
    // real ones.
    LoadRecentList(files, ProductKey + QStringLiteral("Open Documents"), false);
    DecodePortablePathsInList(files, false);
    // One batch around all opens, so the recent lists are merged once at its end.
    BeginDocumentOpenBatch();
    QList<TChildForm *> opened;
    for (const QString &f : std::as_const(files))
        if (FileFacts(f).Exists && OpenFile(f, true))
            if (TChildForm *w = FindDocumentByFileName(f))
                opened << w;
    EndDocumentOpenBatch();
    // OpenDocIndex picks among the documents actually opened; when it is out of range the last
    // opened document is shown.
    if (OpenDocIndex >= 0 && OpenDocIndex < opened.size())
        opened.at(OpenDocIndex)->Show();
    else if (!opened.isEmpty())
        opened.last()->Show();
    // FormShow loads the saved document layout only after a reopen.
    FReopened = true;
}

void TQuarnfold::FormShow()
{
    // An import run ends the first show here, still marking it finished and emitting
    // FirstShowDone.
    if (FinishImportRunShow(*this)) {
        FFirstShowFinished = true;
        emit FirstShowDone();
        return;
    }
    // A window on no screen comes to the middle of the primary one.
    if (!QGuiApplication::screenAt(geometry().center()) && QGuiApplication::primaryScreen())
        move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
    // The file names among the start parameters.
    const QStringList files = FileParams(FParams);
    // The copies of a run that did not end properly are offered first.
    bool restored = false;
    // OfferInterruptedSaves runs even when recovered documents were already offered, since it is
    // the left operand of the ||.
    Guarded("offering the recovered documents", [&restored] { restored = OfferCrashRecovery(); });
    // Saves in place that a crash interrupted give back the files' old content.
    Guarded("offering the interrupted saves", [&restored] { restored = OfferInterruptedSaves() || restored; });
    DocumentTabsChanged = true;
    RecoveryTimer.start();
    // StartOpen 0 opens a new document, 1 reopens the last session, any other value opens nothing;
    // recovered documents replace both.
    if (files.isEmpty()) {
        if (StartOpen == 0 && !restored)
            NewDocument();
        else if (StartOpen == 1 && !restored)
            ReopenOpenDocuments();
    } else {
        if (StartOpen == 1 && !restored)
            ReopenOpenDocuments();
        // Each parameter is one name.
        for (const QString &name : files) {
            // A ".flist" opens the files it lists; "FTP::" names pass unchanged and other names
            // become absolute paths.
            if (name.endsWith(QStringLiteral(".flist"), Qt::CaseInsensitive) && OpenFileListHook)
                OpenFileListHook(QFileInfo(name).absoluteFilePath(), false);
            else
                OpenFile(name.startsWith(QStringLiteral("FTP::")) ? name : QFileInfo(name).absoluteFilePath(), false);
        }
    }
    // With no document open, the document commands start disabled.
    if (DocumentManager().FormCount() == 0)
        FActions.DisableActions();
    if (FReopened) {
        const QString docs = LayoutsDir() + QStringLiteral("docs.xml");
        // Loaded on a zero timer, after the reopened documents' windows are in place.
        QTimer::singleShot(0, this, [this, docs] { LoadDocumentLayout(docs); });
    }
    // The search panel starts hidden at every start, whatever the dock layout said.
    if (QDockWidget *search = FDocks.value(QStringLiteral("dockPanelSearch")))
        search->hide();
    // The loading phase ends: TogglePanel may now end Hide Panels, and DocksLoading() reports
    // false.
    LayoutSettings.FlagDocksLoading = false;
    // The plug-in commands' own keys, where the keyboard file says nothing
    // of them.
    Guarded("applying the plug-in keys", [this] { ApplyStartUpShortcuts(FActions); });
    DocumentTabsChanged = true;
    SetEditorFocus();
    if (FStart)
        FStart->FinishFirstShow(FirstShowHooks);
    UpdateAppTitle();
    FFirstShowFinished = true;
    emit FirstShowDone();
}

// Returns false to keep the window open: while a remote transfer runs, or when a document refuses
// to close. The open-documents list and document layout are written before the documents are asked
// to close.
bool TQuarnfold::FormCloseQuery()
{
    if (RemoteSettingsHooks.TransferRunning && RemoteSettingsHooks.TransferRunning()) {
        QMessageBox::information(this, ApplicationTitle(), txtFtpCannotClose);
        return false;
    }
    // The open documents: titled ones only, the active one's position.
    OpenDocIndex = -1;
    QStringList open;
    TChildForm *active = DocumentManager().ActiveChild();
    for (TChildForm *w : DocumentManager().Children()) {
        // Closed, untitled and repeated names are left out; OpenDocIndex is the active document's
        // place in what remains. Documents A, *Untitled1 and B (active) give [A, B] and index 1.
        if (w->FlagClosed || IsUntitledName(w->FName) || open.contains(w->FName))
            continue;
        if (w == active)
            OpenDocIndex = int(open.size());
        open << w->FName;
    }
    EncodePortablePathsInList(open, false);
    Guarded("saving the open documents", [&open] {
        if (!SaveRecentList(open, ProductKey + QStringLiteral("Open Documents"), false))
            std::fprintf(stderr, "vellumo: the open documents could not be saved\n");
    });
    Guarded("saving the document layout", [this] { SaveDocumentLayout(LayoutsDir() + QStringLiteral("docs.xml")); });
    // ExitSave 1 saves every modified document, 2 only the active one when modified, any other
    // value saves nothing here.
    if (ExitSave == 1)
        SaveAllModifiedDocuments();
    else if (ExitSave == 2)
        if (TChildForm *w = DocumentManager().ActiveChild(); w && w->Document().Source().Modified())
            SaveActiveDocument();
    // The flag is cleared on both paths: after a normal return, or before an exception is passed
    // on.
    BatchClosingDocuments = true;
    bool canClose = false;
    try {
        canClose = CloseDocumentsForShutdown();
    } catch (...) {
        BatchClosingDocuments = false;
        throw;
    }
    BatchClosingDocuments = false;
    return canClose;
}

void TQuarnfold::FormClose()
{
    if (PluginWindowHooks.RaiseExitSignal)
        PluginWindowHooks.RaiseExitSignal();
    // Set first, so the destructor knows the close steps have run.
    FClosed = true;
    hide();
    // A run that ends properly leaves no recovery copies behind.
    RecoveryTimer.stop();
    Guarded("removing the recovery copies", [] { EndCrashRecovery(); });
    // The environment is saved before the dock layout.
    SaveEnvironment();
    Guarded("saving the dock layout", [this] {
        QDir().mkpath(LayoutsDir());
        // Written whole or not at all: a crash or a full disk leaves the
        // previous layout.
        QSaveFile f(LayoutsDir() + QStringLiteral("Default.lmd"));
        // QSaveFile writes to a temporary file and replaces the old layout only on commit.
        if (!f.open(QIODevice::WriteOnly) || f.write(saveState()) < 0 || !f.commit())
            std::fprintf(stderr, "vellumo: the dock layout could not be saved: %s\n", qPrintable(f.errorString()));
    });
}

void TQuarnfold::closeEvent(QCloseEvent *Event)
{
    // Set while the close is asked; a refused close clears it again and ignores the event.
    ApplicationClosing = true;
    if (!FormCloseQuery()) {
        ApplicationClosing = false;
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
}

// ---------------------------------------------------------------------------
// Services

QString TQuarnfold::LayoutsDir() const
{
    // An empty LayoutsFolder falls back to the system temp folder; the result always ends in '/':
    // "/home/u/layouts" becomes "/home/u/layouts/".
    QString dir = LayoutsFolder;
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/");
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

void TQuarnfold::SaveWorkspaceLayout()
{
    const QString folder = LayoutsDir();
    QDir().mkpath(folder);
    // FLastLayout is offered as the name; a cancelled dialog or a folder that does not exist ends
    // here.
    const QString chosen = SaveFileFromIQ(CaptSaveEnvironment, LabelEnvironmentName, FLastLayout, folder, this);
    if (chosen.isEmpty() || !QDir(folder).exists())
        return;
    // Only the file-name part of the choice is kept; the layout files go to the layouts folder.
    const QString name = QFileInfo(chosen).fileName();
    Guarded("saving the workspace layout", [this, folder, name] { WriteWorkspaceLayout(folder, name); });
    // Remembered as the next proposal whatever WriteWorkspaceLayout returns.
    FLastLayout = name;
}

bool TQuarnfold::WriteWorkspaceLayout(const QString &Folder, const QString &Name) const
{
    QFile lmd(WorkspaceLayoutFile(Folder, Name, QStringLiteral(".lmd")));
    // The toolbar file is written even when the dock file fails; true only when both were written.
    const bool docks = lmd.open(QIODevice::WriteOnly) && lmd.write(saveState()) >= 0;
    if (!docks)
        std::fprintf(stderr, "vellumo: the dock layout could not be saved\n");
    const bool bars = SaveToolbarLayout(WorkspaceLayoutFile(Folder, Name, QStringLiteral(".lay")));
    if (!bars)
        std::fprintf(stderr, "vellumo: the toolbar layout could not be saved\n");
    return docks && bars;
}

bool TQuarnfold::ApplyWorkspaceLayout(const QString &Name)
{
    // An empty name applies nothing and returns false.
    if (Name.isEmpty())
        return false;
    bool applied = false;
    QFile lmd(WorkspaceLayoutFile(LayoutsDir(), Name, QStringLiteral(".lmd")));
    if (lmd.open(QIODevice::ReadOnly)) {
        const QByteArray state = lmd.readAll();
        // DocksLoading() reports true while the stored state is restored.
        LayoutSettings.FlagDocksLoading = true;
        const bool restored = restoreState(state);
        LayoutSettings.FlagDocksLoading = false;
        // A restored dock layout turns Hide Panels off and forgets the hidden lists, since the
        // layout shows its own panels.
        if (restored) {
            // A layout shows its own panels: Hide Panels ends.
            HidePanels = false;
            LayoutSettings.FHiddenPanels.clear();
            LayoutSettings.FHiddenActivePanels.clear();
            if (TAction *a = FActions.FindAction(QStringLiteral("ActHidePanels")))
                a->SetChecked(false);
            applied = true;
        }
    }
    // The toolbars after the docks, whose arrangement holds toolbar places
    // of its own; a damaged ".lay" leaves them as they are.
    const QString lay = WorkspaceLayoutFile(LayoutsDir(), Name, QStringLiteral(".lay"));
    if (QFileInfo::exists(lay)) {
        if (LoadToolbarLayout(lay))
            applied = true;
        else
            std::fprintf(stderr, "vellumo: the toolbar layout could not be read; the toolbars stay as they are\n");
    }
    // Either part succeeding counts as applied and makes the name the last layout.
    if (applied)
        FLastLayout = Name;
    return applied;
}

void TQuarnfold::ManageWorkspaceLayouts()
{
    // The dialog may delete layouts; only an accepted dialog with a chosen name applies one.
    TfmLayouts dialog(LayoutsDir(), this);
    if (dialog.exec() == QDialog::Accepted && !dialog.SelItem.isEmpty())
        ApplyWorkspaceLayout(dialog.SelItem);
}

void TQuarnfold::CustomizeMenu(const QString &PopupName)
{
    QMenu *menu = FMenus.value(PopupName);
    if (!menu)
        return;
    // An entry's caption loses its '&' accelerators and shortcut text; an item with no action in
    // the menu keeps its name as caption and no icon.
    const auto describe = [this, menu](const QString &Name) {
        TfmCustomizeMenu::TEntry e{Name, Name, QIcon()};
        if (QAction *a = PopupItemAction(menu, Name)) {
            e.Caption = a->text().remove(u'&').section(u'\t', 0, 0);
            e.Icon = a->icon();
        }
        return e;
    };
    // What can be added: the items the menu is designed with, then every
    // command of the catalogue.
    QList<TfmCustomizeMenu::TEntry> available;
    QStringList names;
    // Designed items come first, then every visible catalogue command, each name once.
    for (const TItemLink &l : DesignedPopupLayout(PopupName).Links)
        if (!names.contains(l.ItemName))
            names << l.ItemName;
    for (const TAction *a : FActions.AllActions())
        if (a->Spec() && a->Visible() && !names.contains(a->Name()))
            names << a->Name();
    // Only names for which the menu yields an action are offered.
    for (const QString &name : std::as_const(names))
        if (PopupItemAction(menu, name))
            available << describe(name);
    const QString title = PopupName == u"TaskbarPopup" ? QStringLiteral("Customize Tab Menu")
                                                       : QStringLiteral("Customize Context Menu");
    // The dialog's icon button runs the "ActCustomizeToolbarIcon" command, which works on the
    // dialog that is open.
    TfmCustomizeMenu dialog(title, available, MenuLinks(menu), describe, [this] {
        if (TAction *a = FActions.FindAction(QStringLiteral("ActCustomizeToolbarIcon")))
            a->Execute();
    }, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The chosen links are applied and saved only when the dialog was accepted.
    ApplyMenuLinks(menu, dialog.Links());
    QDir().mkpath(LayoutsDir());
    if (!SavePopupMenuLayout(PopupLayoutFile(PopupName), PopupName))
        std::fprintf(stderr, "vellumo: the menu layout could not be saved\n");
}

void TQuarnfold::UpdateAppTitle()
{
    // No active document, or a closed one, gives the plain title; otherwise "<title> -
    // [<caption>]".
    TChildForm *w = ActiveChildOfForm;
    if (!w || w->FlagClosed)
        setWindowTitle(ApplicationTitle());
    else
        setWindowTitle(ApplicationTitle() + QStringLiteral(" - [") + w->Caption() + QStringLiteral("]"));
    // Every floating window the same way from its own document.
    UpdateFloatingTitles();
}

void TQuarnfold::SetEditorFocus()
{
    // Does nothing before the window is visible, and only focuses a visible editor.
    if (!isVisible())
        return;
    if (TChildForm *w = DocumentManager().ActiveChild(); w && w->Editor && w->Editor->isVisible())
        w->Editor->setFocus();
}

void TQuarnfold::ClosedWindow(bool ClosingActiveTab)
{
    // Only the active tab's closing clears the inspector.
    if (ClosingActiveTab && FActions.Hooks.ClearInspector)
        FActions.Hooks.ClearInspector();
    // Documents already flagged closed do not count as open.
    int open = 0;
    for (TChildForm *w : DocumentManager().Children())
        open += w->FlagClosed ? 0 : 1;
    if (open < 1) {
        // The preview's own menu may have changed the preview settings
        // without these checks: with the last document gone they show the
        // settings again.
        const struct
        {
            const char *Action;
            bool Setting;
        } checks[] = {{"ActPreviewToolbar", PreviewToolbar},
                      {"ActPreviewRulers", PreviewRulers},
                      {"ActPreviewSynch", PreviewSynch}};
        // With no document left, the preview check marks show the stored preview settings again.
        for (const auto &c : checks)
            if (TAction *a = FActions.FindAction(QLatin1String(c.Action)))
                a->SetChecked(c.Setting);
        FActions.DisableActions();
    }
}

void TQuarnfold::NewDocument()
{
    // A document of the default type, from the default template (for HTML
    // without one: the built-in page).
    NewDefaultDocument();
}

void TQuarnfold::OpenWithDialog()
{
    // Qt's own dialog with a list that shows every file, names that are not
    // UTF-8 included. It starts in the folder of the file last chosen there,
    // else in the active document's folder.
    // Folders go by the names' rule (filenames.h): one whose name is not
    // UTF-8 is shown too.
    auto folderOf = [](const QString &File) {
        // "/a/b.txt" gives "/a", "/b.txt" gives "/", and "b.txt" gives an empty string.
        const qsizetype slash = File.lastIndexOf(u'/');
        return slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : File.left(slash);
    };
    // The last folder chosen in the dialog wins; when it is empty or no longer a folder, the
    // active titled document's folder is used.
    QString folder = DataMainModule() ? DataMainModule()->OpenDialogFolder : QString();
    if (folder.isEmpty() || !FileFacts(folder).IsFolder)
        if (TChildForm *w = DocumentManager().ActiveChild(); w && !IsUntitledName(w->FName)) {
            if (const QString parent = folderOf(w->FName); !parent.isEmpty() && FileFacts(parent).IsFolder)
                folder = parent;
        }
    TFileChooser dlg(this, QStringLiteral("Open"));
    QStringList filters;
    // Each environment line gives one filter from its name and value; without lines the dialog
    // keeps its default filters.
    for (const QString &line : std::as_const(Environment.OpenDialogTypes.Items))
        filters << DialogNameFilter(ListLineName(line), ListLineValue(line));
    if (!filters.isEmpty())
        dlg.setNameFilters(filters);
    dlg.Begin(folder);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dlg.ChosenFiles();
    // The first chosen file's folder becomes the next starting folder.
    if (!chosen.isEmpty() && DataMainModule())
        DataMainModule()->OpenDialogFolder = folderOf(chosen.first());
    for (const QString &f : chosen)
        OpenFile(f, false);
}

void TQuarnfold::TogglePanel(const QString &DockName, const QString &Command)
{
    QDockWidget *dock = FDocks.value(DockName);
    TAction *a = FActions.FindAction(Command);
    if (!dock || !a)
        return;
    // The command's check mark decides: an unchecked command opens the panel, a checked one closes
    // it.
    const bool on = !a->Checked();
    a->SetChecked(on);
    if (!on) {
        dock->close();
        return;
    }
    // Showing a panel ends Hide Panels first.
    if (HidePanels && !LayoutSettings.FlagDocksLoading)
        ToggleHidePanels();
    dock->show();
    dock->raise();
}

void TQuarnfold::ToggleHidePanels()
{
    // Turning on records the docked visible panels and closes them; turning off shows them again
    // and raises the ones that were in front.
    HidePanels = !HidePanels;
    if (TAction *a = FActions.FindAction(QStringLiteral("ActHidePanels")))
        a->SetChecked(HidePanels);
    if (HidePanels) {
        LayoutSettings.FHiddenActivePanels.clear();
        LayoutSettings.FHiddenPanels.clear();
        for (QDockWidget *d : std::as_const(FDocks)) {
            // Hidden and floating panels are left out, so floating panels stay open.
            if (!d->isVisible() || d->isFloating())
                continue;
            // The front tab of its zone: not covered by a tabbed sibling.
            if (!d->visibleRegion().isEmpty())
                LayoutSettings.FHiddenActivePanels << d->objectName();
            // Every docked visible panel is recorded; a panel with a non-empty visible region was
            // the front tab of its group.
            LayoutSettings.FHiddenPanels << d->objectName();
        }
        // Panels are closed only after the lists are complete, so closing one cannot change what
        // the loop records for its tabbed siblings.
        for (const QString &n : std::as_const(LayoutSettings.FHiddenPanels))
            FDocks.value(n)->close();
    } else {
        for (const QString &n : std::as_const(LayoutSettings.FHiddenPanels))
            if (QDockWidget *d = FDocks.value(n))
                d->show();
        // The front panels are raised after all are shown, so each tab group ends up showing its
        // earlier front tab.
        for (const QString &n : std::as_const(LayoutSettings.FHiddenActivePanels))
            if (QDockWidget *d = FDocks.value(n))
                d->raise();
        LayoutSettings.FHiddenPanels.clear();
        LayoutSettings.FHiddenActivePanels.clear();
    }
    SetEditorFocus();
}

void TQuarnfold::SaveHiddenPanels()
{
    QSettings ini(LayoutsDir() + QStringLiteral("HiddenPanels.ini"), QSettings::IniFormat);
    // Old keys go first, so a shorter list leaves no stale entries behind.
    ini.remove(QStringLiteral("hidden"));
    ini.remove(QStringLiteral("active"));
    // Entries are written as hidden/0, hidden/1, ... and active/0, ...; an empty hidden list
    // writes nothing.
    if (!LayoutSettings.FHiddenPanels.isEmpty()) {
        for (int i = 0; i < LayoutSettings.FHiddenPanels.size(); ++i)
            ini.setValue(QStringLiteral("hidden/%1").arg(i), LayoutSettings.FHiddenPanels[i]);
        for (int i = 0; i < LayoutSettings.FHiddenActivePanels.size(); ++i)
            ini.setValue(QStringLiteral("active/%1").arg(i), LayoutSettings.FHiddenActivePanels[i]);
    }
    ini.sync();
}

void TQuarnfold::LoadHiddenPanels()
{
    LayoutSettings.FHiddenPanels.clear();
    LayoutSettings.FHiddenActivePanels.clear();
    const QString file = LayoutsDir() + QStringLiteral("HiddenPanels.ini");
    // A missing file leaves both lists empty.
    if (!QFile::exists(file))
        return;
    QSettings ini(file, QSettings::IniFormat);
    for (auto [section, list] : {std::pair{QStringLiteral("hidden"), &LayoutSettings.FHiddenPanels},
                                 std::pair{QStringLiteral("active"), &LayoutSettings.FHiddenActivePanels}}) {
        // Reading stops at the first missing index; names of docks that no longer exist are
        // dropped.
        for (int i = 0;; ++i) {
            const QString key = section + QStringLiteral("/%1").arg(i);
            if (!ini.contains(key))
                break;
            const QString name = ini.value(key).toString();
            if (FDocks.contains(name))
                *list << name;
        }
    }
}

void TQuarnfold::SaveDocumentLayout(const QString &FileName)
{
    auto *split = qobject_cast<QSplitter *>(FArea->RootZone());
    // The file is written only when the area is split into more than one zone; otherwise it is
    // removed so no old split is loaded.
    if (split && split->count() > 1)
        FArea->SaveZonesToFile(FileName);
    else
        QFile::remove(FileName);
}

void TQuarnfold::LoadDocumentLayout(const QString &FileName)
{
    // Nothing is loaded when the file is missing.
    if (QFile::exists(FileName)) {
        FArea->LoadZonesFromFile(FileName);
        SetEditorFocus();
    }
}

void TQuarnfold::ExecChangeEncoding(int Code)
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w || w->FlagClosed)
        return;
    // Code is the encoding's type number; ExecChangeEncoding is connected with 0 to 3 for the four
    // encoding commands.
    const TEncoding *encoding = EncodingFromType(quint8(Code));
    // A new encoding changes what a save writes: the document is modified.
    ChangeDocumentEncoding(w->Document(), encoding);
    ShowStatusEncoding(encoding);
}

void TQuarnfold::EncodingPopupPopup()
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w)
        return;
    // 255 comes back when the encoding has no type number, and then no item is checked.
    const int code = EncodingToType(w->TextEncoding, 255);
    const char16_t *names[] = {u"cmdEncAnsi", u"cmdEncUtf8", u"cmdEncUtf8NoBom"};
    // Only the first three encoding commands get a check mark; type i checks command i.
    for (int i = 0; i < 3; ++i)
        if (QAction *a = FWindowCommands.value(QString::fromUtf16(names[i]))) {
            a->setCheckable(true);
            a->setChecked(code == i);
        }
}

void TQuarnfold::BindCommands()
{
    // The status bar's encoding menu.
    const char16_t *encodings[] = {u"cmdEncAnsi", u"cmdEncUtf8", u"cmdEncUtf8NoBom", u"cmdEncUcs2"};
    // Command i changes the encoding to type i.
    for (int i = 0; i < 4; ++i)
        if (QAction *a = FWindowCommands.value(QString::fromUtf16(encodings[i])))
            connect(a, &QAction::triggered, this, [this, i] { ExecChangeEncoding(i); });
    // The encoding menu's check marks are updated each time it opens.
    if (QMenu *m = FMenus.value(QStringLiteral("EncodingPopup")))
        connect(m, &QMenu::aboutToShow, this, [this] { EncodingPopupPopup(); });
    // Window commands without their subsystem yet stay disabled.
    for (auto it = FWindowCommands.cbegin(); it != FWindowCommands.cend(); ++it)
        if (!it.key().startsWith(QStringLiteral("cmdEnc")))
            it.value()->setEnabled(false);
    // Each Bind connects one module command, by name, to its handler in this window or in the
    // document layer.
    FActions.Bind(QStringLiteral("ActFileNew"), [this](TAction &) { NewDocument(); });
    FActions.Bind(QStringLiteral("ActFileOpen"), [this](TAction &) { OpenWithDialog(); });
    FActions.Bind(QStringLiteral("ActFileSave"), [](TAction &) { SaveActiveDocument(); });
    FActions.Bind(QStringLiteral("ActFileSaveAs"), [](TAction &) {
        if (TChildForm *w = DocumentManager().ActiveChild())
            w->SaveFileAs(false);
    });
    FActions.Bind(QStringLiteral("ActFileSaveAll"), [](TAction &) { SaveAllModifiedDocuments(); });
    FActions.Bind(QStringLiteral("ActClose"), [](TAction &) {
        if (TChildForm *w = DocumentManager().ActiveChild())
            w->CloseWindow();
    });
    FActions.Bind(QStringLiteral("ActCloseAll"), [](TAction &) { CloseAllDocuments(); });
    FActions.Bind(QStringLiteral("ActCloseAllOther"), [](TAction &) { CloseOtherDocuments(); });
    FActions.Bind(QStringLiteral("ActExit"), [this](TAction &) { close(); });
    FActions.Bind(QStringLiteral("ActHidePanels"), [this](TAction &) { ToggleHidePanels(); });
    FActions.Bind(QStringLiteral("ActSaveLayout"), [this](TAction &) { SaveWorkspaceLayout(); });
    FActions.Bind(QStringLiteral("ActLayout"), [this](TAction &) { ManageWorkspaceLayouts(); });
    FActions.Bind(QStringLiteral("ActCustomizePopup"), [this](TAction &) { CustomizeMenu(QStringLiteral("PopupMenu")); });
    FActions.Bind(QStringLiteral("ActCustomizeTabMenu"),
                  [this](TAction &) { CustomizeMenu(QStringLiteral("TaskbarPopup")); });
    // Only while a menu is being customised: a picture file of its own for
    // the item chosen there.
    FActions.Bind(QStringLiteral("ActCustomizeToolbarIcon"), [this](TAction &) {
        // Does nothing unless a customise dialog is open with an item chosen.
        TfmCustomizeMenu *dialog = TfmCustomizeMenu::Current();
        if (!dialog || !dialog->CurrentLink())
            return;
        const QString file = TFileChooser::ChooseFileToOpen(dialog, QStringLiteral("Change Icon"), QString(),
                                                             OpenPictureDialogACFilter);
        if (file.isEmpty())
            return;
        // A picture that cannot be turned into PNG changes nothing.
        const QByteArray png = LoadPictureAsPng(file);
        if (!png.isEmpty())
            dialog->SetCurrentGlyph(png);
    });
    // Each panel with a command toggles through TogglePanel; the handler captures the dock and
    // command names.
    for (const TToolPanelSpec &spec : ToolPanelSpecs()) {
        const QString command = QString::fromUtf16(spec.Command);
        const QString dock = QString::fromUtf16(spec.Name);
        if (!command.isEmpty())
            FActions.Bind(command, [this, dock, command](TAction &) { TogglePanel(dock, command); });
    }
    // The HTML markup, CSS and colour commands.
    BindMarkupCommands(FActions);
    BindAuthoringCommands(FActions);
    BindCssCommands(FActions);
    BindPreviewCommands(FActions, this);
    BindCodeToolCommands(FActions);
    BindTidyCommands(FActions, this);
    BindValidatorCommands(FActions, this);
    BindAICommands(FActions);
    BindPreferencesCommands(FActions, *this);
    BindSpellingCommands(FActions);
    BindCompletionCommands(FActions);
}

void TQuarnfold::InstallServices()
{
    // BindCommands runs first, then the everyday commands, which get the environment's external
    // programs through a callback.
    BindCommands();
    InstallEverydayCommands(FActions, this, [this]() { return Environment.ExternalPrograms.Items; });
    InstallMainWindowDocumentHooks(this);
    InstallActionsDocumentHost(FActions);
    InstallOutlinePanel(this);
    // A dark-mode switch while the window is made reloads no parser, and a
    // missing style file is reported in the status bar.
    DarkModeHooks.MainFormCreating = [this] { return DocksLoading(); };
    DarkModeHooks.ReportStatus = [](const QString &Text) { SetStatusText(Text); };
}

// ---------------------------------------------------------------------------
// Named items

void TQuarnfold::SetItemEnabled(const QString &Name, bool Enabled)
{
    // Lookup order: boxes, then menus, then placed actions; a name in none of them changes
    // nothing.
    if (QWidget *w = FBoxes.value(Name))
        w->setEnabled(Enabled);
    else if (QMenu *m = FMenus.value(Name)) {
        // The buttons take the menu's state when they are made, so an
        // unchanged state needs no search (the states come at every key).
        if (m->menuAction()->isEnabled() == Enabled)
            return;
        // The menu's action and every tool button named after the menu follow the new state;
        // FMenuButtonSearches counts these searches.
        m->menuAction()->setEnabled(Enabled);
        ++FMenuButtonSearches;
        for (QToolButton *b : findChildren<QToolButton *>(Name))
            b->setEnabled(Enabled);
    } else if (QAction *a = FPlaced.value(Name))
        a->setEnabled(Enabled);
}

void TQuarnfold::SetItemText(const QString &Name, const QString &Text)
{
    // Panes are checked before boxes; a box's edit text is set, and other names are ignored.
    if (QLabel *l = FPanes.value(Name))
        l->setText(Text);
    else if (auto *box = qobject_cast<QComboBox *>(FBoxes.value(Name)))
        box->setEditText(Text);
}

// Same order as SetItemText; an unknown name gives an empty string.
QString TQuarnfold::ItemText(const QString &Name) const
{
    if (QLabel *l = FPanes.value(Name))
        return l->text();
    if (auto *box = qobject_cast<QComboBox *>(FBoxes.value(Name)))
        return box->currentText();
    return QString();
}

void TQuarnfold::SetStatusPaneStyle(const QString &Name, bool Bold, int Color)
{
    QLabel *l = FPanes.value(Name);
    if (!l)
        return;
    QFont f = l->font();
    f.setBold(Bold);
    l->setFont(f);
    QPalette p = l->palette();
    // WindowTextColor means the status bar's own text colour; any other value is taken as an RGB
    // value.
    p.setColor(QPalette::WindowText, Color == WindowTextColor ? statusBar()->palette().color(QPalette::WindowText)
                                                              : QColor(QRgb(Color)));
    l->setPalette(p);
}

bool TQuarnfold::StatusBarFontIsWhite() const
{
    // True only for exact white.
    return statusBar()->palette().color(QPalette::WindowText) == QColor(Qt::white);
}

// Checked in this order, so a name that is both a menu and a placed action counts as a submenu.
TBarItemKind TQuarnfold::BarItemKind(const QString &Name) const
{
    if (FMenus.contains(Name))
        return TBarItemKind::SubMenu;
    if (FPlaced.contains(Name))
        return TBarItemKind::Button;
    if (FBoxes.contains(Name))
        return TBarItemKind::Other;
    return TBarItemKind::None;
}

void TQuarnfold::PlaceActionItem(const QString &MenuName, const QString &ItemName, int, TAction *Action)
{
    // Each item is placed once; later calls for the same name do nothing, and the position
    // argument is ignored.
    if (FPlaced.contains(ItemName))
        return;
    QMenu *menu = FMenus.value(MenuName);
    QAction *q = Action ? FBinder->QActionFor(Action) : nullptr;
    if (!menu || !q)
        return;
    // The action goes to the end of the menu and is remembered for SetItemEnabled and
    // RemoveBarItem.
    menu->addAction(q);
    FPlaced.insert(ItemName, q);
}

void TQuarnfold::AddSubMenu(const QString &MenuName, const QString &ItemName, const QString &Caption, int)
{
    QMenu *parent = FMenus.value(MenuName);
    // Nothing is added under an unknown parent or for a name that already has a menu.
    if (!parent || FMenus.contains(ItemName))
        return;
    QMenu *m = parent->addMenu(Caption);
    m->setObjectName(ItemName);
    FMenus.insert(ItemName, m);
}

void TQuarnfold::RemoveBarItem(const QString &Name)
{
    // A placed action is removed from every menu that holds it, and its name becomes free for
    // PlaceActionItem again.
    if (QAction *a = FPlaced.take(Name)) {
        for (QMenu *m : std::as_const(FMenus))
            m->removeAction(a);
        return;
    }
    // deleteLater lets a menu that is open or being handled finish before it is deleted.
    if (QMenu *m = FMenus.take(Name))
        m->deleteLater();
}

// The bar manager's category count.
int TQuarnfold::BarCategoryCount() const { return BarCategories; }

// True during FormCreate and the first show, and while ApplyWorkspaceLayout restores a dock state.
bool TQuarnfold::DocksLoading() const { return LayoutSettings.FlagDocksLoading; }

void TQuarnfold::RequestCssToolbarVisibility(bool Visible)
{
    // Each request restarts the timer: asking true then false within 200 ms hides the CSS toolbar
    // once.
    CssToolbarVisibilityToSet = Visible;
    ToolbarTimer.start();
}
