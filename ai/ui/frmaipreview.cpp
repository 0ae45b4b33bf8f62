/*
 * Previews code proposed by the AI service in a modal window, in two modes. SetPreview shows a
 * fragment that is to replace the editor's selection (OK/Cancel), while SetPreviewForFile shows a
 * whole file's new content with Accept, Deny and Deny with message. The "Complete" tab is a
 * read-only editor whose highlighting follows the language; the "Diff" tab gets a web view loading
 * diff.htm only when first needed. Commands for the page wait in MsgQueue until the page has
 * loaded (CanPreview), a 50 ms timer sends them, and the page's replies on DiffChannel reach
 * HandlePageMessage. Callbacks hold FLive weakly and do nothing once the destructor has killed it.
 */
#include "frmaipreview.h"

#include "programfolder.h"
#include "childform.h"
#include "childformmanager.h"
#include "colors.h"
#include "constants.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "filetypes.h"
#include "formplacement.h"
#include "frmaiprompt.h"
#include "indentation.h"
#include "interfacestyles.h"
#include "mainform.h"
#include "parserstyles.h"
#include "qf_ai_request.h"
#include "qf_editor.h"
#include "services.h"
#include "webengine.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// Only bridge messages on this channel are handed to HandlePageMessage.
const QString DiffChannel = QStringLiteral("Webkit Diff Channel");

// The windows of ShowAIChangePreview shown now, innermost last.
QList<QPointer<TfmAIPreview>> &ShownPreviews()
{
    // QPointer entries turn null when their window is destroyed; ShownAIChangePreview prunes them.
    static QList<QPointer<TfmAIPreview>> List;
    return List;
}

// The main window when it exists, otherwise whatever window is active.
QWidget *OwnerWindow()
{
    if (TQuarnfold *main = TQuarnfold::Instance())
        return main;
    return QApplication::activeWindow();
}

// Field-by-field copy between the stored placement record and the form placement type;
// FromFormPlacement below is its inverse.
TFormPlacement ToFormPlacement(const TWindowPlacementRec &R)
{
    TFormPlacement p;
    p.Left = R.Left;
    p.Top = R.Top;
    p.Width = R.Width;
    p.Height = R.Height;
    p.Maximized = R.Maximized;
    p.Valid = R.Valid;
    return p;
}

TWindowPlacementRec FromFormPlacement(const TFormPlacement &P)
{
    TWindowPlacementRec r;
    r.Left = P.Left;
    r.Top = P.Top;
    r.Width = P.Width;
    r.Height = P.Height;
    r.Maximized = P.Maximized;
    r.Valid = P.Valid;
    return r;
}

// The parser's rules are read on first use.
TEasyEditorParser *ReadyParser(TEasyEditorParser *Parser)
{
    // A null parser is returned unchanged, so callers can hand the result straight to SetParser.
    if (Parser)
        InitParserScript(*Parser);
    return Parser;
}

QString LfText(const QString &Text)
{
    // CRLF is replaced before lone CR; the other order would turn each CRLF into two line breaks,
    // e.g. "a\r\nb\rc" becomes "a\nb\nc".
    QString s = Text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

} // namespace

QString DiffScriptsFolder() { return ProgramDataFolder() + QStringLiteral("/scripts/diff/"); }

TfmAIPreview *ShownAIChangePreview()
{
    auto &list = ShownPreviews();
    // Destroyed windows at the end are dropped until a live one is found; null when none is left.
    while (!list.isEmpty() && !list.last())
        list.removeLast();
    return list.isEmpty() ? nullptr : list.last().data();
}

TfmAIPreview::TfmAIPreview(QWidget *Owner) : QDialog(Owner)
{
    // FormCreate.
    setObjectName(QStringLiteral("fmAIPreview"));
    setWindowTitle(QStringLiteral("AI Code Preview"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(721, 512);
    // Shared token whose weak copies let late callbacks notice that the form is gone.
    FLive = std::make_shared<TLiveToken>();

    auto *outer = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    tsNormal = new QWidget;
    tsNormal->setObjectName(QStringLiteral("tsNormal"));
    tsDiff = new QWidget;
    tsDiff->setObjectName(QStringLiteral("tsDiff"));
    PageControl->addTab(tsNormal, QStringLiteral("Complete"));
    PageControl->addTab(tsDiff, QStringLiteral("Diff"));
    outer->addWidget(PageControl, 1);

    auto *normal = new QVBoxLayout(tsNormal);
    lbReplaceSelected = new QLabel(QStringLiteral("Replace selected with this?"), tsNormal);
    lbReplaceSelected->setObjectName(QStringLiteral("lbReplaceSelected"));
    lbReplaceFile = new QLabel(QStringLiteral("Replace file contents with this?"), tsNormal);
    lbReplaceFile->setObjectName(QStringLiteral("lbReplaceFile"));
    lbCreateFile = new QLabel(QStringLiteral("Create this file?"), tsNormal);
    lbCreateFile->setObjectName(QStringLiteral("lbCreateFile"));
    normal->addWidget(lbReplaceSelected);
    normal->addWidget(lbReplaceFile);
    normal->addWidget(lbCreateFile);
    // Only the selection label shows until SetPreviewForFile switches to the file labels.
    lbReplaceFile->hide();
    lbCreateFile->hide();
    pnlContainer = new QWidget(tsNormal);
    pnlContainer->setObjectName(QStringLiteral("pnlContainer"));
    auto *container = new QVBoxLayout(pnlContainer);
    container->setContentsMargins(0, 0, 0, 0);
    EditorExample = new TEasyEditWidget(pnlContainer);
    EditorExample->setObjectName(QStringLiteral("EditorExample"));
    container->addWidget(EditorExample);
    normal->addWidget(pnlContainer, 1);

    auto *diff = new QVBoxLayout(tsDiff);
    diff->setContentsMargins(0, 0, 0, 0);
    pnlDiffContainer = new QWidget(tsDiff);
    pnlDiffContainer->setObjectName(QStringLiteral("pnlDiffContainer"));
    auto *diffLayout = new QVBoxLayout(pnlDiffContainer);
    diffLayout->setContentsMargins(0, 0, 0, 0);
    diff->addWidget(pnlDiffContainer);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnAcceptFile = new QPushButton(QStringLiteral("Accept and Save"), this);
    btnAcceptFile->setObjectName(QStringLiteral("btnAcceptFile"));
    btnDenyFile = new QPushButton(QStringLiteral("Deny"), this);
    btnDenyFile->setObjectName(QStringLiteral("btnDenyFile"));
    btnDenyWithMessage = new QPushButton(QStringLiteral("Deny with message..."), this);
    btnDenyWithMessage->setObjectName(QStringLiteral("btnDenyWithMessage"));
    // Auto-default is off for every button so Enter does not jump to whichever has focus; btnOK is
    // made the default again afterwards.
    for (QPushButton *b : {btnAcceptFile, btnDenyFile, btnDenyWithMessage, btnOK, btnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    btnOK->setDefault(true);
    btnAcceptFile->hide();
    btnDenyFile->hide();
    btnDenyWithMessage->hide();
    outer->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Cancel closes with mrPreviewCancel rather than QDialog::Rejected, the code the callers test
    // for.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrPreviewCancel); });
    connect(btnAcceptFile, &QPushButton::clicked, this, [this] { btnAcceptFileClick(); });
    connect(btnDenyFile, &QPushButton::clicked, this, [this] { btnDenyFileClick(); });
    connect(btnDenyWithMessage, &QPushButton::clicked, this, [this] { btnDenyWithMessageClick(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

    BrowserMessageTimer = new QTimer(this);
    BrowserMessageTimer->setObjectName(QStringLiteral("BrowserMessageTimer"));
    // Every 50 ms the timer sends whatever MsgQueue holds once the page is ready.
    BrowserMessageTimer->setInterval(50);
    connect(BrowserMessageTimer, &QTimer::timeout, this, [this] { BrowserMessageTimerTimer(); });
    BrowserMessageTimer->start();

    // The preview editor: read-only, in the active editor's font, with
    // "Copy" and "Select All".
    TEasyEdit &e = EditorExample->Editor();
    // The preview uses the active editor's font, or a monospace EditorFontName when no editor is
    // active.
    if (TEasyEdit *active = GetActiveEditor())
        e.SetFont(active->Font());
    else {
        QFont font(EditorFontName);
        font.setStyleHint(QFont::Monospace);
        e.SetFont(font);
    }
    e.SetReadOnly(true);
    FileMode = false;
    auto *copy = new QAction(QStringLiteral("Copy"), EditorExample);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The shortcuts act only while focus is inside the preview editor, not elsewhere in the
    // dialog.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, [this] {
        const QString sel = EditorExample->Editor().SelText();
        // With no selection, Copy takes the whole preview text.
        QApplication::clipboard()->setText(sel.isEmpty() ? PreviewText() : sel);
    });
    auto *selectAll = new QAction(QStringLiteral("Select All"), EditorExample);
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll, &QAction::triggered, this, [this] { EditorExample->Editor().SelectAll(); });
    EditorExample->addAction(copy);
    EditorExample->addAction(selectAll);
    EditorExample->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EditorExample, &QWidget::customContextMenuRequested, this, [this, copy, selectAll](const QPoint &P) {
        QMenu menu(this);
        menu.addAction(copy);
        menu.addAction(selectAll);
        menu.exec(EditorExample->mapToGlobal(P));
    });
}

TfmAIPreview::~TfmAIPreview()
{
    // FormDestroy.
    FLive->Kill();
    // The token is killed first so bridge messages, queued load handlers and a late prompt answer
    // all see the form as gone.
    MsgQueue.clear();
    // The editor lets go of the form's own parser before it goes.
    if (FOwnParser && EditorExample)
        EditorExample->Editor().SetParser(nullptr);
}

QString TfmAIPreview::PreviewText() const
{
    return EditorExample->Editor().EditSource()->Strings().Text();
}

QString TfmAIPreview::ResolveLanguage(const QString &Langname)
{
    // An empty language is derived from the active document's code context; PreviewCodeLangName
    // keeps the original case, while the lowercase result drives SetHighlighting.
    QString lang = Langname;
    if (lang.isEmpty())
        if (TChildForm *child = DocumentManager().ActiveChild()) {
            QString word;
            lang = PreviewLanguageForCodeContext(child->GetCodeData(word), child->DocType);
        }
    PreviewCodeLangName = lang;
    return lang.toLower();
}

void TfmAIPreview::SetHighlighting(const QString &Language)
{
    TEasyEdit &e = EditorExample->Editor();
    TEasyEditorParser *parser = nullptr;
    // Unknown languages take the active editor's parser when it is a TEasyEditorParser, otherwise
    // no highlighting.
    if (Language == u"javascript" || Language == u"js")
        parser = ReadyParser(DataMain.JSParser);
    else if (Language == u"php") {
        // A fragment is pure PHP code: the PHP rules and styles, starting
        // inside PHP.
        if (TEasyEditorParser *php = ReadyParser(DataMain.PHPParser)) {
            // A private copy of the PHP rules and styles, owned by the form, so its initial state
            // can change without touching the shared parser.
            FOwnParser = std::make_unique<TEasyEditorParser>();
            FOwnParser->SetRules(php->Rules());
            FOwnParser->SetStyles(php->Styles());
            // Looked up case-sensitively first, then case-insensitively; when neither finds the
            // state the initial state is left unchanged.
            const int state = php->States().indexOf(QStringLiteral("shtmlPHP"), 0);
            int found = state;
            if (found < 0)
                for (int i = 0; i < php->States().size(); ++i)
                    if (php->States()[i].compare(QStringLiteral("shtmlPHP"), Qt::CaseInsensitive) == 0) {
                        found = i;
                        break;
                    }
            if (found >= 0)
                FOwnParser->SetInitialState(found);
            parser = FOwnParser.get();
        }
    } else if (Language == u"php-template")
        parser = ReadyParser(DataMain.PHPParser);
    else if (Language == u"css")
        parser = ReadyParser(DataMain.CSSParser);
    else if (Language == u"markdown" || Language == u"md")
        parser = ReadyParser(DataMain.MarkdownParser);
    else if (TEasyEdit *active = GetActiveEditor())
        parser = dynamic_cast<TEasyEditorParser *>(active->Parser());
    e.SetParser(parser);
}

void TfmAIPreview::SetPreview(const QString &CodeFragment, const QString &Langname, bool ADiffOnlyMode)
{
    DiffOnlyMode = ADiffOnlyMode;
    FileMode = false;
    btnOK->show();
    btnCancel->show();
    lbReplaceSelected->show();
    btnAcceptFile->hide();
    btnDenyFile->hide();
    btnDenyWithMessage->hide();
    lbReplaceFile->hide();
    lbCreateFile->hide();
    btnOK->setDefault(true);
    SetHighlighting(ResolveLanguage(Langname));
    // The text is set after the parser so it is highlighted with the chosen rules.
    EditorExample->Editor().EditSource()->Strings().SetText(CodeFragment);
    // The Diff tab opens when only a diff is wanted or when the last accept happened on the Diff
    // tab (AIPreviewPreferDiff, set in btnOKClick).
    if (DiffOnlyMode || AIPreviewPreferDiff) {
        PageControl->setCurrentWidget(tsDiff);
        EnsureDiffBrowser();
    }
    // In diff-only mode the Complete tab is hidden entirely.
    PageControl->setTabVisible(PageControl->indexOf(tsNormal), !DiffOnlyMode);
}

// Returns the preview text adapted to the active document and its caret or selection, the same way
// a paste is; without an active editor and document the text is returned as shown.
QString TfmAIPreview::GetPreview()
{
    QString text = PreviewText();
    TEasyEdit *active = GetActiveEditor();
    TChildForm *child = DocumentManager().ActiveChild();
    if (active && child) {
        // Adapted the way a paste into that editor is.
        QStringList lines = LfText(text).split(u'\n');
        const TEasyStrings &doc = child->EditSource()->Strings();
        AdaptIndentationToDocument(doc, lines, child->IndentWidth(), child->IndentWithTabs());
        // Caret position is used for both ends unless there is a non-empty selection, whose
        // rectangle then gives start and end.
        QPoint selStart = child->EditSource()->CurrentPosition(), selEnd = selStart;
        if (active->SelType() != TEasySelType::slNone && !active->SelText().isEmpty()) {
            selStart = active->SelRect().topLeft();
            selEnd = active->SelRect().bottomRight();
        }
        IndentPastedLinesToCaret(doc, selStart, selEnd, lines, child->IndentWithTabs());
        text = lines.join(u'\n');
        // A trailing break is dropped when the selection being replaced has none, e.g. "x\n" over
        // a selection "y" becomes "x".
        if (EndsWithLineBreak(text) && !EndsWithLineBreak(active->SelText()))
            text = WithoutTrailingLineBreak(text);
    }
    return text;
}

void TfmAIPreview::SetPreviewForFile(const QString &OldContent, const QString &NewContent, const QString &Langname,
                                     bool IsNewFile)
{
    // Existing files are diffed; new files are shown on the Complete tab only.
    DiffOnlyMode = !IsNewFile;
    FileMode = true;
    btnAcceptFile->show();
    btnDenyFile->show();
    btnDenyWithMessage->show();
    btnOK->hide();
    btnCancel->hide();
    lbReplaceSelected->hide();
    lbCreateFile->setVisible(IsNewFile);
    lbReplaceFile->setVisible(!IsNewFile);
    btnOK->setDefault(false);
    btnAcceptFile->setDefault(true);
    const QString lang = ResolveLanguage(Langname);
    SetHighlighting(lang);
    // The proposal keeps its own line breaks in the accepted text.
    TEasyStrings &lines = EditorExample->Editor().EditSource()->Strings();
    // CRLF is used when the proposal contains any CRLF, otherwise LF, so the accepted PreviewText
    // keeps the proposal's own line breaks.
    lines.SetLineBreak(NewContent.contains(QLatin1String("\r\n")) ? TEasyLineBreak::lbCRLF : TEasyLineBreak::lbLF);
    lines.SetText(NewContent);
    if (IsNewFile) {
        PageControl->setCurrentWidget(tsNormal);
        PageControl->setTabVisible(PageControl->indexOf(tsDiff), false);
        return;
    }
    PageControl->setTabVisible(PageControl->indexOf(tsDiff), true);
    PageControl->setCurrentWidget(tsDiff);
    EnsureDiffBrowser();
    // Does nothing until the page has loaded; PageLoadEnd applies the variables then.
    ApplyEditorStyleVariables();
    // The old content goes through the same TEasyStrings and LfText steps as the new, so both
    // sides of the diff share LF breaks.
    TEasyStrings old;
    old.SetText(OldContent);
    // Queued rather than sent, since the page is usually still loading; the timer delivers it once
    // CanPreview is set.
    MsgQueue.append({QStringLiteral("do_diff"),
                     PreviewDoDiffJson(LfText(old.Text()), LfText(PreviewText()),
                                       PreviewDiffExtension(lang, true, QString()), true)});
}

void TfmAIPreview::PageControlChange()
{
    if (PageControl->currentWidget() == tsDiff)
        EnsureDiffBrowser();
}

void TfmAIPreview::EnsureDiffBrowser()
{
    // The web view is created once and reused for every later diff.
    if (WebkitBrowser)
        return;
    StartWebEngineGraphics();
    auto *view = new QWebEngineView(pnlDiffContainer);
    view->setObjectName(QStringLiteral("WebkitBrowser"));
    auto *page = new TOwnPage(view);
    view->setPage(page);
    pnlDiffContainer->layout()->addWidget(view);
    WebkitBrowser = view;
    FPage = page;
    CanPreview = false;
    FBrowserRequested = false;
    std::weak_ptr<TLiveToken> live = FLive;
    // Bridge messages are handled only while the token is alive and the channel matches.
    connect(page->Bridge(), &TPageBridgeObject::sendToBrowser, this,
            [this, live](const QString &Channel, const QString &Value) {
                const auto token = live.lock();
                if (token && token->Alive() && Channel == DiffChannel)
                    HandlePageMessage(Value);
            });
    connect(page, &QWebEnginePage::loadFinished, this, [this, live](bool Ok) {
        if (!Ok)
            return;
        // Handled after the engine's own signal has returned.
        QTimer::singleShot(0, this, [this, live] {
            const auto token = live.lock();
            if (token && token->Alive())
                PageLoadEnd();
        });
    });
    // The page URL loads only after the form is shown; otherwise showEvent requests it.
    if (FormShown)
        RequestBrowser();
}

void TfmAIPreview::RequestBrowser()
{
    // FBrowserRequested makes the page load at most once.
    if (!WebkitBrowser || FBrowserRequested)
        return;
    FBrowserRequested = true;
    WebkitBrowser->setUrl(QUrl::fromLocalFile(DiffScriptsFolder() + QStringLiteral("diff.htm")));
}

void TfmAIPreview::PageLoadEnd()
{
    // Runs once per page load and not while the form is closing.
    if (FClosing || CanPreview)
        return;
    CanPreview = true;
    if (DarkMode)
        RunScript(PreviewDarkModeScript());
    ApplyEditorStyleVariables();
}

void TfmAIPreview::RunScript(const QString &Script)
{
    // Scripts are dropped, not queued, before the page is ready; FSent records every script and
    // command sent.
    if (!FPage || !CanPreview)
        return;
    FSent << Script;
    FPage->SendDirect(Script);
}

void TfmAIPreview::ApplyEditorStyleVariables()
{
    if (!CanPreview)
        return; // the page's start applies them
    QList<QPair<QString, const TEasyEditorParser *>> parsers = {
        {QStringLiteral("html"), ReadyParser(DataMain.HTMLParser)},
        {QStringLiteral("php"), ReadyParser(DataMain.PHPParser)},
        {QStringLiteral("css"), ReadyParser(DataMain.CSSParser)},
        {QStringLiteral("javascript"), ReadyParser(DataMain.JSParser)},
    };
    TEasyEdit *active = GetActiveEditor();
    // The diff background takes the active editor's colour, white when no editor is active.
    const QString background =
        active ? ColorToHexResolved(TColor(active->Color())) : QStringLiteral("#FFFFFF");
    RunScript(PreviewStyleVariablesScript(PreviewStyleVariables(parsers, background, EditorFontName)));
}

void TfmAIPreview::SendToPage(const QString &Command, const QString &Data)
{
    if (CanPreview && FPage) {
        // In selection mode the style variables are refreshed just before each do_diff.
        if (!FileMode && Command == u"do_diff")
            ApplyEditorStyleVariables();
        FSent << Command + QLatin1Char(' ') + Data;
        FPage->SendNoWait(Command, Data);
    } else
        MsgQueue.append({Command, Data});
}

void TfmAIPreview::BrowserMessageTimerTimer()
{
    if (!CanPreview || !FPage || MsgQueue.isEmpty())
        return;
    // The loop runs over a copy, so MsgQueue can be changed during sending without disturbing the
    // iteration.
    const auto queue = MsgQueue;
    MsgQueue.clear();
    for (const auto &[command, data] : queue)
        SendToPage(command, data);
}

void TfmAIPreview::HandlePageMessage(const QString &Json)
{
    TDiffPageMessage m;
    if (!ParseDiffPageMessage(Json, m))
        return;
    // The page asks for both sides of a selection diff; ignored in file mode, where
    // SetPreviewForFile already queued do_diff, and when nothing is selected.
    if (m.Command == u"AskDiffContents") {
        if (FileMode)
            return;
        TEasyEdit *active = GetActiveEditor();
        const QString sel = active ? active->SelText() : QString();
        if (sel.isEmpty())
            return;
        TChildForm *child = DocumentManager().ActiveChild();
        const QString ext = PreviewDiffExtension(PreviewCodeLangName, false, child ? child->FName : QString());
        // Left side is the raw selection, right side the preview as it would be pasted, both with
        // LF breaks.
        SendToPage(QStringLiteral("do_diff"), PreviewDoDiffJson(LfText(sel), LfText(GetPreview()), ext, false));
    } else if (m.Command == u"DiffContents") {
        if (m.HasLines) {
            TEasyStrings &lines = EditorExample->Editor().EditSource()->Strings();
            lines.Assign(m.Lines);
        }
        AwaitingContents = false;
        done(mrPreviewOK);
    }
}

void TfmAIPreview::btnOKClick()
{
    // On the Complete tab OK accepts at once; the tab choice is remembered for next time unless
    // the mode was diff-only.
    if (PageControl->currentWidget() != tsDiff) {
        if (!DiffOnlyMode)
            AIPreviewPreferDiff = false;
        done(mrPreviewOK);
        return;
    }
    if (!DiffOnlyMode)
        AIPreviewPreferDiff = true;
    // On the Diff tab closing waits for the page's DiffContents reply.
    AwaitingContents = true;
    SendToPage(QStringLiteral("request_contents"), QString());
}

void TfmAIPreview::btnAcceptFileClick()
{
    if (PageControl->currentWidget() != tsDiff) {
        done(mrPreviewOK);
        return;
    }
    AwaitingContents = true;
    SendToPage(QStringLiteral("request_contents"), QString());
}

void TfmAIPreview::btnDenyFileClick() { done(mrPreviewNo); }

void TfmAIPreview::SetFileButtonsEnabled(bool Enabled)
{
    for (QPushButton *b : {btnAcceptFile, btnDenyFile, btnDenyWithMessage})
        b->setEnabled(Enabled);
}

void TfmAIPreview::btnDenyWithMessageClick()
{
    // The file buttons stay disabled while the prompt is open and come back on an empty answer, a
    // missing prompt, or a prompt closed without answering.
    SetFileButtonsEnabled(false);
    std::weak_ptr<TLiveToken> live = FLive;
    QPointer<TfmAIPreview> self(this);
    // Shared between the answer callback and the finished handler so the buttons are re-enabled
    // only when no answer came.
    auto answered = std::make_shared<bool>(false);
    TfmAIPrompt *prompt = ShowAIPromptWithCallback(
        [self, live, answered](const QString &Text, const QStringList &) {
            *answered = true;
            const auto token = live.lock();
            // Both the window pointer and the token are checked, because the preview may have
            // closed before the prompt answers.
            if (!self || !token || !token->Alive() || self->FClosing)
                return;
            if (!Text.isEmpty()) {
                self->DenialMessage = Text;
                self->done(mrPreviewAbort);
            } else
                self->SetFileButtonsEnabled(true);
        },
        QStringLiteral("Deny Request"),
        QStringLiteral("Enter reason for denying this request or tell AI what to do differently..."));
    if (!prompt) {
        SetFileButtonsEnabled(true);
        return;
    }
    // The prompt belongs to this modal window so that it takes input; closed
    // without an answer, the buttons are usable again.
    const bool visible = prompt->isVisible();
    // setParent hides a widget, so the prompt is shown again when it was visible.
    prompt->setParent(this, prompt->windowFlags());
    if (visible)
        prompt->show();
    connect(prompt, &QDialog::finished, this, [self, answered] {
        if (self && !*answered && !self->FClosing)
            self->SetFileButtonsEnabled(true);
    });
}

void TfmAIPreview::showEvent(QShowEvent *E)
{
    QDialog::showEvent(E);
    // FormShow.
    if (WebkitBrowser && !FBrowserRequested)
        RequestBrowser();
    FormShown = true;
}

void TfmAIPreview::done(int Result)
{
    // FormClose: the view goes with the window at once.
    if (FClosing)
        return;
    // FClosing stops a second done from re-entering while this one runs.
    FClosing = true;
    TFormPlacement p;
    GetFormPlacement(this, p);
    AIPreviewPlacement = FromFormPlacement(p);
    // Esc or the close box (Rejected) is reported as mrPreviewCancel.
    QDialog::done(Result == QDialog::Rejected ? mrPreviewCancel : Result);
    FClosing = false;
}

// ---------------------------------------------------------------------------

namespace {

int ShowChangePreviewDialog(const QString &DisplayName, const QString &OldText, const QString &NewText,
                            bool HideDenyWithMessage, const TAIPreviewFormHook &Hook, QString &UserMessage,
                            QString &FinalText, bool IsNewFile)
{
    UserMessage.clear();
    // Noted before editing, since the text returned from the editor may end differently.
    const bool newTextEndsWithBreak = EndsWithLineBreak(NewText);
    const QString language = PreviewLanguageForDocType(GetDocTypeForFile(DisplayName));
    std::unique_ptr<TfmAIPreview> form = std::make_unique<TfmAIPreview>(OwnerWindow());
    form->setWindowTitle((IsNewFile ? QStringLiteral("Create New File:") : QStringLiteral("Update File:")) +
                         QLatin1Char(' ') + DisplayName);
    form->SetPreviewForFile(OldText, NewText, language, IsNewFile);
    // The stored placement is applied after the content is set.
    ApplyFormPlacement(ToFormPlacement(AIPreviewPlacement), form.get());
    if (HideDenyWithMessage)
        form->btnDenyWithMessage->hide();
    // The hook gets the form before it runs and nullptr afterwards; the scope guard makes that
    // happen even when exec throws.
    if (Hook)
        Hook(form.get());
    int result = mrPreviewCancel;
    {
        // Listed while modal so ShownAIChangePreview can find it.
        ShownPreviews().append(form.get());
        auto after = qScopeGuard([&] {
            ShownPreviews().removeAll(form.get());
            if (Hook)
                Hook(nullptr);
        });
        result = form->exec();
    }
    if (result == mrPreviewOK) {
        FinalText = form->PreviewText();
        // A trailing break is stripped when the proposal had none, e.g. "a\nb" comes back as
        // "a\nb" even if the editor text ends "b\n".
        if (!newTextEndsWithBreak)
            FinalText = WithoutTrailingCrLfOrLf(FinalText);
        return AIPreviewAccepted;
    }
    // Any denial hands back the proposal unchanged.
    FinalText = NewText;
    if (result == mrPreviewAbort) {
        UserMessage = form->DenialMessage;
        return AIPreviewDeniedWithMessage;
    }
    return AIPreviewDenied;
}

} // namespace

void InstallAIPreviewServices()
{
    AIChangePreviewHooks.Show = ShowChangePreviewDialog;
    // Closes a given form with the result; a null form is ignored.
    AIChangePreviewHooks.EndWith = [](TfmAIPreview *Form, int ModalResult) {
        if (Form)
            Form->done(ModalResult);
    };
    // Answers of the AI service that replace the selection: the code goes
    // through the window, shown when Show is set.
    AIEditorHooks.PreviewCode = [](const QString &Code, const QString &Language,
                                   bool Show) -> std::optional<QString> {
        TfmAIPreview form(OwnerWindow());
        form.SetPreview(Code, Language, false);
        // Without Show the adapted text is returned without ever showing the window.
        if (!Show)
            return form.GetPreview();
        ApplyFormPlacement(ToFormPlacement(AIPreviewPlacement), &form);
        // Anything but OK yields no text.
        if (form.exec() != mrPreviewOK)
            return std::nullopt;
        return form.GetPreview();
    };
}
