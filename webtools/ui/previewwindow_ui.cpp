/*
 * Shows a document or a typed address in a separate, single preview window. ShowPreview creates
 * the window once and restores or maximises it, and each later call goes on to RefreshBrowsers.
 * RefreshBrowsers may regenerate the active document's preview file and then calls DoPreview,
 * which navigates or reloads the page engine. The engine comes from CreatePreviewEngineHook; if
 * that gives none, an error label fills the page area and the engine buttons are disabled. Actions
 * are looked up by object name, so the names set in the constructor are shared with every method
 * that calls Action. InstallPreviewWindow lets the rest of the program show and refresh the window
 * through hooks.
 */
#include "previewwindow_ui.h"

#include "previewwindow.h"

#include "appfolders.h"
#include "appsettings.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_preview.h"
#include "constants.h"
#include "formplacement.h"
#include "hooks.h"
#include "previewaids.h"
#include "programfolder.h"
#include "textfile.h"
#include "uitexts.h"
#include "vclprocs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The one preview window. Being a QPointer, it reads as null once the window is deleted, so
// Instance and ShowPreview treat a freed window as absent.
QPointer<TfmPreview> Window;

// The settings key under which the window's placement is saved and loaded.
QString PlacementKey() { return ProductKey + QStringLiteral("Tools\\Preview"); }

// The address an engine loads for a preview name or a typed address.
QUrl PreviewUrlOf(const QString &Target)
{
    // An empty target gives a blank page rather than a file URL with no path.
    if (Target.isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    if (Target.contains(QLatin1String("://")))
        return QUrl(Target);
    return QUrl::fromLocalFile(Target);
}

// The developer tools' dock: closing it with its button switches them off.
class TDevToolsDock : public QDockWidget
{
public:
    using QDockWidget::QDockWidget;
    std::function<void()> OnClose;

protected:
    void closeEvent(QCloseEvent *Event) override
    {
        // The dock does its own close handling first, and the hook runs after it.
        QDockWidget::closeEvent(Event);
        if (OnClose)
            OnClose();
    }
};

// The object name is what Action() searches for. A hint "Tip|Status" splits at the first bar into
// tooltip "Tip" and status tip "Status". A hint without a bar goes to both, and an empty hint sets
// neither.
QAction *MakeAction(QObject *Owner, const char *Name, const QString &Caption, const QString &Hint = QString())
{
    auto *a = new QAction(Caption, Owner);
    a->setObjectName(QLatin1String(Name));
    if (!Hint.isEmpty()) {
        const qsizetype bar = Hint.indexOf(u'|');
        a->setToolTip(bar >= 0 ? Hint.left(bar) : Hint);
        a->setStatusTip(bar >= 0 ? Hint.mid(bar + 1) : Hint);
    }
    return a;
}

} // namespace

// The window is created without a parent, so it is a top-level window of its own. Actions and
// widgets must exist before the creation steps at the end, because ApplyPreviewBrowser finds the
// engine actions by name.
TfmPreview::TfmPreview(QWidget *MainWindow) : QMainWindow(nullptr), FMainWindow(MainWindow)
{
    setObjectName(QStringLiteral("fmPreview"));
    setWindowTitle(QStringLiteral("Preview"));
    setDockOptions(QMainWindow::AnimatedDocks);

    // Actions.
    QAction *rulers = MakeAction(this, "ActShowRulers", QStringLiteral("Show Rulers"),
                                 QStringLiteral("Show Rulers|Turns preview rulers on or off"));
    rulers->setCheckable(true);
    QAction *ie = MakeAction(this, "ActIE", QStringLiteral("Internet Explorer"), QStringLiteral("Internet Explorer Preview"));
    QAction *webkit = MakeAction(this, "ActWebkit", QStringLiteral("Chrome (Webkit)"), QStringLiteral("Chrome Preview"));
    QAction *edge = MakeAction(this, "ActEdge", QStringLiteral("Edge"), QStringLiteral("Edge Preview"));
    for (QAction *a : {ie, webkit, edge})
        a->setCheckable(true);
    QAction *refresh = MakeAction(this, "ActRefresh", QStringLiteral("Refresh"));
    // ShowPageMenu finds this action by the name "Action1" and puts it into the page's context
    // menu.
    QAction *refreshPreview = MakeAction(this, "Action1", QStringLiteral("Refresh Preview"),
                                         QStringLiteral("Refresh Preview|Updates built-in preview"));
    refreshPreview->setShortcut(QKeySequence(Qt::Key_F5));
    refreshPreview->setShortcutContext(Qt::WindowShortcut);
    // Neither this action nor the Escape one sits in a toolbar or menu, so each is added to the
    // window itself for its shortcut to fire anywhere in the window.
    addAction(refreshPreview);
    QAction *closeWindow = MakeAction(this, "ActClosePreview", QStringLiteral("Close"));
    closeWindow->setShortcut(QKeySequence(Qt::Key_Escape));
    closeWindow->setShortcutContext(Qt::WindowShortcut);
    addAction(closeWindow);
    QAction *xray = MakeAction(this, "ActXRay", QStringLiteral("Execute &XRay"));
    QAction *visualEvent = MakeAction(this, "ActVisualEvent", QStringLiteral("Visual Event"));
    QAction *devTools = MakeAction(this, "ActDevTools", QStringLiteral("Developer Tools"));
    // Its checked state follows whether the tools dock is open. The dock's OnClose and
    // InspectElementAt keep the two in step.
    devTools->setCheckable(true);

    // Toolbar.
    auto *bar = new QToolBar(QStringLiteral("Preview"), this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::TopToolBarArea, bar);
    FAddress = new QComboBox(bar);
    FAddress->setObjectName(QStringLiteral("edAddress"));
    FAddress->setEditable(true);
    // Typed text is not added to the list automatically; GoToAddress inserts it itself at index 1.
    FAddress->setInsertPolicy(QComboBox::NoInsert);
    FAddress->setFixedWidth(264);
    // Item 0 is the generated preview of the active document. While it is selected, a refresh
    // regenerates the preview file; any other text is an address.
    FAddress->addItem(QString::fromUtf16(GeneratePreviewFileItem));
    bar->addWidget(FAddress);
    bar->addAction(refresh);
    auto *toolsButton = new QToolButton(bar);
    toolsButton->setObjectName(QStringLiteral("miToolsButton"));
    toolsButton->setText(QStringLiteral("Tools"));
    toolsButton->setPopupMode(QToolButton::InstantPopup);
    FTools = new QMenu(QStringLiteral("Tools"), toolsButton);
    FTools->setObjectName(QStringLiteral("miTools"));
    toolsButton->setMenu(FTools);
    bar->addWidget(toolsButton);
    FTools->addAction(rulers);
    FTools->addAction(xray);
    FTools->addAction(visualEvent);
    FTools->addAction(devTools);
    // The separator stays hidden until UpdateBookmarkletItems adds the first bookmarklet entry
    // after it.
    FSnippetsSeparator = FTools->addSeparator();
    FSnippetsSeparator->setObjectName(QStringLiteral("miSnippetsSeparator"));
    FSnippetsSeparator->setVisible(false);
    bar->addSeparator();
    bar->addAction(ie);
    bar->addAction(webkit);
    bar->addAction(edge);
    bar->addSeparator();
    FSize = new QComboBox(bar);
    FSize->setObjectName(QStringLiteral("cbxSize"));
    FSize->setFixedWidth(200);
    FSize->setMaxVisibleItems(15);
    bar->addWidget(FSize);

    // The page with its rulers.
    auto *browser = new QWidget(this);
    browser->setObjectName(QStringLiteral("lmdBrowser"));
    auto *column = new QVBoxLayout(browser);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FRulerX = new TRulerBox(Qt::Horizontal, browser);
    FRulerX->setObjectName(QStringLiteral("PaintBoxX"));
    FRulerX->setFixedHeight(20);
    column->addWidget(FRulerX);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    FRulerY = new TRulerBox(Qt::Vertical, browser);
    FRulerY->setObjectName(QStringLiteral("PaintBoxY"));
    FRulerY->setFixedWidth(20);
    row->addWidget(FRulerY);
    FScrollBox = new QScrollArea(browser);
    FScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The dark background shows around a page given a fixed size smaller than the viewport.
    FScrollBox->viewport()->setBackgroundRole(QPalette::Dark);
    FScrollBox->viewport()->setAutoFillBackground(true);
    row->addWidget(FScrollBox, 1);
    column->addLayout(row, 1);
    setCentralWidget(browser);

    // The developer tools.
    auto *dock = new TDevToolsDock(QStringLiteral("Developer Tools"), this);
    dock->setObjectName(QStringLiteral("lmdDevTools"));
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();
    // Closing the dock with its own button triggers the checked action, which unchecks it and runs
    // the same off branch as the menu item. Hiding the dock sends no close event, so
    // ClosePreviewDevTools does not come back here.
    dock->OnClose = [this] {
        if (QAction *a = Action(QStringLiteral("ActDevTools")); a && a->isChecked())
            a->trigger();
    };
    FDevToolsDock = dock;
    // Docking it again shows the tools anew.
    connect(dock, &QDockWidget::topLevelChanged, this, [this](bool Floating) {
        // Docking the tools back while they are visible shows them again, without inspecting an
        // element.
        if (!Floating && FDevToolsDock->isVisible() && FEngine)
            ShowPreviewDevTools(false);
    });

    // Wiring.
    connect(rulers, &QAction::triggered, this, [this](bool On) {
        PreviewWinRulers = On;
        SetRulers(On);
    });
    connect(ie, &QAction::triggered, this, [this] { ChooseEngine(pbIE); });
    connect(webkit, &QAction::triggered, this, [this] { ChooseEngine(pbWebkit); });
    connect(edge, &QAction::triggered, this, [this] { ChooseEngine(pbEdge); });
    // For a typed address, the current FURL is reloaded as it stands. For the generated item,
    // RefreshBrowsers regenerates the preview file first.
    auto refreshCommand = [this] {
        if (FAddress->currentText() != QString::fromUtf16(GeneratePreviewFileItem))
            DoPreview(CurFName, FURL, true);
        else
            RefreshBrowsers(true, false);
    };
    connect(refresh, &QAction::triggered, this, refreshCommand);
    connect(refreshPreview, &QAction::triggered, this, refreshCommand);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    // RunScriptFile does nothing when there is no engine or the script reads as empty.
    connect(xray, &QAction::triggered, this,
            [this] { RunScriptFile(ProgramDataFolder() + QStringLiteral("/wxray.js")); });
    connect(visualEvent, &QAction::triggered, this,
            [this] { RunScriptFile(ProgramDataFolder() + QStringLiteral("/wvisualevent.js")); });
    connect(devTools, &QAction::triggered, this, [this](bool On) {
        if (On)
            ShowPreviewDevTools(false);
        else
            ClosePreviewDevTools();
    });
    // The bookmarklet entries are brought up to date each time the menu opens.
    connect(FTools, &QMenu::aboutToShow, this, [this] { UpdateBookmarkletItems(); });
    // Using activated rather than an index change means picking the same size again reapplies it,
    // and setting the index from code does not fire it.
    connect(FSize, qOverload<int>(&QComboBox::activated), this, [this](int Index) { ApplyScreenSize(Index); });
    connect(FAddress, qOverload<int>(&QComboBox::activated), this,
            [this](int Index) { GoToAddress(FAddress->itemText(Index)); });
    connect(FAddress->lineEdit(), &QLineEdit::returnPressed, this, [this] { GoToAddress(FAddress->currentText()); });

    // Creation.
    LoadSizes();
    // With FURL empty, ApplyPreviewBrowser below loads no page yet.
    FURL.clear();
    rulers->setChecked(PreviewWinRulers);
    SetRulers(PreviewWinRulers);
    ApplyPreviewBrowser();
    // A stored index outside the list, for example after the sizes file lost entries, falls back
    // to item 0, "Fit to Window".
    FSize->setCurrentIndex(PreviewWinSize >= 0 && PreviewWinSize < FSize->count() ? PreviewWinSize : 0);
    ApplyScreenSize(FSize->currentIndex());
}

TfmPreview::~TfmPreview()
{
    // The placement is saved whenever the window is destroyed, including when the main window's
    // destruction deletes it.
    SaveFormPlacement(this, PlacementKey());
    // The engine's widgets go before the scroll area that holds them.
    FEngine.reset();
}

TfmPreview *TfmPreview::Instance() { return Window; }

// This is a linear search over every child action, including the bookmarklet entries. It returns
// nullptr when no action has that name.
QAction *TfmPreview::Action(const QString &Name) const
{
    for (QAction *a : findChildren<QAction *>())
        if (a->objectName() == Name)
            return a;
    return nullptr;
}

void TfmPreview::ShowPreview(QWidget *MainWindow)
{
    if (!Window) {
        Window = new TfmPreview(MainWindow);
        // With no stored placement, the window takes the available area of the main window's
        // screen (or of the primary screen) and is also marked maximised.
        if (!LoadFormPlacement(Window, PlacementKey())) {
            // Nothing stored: the whole screen (also where no window
            // manager maximises).
            if (const QScreen *screen = MainWindow && MainWindow->screen() ? MainWindow->screen()
                                                                            : QApplication::primaryScreen())
                Window->setGeometry(screen->availableGeometry());
            Window->setWindowState(Window->windowState() | Qt::WindowMaximized);
        }
        // The main window frees it when it goes.
        if (MainWindow)
            QObject::connect(MainWindow, &QObject::destroyed, Window.data(), [] { delete Window.data(); });
    }
    TfmPreview *w = Window;
    const QRect mainRect = MainWindow ? MainWindow->frameGeometry() : QRect();
    // PreviewWindowMustShow decides from the window's visibility and the two frames whether to
    // bring it forward. When it does, IsWindowRefreshing is cleared so PageLoaded leaves the caret
    // where it is. The browsers are refreshed either way.
    const bool show = PreviewWindowMustShow(w->isVisible(), w->frameGeometry(), mainRect);
    if (show) {
        w->IsWindowRefreshing = false;
        w->show();
        w->raise();
        w->activateWindow();
    }
    w->RefreshBrowsers(show, false);
}

void TfmPreview::LoadSizes()
{
    FSize->clear();
    // Item 0 always means fitting the page to the window, as ApplyScreenSize treats index 0 apart
    // from the rest. The built-in list is used only when the sizes file yields no entries.
    FSize->addItem(QStringLiteral("Fit to Window"));
    QStringList sizes = LoadPreviewSizes(ProgramDataFolder() + QStringLiteral("/preview_sizes.ini"));
    if (sizes.isEmpty())
        sizes = {QStringLiteral("1280 x 1024"),
                 QStringLiteral("1280 x 800"),
                 QStringLiteral("1366 x 768"),
                 QStringLiteral("1024 x 768"),
                 QStringLiteral("800 x 600"),
                 QStringLiteral("640 x 480"),
                 QStringLiteral("320 x 480 - iPhone"),
                 QStringLiteral("768 x 1024 - iPad"),
                 QStringLiteral("980 x 1090 - iPhone/iPad (default viewport)")};
    FSize->addItems(sizes);
}

void TfmPreview::ApplyPreviewBrowser()
{
    // FEngineFailed stops any further attempt after one failure, so the engine is requested at
    // most once per window.
    if (!FEngine && !FEngineFailed && CreatePreviewEngineHook)
        FEngine = CreatePreviewEngineHook(FScrollBox);
    if (!FEngine) {
        // No engine: the pane says so, the engine buttons are off, the
        // setting stays as the user chose it.
        FEngineFailed = true;
        // The error label is created and placed in the scroll area only once, however often this
        // runs.
        if (!FError) {
            FError = new QLabel(strWebkitError);
            FError->setObjectName(QStringLiteral("PreviewEngineError"));
            FError->setAlignment(Qt::AlignCenter);
            FError->setWordWrap(true);
            FScrollBox->setWidgetResizable(true);
            FScrollBox->setWidget(FError);
        }
        for (const char *name : {"ActIE", "ActWebkit", "ActEdge"})
            Action(QLatin1String(name))->setEnabled(false);
    } else if (FScrollBox->widget() != FEngine->Widget()) {
        // The engine's widget is installed, and its callbacks wired, only when it is not already
        // in the scroll area. Each callback holds a QPointer, so a callback arriving after the
        // window is gone does nothing.
        FScrollBox->setWidget(FEngine->Widget());
        QPointer<TfmPreview> self(this);
        FEngine->OnLoadFinished = [self](bool) {
            if (self)
                self->PageLoaded();
        };
        FEngine->OnContextMenu = [self](const QPoint &GlobalPos) {
            if (self)
                self->ShowPageMenu(GlobalPos);
        };
        FEngine->OnStatusText = [self](const QString &Text) {
            if (self)
                self->setStatusTip(Text);
        };
    }
    Action(QStringLiteral("ActIE"))->setChecked(PreviewBrowser == pbIE);
    Action(QStringLiteral("ActWebkit"))->setChecked(PreviewBrowser == pbWebkit);
    Action(QStringLiteral("ActEdge"))->setChecked(PreviewBrowser == pbEdge);
    // The IE button is hidden unless it is offered or already chosen, so a stored IE choice still
    // shows its checked button.
    const bool ieShown = PreviewIEOffered || PreviewBrowser == pbIE;
    Action(QStringLiteral("ActIE"))->setVisible(ieShown);
    // If an address is already loaded, it is loaded again with MustReload.
    if (!FURL.isEmpty())
        DoPreview(CurFName, FURL, true);
}

void TfmPreview::ChooseEngine(int Engine)
{
    PreviewBrowser = TPreviewBrowser(Engine);
    ApplyPreviewBrowser();
    // The size is reapplied because ApplyPreviewBrowser may have changed the widget in the scroll
    // area.
    ApplyScreenSize(FSize->currentIndex());
}

void TfmPreview::SetRulers(bool Show)
{
    FRulerX->setVisible(Show);
    FRulerY->setVisible(Show);
}

void TfmPreview::ApplyScreenSize(int Index)
{
    // Index -1 means no item is selected and changes nothing.
    if (Index < 0)
        return;
    QWidget *page = FScrollBox->widget();
    // With item 0, the page follows the viewport through widgetResizable, and the stored setting
    // becomes 0.
    if (Index == 0) {
        FScrollBox->setWidgetResizable(true);
        PreviewWinSize = 0;
        return;
    }
    const QScreen *screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    // Each size text is read against the screen size, which falls back to 1024 x 768 when there is
    // no screen.
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    const QSize size = PreviewItemSize(FSize->itemText(Index), screenSize);
    // The error label is never given a fixed size; only a real page is resized, and it gets scroll
    // bars when larger than the viewport. The index is stored even when no page is shown.
    if (page && page != FError) {
        FScrollBox->setWidgetResizable(false);
        page->resize(size);
    }
    PreviewWinSize = Index;
}

void TfmPreview::DoPreview(const QString &FName, const QString &URL, bool MustReload)
{
    // Whether the file is the same as the last one is passed on to Navigate. CurFName and FURL are
    // updated even without an engine, so later calls compare against them.
    const bool same = FName == CurFName;
    CurFName = FName;
    // The page is navigated when a reload is forced or the URL changed; otherwise the engine
    // reloads. So a refresh with the same preview path reloads, while a new path navigates.
    const bool navigate = MustReload || URL != FURL;
    FURL = URL;
    int docType = 0;
    // The document type is taken only when the active document is the file being previewed;
    // otherwise it stays 0.
    if (TChildForm *w = DocumentManager().ActiveChild(); w && w->FName == FName)
        docType = w->DocType;
    const QString target = URL.contains(QLatin1String("://")) ? URL : PrepareWebserverIfNeeded(URL, docType);
    if (!FEngine)
        return;
    if (navigate)
        FEngine->Navigate(PreviewUrlOf(target), same);
    else
        FEngine->Reload();
}

void TfmPreview::RefreshBrowsers(bool FocusWindow, bool DoNotUpdatePreview)
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w)
        return;
    // A refresh that does not focus the window sets the flag that makes PageLoaded hand the caret
    // back to the editor.
    IsWindowRefreshing = !FocusWindow;
    // With a typed address selected, that address is reloaded under the active document's name.
    if (FAddress->currentText() != QString::fromUtf16(GeneratePreviewFileItem)) {
        DoPreview(w->FName, FURL, true);
        return;
    }
    // The preview file is regenerated unless the caller has already done so, and then its PName is
    // shown without a forced reload.
    if (!DoNotUpdatePreview)
        if (TPreviewHost *host = TPreviewHost::Of(w))
            host->UpdatePreviewFile(false, QString());
    DoPreview(w->FName, w->PName, false);
}

void TfmPreview::GoToAddress(const QString &Text)
{
    // Choosing the generated preview item selects item 0 and refreshes it with focus.
    if (Text == QString::fromUtf16(GeneratePreviewFileItem)) {
        FAddress->setCurrentIndex(0);
        RefreshBrowsers(true, false);
        return;
    }
    // PreviewAddressOf is told whether the text names an existing file. A new address is inserted
    // just after item 0 and then selected.
    const QString address = PreviewAddressOf(Text, QFileInfo(Text).isFile());
    if (FAddress->findText(address) < 0)
        FAddress->insertItem(1, address);
    FAddress->setCurrentIndex(FAddress->findText(address));
    IsWindowRefreshing = false;
    DoPreview(CurFName, address, true);
}

void TfmPreview::PageLoaded()
{
    // Only refreshes started without focusing the window give the caret back, through the
    // document's timer and only when the document says it needs it.
    if (!IsWindowRefreshing)
        return;
    TChildForm *w = DocumentManager().ActiveChild();
    if (w && w->NeedFocusToEditor())
        w->GiveMyCaretBackTimer.start();
}

void TfmPreview::RunScriptFile(const QString &FileName)
{
    if (!FEngine)
        return;
    const QString script = TryReadTextFile(FileName);
    if (!script.isEmpty())
        FEngine->RunScript(script);
}

void TfmPreview::UpdateBookmarkletItems()
{
    const QString folder = ProgramDataFolder() + QStringLiteral("/preview/bookmarklets");
    for (const TBookmarklet &b : LoadBookmarklets(folder + QStringLiteral("/bookmarklets.ini"))) {
        const QString name = QStringLiteral("miSnippet") + QString::number(b.Number);
        // Entries are named miSnippet plus their number. A name already in the menu is skipped, so
        // opening the menu again adds no duplicates, and no entry is removed here.
        bool exists = false;
        for (QAction *a : FTools->actions())
            exists |= a->objectName() == name;
        if (exists)
            continue;
        FSnippetsSeparator->setVisible(true);
        QAction *a = FTools->addAction(b.Name);
        a->setObjectName(name);
        const int number = b.Number;
        // Only the number is captured; RunBookmarklet reads the list again when the entry is
        // triggered, so the script named at that moment is the one that runs.
        connect(a, &QAction::triggered, this, [this, number] { RunBookmarklet(number); });
    }
}

void TfmPreview::RunBookmarklet(int Number)
{
    // Numbers of 0 or below run nothing.
    if (Number <= 0)
        return;
    const QString folder = ProgramDataFolder() + QStringLiteral("/preview/bookmarklets");
    // Each listed entry with that number and a script runs, in list order.
    for (const TBookmarklet &b : LoadBookmarklets(folder + QStringLiteral("/bookmarklets.ini")))
        if (b.Number == Number && !b.Script.isEmpty()) {
            // A script name leading out of the folder runs nothing.
            const QString path = BookmarkletScriptPath(folder, b.Script);
            if (!path.isEmpty())
                RunScriptFile(path);
        }
}

void TfmPreview::ShowPreviewDevTools(bool Inspect)
{
    if (!FEngine)
        return;
    // The engine hands back the tools widget to host in the dock, or null, in which case nothing
    // is shown.
    QWidget *tools = FEngine->ShowDevTools(FDevToolsDock);
    if (!tools)
        return;
    // The first time the dock receives this widget and is docked, it is sized to
    // PreviewDevToolsWidth of the window's width; later shows keep whatever size the user set.
    const bool first = FDevToolsDock->widget() != tools;
    if (first)
        FDevToolsDock->setWidget(tools);
    tools->show();
    FDevToolsDock->show();
    if (first && !FDevToolsDock->isFloating())
        resizeDocks({FDevToolsDock}, {PreviewDevToolsWidth(width())}, Qt::Horizontal);
    if (Inspect)
        FEngine->InspectElement();
}

void TfmPreview::ClosePreviewDevTools()
{
    if (FEngine)
        FEngine->HideDevTools();
    // Hiding the dock sends no close event, so its OnClose does not run.
    FDevToolsDock->hide();
}

void TfmPreview::InspectElementAt(const QPoint &GlobalPos)
{
    FDevToolsPoint = GlobalPos;
    // The work is queued so it runs after the context menu that started it has closed. setChecked
    // fires no triggered signal, so the action's own handler does not show the tools a second time
    // before they are shown here with inspection.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QAction *tools = Action(QStringLiteral("ActDevTools"));
            if (!tools->isChecked())
                tools->setChecked(true);
            ShowPreviewDevTools(true);
        },
        Qt::QueuedConnection);
}

void TfmPreview::ShowPageMenu(const QPoint &GlobalPos)
{
    // A new menu is built for each request and deleted when it closes.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PreviewPageMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(Action(QStringLiteral("Action1")));
    menu->addSeparator();
    QAction *inspect = menu->addAction(QStringLiteral("Inspect Element"));
    inspect->setObjectName(QStringLiteral("miInspectElement"));
    connect(inspect, &QAction::triggered, this, [this, GlobalPos] { InspectElementAt(GlobalPos); });
    menu->popup(GlobalPos);
}

void InstallPreviewWindow()
{
    // Both hooks go through Instance, so they act on the one window.
    ShowPreviewWindowHook = [](QWidget *MainWindow) { TfmPreview::ShowPreview(MainWindow); };
    RefreshPreviewWindowHook = [](const QString &FileName, bool DocumentPreviewRefreshed) {
        TfmPreview *w = TfmPreview::Instance();
        // A refresh only applies to a visible window, and only for an empty file name or the file
        // being previewed. The refresh does not focus the window, and an already refreshed
        // document preview is not regenerated again.
        if (!w || !w->isVisible())
            return;
        if (FileName.isEmpty() || FileName == w->CurFName)
            w->RefreshBrowsers(false, DocumentPreviewRefreshed);
    };
}
