/*
 * Builds and drives the preview pane of a document window. TPreviewHost is a QObject child of the
 * window, found again through a window property. It builds the toolbar, the rulers and a scroll
 * box inside a splitter, and creates the page engine through a hook when a preview is first shown.
 * Before each preview-file operation it copies the window's fields into FDoc (SyncFromForm), calls
 * the free functions that work on that copy, and then writes the preview name back (SyncToForm).
 * Tab changes, the window's refresh timer, editor clicks and caret moves, and console messages
 * from the page drive loading, refreshing and caret sync in both directions. InstallPreviewHost
 * connects the host to the program's hooks.
 */
#include "previewhost.h"

#include "docrecovery.h"

#include "appfolders.h"
#include "customparser.h"
#include "openfiledialog.h"
#include "parserstyles.h"
#include "easyparser.h"
#include "easyeditdefs.h"
#include "previewpages.h"
#include "services.h"
#include "previewaids.h"
#include "previewlayout.h"
#include "vclprocs.h"
#include "caretsync.h"
#include "programfolder.h"
#include "textfile.h"
#include "childform.h"
#include "childformmanager.h"
#include "doctyping.h"
#include "previewmarker.h"
#include "constants.h"
#include "doctext.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "hooks.h"
#include "uitexts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the page engine for a parent widget. When it is unset or returns null, ApplyPreviewEngine
// shows an error label instead.
std::function<std::unique_ptr<IPreviewEngine>(QWidget *Parent)> CreatePreviewEngineHook;
// Set by InstallPreviewHost to create a host for a window.
std::function<void(TChildForm *Form)> CreatePreviewHostHook;
// Pages picked with the Open Preview File action, newest first and without duplicates. They are
// listed in the location box only for type 3.
QStringList RecentCssPreviewPages;
// When set, replaces the file chooser of ActOpenPreviewFileExecute; an empty answer cancels the
// action.
std::function<QString(QWidget *Parent, const QString &StartFolder)> OpenPreviewFileDialogHook;

namespace {

// Name of the window property that holds the host; Of reads it back.
const char *const HostProperty = "vellumoPreviewHost";
// First item of the location box. It stands for the generated preview copy, so SyncFromForm and
// PreviewFileChoice turn it into an empty location.
const char *const GeneratePreviewItem = "Generate preview file";

// A pixel ruler beside the preview.
class TRuler : public QWidget
{
public:
    // A fixed 20 px across its short side; the object name tells the two rulers apart.
    TRuler(bool Horizontal, QWidget *Parent) : QWidget(Parent), FHorizontal(Horizontal)
    {
        setObjectName(Horizontal ? QStringLiteral("PaintBoxX") : QStringLiteral("PaintBoxY"));
        if (Horizontal)
            setFixedHeight(20);
        else
            setFixedWidth(20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        // Fills the background first, so the scale is drawn on a cleared area on every repaint.
        P.fillRect(rect(), palette().window());
        if (FHorizontal)
            PaintHorizontalRuler(P, width(), height());
        else
            PaintVerticalRuler(P, width(), height());
    }

private:
    bool FHorizontal;
};

// The area of the page and its rulers: a client area that clips them and,
// when a page of a fixed size does not fit, scroll bars along the right and
// bottom edges. Lays them out on every resize and scroll.
class TScrollBox : public QWidget
{
public:
    // Layout runs on every resize and on scroll-bar moves that Arrange did not cause. FInLayout
    // keeps Arrange's own setRange calls from re-entering Layout.
    TScrollBox(QWidget *Parent, std::function<void()> Layout) : QWidget(Parent), FLayout(std::move(Layout))
    {
        setObjectName(QStringLiteral("ScrollBox"));
        FClient = new QWidget(this);
        FClient->setObjectName(QStringLiteral("ScrollBoxClient"));
        FHBar = new QScrollBar(Qt::Horizontal, this);
        FVBar = new QScrollBar(Qt::Vertical, this);
        FHBar->hide();
        FVBar->hide();
        for (QScrollBar *Bar : {FHBar, FVBar})
            connect(Bar, &QScrollBar::valueChanged, this, [this] {
                if (!FInLayout && FLayout)
                    FLayout();
            });
    }
    QWidget *Client() const { return FClient; }
    QScrollBar *HBar() const { return FHBar; }
    QScrollBar *VBar() const { return FVBar; }

    // Fits content of ExtentWidth x ExtentHeight (0: fills the client
    // area): the bars that are needed are shown with their ranges and the
    // client area gets the rest. Answers the client size.
    QSize Arrange(int ExtentWidth, int ExtentHeight)
    {
        FInLayout = true;
        const int BarW = FVBar->sizeHint().width(), BarH = FHBar->sizeHint().height();
        bool NeedH = false, NeedV = false;
        // Two passes are needed because the space one bar takes can make the other bar necessary.
        // Example: a 500x400 box, content of 490x420 and bars 15 px thick. In pass 0, NeedH is
        // false (490 > 500 fails) and NeedV is true (420 > 400). In pass 1, NeedH becomes true
        // (490 > 485) and NeedV stays true (420 > 385), so both bars are shown.
        for (int Pass = 0; Pass < 2; ++Pass) {
            NeedH = ExtentWidth > width() - (NeedV ? BarW : 0);
            NeedV = ExtentHeight > height() - (NeedH ? BarH : 0);
        }
        // The client area gets what the visible bars leave, never below zero.
        const int W = std::max(0, width() - (NeedV ? BarW : 0));
        const int H = std::max(0, height() - (NeedH ? BarH : 0));
        FClient->setGeometry(0, 0, W, H);
        FHBar->setVisible(NeedH);
        FVBar->setVisible(NeedV);
        if (NeedH) {
            FHBar->setGeometry(0, H, W, BarH);
            // The range is the part of the content beyond the visible width, and the page step is
            // that width, so a full page scroll moves by one screen.
            FHBar->setRange(0, ExtentWidth - W);
            FHBar->setPageStep(W);
            FHBar->setSingleStep(20);
        } else {
            // A 0..0 range forces the value to 0, so LayoutPreviewForCustomSize reads no
            // horizontal offset while the bar is hidden.
            FHBar->setRange(0, 0);
        }
        if (NeedV) {
            FVBar->setGeometry(W, 0, BarW, H);
            FVBar->setRange(0, ExtentHeight - H);
            FVBar->setPageStep(H);
            FVBar->setSingleStep(20);
        } else {
            FVBar->setRange(0, 0);
        }
        FInLayout = false;
        return QSize(W, H);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (FLayout)
            FLayout();
    }

private:
    std::function<void()> FLayout;
    QWidget *FClient = nullptr;
    QScrollBar *FHBar = nullptr;
    QScrollBar *FVBar = nullptr;
    bool FInLayout = false;
};

bool IsPhpLike(int DocType)
{
    // These four types are skipped by RefreshTimerTimer.
    return DocType == 9 || DocType == 10 || DocType == 13 || DocType == 14;
}

} // namespace

// Builds the pane inside the window's PreviewPart and records itself in the window property. The
// window owns the host as its QObject parent. The constructor also chains into the editor's
// selection handler, watches editor clicks and starts the window's refresh timer.
TPreviewHost::TPreviewHost(TChildForm *Form) : QObject(Form), FForm(Form)
{
    Form->setProperty(HostProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    QWidget *Part = Form->PreviewPart;
    auto *Layout = new QVBoxLayout(Part);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    FToolbar = new QWidget(Part);
    FToolbar->setObjectName(QStringLiteral("PreviewToolbar"));
    auto *Bar = new QHBoxLayout(FToolbar);
    Bar->setContentsMargins(2, 2, 2, 2);
    FLocation = new QComboBox(FToolbar);
    FLocation->setObjectName(QStringLiteral("cbxFileLocation"));
    FLocation->setMinimumWidth(200);
    Bar->addWidget(FLocation, 1);
    auto *Refresh = new QToolButton(FToolbar);
    Refresh->setObjectName(QStringLiteral("cmdRefresh"));
    Refresh->setText(QStringLiteral("Refresh Preview"));
    Refresh->setToolTip(QStringLiteral("Updates built-in preview"));
    Bar->addWidget(Refresh);
    auto *Open = new QToolButton(FToolbar);
    Open->setObjectName(QStringLiteral("cmdOpen"));
    FOpenPreviewFile = new QAction(QStringLiteral("Open Preview File..."), this);
    FOpenPreviewFile->setToolTip(QStringLiteral("Opens custom preview file"));
    // Hidden until RefreshPreviewBar sees a type-3 document.
    FOpenPreviewFile->setVisible(false);
    Open->setDefaultAction(FOpenPreviewFile);
    connect(FOpenPreviewFile, &QAction::triggered, this, [this] { ActOpenPreviewFileExecute(); });
    Bar->addWidget(Open);
    auto *Tools = new QToolButton(FToolbar);
    Tools->setObjectName(QStringLiteral("miTools"));
    Tools->setText(QStringLiteral("Tools"));
    Tools->setPopupMode(QToolButton::InstantPopup);
    FTools = new QMenu(Tools);
    Tools->setMenu(FTools);
    Bar->addWidget(Tools);
    FRulersAction = FTools->addAction(QStringLiteral("Show Rulers"));
    FRulersAction->setCheckable(true);
    // Starts from the global PreviewRulers setting. Toggling writes the setting back, so windows
    // built later start the same way.
    FRulersAction->setChecked(PreviewRulers);
    FRulersAction->setToolTip(QStringLiteral("Turns preview rulers on or off"));
    connect(FRulersAction, &QAction::toggled, this, [this](bool On) {
        PreviewRulers = On;
        SetShowRulers(On);
    });
    QMenu *Sizes = FTools->addMenu(QStringLiteral("Preview Size"));
    Sizes->setObjectName(QStringLiteral("miPreviewSizes"));
    connect(Sizes->addAction(QStringLiteral("Fit to Window")), &QAction::triggered, this,
            [this] { SetPreviewSize(QString()); });
    // One item per line read from preview_sizes.ini. The line itself is passed to SetPreviewSize
    // to be parsed.
    for (const QString &Line : LoadPreviewSizes(ProgramDataFolder() + QStringLiteral("/preview_sizes.ini")))
        connect(Sizes->addAction(Line), &QAction::triggered, this, [this, Line] { SetPreviewSize(Line); });
    connect(Sizes->addAction(QStringLiteral("Custom...")), &QAction::triggered, this, [this] {
        bool Ok = false;
        // The box proposes the window's current custom size; cancelling leaves the size unchanged.
        const QString Text = QInputDialog::getText(
            FForm, DocApplicationTitle(), QStringLiteral("Enter custom preview size:"), QLineEdit::Normal,
            ProposedCustomSize(FForm->FCustomPreviewSizeWidth, FForm->FCustomPreviewSizeHeight), &Ok);
        if (Ok)
            SetPreviewSize(Text);
    });
    FSyncAction = FTools->addAction(QStringLiteral("Synchronize with Cursor"));
    FSyncAction->setCheckable(true);
    FSyncAction->setChecked(PreviewSynch);
    connect(FSyncAction, &QAction::toggled, this, [this](bool On) {
        PreviewSynch = On;
        SetSynchronize(On);
    });
    FTools->addSeparator();
    connect(FTools->addAction(QStringLiteral("Execute &XRay")), &QAction::triggered, this, [this] { ActXRayExecute(); });
    connect(FTools->addAction(QStringLiteral("Visual Event")), &QAction::triggered, this,
            [this] { ActVisualEventExecute(); });
    FDevToolsAction = FTools->addAction(QStringLiteral("Developer Tools"));
    FDevToolsAction->setCheckable(true);
    connect(FDevToolsAction, &QAction::toggled, this, [this](bool On) { SetDevTools(On); });
    // Hidden until UpdateBookmarkletItems adds the first bookmarklet item below it.
    FSnippetsSeparator = FTools->addSeparator();
    FSnippetsSeparator->setObjectName(QStringLiteral("miSnippetsSeparator"));
    FSnippetsSeparator->setVisible(false);
    // Bookmarklet items are added each time the menu opens, not here.
    connect(FTools, &QMenu::aboutToShow, this, [this] { UpdateBookmarkletItems(); });
    FCloseToolbar = new QAction(QStringLiteral("Close Preview Toolbar"), this);
    FCloseToolbar->setObjectName(QStringLiteral("ActCloseToolbar"));
    FCloseToolbar->setToolTip(QStringLiteral("Closes this toolbar"));
    connect(FCloseToolbar, &QAction::triggered, this, [this] { ActCloseToolbarExecute(); });
    auto *Close = new QToolButton(FToolbar);
    Close->setObjectName(QStringLiteral("cmdClose"));
    Close->setDefaultAction(FCloseToolbar);
    Bar->addWidget(Close);
    FToolbar->setFixedHeight(28);
    FToolbar->setVisible(PreviewToolbar);
    Layout->addWidget(FToolbar);
    // The scroll box calls LayoutPreviewForCustomSize on every resize and scroll.
    FScrollBox = new TScrollBox(Part, [this] { LayoutPreviewForCustomSize(); });
    // Both rulers are children of the client area, so they are clipped and placed together with
    // the page.
    FRulerX = new TRuler(true, static_cast<TScrollBox *>(FScrollBox)->Client());
    FRulerY = new TRuler(false, static_cast<TScrollBox *>(FScrollBox)->Client());
    FRulerX->setVisible(PreviewRulers);
    FRulerY->setVisible(PreviewRulers);
    // The scroll box is moved into this splitter so that SetDevTools can add the developer tools
    // beside or below it. Because the splitter's children cannot collapse, neither pane can be
    // dragged to nothing.
    FBrowserSite = new QSplitter(Qt::Horizontal, Part);
    FBrowserSite->setObjectName(QStringLiteral("lmdBrowserDockSite"));
    FBrowserSite->setChildrenCollapsible(false);
    FScrollBox->setParent(FBrowserSite);
    FBrowserSite->addWidget(FScrollBox);
    Layout->addWidget(FBrowserSite, 1);

    connect(Refresh, &QToolButton::clicked, this, [this] { ActRefreshExecute(); });
    connect(FLocation, qOverload<int>(&QComboBox::activated), this,
            [this](int Index) { FileLocationChosen(Index, FLocation->itemText(Index)); });

    // Synchronizing starts from the global PreviewSynch setting.
    FSync = PreviewSynch;
    // Markdown: the page follows every caret move; HTML: clicks (below) and
    // refreshes.
    TEasyEdit &E = Form->Editor->Editor();
    // Keeps the editor's existing selection handler and calls it first, so earlier listeners still
    // run.
    auto Previous = E.OnSelectionChanged;
    E.OnSelectionChanged = [this, Previous] {
        if (Previous)
            Previous();
        // FMarkdownPreviewSyncInProgress is set while HandlePageMessage moves the caret for a
        // click in the page. That keeps this move from sending a sync script back to the page.
        if (FForm && FForm->DocType == PreviewDocTypeMarkdown && IsPreviewSyncActive() &&
            !FMarkdownPreviewSyncInProgress && FEngine)
            FEngine->RunScript(XRayScript() + QStringLiteral("\r\n") +
                               SyncMarkdownScript(FForm->Editor->Editor().CurrentPosition().y(),
                                                  FDoc.MarkdownYAMLFrontMatterLines, false));
    };
    // Mouse releases in the editor trigger a caret sync (see eventFilter).
    Form->Editor->viewport()->installEventFilter(this);
    connect(Form->TabSet, &QTabBar::currentChanged, this, [this](int Index) { TabSetChange(Index); });
    connect(&Form->RefreshTimer, &QTimer::timeout, this, [this] { RefreshTimerTimer(); });
    // The timer ticks for every window. RefreshTimerTimer ignores ticks for windows that are not
    // active.
    Form->RefreshTimer.start();
}

TPreviewHost::~TPreviewHost()
{
    // The engine's widget belongs to the preview part; let it go first.
    FEngine.reset();
    // The window is going: its generated copies go with it (the window's
    // own fields are gone by now; the host's copy of the names is used).
    ::RemovePreviewFile(FDoc, QString());
    // Works on FDoc as last filled by SyncFromForm.
    DeleteTempFiles(FDoc);
}

TPreviewHost *TPreviewHost::Of(const TChildForm *Form)
{
    // Null for a null window. A window without the property yields a null object, and the cast
    // then gives null too.
    if (!Form)
        return nullptr;
    return qobject_cast<TPreviewHost *>(Form->property(HostProperty).value<QObject *>());
}

bool TPreviewHost::CanUsePreviewTabs(int DocType)
{
    // Only these types get the preview tabs; TabSetChange sends any other type back to tab 0.
    switch (DocType) {
    case 1: case 2: case 3: case 9: case 10: case 13: case 14: case 22: case 23:
        return true;
    default:
        return false;
    }
}

void TPreviewHost::SyncFromForm()
{
    if (!FForm)
        return;
    TChildForm *F = FForm;
    FDoc.FName = F->FName;
    FDoc.PName = F->PName;
    FDoc.DocType = F->DocType;
    FDoc.TextEncoding = F->TextEncoding;
    TCustomEasyEditSource *Source = F->EditSource();
    // With no edit source, the document counts as unmodified and its text as empty.
    FDoc.Modified = Source && Source->Modified();
    // The text is read when a callee asks for it, not at the time of this copy.
    FDoc.Text = [Source] { return Source ? DocumentText(Source->Strings()) : QString(); };
    // The box text counts as a location when an item after the first is selected or when the box
    // is editable (typed text). The generated item always becomes empty.
    FDoc.FileLocation = FLocation->currentIndex() > 0 || FLocation->isEditable() ? FLocation->currentText() : QString();
    if (FDoc.FileLocation == QLatin1String(GeneratePreviewItem))
        FDoc.FileLocation.clear();
}

void TPreviewHost::SyncToForm()
{
    // Only the preview name flows back; the window owns all its other fields.
    if (FForm)
        FForm->PName = FDoc.PName;
}

QUrl TPreviewHost::PreviewUrl(const QString &Name)
{
    // An empty name shows a blank page.
    if (Name.isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    QString Mapped = Name;
    // With UseMappings, names that do not start with "http" go through the folder mappings. The
    // result is a web address when it has an http or https scheme, otherwise a local file URL.
    if (UseMappings && !Name.startsWith(QLatin1String("http")))
        Mapped = MapFileToUrl(Name);
    if (Mapped.startsWith(QLatin1String("http://")) || Mapped.startsWith(QLatin1String("https://")))
        return QUrl(Mapped);
    return QUrl::fromLocalFile(Mapped);
}

bool TPreviewHost::ApplyPreviewEngine()
{
    // The engine is created at most once per host.
    if (FEngine)
        return true;
    if (!FEngineFailed && CreatePreviewEngineHook)
        FEngine = CreatePreviewEngineHook(FForm->PreviewPart);
    if (!FEngine) {
        // A failure is remembered, so later calls skip the hook and return false. The error label
        // is added only once.
        FEngineFailed = true;
        if (!FError) {
            FError = new QLabel(strWebkitError, FForm->PreviewPart);
            FError->setObjectName(QStringLiteral("PreviewEngineError"));
            FError->setAlignment(Qt::AlignCenter);
            FError->setWordWrap(true);
            FForm->PreviewPart->layout()->addWidget(FError);
            FError->show();
        }
        return false;
    }
    QWidget *W = FEngine->Widget();
    // The engine's widget goes into the scroll box's client area, where LayoutPreviewForCustomSize
    // positions it.
    W->setParent(static_cast<TScrollBox *>(FScrollBox)->Client());
    W->show();
    LayoutPreviewForCustomSize();
    // The callbacks hold a guarded pointer, so a callback arriving after the host is gone does
    // nothing.
    QPointer<TPreviewHost> Self(this);
    FEngine->OnStatusText = [](const QString &Text) {
        // Status texts starting with "css:" clear the status bar instead of showing.
        DocSetStatusText(Text.startsWith(QLatin1String("css:")) ? QString() : Text);
    };
    FEngine->OnLoadFinished = [Self](bool Ok) {
        if (Self)
            Self->PreviewLoaded(Ok);
    };
    FEngine->OnConsoleMessage = [Self](const QString &Message) {
        if (Self)
            Self->HandlePageMessage(Message);
    };
    FEngine->OnContextMenu = [Self](const QPoint &GlobalPos) {
        if (Self)
            Self->ShowContextMenu(GlobalPos);
    };
    return true;
}

void TPreviewHost::PreviewLoaded(bool)
{
    // A finished load is a first sync (Init true), which sets the page up for the caret's element.
    if (IsPreviewSyncActive())
        SyncPreviewToCaret(true);
    // The focus goes back to the editor through a timer, after the page has taken it.
    if (FForm && FForm->NeedFocusToEditor())
        FForm->GiveMyCaretBackTimer.start();
}

void TPreviewHost::Navigate(const QString &Name, bool KeepScroll)
{
    // Recorded even without an engine, so ActRefreshExecute compares the shown page with the last
    // requested one.
    FShownName = Name;
    if (!FEngine)
        return;
    // PHP-like pages go through their mapped web server, else to the page
    // that tells how to set one up.
    const int DocType = FForm ? FForm->DocType : 0;
    // Only types 9 and 13 go through PreviewAddressFor; the other types, 10 and 14 included,
    // navigate to the file itself.
    if (!Name.isEmpty() && (DocType == 9 || DocType == 13))
        FEngine->Navigate(PreviewUrl(PreviewAddressFor(Name, DocType)), KeepScroll);
    else
        FEngine->Navigate(PreviewUrl(Name), KeepScroll);
}

QString TPreviewHost::PreviewCssRuleAtCaret()
{
    // Empty when the window is closing or has no typing support.
    if (!FForm || FForm->FlagClosed || !FForm->TabSet)
        return QString();
    TDocumentTyping *T = TDocumentTyping::Of(FForm);
    if (!T)
        return QString();
    SyncFromForm();
    return ::PreviewCssRuleAtCaret(T->Host, FForm->TabSet->currentIndex(), FLocation->currentIndex(), FDoc.PName,
                                   UseMappings);
}

void TPreviewHost::NavigateToAddress(const QString &Address)
{
    if (!FForm)
        return;
    // Splits at the last '#'. For example, "page.html#top" navigates to "page.html" with the
    // fragment "top".
    const qsizetype hash = Address.lastIndexOf(u'#');
    const QString Name = hash >= 0 ? Address.left(hash) : Address;
    // This is a fresh navigation, so a pending reload request is dropped.
    FDoc.FlagReloadWebBrowser = false;
    FShownName = Name;
    if (!FEngine)
        return;
    QUrl Url = PreviewUrl(Name);
    if (hash >= 0)
        Url.setFragment(Address.mid(hash + 1));
    FEngine->Navigate(Url, false);
}

// Tab 0 shows the editor only, tab 1 the preview only, and tabs 2 and 3 both, with the splitter
// vertical or horizontal.
void TPreviewHost::TabSetChange(int Index)
{
    if (!FForm)
        return;
    TChildForm *F = FForm;
    // A type without a preview shows only its editor (and no preview copy
    // is written for it).
    if (Index > 0 && !CanUsePreviewTabs(F->DocType)) {
        // The currentChanged signal re-enters this method with index 0, which shows the editor.
        F->TabSet->setCurrentIndex(0);
        return;
    }
    switch (Index) {
    case 0:
        F->PreviewPart->hide();
        F->Editor->show();
        F->Editor->setEnabled(true);
        // Leaving the preview blanks the page and forgets the shown name, so the next preview tab
        // navigates instead of reloading.
        if (FEngine)
            FEngine->Navigate(QUrl(QStringLiteral("about:blank")), false);
        FShownName.clear();
        break;
    case 1:
        // Loading the preview satisfies any pending refresh request.
        F->NeedRefresh = false;
        F->Editor->hide();
        F->Editor->setEnabled(false);
        F->PreviewPart->show();
        LoadPreview();
        break;
    case 2:
    case 3:
        F->RzSplitter->setOrientation(Index == 2 ? Qt::Vertical : Qt::Horizontal);
        F->Editor->show();
        F->Editor->setEnabled(true);
        F->PreviewPart->show();
        LoadPreview();
        break;
    default:
        break;
    }
}

// Makes sure an engine exists and the location box is filled. It then writes the preview file from
// the current text (not as a save) and navigates from the top of the page.
void TPreviewHost::LoadPreview()
{
    ApplyPreviewEngine();
    if (FLocation->count() == 0)
        RefreshPreviewBar();
    SyncFromForm();
    ::UpdatePreviewFile(FDoc, false, QString());
    SyncToForm();
    FDoc.FlagReloadWebBrowser = false;
    Navigate(FDoc.PName, false);
}

void TPreviewHost::ActRefreshExecute()
{
    // Does nothing on the editor tab.
    if (!FForm || FForm->TabSet->currentIndex() <= 0)
        return;
    SyncFromForm();
    const QString Before = FDoc.PName;
    ::UpdatePreviewFile(FDoc, false, QString());
    SyncToForm();
    // What the engine shows, not what it was last told to show: a page left
    // blank (or never loaded) is navigated to again rather than reloaded.
    const QString Shown = FEngine ? FEngine->Url().toString() : FShownName;
    const bool ShowsNothing = FEngine && (Shown.isEmpty() || FEngine->Url().scheme() == QLatin1String("about"));
    const bool ShowsUnwantedCopy = Shown.contains(QLatin1String("~.")) && !FDoc.PName.contains(QLatin1String("~."));
    // Navigates, keeping the scroll position, when the update changed the preview name or it
    // differs from the last requested name. It also does so when the engine shows a blank page, or
    // a name with "~." while the wanted name has none, or when a reload was requested; otherwise
    // it simply reloads. Example: PName "page.html" while the engine shows ".../page~.html" leads
    // to a navigation.
    if (FDoc.PName != Before || FDoc.PName != FShownName || ShowsNothing || ShowsUnwantedCopy ||
        FDoc.FlagReloadWebBrowser) {
        FDoc.FlagReloadWebBrowser = false;
        Navigate(FDoc.PName, true);
    } else if (FEngine) {
        FEngine->Reload();
    }
    // Cleared, so the timer does not refresh again until the window asks for it.
    FForm->NeedRefresh = false;
}

void TPreviewHost::RefreshTimerTimer()
{
    if (!FForm || DocumentManager().ActiveChild() != FForm)
        return;
    const int Tab = FForm->TabSet->currentIndex();
    // Refreshes only the active window, only on tabs 1 to 3, only when the window asked for it,
    // and never for types 9, 10, 13 and 14.
    if (Tab < 1 || Tab > 3 || !FForm->NeedRefresh || IsPhpLike(FForm->DocType))
        return;
    ActRefreshExecute();
    if (IsPreviewSyncActive())
        SyncPreviewToCaret(false);
}

bool TPreviewHost::RefreshIfPreviewVisible()
{
    // False tells the caller that nothing was refreshed because the preview is hidden.
    if (!FForm || !FForm->PreviewPart->isVisible())
        return false;
    ActRefreshExecute();
    return true;
}

void TPreviewHost::UpdatePreviewFile(bool ReWriteOnSave, const QString &OldName)
{
    // ReWriteOnSave and OldName come from the window's save path through UpdatePreviewFileHook.
    SyncFromForm();
    ::UpdatePreviewFile(FDoc, ReWriteOnSave, OldName);
    SyncToForm();
}

void TPreviewHost::RemovePreviewFile()
{
    // Nothing is written back, so the window keeps its preview name.
    SyncFromForm();
    ::RemovePreviewFile(FDoc, QString());
}

void TPreviewHost::RefreshPreviewBar()
{
    if (!FForm)
        return;
    // Rebuilds the box from scratch. Types 1, 3, 9, 10, 13, 14 and 22 accept typed locations, and
    // only type 3 lists recent pages and shows the Open action.
    FLocation->clear();
    const int T = FForm->DocType;
    const bool Editable = T == 3 || T == 1 || T == 9 || T == 10 || T == 13 || T == 14 || T == 22;
    FLocation->setEditable(Editable);
    FOpenPreviewFile->setVisible(T == 3);
    if (T == 3)
        FLocation->addItems(RecentCssPreviewPages);
    // Inserted after the recent pages, so it is always item 0 and the recent pages start at 1.
    FLocation->insertItem(0, QString::fromLatin1(GeneratePreviewItem));
    if (FLocation->currentIndex() < 0)
        FLocation->setCurrentIndex(0);
    if (Editable && FLocation->lineEdit()) {
        // Removes the earlier handler first, so repeated calls leave exactly one handler for
        // Enter.
        disconnect(FLocation->lineEdit(), nullptr, this, nullptr);
        connect(FLocation->lineEdit(), &QLineEdit::returnPressed, this,
                [this] { FileLocationChosen(-1, FLocation->currentText()); });
    }
}

// Index -1 means the text was typed. PreviewNameFromLocationBox may rewrite the box text, which is
// then shown, and it decides whether to navigate at once. Otherwise a shown preview is refreshed,
// which writes the preview file again.
void TPreviewHost::FileLocationChosen(int Index, const QString &Text)
{
    if (!FForm)
        return;
    QString Box = Text;
    bool NavigateNow = false;
    const QString Name = PreviewNameFromLocationBox(FForm->DocType, Index, Box, NavigateNow);
    if (Box != Text)
        FLocation->setEditText(Box);
    SyncFromForm();
    ::SetNewPreviewFile(FDoc, Name);
    SyncToForm();
    const bool Shown = FForm->TabSet->currentIndex() > 0;
    if (NavigateNow) {
        if (Shown) {
            FDoc.FlagReloadWebBrowser = false;
            Navigate(FDoc.PName, false);
        }
        return;
    }
    if (Shown)
        ActRefreshExecute();
}

void TPreviewHost::ActOpenPreviewFileExecute()
{
    if (!FForm)
        return;
    // Shared by all windows for the rest of the run; it follows the folder of the last chosen
    // file.
    static QString StartFolder;
    const QString File = OpenPreviewFileDialogHook
                             ? OpenPreviewFileDialogHook(FForm, StartFolder)
                             : TFileChooser::ChooseFileToOpen(FForm, QString(), StartFolder,
                                                               QStringLiteral("HTML Files (*.htm *.html)"));
    if (File.isEmpty())
        return;
    StartFolder = QFileInfo(File).absolutePath();
    // Removing before prepending moves a file that was picked again to the front, keeping one
    // entry.
    RecentCssPreviewPages.removeAll(File);
    RecentCssPreviewPages.prepend(File);
    RefreshPreviewBar();
    FLocation->setCurrentIndex(FLocation->findText(File));
    SyncFromForm();
    ::SetNewPreviewFile(FDoc, QString());
    SyncToForm();
    ActRefreshExecute();
}

QString XRayScript()
{
    // Read once, on the first call, and kept for the rest of the run.
    static const QString Script = TryReadTextFile(ProgramDataFolder() + QStringLiteral("/xray.js"));
    return Script;
}

void TPreviewHost::SetSynchronize(bool Value)
{
    FSync = Value;
    if (FSyncAction && FSyncAction->isChecked() != Value) {
        // Blocking the signal keeps the action's toggled handler from calling back into this
        // method.
        const QSignalBlocker Block(FSyncAction);
        FSyncAction->setChecked(Value);
    }
    // Reloads a shown preview so the page restarts under the new setting.
    if (FEngine && FForm && FForm->TabSet->currentIndex() > 0)
        LoadPreview();
}

bool TPreviewHost::IsPreviewSyncActive() const
{
    return FForm && ::IsPreviewSyncActive(FSync, FForm->TabSet->currentIndex(), FForm->DocType);
}

void TPreviewHost::ScrollMarkdownPreviewToCursor()
{
    // Only for Markdown with a preview tab showing.
    if (!FEngine || !FForm || FForm->DocType != PreviewDocTypeMarkdown || FForm->TabSet->currentIndex() == 0)
        return;
    FEngine->RunScript(ScrollMarkdownScript(FForm->Editor->Editor().CurrentPosition().y(),
                                            FDoc.MarkdownYAMLFrontMatterLines));
}

void TPreviewHost::SyncPreviewToCaret(bool Init)
{
    if (!FEngine || !FForm || !IsPreviewSyncActive())
        return;
    TEasyEdit &E = FForm->Editor->Editor();
    const QPoint Caret = E.CurrentPosition();
    // Markdown syncs by editor row, as a first sync (Init true).
    if (FForm->DocType == PreviewDocTypeMarkdown) {
        FEngine->RunScript(XRayScript() + QStringLiteral("\r\n") +
                           SyncMarkdownScript(Caret.y(), FDoc.MarkdownYAMLFrontMatterLines, true));
        return;
    }
    const QString Text = DocumentText(FForm->EditSource()->Strings());
    // The selection start when there is one, else the caret.
    QPoint Start, End;
    E.GetSelectionPoints(Start, End);
    const QPoint At = Start != End ? Start : Caret;
    // The editor's column counts tabs to their stops; the text position
    // counts characters.
    const int Char = E.GetRealChar(At.y(), At.x());
    const QString Script = XRaySyncScript(Text, TextPosOfLineColumn(Text, At.y(), Char), Init, XRayScript());
    // An empty script means there is nothing to sync, and it is not run.
    if (!Script.isEmpty())
        FEngine->RunScript(Script);
}

void TPreviewHost::HandlePageMessage(const QString &Message)
{
    // Page messages are ignored unless sync is active.
    if (!FForm || !IsPreviewSyncActive())
        return;
    const TPageCommand Cmd = ParsePageCommand(Message);
    if (Cmd.Kind == TPageCommand::MdSync) {
        // A negative line means the page's number maps to no line of the document.
        const int Line = MarkdownCommandLine(Cmd.Number, FDoc.MarkdownYAMLFrontMatterLines,
                                             FForm->EditSource()->Strings().Count());
        if (Line >= 0) {
            // Guards the selection handler so that this caret move does not sync back to the page.
            FMarkdownPreviewSyncInProgress = true;
            FForm->Editor->Editor().SetCurrentPosition(QPoint(0, Line));
            FForm->Editor->Editor().EnsureCaretVisible();
            FMarkdownPreviewSyncInProgress = false;
        }
        if (FForm->NeedFocusToEditor())
            FForm->Editor->setFocus();
    } else if (Cmd.Kind == TPageCommand::QfSync) {
        const QString Text = DocumentText(FForm->EditSource()->Strings());
        const int Pos = ElementCommandPosition(Text, Cmd.Number, Cmd.Rest);
        // Only positive text positions move the caret.
        if (Pos > 0)
            DoCursorSync(Pos);
    }
}

void TPreviewHost::DoCursorSync(int TextPos)
{
    if (!FForm)
        return;
    const QString Text = DocumentText(FForm->EditSource()->Strings());
    int Line = 0, Char = 0;
    // Turns a character offset of the whole text into a row and a character index within that row.
    LineColumnOfCaretOffset(Text, TextPos, Line, Char);
    TEasyEdit &E = FForm->Editor->Editor();
    TCustomEasyEditSource *Source = E.EditSource();
    // A character index of the line becomes the editor's column (tabs
    // expanded to their stops).
    const QPoint To(Source->GetRelativeChar(Line, Char), Line);
    const QPoint From = E.CurrentPosition();
    // Navigate-back marks where the caret was and where it goes.
    Source->PlaceNavigateBackMark(From.y(), From.x(), QPoint(-1, -1), true);
    E.SetCurrentPosition(To);
    Source->PlaceNavigateBackMark(To.y(), To.x(), QPoint(-1, -1), true);
    FForm->Editor->setFocus();
    E.CenterCurrentLine(false);
}

bool TPreviewHost::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonRelease && FForm && Watched == FForm->Editor->viewport() &&
        IsPreviewSyncActive())
        QMetaObject::invokeMethod(this, [this] { SyncPreviewToCaret(false); }, Qt::QueuedConnection);
    return QObject::eventFilter(Watched, Event);
}

void TPreviewHost::RunScriptInPreview(const QString &Script)
{
    // Empty scripts, for example from an unreadable file, are skipped.
    if (FEngine && !Script.isEmpty())
        FEngine->RunScript(Script);
}

void TPreviewHost::RunScriptFile(const QString &FileName)
{
    RunScriptInPreview(TryReadTextFile(FileName));
}

void TPreviewHost::ActXRayExecute()
{
    RunScriptFile(ProgramDataFolder() + QStringLiteral("/wxray.js"));
}

void TPreviewHost::ActVisualEventExecute()
{
    RunScriptFile(ProgramDataFolder() + QStringLiteral("/wvisualevent.js"));
}

void TPreviewHost::UpdateBookmarkletItems()
{
    const QString Folder = ProgramDataFolder() + QStringLiteral("/preview/bookmarklets");
    // Rereads the list each time the menu opens. Only entries whose "miSnippet<number>" item is
    // not yet present are added, and existing items are never removed or renamed.
    for (const TBookmarklet &B : LoadBookmarklets(Folder + QStringLiteral("/bookmarklets.ini"))) {
        const QString Name = QStringLiteral("miSnippet") + QString::number(B.Number);
        bool Exists = false;
        for (QAction *A : FTools->actions())
            Exists |= A->objectName() == Name;
        if (Exists)
            continue;
        FSnippetsSeparator->setVisible(true);
        QAction *A = FTools->addAction(B.Name);
        A->setObjectName(Name);
        const int Number = B.Number;
        connect(A, &QAction::triggered, this, [this, Number] { RunBookmarklet(Number); });
    }
}

void TPreviewHost::RunBookmarklet(int Number)
{
    const QString Folder = ProgramDataFolder() + QStringLiteral("/preview/bookmarklets");
    // Rereads the list when run and runs every entry with that number whose script path is not
    // empty.
    for (const TBookmarklet &B : LoadBookmarklets(Folder + QStringLiteral("/bookmarklets.ini")))
        if (B.Number == Number) {
            const QString Path = BookmarkletScriptPath(Folder, B.Script);
            if (!Path.isEmpty())
                RunScriptFile(Path);
        }
}

void TPreviewHost::SetShowRulers(bool Show)
{
    // Blocked so the toggled handler does not call this method again.
    if (FRulersAction && FRulersAction->isChecked() != Show) {
        const QSignalBlocker Block(FRulersAction);
        FRulersAction->setChecked(Show);
    }
    FRulerX->setVisible(Show);
    FRulerY->setVisible(Show);
    // The layout gives the rulers' space back to the page, or takes it away.
    LayoutPreviewForCustomSize();
}

void TPreviewHost::SetDevTools(bool Show)
{
    if (FDevToolsAction && FDevToolsAction->isChecked() != Show) {
        const QSignalBlocker Block(FDevToolsAction);
        FDevToolsAction->setChecked(Show);
    }
    // Without an engine, only the check mark changes.
    if (!FEngine || !FForm)
        return;
    if (!Show) {
        FEngine->HideDevTools();
        if (FDevTools)
            FDevTools->hide();
        return;
    }
    FDevTools = FEngine->ShowDevTools(FBrowserSite);
    // When the engine gives no tools widget, the action is unchecked again.
    if (!FDevTools) {
        const QSignalBlocker Block(FDevToolsAction);
        FDevToolsAction->setChecked(false);
        return;
    }
    FDevTools->setObjectName(QStringLiteral("lmdDevTools"));
    // Added to the splitter only once; later calls reuse it.
    if (FBrowserSite->indexOf(FDevTools) < 0)
        FBrowserSite->addWidget(FDevTools);
    // Below the page in the side-by-side tab, else beside it: half the
    // site, a third when it is wider than 1000 px.
    const bool Below = FForm->TabSet->currentIndex() == 3;
    FBrowserSite->setOrientation(Below ? Qt::Vertical : Qt::Horizontal);
    const int Total = Below ? FBrowserSite->height() : FBrowserSite->width();
    // For example, on tab 1 or 2 with a 1200 px wide site, the tools get 400 and the page 800; at
    // 900 px each gets 450. The minimum of 1 keeps both panes present.
    const int Tools = Below || Total <= 1000 ? Total / 2 : Total / 3;
    FBrowserSite->setSizes({std::max(1, Total - Tools), std::max(1, Tools)});
    FDevTools->show();
}

void TPreviewHost::ShowContextMenu(const QPoint &GlobalPos)
{
    if (!FForm || !FEngine)
        return;
    // Built on the first request and reused afterwards.
    if (!FContextMenu) {
        FContextMenu = new QMenu(FForm->PreviewPart);
        FContextMenu->setObjectName(QStringLiteral("PreviewContextMenu"));
        connect(FContextMenu->addAction(QStringLiteral("Refresh Preview")), &QAction::triggered, this,
                [this] { ActRefreshExecute(); });
        QAction *Copy = FContextMenu->addAction(QStringLiteral("&Copy"));
        Copy->setObjectName(QStringLiteral("miCopy"));
        connect(Copy, &QAction::triggered, this, [this] {
            if (FEngine)
                FEngine->Copy();
        });
        connect(FContextMenu->addAction(QStringLiteral("Select &All")), &QAction::triggered, this, [this] {
            if (FEngine)
                FEngine->SelectAll();
        });
        FContextMenu->addSeparator();
        connect(FContextMenu->addAction(QStringLiteral("Inspect Element")), &QAction::triggered, this, [this] {
            // Inspects only when the tools actually came up.
            SetDevTools(true);
            if (FEngine && DevToolsShown())
                FEngine->InspectElement();
        });
        FContextMenu->addSeparator();
        FContextMenu->addAction(FCloseToolbar);
    }
    // Copy is enabled per popup, following the page's current selection.
    if (QAction *Copy = FContextMenu->findChild<QAction *>(QStringLiteral("miCopy")))
        Copy->setEnabled(FEngine->HasSelection());
    FContextMenu->popup(GlobalPos);
}

void TPreviewHost::ActCloseToolbarExecute()
{
    // Switches to the editor tab, which hides the whole preview pane with its toolbar.
    if (FForm && FForm->TabSet)
        FForm->TabSet->setCurrentIndex(0);
}

bool TPreviewHost::DevToolsShown() const
{
    // Visible relative to the splitter, whether or not the window itself is on screen.
    return FDevTools && FDevTools->isVisibleTo(FBrowserSite);
}

void TPreviewHost::SetPreviewSize(const QString &Text)
{
    if (!FForm)
        return;
    // The size is stored on the window, so each window keeps its own.
    ParsePreviewSize(Text, FForm->FCustomPreviewSizeWidth, FForm->FCustomPreviewSizeHeight);
    LayoutPreviewForCustomSize();
}

void TPreviewHost::LayoutPreviewForCustomSize()
{
    if (!FForm || !FScrollBox)
        return;
    auto *Box = static_cast<TScrollBox *>(FScrollBox);
    TPreviewLayoutInput In;
    In.Width = FForm->FCustomPreviewSizeWidth;
    In.Height = FForm->FCustomPreviewSizeHeight;
    // Reading visibility relative to the client area reflects the setting even before the window
    // is shown.
    In.RulersVisible = FRulerX->isVisibleTo(Box->Client());
    In.RulerYWidth = In.RulersVisible ? FRulerY->width() : 0;
    In.RulerXHeight = In.RulersVisible ? FRulerX->height() : 0;
    // A fixed size needs both width and height above zero.
    const bool Fixed = In.Width > 0 && In.Height > 0;
    // A fixed page with its rulers that does not fit gets scroll bars.
    const QSize Client = Fixed ? Box->Arrange(In.Width + In.RulerYWidth, In.Height + In.RulerXHeight) : Box->Arrange(0, 0);
    In.ClientWidth = Client.width();
    In.ClientHeight = Client.height();
    In.ScrollX = Box->HBar()->value();
    In.ScrollY = Box->VBar()->value();
    const TPreviewLayout L = ::LayoutPreviewForCustomSize(In);
    QWidget *Page = FEngine ? FEngine->Widget() : nullptr;
    const int RW = In.RulerYWidth, RH = In.RulerXHeight;
    // Example: an 800x600 client with 20 px rulers puts RulerX at 0,0,800,20, RulerY at
    // 0,20,20,580 and the page at 20,20,780,580.
    if (L.FitToWindow || !Fixed) {
        // The rulers along the top and the left, the page in the rest.
        FRulerX->setGeometry(0, 0, In.ClientWidth, RH);
        FRulerY->setGeometry(0, RH, RW, std::max(0, In.ClientHeight - RH));
        if (Page)
            Page->setGeometry(RW, RH, std::max(0, In.ClientWidth - RW), std::max(0, In.ClientHeight - RH));
        return;
    }
    // The page keeps exactly the custom size, at the position the layout helper computed from the
    // scroll offsets.
    if (Page)
        Page->setGeometry(L.PagePos.x(), L.PagePos.y(), In.Width, In.Height);
    // The rulers are moved only when the helper does not report them aligned.
    if (!L.RulersAligned) {
        FRulerX->setGeometry(L.RulerX);
        FRulerY->setGeometry(L.RulerY);
    }
}

// The Markdown page in the colours of the Markdown parser and the theme.
TMarkdownPageColors CurrentMarkdownPageColors()
{
    TMarkdownPageColors Colors;
    Colors.Dark = DarkThemeActive();
    // The theme sets starting colours, which the parser's own colours then override.
    if (Colors.Dark) {
        Colors.Background = 0x1e1e1e;
        Colors.Foreground = 0xd4d4d4;
        Colors.Highlight = 0x264f78;
    }
    if (TEasyEditorParser *Parser = DataMain.MarkdownParser) {
        // The parser is initialised before its colours are read.
        InitParserScript(*Parser);
        const TEasyColor Back = Parser->GetDefaultColor();
        if (Back != EasyNoColor)
            Colors.Background = EasyQColor(Back).rgb() & 0xffffff;
        TEasyColor Font = EasyNoColor;
        TEasyFontStyles Style{};
        // The font colour of index 0 is used as the page's text colour.
        Parser->GetFont(0, Font, Style);
        if (Font != EasyNoColor)
            Colors.Foreground = EasyQColor(Font).rgb() & 0xffffff;
    }
    return Colors;
}

void InstallPreviewHost()
{
    // Each hook resolves the window's host through Of and does nothing for a window without one.
    MarkdownPageColorsHook = [] { return CurrentMarkdownPageColors(); };
    CreatePreviewHostHook = [](TChildForm *Form) { new TPreviewHost(Form); };
    RefreshVisiblePreviewsHook = [](const QString &FileName) {
        TChildForm *active = DocumentManager().ActiveChild();
        bool refreshed = false;
        // The active window is refreshed first, and whether it was refreshed is passed on to
        // RefreshPreviewWindowHook. An empty file name refreshes only the active window.
        if (active)
            if (TPreviewHost *H = TPreviewHost::Of(active))
                refreshed = H->RefreshIfPreviewVisible();
        // Another window of the file (a floating one) shows its preview too.
        if (!FileName.isEmpty())
            for (TChildForm *F : DocumentManager().Children())
                if (F != active && F->FName == FileName)
                    if (TPreviewHost *H = TPreviewHost::Of(F))
                        H->RefreshIfPreviewVisible();
        if (RefreshPreviewWindowHook)
            RefreshPreviewWindowHook(FileName, refreshed);
    };
    UpdatePreviewFileHook = [](QObject *Document, bool Saved, const QString &OldName) {
        // A document that is not a window gives a null cast, so Of returns null and nothing
        // happens.
        if (TPreviewHost *H = TPreviewHost::Of(qobject_cast<TChildForm *>(Document)))
            H->UpdatePreviewFile(Saved, OldName);
    };
    RemovePreviewFileHook = [](TChildForm *Form) {
        if (TPreviewHost *H = TPreviewHost::Of(Form))
            H->RemovePreviewFile();
    };
    // The document memory keeps the preview file chosen in the box.
    PreviewFileChoiceHook = [](TChildForm *Form) {
        TPreviewHost *H = TPreviewHost::Of(Form);
        return H ? H->PreviewFileChoice() : QString();
    };
    SetPreviewFileChoiceHook = [](TChildForm *Form, const QString &Text) {
        if (TPreviewHost *H = TPreviewHost::Of(Form))
            H->SetPreviewFileChoice(Text);
    };
    // The preview side of the code intelligence's preview helpers: files
    // become addresses under the folder mappings, and a window's preview
    // goes where they point.
    MapPreviewFileHook = [](const QString &FileName) { return MapFileToUrl(FileName); };
    NavigatePreviewHook = [](TCompletionHost &Host, const QString &Address) {
        // Only typing hosts of document windows have a form to navigate; other completion hosts
        // are ignored.
        auto *Typing = dynamic_cast<TDocumentTypingHost *>(&Host);
        if (TPreviewHost *H = Typing ? TPreviewHost::Of(Typing->Form()) : nullptr)
            H->NavigateToAddress(Address);
    };
}

QString TPreviewHost::PreviewFileChoice() const
{
    // Follows the same rule as SyncFromForm: the generated item and empty text give an empty
    // choice.
    const QString text = FLocation->currentText();
    if (text.isEmpty() || text == QLatin1String(GeneratePreviewItem))
        return QString();
    return FLocation->currentIndex() > 0 || FLocation->isEditable() ? text : QString();
}

void TPreviewHost::SetPreviewFileChoice(const QString &Text)
{
    if (!FForm || Text.isEmpty())
        return;
    // The box may still be empty if the preview was never shown.
    if (FLocation->count() == 0)
        RefreshPreviewBar();
    const int index = FLocation->findText(Text);
    // A listed item after the first is chosen as if picked. Otherwise the text is typed into an
    // editable box, and a fixed box ignores it.
    if (index > 0) {
        FLocation->setCurrentIndex(index);
        FileLocationChosen(index, Text);
    } else if (FLocation->isEditable()) {
        FLocation->setEditText(Text);
        FileLocationChosen(-1, Text);
    }
}
