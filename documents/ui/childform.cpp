/*
 * TChildForm is one document window: an editor over a text source, a hidden preview part under it
 * in a splitter, and a bottom tab bar. A window either owns its source or shares another window's
 * source; a shared source is parented to a process-wide owner, and the destructor hands it back to
 * the last window left using it. An event filter on the editor and its viewport sends keys, drags,
 * drops and mouse actions to the editing handlers and raises document signals. Activation moves
 * dynamic highlighting to the active view of a shared source. Closing runs FormCloseQuery and then
 * FormClose, and TChildFormDocument exposes the form to the save and reload procedures through
 * IDocumentWindow.
 */
#include "childform.h"
#include "spelldialog.h"
#include "docsyntaxcheck.h"
#include "doctyping.h"
#include "editorevents.h"
#include "editprocs_html.h"
#include "smarttag.h"
#include "specialwords.h"
#include "tokenstyle.h"

#include "childformmanager.h"
#include "docloader.h"
#include "docsave.h"
#include "doctext.h"
#include "documentarea.h"
#include "documentdialogs.h"
#include "folding.h"
#include "hooks.h"
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include "previewhost.h"
#include "qf_documents.h"
#include "reload.h"

#include "constants.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easyparser.h"
#include "easysource.h"
#include "myunicode.h"
#include "paths.h"
#include "parserstyles.h"
#include "services.h"
#include "uitexts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>

// Global hooks that stay empty until another part assigns them, and every call site tests them
// first. LoadSettings calls the load hook, and FormCloseQuery calls the save hook (with false)
// only when the window may close.
std::function<void(TChildForm *)> LoadDocumentMemoryHook;
std::function<void(TChildForm *, bool)> SaveDocumentMemoryHook;
// FormCloseQuery calls this on every close query, including one the user cancels.
std::function<void(TChildForm *)> RemovePreviewFileHook;

// A function-local static, built on first call and kept until program exit. A source parented to
// it is deleted by neither sharing window, and the destructor compares a source's parent with this
// object to see whether it is shared.
QObject *SharedSourceOwner()
{
    static QObject owner;
    return &owner;
}

// ---------------------------------------------------------------------------
// The window as the save and reload procedures see it

class TChildFormDocument : public IDocumentWindow
{
public:
    // Holds a reference to the form, and the form owns this adapter through FDocument, so the
    // adapter never outlives the form it reads and writes.
    explicit TChildFormDocument(TChildForm &Form) : F(Form) {}
    // Dereferences the form's source pointer, which stays non-null until the form's destructor
    // clears it.
    TCustomEasyEditSource &Source() override { return *F.EditSource(); }
    QObject *DocumentObject() override { return &F; }
    QString FileName() const override { return F.FName; }
    void SetFileName(const QString &Name) override { F.FName = Name; }
    QString Caption() const override { return F.Caption(); }
    void SetCaption(const QString &Caption) override { F.SetCaption(Caption); }
    TFileAge FileAge() const override { return F.FAge; }
    void SetFileAge(const TFileAge &Age) override { F.FAge = Age; }
    const TEncoding *TextEncoding() const override { return F.TextEncoding; }
    void SetTextEncoding(const TEncoding *Encoding) override { F.TextEncoding = Encoding; }
    void SetFlagIsDirty(bool Dirty) override { F.FlagIsDirty = Dirty; }
    // The list always holds this form, even a closed one, plus every other window that is not
    // closed and shares the same source pointer. The order follows DocumentManager().Children().
    QList<IDocumentWindow *> SharingViews() override
    {
        QList<IDocumentWindow *> out;
        for (TChildForm *w : DocumentManager().Children())
            if (w == &F || (!w->FlagClosed && w->EditSource() == F.EditSource()))
                out << &w->Document();
        return out;
    }
    bool SaveFileAs(bool NoChDir) override { return F.SaveFileAs(NoChDir); }
    void UpdateDocumentPanel(int Kind) override { ::UpdateDocumentPanel(&F, Kind); }
    void InitDocType(bool ResetParser) override { F.InitDocType(ResetParser); }
    // Runs only when an edit line was recorded; FormCreate sets -1 for none. It clears the marked
    // invalid line first and then restarts the check counter.
    void RestartSyntaxCheckAfterSave() override
    {
        if (F.LastEditedLineForSyntaxCheck >= 0) {
            if (TDocSyntaxCheck *c = TDocSyntaxCheck::Of(&F))
                c->ChangeInvalidSyntaxLine(-1);
            StartSyntaxCheckCounter(&F);
        }
    }
    void SetShouldCloseAfterFtpSave(bool Value) override { F.ShouldCloseAfterFtpSave = Value; }
    // The flag is passed to EditorOptionsFromSettings by every later RefreshEditor, so word wrap
    // stays off after settings refreshes as well.
    void DisableWordWrapForHugeLine() override
    {
        F.HugeDisableWordWrap = true;
        F.Editor->Editor().SetWordWrap(false);
    }
    // Global action enabling runs before this window's own command-state pass, which may then
    // override it with Force.
    void ManageActions(bool Force) override
    {
        EnableActions();
        F.ManageActns(Force);
    }
    void ShowWindow() override { F.Show(); }
    // Captures caret, top line, left column and selection start/length so a reload can put the
    // view back.
    TDocumentViewState ViewState() const override
    {
        TEasyEdit &e = F.Editor->Editor();
        TDocumentViewState s;
        s.Caret = e.CurrentPosition();
        s.FirstLine = e.WindowLine();
        s.FirstColumn = e.WindowChar();
        s.SelStart = e.SelStart();
        s.SelLength = e.SelLength();
        return s;
    }
    // Clamps every value to the reloaded text. An empty editor is left as it is, and a caret line
    // past the end is skipped. The column is cut to the line's length: caret (40, 3) on a
    // 12-character line becomes (12, 3). The top line is restored only if it still exists, a
    // negative column becomes 0, and the selection is not restored.
    void RestoreViewState(const TDocumentViewState &State) override
    {
        TEasyEdit &e = F.Editor->Editor();
        const int count = e.LineCount();
        if (count <= 0)
            return;
        if (State.Caret.y() < count) {
            const int len = int(e.Lines()->GetStr(State.Caret.y()).size());
            e.SetCurrentPosition(QPoint(std::min(State.Caret.x(), len), State.Caret.y()));
        }
        if (State.FirstLine < count) {
            e.SetWindowLine(State.FirstLine);
            e.SetWindowChar(std::max(State.FirstColumn, 0));
        }
    }

private:
    TChildForm &F;
};

// ---------------------------------------------------------------------------
// Construction

static void SetUpSourceOptions(TCustomEasyEditSource &s)
{
    // Applied to every source before it is attached, both new and passed in. It turns hidden lines
    // on, which RefreshEditor later compares with the folding setting, and sets a tab stop of 4.
    s.SetOptions(srAutoIndent | srBackUnindents | srAllowUndo | srBeyondEol | srAllowHiddenLines | srUndoOnlyChanges |
                 srUndoAfterSave | srLeaveTabs);
    s.SetTabStops(QStringLiteral("4"));
}

// A null source gets a fresh TEasyEditSource holding empty text with the line break that
// TextFormat maps to. The unique_ptr is released and the form becomes the Qt parent, so the
// destructor's parent test sees it as owned.
TChildForm::TChildForm(std::unique_ptr<TCustomEasyEditSource> Source, bool HugeNoWrap, bool HugeNoHighlight)
{
    if (!Source) {
        Source = std::make_unique<TEasyEditSource>();
        SetDocumentText(Source->Strings(), QString(), LineBreakFromTextFormat(TextFormat));
    }
    SetUpSourceOptions(*Source);
    FSource = Source.release();
    FSource->setParent(this);
    FormCreate(HugeNoWrap, HugeNoHighlight);
}

// The second view of an open document. The source is not copied: both windows edit the same
// object.
TChildForm::TChildForm(TChildForm *Other)
{
    FSource = Other->EditSource();
    // While two windows show it, the source belongs to the shared owner.
    FSource->setParent(SharedSourceOwner());
    // FormCreate must run before the copies below, because it resets FName to "*.htm", DocType to
    // 0 and the encoding to the default, which would overwrite the copied values.
    FormCreate(Other->HugeDisableWordWrap, Other->HugeDisableDynamicHighlighting);
    FName = Other->FName;
    SetCaption(Other->Caption());
    TextEncoding = Other->TextEncoding;
    FAge = Other->FAge;
    DocType = Other->DocType;
    // The colour is copied because the parser's default colour is otherwise set only when
    // InitDocType installs a parser.
    Editor->Editor().SetColor(Other->Editor->Editor().Color());
    Editor->Editor().SetCurrentPosition(Other->Editor->Editor().CurrentPosition());
}

// Registers the form with DocumentManager before building the layout, so Children() lists it from
// here on. The window stays hidden until Show.
void TChildForm::FormCreate(bool HugeNoWrap, bool HugeNoHighlight)
{
    hide();
    FDocument = std::make_unique<TChildFormDocument>(*this);
    setToolTip(QString());
    DocumentManager().AddForm(this);
    HugeDisableWordWrap = HugeNoWrap;
    HugeDisableDynamicHighlighting = HugeNoHighlight;

    // Layout: the editor above, the preview part below (hidden), the tab set.
    ChildPanel = new QWidget(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(ChildPanel);
    auto *inner = new QVBoxLayout(ChildPanel);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    // Opaque resizing redraws both panes while the splitter moves. Non-collapsible children keep
    // the editor from being dragged to zero height.
    RzSplitter = new QSplitter(Qt::Vertical, ChildPanel);
    RzSplitter->setOpaqueResize(true);
    RzSplitter->setChildrenCollapsible(false);
    Editor = new TEasyEditWidget(RzSplitter);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setMinimumHeight(1);
    PreviewPart = new QWidget(RzSplitter);
    PreviewPart->setObjectName(QStringLiteral("PreviewPart"));
    PreviewPart->hide();
    RzSplitter->addWidget(Editor);
    RzSplitter->addWidget(PreviewPart);
    // A 51:49 stretch gives the editor slightly more than half the height once the preview part is
    // shown.
    RzSplitter->setStretchFactor(0, 51);
    RzSplitter->setStretchFactor(1, 49);
    TabSet = new QTabBar(ChildPanel);
    TabSet->setObjectName(QStringLiteral("TabSet"));
    TabSet->setShape(QTabBar::RoundedSouth);
    TabSet->setDrawBase(false);
    TabSet->setExpanding(false);
    // The captions are interface strings: a language replaces them.
    for (const QString *t : {&strTab1, &strTab2, &strTab3, &strTab4})
        TabSet->addTab(*t);
    inner->addWidget(RzSplitter, 1);
    inner->addWidget(TabSet);

    // The editor: the four line styles, then the source (word wrap decided first).
    TEasyEdit &e = Editor->Editor();
    // The order matters: RefreshEditor colours index 0 as the bookmark style and finds "Error" by
    // name.
    for (const char *n : {"Bookmarked", "Debugger Break", "Breakpoint", "Error"})
        e.LineStyles()->Add().Name = QString::fromLatin1(n);
    e.SetScrollBars(TEasyScrollStyle::ssBoth);
    e.SetWantTabs(true);
    e.LineNumbers()->SetStartFrom(1);
    if (HugeDisableWordWrap)
        e.SetWordWrap(false);
    e.SetEditSource(FSource);
    // Cleared again in the destructor before the source is detached, so no callback reaches a
    // half-destroyed form.
    e.OnSourceChanged = [this](TEasyEditSourceStates s) { EditorSourceChanged(s); };
    // Navigate-back marks of all documents share one sequence.
    FSource->OnBeforeNavItemAdded = [](void *, uint32_t &Idx) { Idx = NavBackItemCounter(); };
    // The line-end mark shows among the hidden characters only on request.
    e.OnGetFormattingMark = [](int, TEasyFormattingMark Mark, QChar &FmtChar) {
        // Only the end-of-line mark is affected; other formatting marks keep their character.
        if (Mark == TEasyFormattingMark::fmEol && !ShowNewlinesAsHiddenCharacters)
            FmtChar = QChar();
    };
    // A line's own gutter image: plug-ins paint it ("gutter_image").
    e.OnCustomDraw = [](QPainter &Canvas, const QRect &R, int Line, int Char, const QString &, TEasyDrawStates S) {
        // Requires exactly that combination of draw states, and returns false every time.
        if (S == (csdBeforePaint | csdCustomGutterImage) && RaiseGutterImageSignalHook)
            RaiseGutterImageSignalHook(Line, Char, R, Canvas);
        return false;
    };
    // Editor events (editorevents.cpp).
    e.OnSelectionChanged = [this] { EditorSelectionChanged(); };
    // Finishes a fold refresh that RefreshCodeFoldsOfWholeText left waiting on a parse. The flag
    // is cleared first, so a repeated notification does nothing. Folds are rebuilt only if
    // collapsing and hidden lines are both still on.
    e.OnParseAheadDone = [this] {
        if (FoldsAwaitParse) {
            FoldsAwaitParse = false;
            if (CodeCollapse2 && (FSource->Options() & srAllowHiddenLines))
                RefreshCodeFolds(*FSource);
        }
    };
    e.OnBeforePaste = [this](QStringList &Lines) { EditorBeforePaste(Lines); };
    // The completion list of the window (doctyping.cpp).
    BindDocumentCompletion(this);
    // The filter is installed on both the widget and its viewport: eventFilter handles keys and
    // focus from the widget, and mouse, drag and drop from the viewport.
    Editor->viewport()->setAcceptDrops(true);
    Editor->installEventFilter(this);
    Editor->viewport()->installEventFilter(this);

    // Timers.
    RefreshTimer.setInterval(2000);
    // Single-shot, and EditorSourceChanged restarts it on each deferred edit, so PauseTimerTimer
    // runs once, EditUpdatePauseMs after the last keystroke of a burst.
    PauseTimer.setInterval(EditUpdatePauseMs);
    PauseTimer.setSingleShot(true);
    connect(&PauseTimer, &QTimer::timeout, this, [this] { PauseTimerTimer(); });
    GiveMyCaretBackTimer.setInterval(10);
    IERefreshFinishedTimer.setInterval(100);
    DevToolsTimer.setInterval(1);
    HandleChangedTimer.setInterval(1);
    HandleChangedTimer.setSingleShot(true);
    // Stops itself at its first tick and gives focus to the editor only if NeedFocusToEditor still
    // allows it at that moment.
    connect(&GiveMyCaretBackTimer, &QTimer::timeout, this, [this] {
        GiveMyCaretBackTimer.stop();
        if (NeedFocusToEditor())
            Editor->setFocus();
    });
    connect(&HandleChangedTimer, &QTimer::timeout, this, [this] { HandleChangedTimer.stop(); });
    // The preview side of the window.
    if (CreatePreviewHostHook)
        CreatePreviewHostHook(this);

    // Applies the editor settings before the defaults below are set. With false it runs
    // ApplyDocumentIndent instead of InitDocType.
    RefreshEditor(false);
    FName = QStringLiteral("*.htm");
    FAge = TFileAge();
    PName.clear();
    DocType = 0;
    EnableActions();
    TextEncoding = EncodingFromType(quint8(DefaultEncoding));
    FlagIsDirty = FlagModifiedAfterTransfer = false;
    // Stays true until the first FormActivate. While it is true, EditorSourceChanged ignores
    // edits, so filling the text does not mark the document dirty.
    FlagNotYetActuallyVisible = true;
    ResetCodeDataCache();
    LastEditedLineForSyntaxCheck = -1;
}

// The ownership test counts every other window on this source, closed or not. The source is taken
// back only when none remain, so it is then deleted below.
TChildForm::~TChildForm()
{
    // FormDestroy: a shared source left to this window alone comes back to it.
    if (FSource && FSource->parent() == SharedSourceOwner()) {
        bool others = false;
        for (TChildForm *w : DocumentManager().Children())
            if (w != this && w->EditSource() == FSource)
                others = true;
        if (!others)
            FSource->setParent(this);
    }
    if (IdleTimer)
        StopCountingIdle();
    Editor->removeEventFilter(this);
    Editor->viewport()->removeEventFilter(this);
    // Callbacks are cleared and the source detached before the source may be deleted, so the
    // editor keeps no pointer into a freed source or this form.
    Editor->Editor().OnSourceChanged = nullptr;
    Editor->Editor().OnSelectionChanged = nullptr;
    Editor->Editor().OnParseAheadDone = nullptr;
    Editor->Editor().SetEditSource(nullptr);
    // Deletes only a source this window owns; a source still shared stays with SharedSourceOwner
    // for the other view.
    if (FSource && FSource->parent() == this)
        delete FSource;
    FSource = nullptr;
    CodeDataCache.Reset();
    // Each temporary file this window recorded is removed as it goes.
    for (const QString &f : std::as_const(TempFiles))
        QFile::remove(f);
    TempFiles.clear();
    DocumentManager().CloseForm(this);
    if (CurrentDocumentWindow == this)
        CurrentDocumentWindow = nullptr;
    UpdateAppTitle();
}

TCustomEasyEditSource *TChildForm::EditSource() const { return FSource; }

IDocumentWindow &TChildForm::Document() { return *FDocument; }

void TChildForm::SetCaption(const QString &Value)
{
    FCaption = Value;
    setWindowTitle(Value);
}

// Null when the form is not hosted in a TDocumentPanel, and callers branch on that.
TDocumentPanel *TChildForm::Panel() const { return qobject_cast<TDocumentPanel *>(parentWidget()); }

// Skips this form and closed windows, so a view already in FormClose no longer counts as sharing.
QList<TChildForm *> TChildForm::OtherViews() const
{
    QList<TChildForm *> out;
    for (TChildForm *w : DocumentManager().Children())
        if (w != this && !w->FlagClosed && w->EditSource() == FSource)
            out << w;
    return out;
}

// ---------------------------------------------------------------------------
// Showing and activation

void TChildForm::Show()
{
    show();
    if (TDocumentPanel *p = Panel())
        p->ShowPanel();
}

// Activates first, then focuses the editor only if it is visible.
void TChildForm::FormShow()
{
    FormActivate();
    if (Editor->isVisible())
        Editor->setFocus();
}

// The first and last line of the editor's selection (the caret line twice
// without one).
static void SelectionLines(TEasyEdit &E, int &First, int &Last)
{
    // SelRect may have top below bottom when the selection was made upward, so the lines are
    // ordered: top 9 and bottom 4 give First 4, Last 9.
    if (E.SelType() == TEasySelType::slNone) {
        First = Last = E.CurrentPosition().y();
        return;
    }
    const QRect r = E.SelRect();
    First = std::min(r.top(), r.bottom());
    Last = std::max(r.top(), r.bottom());
}

// Returns true only for events it consumes: a handled key press or an accepted drag or drop.
// Everything else goes on to the base filter, and a closed form handles nothing.
bool TChildForm::eventFilter(QObject *o, QEvent *e)
{
    if (FlagClosed || !Editor)
        return QWidget::eventFilter(o, e);
    TEasyEdit &ed = Editor->Editor();
    const bool viewport = o == Editor->viewport();
    switch (e->type()) {
    case QEvent::FocusIn:
        // Focus arriving in an inactive view, for example by a click, activates its window.
        if (o == Editor && DocumentManager().ActiveChild() != this)
            FormActivate();
        break;
    case QEvent::KeyPress:
        if (o == Editor) {
            StopCountingIdle();
            // While the completion list is showing, keys are left to the list.
            if (!ed.PopupListShowing() && EditorKeyDown(static_cast<QKeyEvent *>(e)))
                return true;
        }
        break;
    case QEvent::KeyRelease:
        // Auto-repeat releases are skipped, so one held key gives one key-up.
        if (o == Editor && !static_cast<QKeyEvent *>(e)->isAutoRepeat())
            EditorKeyUp(static_cast<QKeyEvent *>(e));
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (viewport) {
            auto *de = static_cast<QDropEvent *>(e);
            // Only the first URL is tested for a local file. NeedActivate is false while the hook
            // runs and true again either way, so an activation that happens during the hover skips
            // FormActivate's refresh step.
            const bool files = de->mimeData()->hasUrls() && de->mimeData()->urls().value(0).isLocalFile();
            NeedActivate = false;
            if (files || (PanelDragDropHook && PanelDragDropHook(de->mimeData(), de->source(), false, this))) {
                de->acceptProposedAction();
                NeedActivate = true;
                return true;
            }
            NeedActivate = true;
        }
        break;
    case QEvent::Drop:
        if (viewport) {
            auto *de = static_cast<QDropEvent *>(e);
            const QMimeData *md = de->mimeData();
            // Non-local URLs are dropped from the list; the remaining local paths go to
            // EditorDropFiles.
            if (md->hasUrls() && md->urls().value(0).isLocalFile()) {
                QStringList files;
                for (const QUrl &u : md->urls())
                    if (u.isLocalFile())
                        files << u.toLocalFile();
                de->acceptProposedAction();
                EditorDropFiles(files);
                return true;
            }
            // Any other drop is offered to the hook with true, meaning a real drop rather than a
            // hover.
            if (PanelDragDropHook && PanelDragDropHook(md, de->source(), true, this)) {
                de->acceptProposedAction();
                return true;
            }
        }
        break;
    case QEvent::MouseButtonPress:
        if (viewport) {
            // Any press invalidates the cached code data at the caret, closes an open smart tag
            // and ends idle counting.
            ResetCodeDataCache();
            if (SmartTagExists())
                SmartTag().CloseSmart();
            StopCountingIdle();
            const auto *me = static_cast<QMouseEvent *>(e);
            // A press left of the text area counts as a gutter press. The later fold handling uses
            // this and leaves the open selection folds in place for it.
            FMouseStartedOnGutter = me->position().x() < ed.TextLeft();
            if (!CodeCollapse2 && !FMouseStartedOnGutter)
                ClearOpenSelectionFolds(*FSource);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (viewport) {
            // Each release marks the window dirty, recomputes all command states and refreshes the
            // code panels.
            FlagIsDirty = true;
            ManageActns(true);
            InvokeCodeFeatures(cfInspector | cfExplorer | cfMarkup | cfObjects | cfCssToolbar | cfCssPreview);
            // A double-clicked colour or id takes its "#" along.
            if (FlagDblClick && CodeDataCache.Data().Valid) {
                FlagDblClick = false;
                const QString prev = CodeDataCache.Data().TokenPrev;
                const int start = ed.SelStart();
                if (start > 0 && ed.SelType() != TEasySelType::slNone
                    && (prev == QLatin1String("tstring") || prev == QLatin1String("tcssinteger")
                        || prev == QLatin1String("tcsscolor"))
                    && ed.GetTextRange(start - 1, start) == QLatin1String("#")) {
                    const int length = ed.SelLength();
                    ed.SetSelStart(start - 1);
                    ed.SetSelLength(length + 1);
                }
            }
            const auto *me = static_cast<QMouseEvent *>(e);
            // A right click shows the popup menu and leaves the filter before the fold update, the
            // click signal and the completion steps.
            if (me->button() == Qt::RightButton) {
                if (ShowEditorPopupMenuHook)
                    ShowEditorPopupMenuHook(me->globalPosition().toPoint(), ed.MouseOverMinimap());
                break;
            }
            if (!CodeCollapse2) {
                int first, last;
                SelectionLines(ed, first, last);
                UpdateSelectionFold(*FSource, first, last, false);
            }
            RaiseDocumentSignal(QStringLiteral("click"), this);
            // Completion follow-up after a click. A pending hint requests completion for "(" and
            // moves to acaNoRestriction. Otherwise a pending list request asks with a space and
            // moves to acaReject, and a pending closing tag is dropped the same way.
            if (ParameterHintVisible(this))
                RefreshActiveParameterHint(this);
            else if (ActionAfterAC == acaHint) {
                RequestCompletion(this, u'(', true);
                ActionAfterAC = acaNoRestriction;
            }
            if (ActionAfterAC == acaDisplayAC) {
                RequestCompletion(this, u' ', false);
                ActionAfterAC = acaReject;
            } else if (ActionAfterAC == acaAddClosing) {
                ActionAfterAC = acaReject;
            }
            FlagAfterPopup = false;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (viewport) {
            // The flag is used up by the next button release for the "#" extension above.
            FlagDblClick = true;
            RaiseDocumentSignal(QStringLiteral("double_click"), this);
        }
        break;
    case QEvent::MouseMove:
        if (viewport) {
            // Each move restarts idle counting; a key press or button press stops it.
            StartCountingIdle();
            const auto *me = static_cast<QMouseEvent *>(e);
            if (CodeCollapse2) {
                // With collapse mode on, a fold refresh left pending by an edit or a type change
                // is done on the next mouse move.
                if (FlagRefreshCollapseNeeded) {
                    FlagRefreshCollapseNeeded = false;
                    RefreshCodeFolds(*FSource);
                }
            } else if (me->buttons() & Qt::LeftButton) {
                // Dragging a collapsed head drags its hidden lines along.
                const int line = ed.PixelToTextPoint(me->position().toPoint()).y();
                int first, last, end = 0;
                SelectionLines(ed, first, last);
                if (ExtendSelectionOverCollapsedLines(*FSource, first, last, line, end))
                    ed.SetSelection(QRect(QPoint(0, line), QPoint(0, end)), TEasySelType::slStream);
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

// FActivating blocks re-entry from focus events raised during activation. The previous active
// window is deactivated first, and closed windows are never activated.
void TChildForm::FormActivate()
{
    if (FlagClosed || FActivating)
        return;
    FActivating = true;
    TChildForm *previous = DocumentManager().ActiveChild();
    if (previous && previous != this && !previous->FlagClosed)
        previous->FormDeactivate();
    // 1.
    DocumentManager().SetActiveChild(this);
    // 2. and 3.: only the active view of a shared source keeps dynamic highlighting.
    if (TemporarilyDisableDynamicHighlighting) {
        TemporarilyDisableDynamicHighlighting = false;
        RefreshEditor(false);
        if (Editor->Editor().OnSelectionChanged)
            Editor->Editor().OnSelectionChanged();
    }
    // Every other view of the same source drops dynamic highlighting and repaints;
    // already-disabled views are left alone.
    for (TChildForm *w : OtherViews())
        if (!w->TemporarilyDisableDynamicHighlighting) {
            w->TemporarilyDisableDynamicHighlighting = true;
            w->RefreshEditor(false);
            w->Editor->viewport()->update();
        }
    // 4.
    RefreshStatus();
    ActiveWindowChanged();
    // 5.
    if (NeedActivate && CurrentDocumentWindow != this) {
        ManageActns(true);
        ReloadMarkupData(-1);
        InvokeCodeFeatures(cfInspector | cfExplorer | cfMarkup | cfObjects | cfCssToolbar);
        // The outside-change check of this document, 200 ms from now.
        StartTmpTimer();
        NeedRefresh = true;
    }
    // 6.
    CurrentDocumentWindow = this;
    // 8.
    FlagNotYetActuallyVisible = false;
    // 9.
    if (!ApplicationClosing)
        RaiseDocumentSignal(QStringLiteral("document_focus"), this);
    // 10.
    UpdateAppTitle();
    FActivating = false;
}

void TChildForm::FormDeactivate()
{
    // The editor's pending auto-completion (its host timer 12) is cancelled.
    Editor->KillTimer(12);
    RaiseDocumentSignal(QStringLiteral("document_blur"), this);
}

// ---------------------------------------------------------------------------
// Closing

void TChildForm::FormCloseQuery(bool &CanClose)
{
    CanClose = true;
    if (!NoToAllChosen && FSource->Modified()) {
        int answer = dpbNo;
        const QString name = DisplayPathName(FCaption);
        if (!OtherViews().isEmpty()) {
            // Closing one view of a split document never asks: the last one will.
            answer = dpbNo;
        } else {
            // Documents with unsaved changes (each document once, not each view).
            QList<TCustomEasyEditSource *> modified;
            // Counts distinct sources: two views of one modified document plus another modified
            // document give 2. That offers "No to all" during a shut-down or a multi-close.
            for (TChildForm *w : DocumentManager().Children())
                if (!w->FlagClosed && w->EditSource()->Modified() && !modified.contains(w->EditSource()))
                    modified << w->EditSource();
            Show();
            if ((ApplicationClosing || ClosingManyDocuments) && modified.size() > 1)
                answer = DocumentPrompt(TDocPromptKind::Warning, strSaveChanges + name + QLatin1Char('?'),
                                        dpbYes | dpbNo | dpbCancel | dpbNoToAll);
            else
                answer = DocumentPrompt(TDocPromptKind::Warning, strSaveChanges + name + QLatin1Char('?'),
                                        dpbYes | dpbNo | dpbCancel);
        }
        switch (answer) {
        case dpbCancel:
            CanClose = false;
            break;
        // If the source is still modified after the save, the save failed or Save As was
        // cancelled, and the window stays open.
        case dpbYes:
            if (!FName.isEmpty())
                SaveFile(FName, 0, true);
            else
                SaveFileAs(false);
            if (FSource->Modified())
                CanClose = false;
            break;
        case dpbNoToAll:
            // Remembered for the closes that follow, so the rest close without asking.
            NoToAllChosen = true;
            break;
        default:
            break;
        }
    }
    if (!CanClose)
        ApplicationClosing = false; // the shut-down stops with unsaved work
    if (RemovePreviewFileHook)
        RemovePreviewFileHook(this);
    // Memory is saved, and the close signal and closed-tab entry recorded, only when closing goes
    // ahead. Untitled names never enter the closed-tab list, and neither happens during a
    // shut-down.
    if (CanClose && SaveDocumentMemoryHook)
        SaveDocumentMemoryHook(this, false);
    if (CanClose && !ApplicationClosing) {
        RaiseDocumentSignal(QStringLiteral("document_close"), this);
        if (!IsUntitledName(FName))
            AddToClosedTabsList(FName);
    }
}

void TChildForm::FormClose()
{
    const bool wasActive = DocumentManager().ActiveChild() == this;
    // Closed before the main window is told, so that it counts the windows
    // left open without this one: the last one closed disables the document
    // commands, whichever way it was closed.
    FlagClosed = true;
    // The window is freed later: its completion list closes now, or it would
    // stay open for a hidden editor and keep every other list from opening.
    if (Editor)
        Editor->Editor().HidePopupListBox();
    ClosedWindow(wasActive);
    PauseTimer.stop();
    RefreshTimer.stop();
    // Clears the active and current pointers only if they still name this window.
    if (DocumentManager().ActiveChild() == this)
        DocumentManager().SetActiveChild(nullptr);
    if (CurrentDocumentWindow == this)
        CurrentDocumentWindow = nullptr;
    if (TDocumentPanel *p = Panel()) {
        QTabWidget *zone = p->TabZone();
        if (zone) {
            // SignalBlocker given nullptr blocks nothing, so the zone's signals are blocked only
            // in a multi-close.
            const int i = zone->indexOf(p);
            // Another tab of the zone comes forward (not while many close at once).
            const QSignalBlocker block(ClosingManyDocuments ? zone : nullptr);
            zone->removeTab(i);
        }
        // The form's parent widget is the panel, so the panel's deferred deletion takes the form
        // with it.
        p->hide();
        p->setParent(nullptr);
        p->deleteLater();
        // Area tidying runs only for a single close, not once per window of a batch.
        if (!BatchClosingDocuments && !ClosingManyDocuments)
            if (TDocumentArea *a = TDocumentArea::Main())
                a->Tidy();
    } else {
        // A form outside any panel hides and deletes itself later.
        hide();
        deleteLater();
    }
    DocumentTabsChanged = true;
}

// Returns true if the window closed or was already closed, and false if the close query refused.
// FlagTabClosing is set before FormClose runs.
bool TChildForm::CloseWindow()
{
    if (FlagClosed)
        return true;
    bool can = true;
    FormCloseQuery(can);
    if (!can)
        return false;
    FlagTabClosing = true;
    FormClose();
    return true;
}

// ---------------------------------------------------------------------------
// Status, focus, idle

void TChildForm::RefreshStatus()
{
    // The status bar gets line then column, the text length, the modified flag and the encoding.
    const QPoint p = Editor->Editor().CurrentPosition();
    DocShowStatusPosition(p.y(), p.x());
    DocShowStatusSize(DocumentTextLength(FSource->Strings()));
    DocShowStatusModified(FSource->Modified());
    DocShowStatusEncoding(TextEncoding);
}

// True only for the active document inside a document host window, with no auto-focus block and no
// Go To window open. A focused line edit, text edit, spin box or editable combo box keeps the
// focus, so typing in a find field is not taken away.
bool TChildForm::NeedFocusToEditor() const
{
    if (DocumentManager().ActiveChild() != this)
        return false;
    QWidget *active = QApplication::activeWindow();
    if (!active || !IsDocumentHostWindowHook || !IsDocumentHostWindowHook(active))
        return false;
    if (BlockEditorAutoFocus || GoToAnythingWindowsOpen() > 0 || !Editor)
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == Editor)
        return true;
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
        qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus))
        return false;
    if (auto *c = qobject_cast<QComboBox *>(focus); c && c->isEditable())
        return false;
    return true;
}

// Created lazily as a 700 ms single-shot timer and restarted at most once per 100 ms. Moves at 0,
// 50 and 120 ms start it at 0, ignore 50 and restart it at 120, so it fires at 820 ms if no
// further move comes.
void TChildForm::StartCountingIdle()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!IdleTimer) {
        IdleTimer = new QTimer(this);
        IdleTimer->setSingleShot(true);
        IdleTimer->setInterval(700);
        connect(IdleTimer, &QTimer::timeout, this, [this] { StopCountingIdle(); });
        IdleTimer->start();
        MouseIdleCounter = now;
    } else if (now - MouseIdleCounter > 100) {
        IdleTimer->start(700);
        MouseIdleCounter = now;
    }
}

// deleteLater is used because this also runs from the timer's own timeout slot.
void TChildForm::StopCountingIdle()
{
    if (!IdleTimer)
        return;
    IdleTimer->stop();
    IdleTimer->deleteLater();
    IdleTimer = nullptr;
}

void TChildForm::ResetCodeDataCache() { CodeDataCache.Reset(); }

// Wraps the source as token lines and asks the cache at the caret. The cache is reset on every
// source change and every mouse press, so it stays at the current text.
int TChildForm::GetCodeData(QString &CodeWord, bool AdvancedTagStartSearchRequired)
{
    TSourceTokenLines lines(*FSource);
    return CodeDataCache.GetCodeData(lines, Editor->Editor().CurrentPosition(), DocType,
                                     AdvancedTagStartSearchRequired, CodeWord);
}

QString TChildForm::GetCurrentToken(bool AcceptNone, bool Before)
{
    TSourceTokenLines lines(*FSource);
    return ::GetCurrentToken(lines, Editor->Editor().CurrentPosition(), AcceptNone, Before);
}

QString TChildForm::GetTokenByPos(int X, int Y, bool GetCurrent)
{
    TSourceTokenLines lines(*FSource);
    return GetTokenStyleNameAt(lines, QPoint(X, Y), GetCurrent);
}

// Reads only cheap state unless FullCheck is set. FirstLineLength is non-zero only for a one-line
// document.
TCommandStateInput TChildForm::CommandStateInput(bool FullCheck)
{
    TEasyEdit &e = Editor->Editor();
    const TEasyStrings &l = FSource->Strings();
    TCommandStateInput in;
    in.LineCount = l.Count();
    in.FirstLineLength = l.Count() == 1 ? l.Item(0).FText.TextLength() : 0;
    in.DocType = DocType;
    in.CanUndo = e.CanUndo();
    in.CanRedo = e.CanRedo();
    // Only whether something is selected matters: the selected text is not read.
    const QRect r = e.SelRect();
    // SelLength is a 0/1 flag: a selection whose corners coincide counts as none.
    in.SelLength = e.SelType() == TEasySelType::slNone || r.topLeft() == r.bottomRight() ? 0 : 1;
    if (FullCheck) {
        QString word;
        in.CodeType = GetCodeData(word);
        in.WordOrSelection = in.SelLength != 0 || !FSource->TextAtCursor().isEmpty();
        const QPoint o = e.OpenBracket(), c = e.CloseBracket();
        // A brace pair exists only when all four bracket coordinates are non-negative.
        in.BracePair = o.x() >= 0 && o.y() >= 0 && c.x() >= 0 && c.y() >= 0;
        in.HasClosedTab = HasClosedTab();
    }
    return in;
}

// Done is always set to true. Tag lists are read only for HTML, PHP and SVG; SVG uses the "HTML 5"
// profile.
void TChildForm::CreateSpecialWords(bool &Done)
{
    Done = true;
    TSpecialWordsInput in;
    in.DocType = DocType;
    in.HighlightTokens = HighlightTokens;
    in.HighlightBrackets = HighlightBrackets;
    in.CodeCollapse2 = CodeCollapse2;
    if (DocType == dtHTML || DocType == dtPHP || DocType == dtSVG) {
        const bool svg = DocType == dtSVG;
        in.Tags = ReadMarkupProfileTags(svg ? QStringLiteral("HTML 5") : DoctypeNameOf(&Editor->Editor()), svg);
    }
    ApplySpecialWords(*FSource, BuildSpecialWords(in));
}

// Closed windows push no command states.
void TChildForm::ManageActns(bool FullCheck)
{
    if (FlagClosed)
        return;
    PushCommandStates(ComputeCommandStates(CommandStateInput(FullCheck), FullCheck));
}

void TChildForm::LoadSettings()
{
    if (LoadDocumentMemoryHook)
        LoadDocumentMemoryHook(this);
}

// ---------------------------------------------------------------------------
// Type set-up and refresh

void TChildForm::AdoptDocType(int Type)
{
    // Source options and preview tabs change only when the type changes. Fold refresh is flagged,
    // tab visibility rechecked and NeedActivate set on every call.
    const bool changed = Type != DocType;
    DocType = Type;
    FlagRefreshCollapseNeeded = true;
    if (changed) {
        FSource->SetOptions(SourceOptionsFromSettings(FSource->Options(), Type));
        switch (PreviewTabsForDocType(Type)) {
        case TPreviewTabsChange::ShowAll:
            for (int i = 0; i < 4; ++i)
                TabSet->setTabVisible(i, true);
            break;
        case TPreviewTabsChange::HideSplitTabs:
            // Only tabs 2 and 3 are hidden; tabs 0 and 1 keep their state.
            TabSet->setTabVisible(2, false);
            TabSet->setTabVisible(3, false);
            break;
        case TPreviewTabsChange::Keep:
            break;
        }
        TabSet->setCurrentIndex(0);
    }
    SetTabVisibility();
    NeedActivate = true;
}

void TChildForm::SetTabVisibility()
{
    // Visible only with the preview-tabs setting on and a type the preview host can show.
    if (TabSet)
        TabSet->setVisible(PreviewTabs && TPreviewHost::CanUsePreviewTabs(DocType));
}

void TChildForm::ApplyDocumentIndent()
{
    // Detects indentation from the text. Detected spaces set both block indent and tab stops: two
    // spaces give block indent 2 and tab stops "2". Detected tabs, or nothing detected, use the
    // BlockIndent setting with a minimum of 1.
    FIndent = DetectDocumentIndent(FSource->Strings());
    TEasyEdit &e = Editor->Editor();
    const int width = IndentWidth();
    e.SetBlockIndent(width);
    if (FIndent.Detected && !FIndent.Tabs)
        FSource->SetTabStops(QString::number(width));
}

int TChildForm::IndentWidth() const
{
    return FIndent.Detected && !FIndent.Tabs ? FIndent.Width : std::max(1, BlockIndent);
}

// A detected style wins; otherwise the TabsToSpaces setting decides.
bool TChildForm::IndentWithTabs() const { return FIndent.Detected ? FIndent.Tabs : !TabsToSpaces; }

QString TChildForm::IndentUnitText() const
{
    // Width 4 with spaces gives four spaces; with tabs the unit is always one tab.
    return IndentWithTabs() ? QStringLiteral("\t") : QString(IndentWidth(), u' ');
}

// The type comes from the file name. The parser is replaced only when DocTypeNeedsParserReset
// agrees, given the reset request, the type change and the text length. Its default colour goes to
// every view, the other views take the type, and indentation is detected last.
void TChildForm::InitDocType(bool ResetParser)
{
    const int type = DocTypeForFileName(FName);
    const bool changed = type != DocType;
    AdoptDocType(type);
    if (DocTypeNeedsParserReset(ResetParser, changed, DocumentTextLength(FSource->Strings()))) {
        TEasyEditorParser *parser = ApplyDocTypeParser(*FSource, type, [this] {
            bool done = false;
            CreateSpecialWords(done);
        });
        if (parser) {
            const TEasyColor c = parser->GetDefaultColor();
            Editor->Editor().SetColor(c);
            for (TChildForm *w : OtherViews())
                w->Editor->Editor().SetColor(c);
        }
        // The new parser finds the collapse words anew.
        RefreshCodeFoldsOfWholeText();
    }
    // The other views of the document take the same type.
    for (TChildForm *w : OtherViews())
        w->AdoptDocType(type);
    ApplyDocumentIndent();
}

void TChildForm::RefreshEditor(bool InitDType)
{
    TEasyEdit &e = Editor->Editor();
    // Live spelling asks the program's checker.
    InstallEditorWordSpell(FSource);
    FSource->SetOptions(SourceOptionsFromSettings(FSource->Options(), DocType));
    const TEditorRefreshOptions o = EditorOptionsFromSettings(
        TemporarilyDisableDynamicHighlighting, HugeDisableDynamicHighlighting, HugeDisableWordWrap,
        LegacyWordNavigationSwitch, BlockSelectionSwitch);
    TEasyEditorOptions opt = e.Options();
    // Sets or clears one flag: set 0101 with bit 0010 on gives 0111, and off leaves 0101.
    auto setBit = [](auto &set, auto bit, bool on) { set = on ? (set | bit) : (set & ~bit); };
    setBit(opt, eoPaintFormattingMarks, o.PaintFormattingMarks);
    setBit(opt, eoHighlightBrackets, o.HighlightBrackets);
    setBit(opt, eoPaintMargin, o.PaintMargin);
    setBit(opt, eoPaintGutter, o.PaintGutter);
    e.SetOptions(opt);
    TEasyEditorOptions2 opt2 = e.Options2();
    setBit(opt2, eoHighlightSpecialWords, o.HighlightSpecialWords);
    setBit(opt2, eoCodeCollapseSpecialWords, o.CodeCollapseSpecialWords);
    setBit(opt2, eoDrawIndentLines, o.DrawIndentLines);
    setBit(opt2, eoLegacyWordNavigate, o.LegacyWordNavigate);
    setBit(opt2, eoMinimap, o.Minimap);
    e.SetOptions2(opt2);
    e.SetBlockSelMode(o.BlockSelectionOnly ? TEasyBlockSelMode::bsBlock : TEasyBlockSelMode::bsBoth);
    e.LineNumbers()->SetVisible(o.LineNumbers);
    QFont font(EditorFontName);
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(std::max(EditorFontSize, 1));
    e.SetFont(font);
    e.Margin()->SetPosition(o.MarginPosition);
    // Current line.
    if (o.HighlightCurrentLine) {
        TEasyBrush b = e.LineDivider()->Brush();
        b.Color = CurrentColors.FocusedColor;
        e.LineDivider()->SetBrush(b);
        e.LineDivider()->SetOptions(ldHighlightCurrentLine);
    } else {
        e.LineDivider()->SetOptions(0);
    }
    // Line styles.
    if (e.LineStyles()->Count() > 0)
        e.LineStyles()->GetItem(0).SetBackColor(CurrentColors.BookmarkedColor);
    const int err = e.LineStyles()->IndexOfName(QStringLiteral("Error"));
    if (err >= 0)
        e.LineStyles()->GetItem(err).SetBackColor(CurrentColors.ErrorLineColor);
    // Colours of the scheme.
    TEasyEditorColors *c = e.Colors();
    c->SetBracketMatchColor(CurrentColors.BracketMatchColor);
    c->SetBlockMatchColor(CurrentColors.BlockMatchColor);
    c->SetBlockMatchErrorColor(CurrentColors.BlockMatchErrorColor);
    c->SetSelectedMatchColor(CurrentColors.SelectedMatchColor);
    c->SetFmtMarkColor(CurrentColors.FmtMarkColor);
    e.LineNumbers()->SetColor(CurrentColors.LineNumberColor);
    TEasyPen pen = e.Margin()->Pen();
    pen.Color = CurrentColors.MarginColor;
    e.Margin()->SetPen(pen);
    // Gutter colours are applied only when GutterColor differs from the constant 0x1FFFFFFF;
    // otherwise the gutter keeps its brush.
    if (CurrentColors.GutterColor != 0x1FFFFFFF) {
        TEasyBrush gb = e.Gutter()->Brush();
        gb.Color = CurrentColors.GutterColor;
        e.Gutter()->SetBrush(gb);
        e.Gutter()->SetBackColor(CurrentColors.GutterColor);
    }
    // The block indent and tab stops from settings are applied first, so ApplyDocumentIndent below
    // can override them with the detected indent.
    e.SetBlockIndent(o.BlockIndent);
    FSource->SetTabStops(o.TabStops);
    e.SetWordWrap(o.WordWrap);
    e.SetAutoCompletePause(o.AutoCompletePause);
    RefreshTimer.setInterval(std::max(o.RefreshTimerInterval, 1));
    // InitDocType ends with ApplyDocumentIndent itself, so both branches detect the indent.
    if (InitDType)
        InitDocType(true);
    else
        ApplyDocumentIndent();
    // Folding: switched only when the setting changed, so a refresh never unfolds.
    const bool hidden = (FSource->Options() & srAllowHiddenLines) != 0;
    if (hidden != o.HiddenLines) {
        EnableHiddenLines(*FSource, o.HiddenLines, o.SelectionFolding);
        // Widens the line-number indent by 16 scaled pixels minus 6 when hidden lines are on.
        e.LineNumbers()->SetLeftIndent(o.HiddenLines ? ScaleToScreenDpi(16) - 6 : 0);
    }
    FlagRefreshCollapseNeeded = false;
    RefreshCodeFoldsOfWholeText();
}

// Does nothing when collapse mode, hidden lines or a parser is missing, or when the text is longer
// than FoldParseTextLength.
void TChildForm::RefreshCodeFoldsOfWholeText()
{
    FoldsAwaitParse = false;
    if (!CodeCollapse2 || !(FSource->Options() & srAllowHiddenLines) || !FSource->Parser())
        return;
    if (DocumentTextLength(FSource->Strings()) > FoldParseTextLength)
        return;
    TEasyEdit &e = Editor->Editor();
    // Set before RequestParse because the parse-ahead callback may run inside it, rebuild the
    // folds and clear the flag. Then the test below sees false and does not rebuild them twice.
    FoldsAwaitParse = true;
    e.RequestParse(FSource->Strings().Count());
    if (FoldsAwaitParse && !e.ParsePending()) {
        // Parsed at once (a short text).
        FoldsAwaitParse = false;
        RefreshCodeFolds(*FSource);
    }
}

// "active" is true for the active window or when no window is active, and only then is the status
// bar updated. Edits arriving before the first activation are ignored.
void TChildForm::EditorSourceChanged(unsigned State)
{
    ResetCodeDataCache();
    const bool active = DocumentManager().ActiveChild() == this || !DocumentManager().ActiveChild();
    if ((State & csEdit) && !FlagNotYetActuallyVisible) {
        LastEditedLineForSyntaxCheck = Editor->Editor().CurrentPosition().y();
        if (active)
            DocShowStatusModified(true);
        FlagIsDirty = FlagModifiedAfterTransfer = NeedRefresh = NeedRefreshForSync = true;
        // While updates wait for a pause the text's length is not counted
        // (a walk over every line of a large file at each keystroke).
        const bool deferring = UpdateDeferral.Deferring();
        const qint64 len = deferring ? 0 : DocumentTextLength(FSource->Strings());
        // A short enough text updates size and panel at once; otherwise the update waits for the
        // pause timer.
        if (!deferring && UpdateDeferral.EditNeedsImmediateUpdate(len)) {
            if (active)
                DocShowStatusSize(len);
            UpdateDocumentPanel(this, 1);
        } else {
            PauseTimer.start(EditUpdatePauseMs);
        }
        FlagRefreshCollapseNeeded = true;
        RaiseDocumentSignal(QStringLiteral("modified"), this);
    } else if (State & csModifiedChanged) {
        // Undo back to the save point: the " *" goes.
        UpdateDocumentPanel(this, 1);
        if (active)
            DocShowStatusModified(FSource->Modified());
    }
    if (State & csCountChanged) {
        MustResetInvalidSyntaxLine = true;
        StartSyntaxCheckCounter(this);
    }
    if (State & csBookMarkChanged)
        for (TChildForm *w : OtherViews())
            w->Editor->viewport()->update();
    // PostResetInvalidSyntaxLineInProgress merges several requests into one queued call. That call
    // clears the invalid line only if the source still marks one.
    if (MustResetInvalidSyntaxLine) {
        MustResetInvalidSyntaxLine = false;
        if (!PostResetInvalidSyntaxLineInProgress) {
            PostResetInvalidSyntaxLineInProgress = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (PostResetInvalidSyntaxLineInProgress) {
                        PostResetInvalidSyntaxLineInProgress = false;
                        if (FSource->InvalidSyntaxLine() >= 0)
                            if (TDocSyntaxCheck *c = TDocSyntaxCheck::Of(this))
                                c->ChangeInvalidSyntaxLine(-1);
                    }
                },
                Qt::QueuedConnection);
        }
    }
}

void TChildForm::PauseTimerTimer()
{
    // Counts the text once after a pause, updates the status only if this window is active, then
    // reports the length to the deferral logic.
    PauseTimer.stop();
    const qint64 len = DocumentTextLength(FSource->Strings());
    if (DocumentManager().ActiveChild() == this) {
        DocShowStatusSize(len);
        const QPoint p = Editor->Editor().CurrentPosition();
        DocShowStatusPosition(p.y(), p.x());
    }
    UpdateDocumentPanel(this, 1);
    ManageActns(false);
    UpdateDeferral.PauseElapsed(len);
}

// ---------------------------------------------------------------------------
// Saving

bool TChildForm::SaveFile(const QString &aFilename, int aFileage, bool WillCloseAfterSave)
{
    (void)aFileage;
    // The file age argument is ignored; ::SaveFile gets only the name and the close flag.
    return ::SaveFile(Document(), aFilename, WillCloseAfterSave);
}

void TChildForm::SetFileAgeAllViews(const TFileAge &Age) { ::SetFileAgeAllViews(Document(), Age); }

// The save dialog's filter lines and the 1-based index of the one whose
// masks hold the extension.
static QString SaveFilter(const QString &Ext, int &Index)
{
    // Builds one line per type. Name "HTML files (*.htm)" with masks "*.htm; *.html" gives "HTML
    // files (*.htm *.html)". Extension "HTML" matches "*.html" case-insensitively, and the first
    // matching line's 1-based position becomes Index, which stays 0 without a match. "All files
    // (*)" is added only when at least one type exists.
    QStringList lines;
    Index = 0;
    for (const auto &[name, masks] : DataMain.SaveDialogFileTypes) {
        QStringList pats = masks.split(u';', Qt::SkipEmptyParts);
        for (QString &p : pats)
            p = p.trimmed();
        // A description that names its masks already keeps only its text.
        QString text = name.trimmed();
        if (const qsizetype open = text.lastIndexOf(u'('); open > 0 && text.endsWith(u')'))
            text = text.left(open).trimmed();
        lines << QStringLiteral("%1 (%2)").arg(text, pats.join(u' '));
        if (!Index && !Ext.isEmpty() && pats.contains(QStringLiteral("*.") + Ext.toLower(), Qt::CaseInsensitive))
            Index = int(lines.size());
    }
    if (!lines.isEmpty())
        lines << QStringLiteral("All files (*)");
    return lines.join(u'\n');
}

bool TChildForm::SaveFileAs(bool NoChDir)
{
    TSaveAsRequest req;
    req.Title = SaveAsDialogTitle(FCaption);
    const QString ext = QFileInfo(FName).suffix();
    req.Filter = SaveFilter(ext, req.FilterIndex);
    req.DefaultSuffix = ext;
    // A remote name is shown without its "FTP::" prefix. An untitled one offers the caption, a
    // local one the full path and its folder, or only the bare name when NoChDir is set.
    if (IsRemotePath(FName)) {
        QString shown = DisplayPathName(FName);
        if (shown.startsWith(QLatin1String("FTP::")))
            shown = shown.mid(5);
        req.FileName = shown;
    } else if (IsUntitledName(FName)) {
        req.FileName = FCaption;
    } else if (!NoChDir) {
        req.FileName = FName;
        req.Folder = QFileInfo(FName).absolutePath();
    } else {
        req.FileName = QFileInfo(FName).fileName();
    }
    req.EncodingIndex = EncodingToType(TextEncoding, quint8(DefaultEncoding));
    // The dialog repeats only after a Failed save, preset with the rejected name, folder and
    // encoding. Every other outcome returns.
    for (;;) {
        TSaveAsAnswer ans;
        ans.EncodingIndex = req.EncodingIndex;
        if (!SaveAsDialogHook || !SaveAsDialogHook(req, ans) || ans.FileName.trimmed().isEmpty()) {
            DocSetStatusText(QStringLiteral("Save As was cancelled: %1 was not saved.").arg(DisplayPathName(FCaption)));
            return false;
        }
        const QString chosen = ans.FileName.trimmed();
        // Another open window of that name (not a view of this document).
        TChildForm *other = nullptr;
        // Looks for a window of another document with the chosen name; if several match, the last
        // in Children() wins.
        if (chosen != FName)
            for (TChildForm *w : DocumentManager().Children())
                if (!w->FlagClosed && w->EditSource() != FSource && w->FName == chosen)
                    other = w;
        // QPointer because closing the other window's views may already delete it before it closes
        // itself.
        QPointer<TChildForm> otherPtr(other);
        const TSaveAsOutcome outcome = SaveFileUnderChosenName(
            Document(), chosen, ans.EncodingIndex, other ? &other->Document() : nullptr, [otherPtr] {
                if (otherPtr) {
                    // Its changes were given up by the user: it closes without a question.
                    for (TChildForm *v : otherPtr->OtherViews())
                        v->CloseWindow();
                    otherPtr->CloseWindow();
                }
            });
        switch (outcome) {
        case TSaveAsOutcome::Saved:
            UpdateDocumentPanel(this, 1);
            RefreshFilePanel();
            return true;
        case TSaveAsOutcome::Failed:
            // The message was shown: the dialog opens again.
            req.FileName = chosen;
            req.Folder = QFileInfo(chosen).absolutePath();
            req.EncodingIndex = ans.EncodingIndex;
            continue;
        case TSaveAsOutcome::Cancelled:
        case TSaveAsOutcome::NotSaved:
            return false;
        }
        return false;
    }
}

// ---------------------------------------------------------------------------
// Outside changes

void TChildForm::OnActivateTimer()
{
    // A window already closing skips the outside-change check.
    if (FlagClosed)
        return;
    CheckDocumentChangedOutside(Document());
}
