/*
 * Hosts the AI chat web page inside a dock, carrying commands to the page and JSON messages back.
 * Commands sent through SendToPage wait in MsgQueue until the page has loaded (FCanPreview). A 50
 * ms timer creates the browser once the dock is visible and flushes that queue. When a page load
 * finishes, HandlePageLoaded sends the theme and translations and then either replays the recorded
 * conversation or draws the home panel. Messages from the page come over the bridge's
 * AIChatChannel, and HandlePageMessage dispatches them by their "command" field to requests,
 * edits, files, tool rounds and the editor; a 100 ms timer pumps the AI request queue and animates
 * the dock caption while busy.
 */
#include "pnaichat.h"

#include "actionbinder.h"
#include "aiconversation.h"
#include "aisystemprompt.h"
#include "aitools.h"
#include "aitoolround.h"
#include "chatcodecolors.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_ai.h"
#include "qf_documents.h"
#include "constants.h"
#include "dataactions.h"
#include "easyedit.h"
#include "formplacement.h"
#include "frmaiaddfile.h"
#include "frmaiprompt.h"
#include "aichangepreview.h"
#include "frmaipreview.h"
#include "mainform.h"
#include "openfilelink.h"
#include "programfolder.h"
#include "projects.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"
#include "qf_editor.h"
#include "services.h"
#include "startup.h"
#include "uitexts.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <mutex>

namespace {

// Set by a panel's constructor and cleared by its destructor; queued callbacks compare against it
// so that a panel which is no longer current ignores them.
TpnAIChat *ThePanel = nullptr;
// True only while the destructor cancels a tool round, so that ShowAIChatPanel cannot make a new
// panel during that step.
bool PanelGoing = false;

QString JsonText(const QJsonObject &O) { return QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact)); }

// Null when there is no main window or it has no dock of that name.
QDockWidget *ChatDock()
{
    TQuarnfold *main = TQuarnfold::Instance();
    return main ? main->DockByName(QStringLiteral("dockPanelAIChat")) : nullptr;
}

void Inform(const QString &Text)
{
    QMessageBox::information(QApplication::activeWindow(), ApplicationTitle(), Text);
}

// The toolbar's items: component name and action.
const std::pair<const char *, const char *> ToolbarItems[] = {
    {"btnAsk", "ActAIAsk"},         {"btnWrite", "ActAIWrite"},       {"btnModify", "ActAIModify"},
    {"-", nullptr},                 {"btnCheck", "ActAICheck"},       {"btnExplain", "ActAIExplain"},
    {"btnSimplify", "ActAISimplify"}, {"btnComments", "ActAIComments"}, {"-", nullptr},
    {"btnHistory", "ActAILoadChat"},
};

} // namespace

// ---------------------------------------------------------------------------

TChatPage::TChatPage(const QUrl &OwnUrl, QObject *Parent) : TOwnPage(Parent), FOwnUrl(OwnUrl)
{
}

// Also reached for links clicked inside the page.
bool TChatPage::acceptNavigationRequest(const QUrl &Url, NavigationType, bool IsMainFrame)
{
    // Only the page's own address loads, and only in the main frame.
    if (IsMainFrame && Url.adjusted(QUrl::RemoveFragment) == FOwnUrl)
        return true;
    // Schemes other than http and https, other addresses and subframe loads are refused without
    // any action.
    const QString scheme = Url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        const QString url = Url.toString();
        // Queued, so the link is handled after this navigation has been refused; OnWebLink, when
        // set, replaces the default opener.
        QMetaObject::invokeMethod(
            this,
            [this, url] {
                if (OnWebLink)
                    OnWebLink(url);
                else
                    OpenWebUrl(url);
            },
            Qt::QueuedConnection);
    }
    return false;
}

// Requests for a new window get no page, so nothing opens.
QWebEnginePage *TChatPage::createWindow(WebWindowType) { return nullptr; }

// ---------------------------------------------------------------------------

QString ValidateChatFilePaths(const QString &Text, const QString &Root)
{
    // Without a project root, no path is confirmed.
    if (Root.isEmpty())
        return QString();
    QString root = Root;
    if (!root.endsWith(u'/'))
        root += u'/';
    QStringList found;
    // Example: Text "src\a.cpp|/b.h|" with root "/p" checks "/p/src/a.cpp" and "/p/b.h"; each
    // piece that names an existing file is kept in its original spelling and joined again with
    // '|'.
    for (const QString &piece : Text.split(u'|')) {
        QString p = piece;
        p.replace(u'\\', u'/');
        if (p.isEmpty())
            continue;
        // One leading slash is dropped so that the piece joins the root without a doubled
        // separator.
        if (p.startsWith(u'/'))
            p.remove(0, 1);
        if (!p.isEmpty() && QFileInfo(root + p).isFile())
            found << piece;
    }
    return found.join(u'|');
}

// Each frame lasts three ticks and the four frames cycle: ticks 0 to 2 give the first, 3 to 5 the
// second, and tick 12 the first again.
QChar BusyCaptionFrame(int Tick)
{
    static const char16_t frames[] = {u'\u25F4', u'\u25F7', u'\u25F6', u'\u25F5'};
    return QChar(frames[(Tick / 3) % 4]);
}

QStringList AIModelNames()
{
    QStringList names;
    // Accepts any line-ending style and skips empty lines.
    for (const QString &line : txtAIEngineNames.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!line.isEmpty())
            names << line;
    return names;
}

// Most entry points return early on this, so nothing is sent or created while the program shuts
// down.
bool AIChatClosing() { return ApplicationClosing || AIProgramClosing.load(); }

TpnAIChat *AIChatPanel() { return ThePanel; }

// ---------------------------------------------------------------------------

TpnAIChat::TpnAIChat(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnAIChat"));
    setWindowTitle(QStringLiteral("AI Chat"));
    // The newest panel becomes the one that ThePanel points to.
    ThePanel = this;
    FDefaultFile = QStringLiteral("chat.htm");
    // TChatPage compares every main-frame navigation with this address and lets only it load.
    FDefaultUrl = QUrl::fromLocalFile(ProgramDataFolder() + QStringLiteral("/scripts/aichat/") + FDefaultFile).toString();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FToolbar = new QToolBar(this);
    FToolbar->setObjectName(QStringLiteral("Toolbar"));
    FToolbar->setIconSize(QSize(16, 16));
    TQuarnfold *main = TQuarnfold::Instance();
    for (const auto &[name, action] : ToolbarItems) {
        // Entries with a null action are separators.
        if (!action) {
            FToolbar->addSeparator();
            continue;
        }
        auto *b = new QToolButton(FToolbar);
        b->setObjectName(QString::fromLatin1(name));
        // A button for an action that the binder does not know gets no default action;
        // RunToolbarItem then treats it as unavailable.
        if (QAction *a = main ? main->Binder().QActionFor(QString::fromLatin1(action)) : nullptr)
            b->setDefaultAction(a);
        // HomePanelJson reads this property to look up the action's hint and caption.
        b->setProperty("actionName", QString::fromLatin1(action));
        FToolbar->addWidget(b);
    }
    layout->addWidget(FToolbar);
    lbSelectAiModel = new QLabel(QStringLiteral("Select AI Model"), this);
    lbSelectAiModel->setObjectName(QStringLiteral("lbSelectAiModel"));
    // Never shown; TranslationsJson sends its text to the page.
    lbSelectAiModel->hide();
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *inner = new QVBoxLayout(MainPanel);
    inner->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MainPanel, 1);

    // Creates the browser and delivers waiting messages on each step.
    BrowserMessageTimer = new QTimer(this);
    BrowserMessageTimer->setObjectName(QStringLiteral("BrowserMessageTimer"));
    BrowserMessageTimer->setInterval(50);
    connect(BrowserMessageTimer, &QTimer::timeout, this, &TpnAIChat::BrowserMessageTimerTimer);
    BrowserMessageTimer->start();
    // Submits resolved tool rounds, pumps the request queue and updates the busy caption.
    AIRequestQueueTimer = new QTimer(this);
    AIRequestQueueTimer->setObjectName(QStringLiteral("AIRequestQueueTimer"));
    AIRequestQueueTimer->setInterval(100);
    connect(AIRequestQueueTimer, &QTimer::timeout, this, &TpnAIChat::AIRequestQueueTimerTimer);
    AIRequestQueueTimer->start();
}

TpnAIChat::~TpnAIChat()
{
    // Nothing reaches this panel any more, and no other is made while it
    // goes.
    if (ThePanel == this)
        ThePanel = nullptr;
    // The queue is emptied and the round cancelled after ThePanel is cleared, so nothing from the
    // cancel reaches this panel.
    PanelGoing = true;
    MsgQueue.clear();
    AIToolRounds().CancelRoundSilently(QStringLiteral("panel destroyed"));
    PanelGoing = false;
    // The request queue is shared with other code under the same recursive mutex.
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    AIRequestQueue.clear();
}

QString TpnAIChat::Caption() const
{
    QDockWidget *dock = ChatDock();
    return dock ? dock->windowTitle() : windowTitle();
}

bool TpnAIChat::CreateBrowser()
{
    // Idempotent: a second call keeps the existing view.
    if (WebkitBrowser)
        return true;
    WebkitBrowser = new QWebEngineView(MainPanel);
    WebkitBrowser->setObjectName(QStringLiteral("WebkitBrowser"));
    // The page is parented to the view, so it goes with it.
    FPage = new TChatPage(QUrl(FDefaultUrl), WebkitBrowser);
    WebkitBrowser->setPage(FPage);
    WebkitBrowser->setContextMenuPolicy(Qt::NoContextMenu);
    MainPanel->layout()->addWidget(WebkitBrowser);
    // Handled after the signal returns; a panel that is no longer current, or a closing program,
    // ignores the load.
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool) {
        // Handled after the event, and only while this is the panel.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (ThePanel == this && !AIChatClosing())
                    HandlePageLoaded();
            },
            Qt::QueuedConnection);
    });
    // Only messages on AIChatChannel are handled; others are dropped.
    connect(FPage->Bridge(), &TPageBridgeObject::sendToBrowser, this,
            [this](const QString &Channel, const QString &Value) {
                if (Channel == AIChatChannel)
                    HandlePageMessage(Value);
            },
            Qt::QueuedConnection);
    WebkitBrowser->load(QUrl(FDefaultUrl));
    return true;
}

// After this, SendToPage queues again until the next page load.
void TpnAIChat::ResetPageState()
{
    FCanPreview = false;
    FColorsScriptSent.clear();
    MsgQueue.clear();
}

// Removes the recorded messages because the history replay shows them; unrecorded ones stay
// queued.
void TpnAIChat::DropRecordedQueuedMessages()
{
    QList<TQueued> kept;
    for (const TQueued &q : std::as_const(MsgQueue))
        if (!q.Recorded)
            kept << q;
    MsgQueue = kept;
}

void TpnAIChat::Deliver(const QString &Command, const QString &Data)
{
    if (!FPage)
        return;
    // Full responses first apply the syntax-colour script; partial responses get coloured code
    // blocks without it.
    if (Command == u"add_response") {
        ApplySyntaxColors();
        FPage->SendNoWait(Command, ColorCodeBlocks(Data));
    } else if (Command == u"add_partial_response")
        FPage->SendNoWait(Command, ColorCodeBlocks(Data));
    else
        FPage->SendNoWait(Command, Data);
}

void TpnAIChat::SendToPage(const QString &Command, const QString &Data, bool Recorded)
{
    if (AIChatClosing())
        return;
    // A clear makes what waits for the page moot.
    if (Command == u"clear")
        MsgQueue.clear();
    if (FCanPreview && WebkitBrowser)
        Deliver(Command, Data);
    else
        MsgQueue << TQueued{Command, Data, Recorded};
}

void TpnAIChat::SendPageCommand(const QString &Command, const QString &Data, bool Direct)
{
    // Non-direct commands are handed to AIChat::Send; direct ones go straight to the page only
    // when it is ready and are dropped otherwise, never queued.
    if (!Direct) {
        AIChat::Send(Command, Data);
        return;
    }
    if (FCanPreview && WebkitBrowser && !AIChatClosing())
        Deliver(Command, Data);
}

void TpnAIChat::BrowserMessageTimerTimer()
{
    if (AIChatClosing())
        return;
    QDockWidget *dock = ChatDock();
    // The browser is created lazily, and only for the current panel with a visible dock.
    if (!WebkitBrowser && ThePanel == this && dock && dock->isVisible()) {
        // If a page has loaded before, the preview flag, colour script and queue are reset, so the
        // new page starts fresh.
        if (CreateBrowser() && FHistoryLoadedOnce)
            ResetPageState();
    }
    // Messages that waited go after a replay that runs.
    if (FCanPreview && WebkitBrowser && !MsgQueue.isEmpty() && !FReplaying) {
        // The queue is copied and cleared first, so the loop walks a fixed list.
        const QList<TQueued> queue = MsgQueue;
        MsgQueue.clear();
        for (const TQueued &q : queue)
            Deliver(q.Command, q.Data);
    }
}

void TpnAIChat::AIRequestQueueTimerTimer()
{
    // A resolved round is submitted before the request queue is pumped on the same tick.
    AIToolRounds().SubmitResolvedRound();
    PumpAIRequestQueue();
    UpdateBusyCaption();
}

void TpnAIChat::UpdateBusyCaption()
{
    QDockWidget *dock = ChatDock();
    if (!dock)
        return;
    // While busy, the idle count stays at 0; the title seen when busy begins is kept as the base.
    if (IsAIBusy()) {
        FBusyIdleTicks = 0;
        if (!FBusyCaptionOn) {
            FBusyCaptionOn = true;
            FBusyCaptionTick = 0;
            FBusyCaptionBase = dock->windowTitle();
        }
    } else if (FBusyCaptionOn) {
        // Going idle restores the base title only after 5 idle ticks in a row, 500 ms at the 100
        // ms timer, so short gaps between requests do not flicker.
        if (++FBusyIdleTicks >= 5) {
            FBusyCaptionOn = false;
            if (dock->windowTitle() != FBusyCaptionBase)
                dock->setWindowTitle(FBusyCaptionBase);
            return;
        }
    }
    if (!FBusyCaptionOn)
        return;
    ++FBusyCaptionTick;
    // Example: at tick 1 the frame is frames[(1/3)%4], the first one, followed by a space and the
    // base title.
    const QString caption = QString(BusyCaptionFrame(FBusyCaptionTick)) + u' ' + FBusyCaptionBase;
    if (dock->windowTitle() != caption)
        dock->setWindowTitle(caption);
}

void TpnAIChat::HandlePageLoaded()
{
    // From here on, SendToPage delivers at once instead of queuing.
    FCanPreview = true;
    FColorsScriptSent.clear();
    // Dark mode is set on the page by script; errors there are caught in the page.
    if (DarkThemeActive() && FPage)
        FPage->SendDirect(QStringLiteral("try { document.body.classList.add('dark-mode');"
                                         " document.documentElement.setAttribute('data-color-scheme', 'dark'); }"
                                         " catch(e) {}"));
    SendTranslations();
    // The conversation held now is drawn from its display events; what the
    // queue holds of it comes with the replay.
    FHistoryLoadedOnce = true;
    if (AIChatHistory.HasHistory()) {
        // Queued messages that belong to the recorded conversation are dropped before the replay,
        // so they are not shown twice.
        DropRecordedQueuedMessages();
        RestoreConversationHistory();
    } else
        InitializeHomePanel();
    // Clearing the flag forces SelectionUpdated to send the selection status to the new page.
    SelectionSent = false;
    SelectionUpdated();
}

void TpnAIChat::RestoreConversationHistory()
{
    if (!AIChatHistory.HasHistory())
        return;
    // Recording stays off until the delayed replay step has run and turns it on again.
    AIChatHistory.StopRecording();
    const std::vector<TAIChatDisplayEvent> events = AIChatHistory.GetDisplayEventsForReplay();
    // The clear goes straight to the page with "1" for the dark theme and "0" otherwise.
    SendPageCommand(QStringLiteral("clear"), DarkThemeActive() ? QStringLiteral("1") : QStringLiteral("0"), true);
    // The rest follows after a pause of 50 ms (a timer step).
    QList<std::pair<QString, QString>> rest;
    rest.append({QStringLiteral("set_restoring"), QStringLiteral("1")});
    for (const TAIChatDisplayEvent &e : events) {
        QString data;
        // Events for which ReplayedEventData gives false are left out of the replay.
        if (ReplayedEventData(e.Command, e.Data, data))
            rest.append({e.Command, data});
    }
    rest.append({QStringLiteral("set_restoring"), QStringLiteral("0")});
    FReplayRest = rest;
    // Holds back the timer's queue flush until the steps below have been sent.
    FReplaying = true;
    QTimer::singleShot(50, this, [this] {
        const QList<std::pair<QString, QString>> steps = FReplayRest;
        FReplayRest.clear();
        // The flag is cleared and the list emptied before sending.
        FReplaying = false;
        for (const auto &[command, data] : steps)
            SendPageCommand(command, data, true);
        // The open round is shown after the replayed history, and only then is recording turned on
        // again.
        AIToolRounds().SendRoundShowDirect();
        AIChatHistory.StartRecording();
    });
}

QString TpnAIChat::HomePanelJson() const
{
    QJsonArray buttons;
    // Only direct children of the toolbar whose names start with "btn" become home buttons.
    for (QToolButton *b : FToolbar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (b->objectName().isEmpty() || !b->objectName().startsWith(QStringLiteral("btn")))
            continue;
        QString name;
        TDataActions *actions = DataActions();
        if (TAction *a = actions ? actions->FindAction(b->property("actionName").toString()) : nullptr) {
            const QString hint = a->Hint();
            const qsizetype bar = hint.indexOf(u'|');
            // The part of the hint after the first '|' is used, so "Short|Long" gives "Long"; an
            // empty result falls back to the action's caption, then to the button text.
            name = bar >= 0 ? hint.mid(bar + 1) : hint;
            if (name.isEmpty())
                name = a->Caption();
        }
        if (name.isEmpty())
            name = b->text();
        name.remove(u'&');
        buttons.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("command"), b->objectName()}});
    }
    // Toolbar order: the widgets' order in the bar.
    QJsonArray ordered;
    // Reorders the buttons to follow the toolbar's own action order; if nothing matches, the
    // unordered list is sent.
    for (QAction *a : FToolbar->actions())
        if (QWidget *w = FToolbar->widgetForAction(a))
            for (const QJsonValue &v : buttons)
                if (v.toObject().value(QStringLiteral("command")).toString() == w->objectName())
                    ordered.append(v);
    QMap<QString, QString> descriptions;
    // Entries have the form "name=description", separated by '|'; an entry without '=' or starting
    // with it is ignored.
    for (const QString &entry : strAIModelDescriptions.split(u'|')) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0)
            descriptions.insert(entry.left(eq), entry.mid(eq + 1));
    }
    QJsonArray models;
    for (const QString &name : AIModelNames()) {
        // The two terminal-based engines are left out of the home panel's model list.
        if (name.isEmpty() || name == u"Claude Code" || name == u"OpenAI Codex")
            continue;
        QJsonObject m{{QStringLiteral("name"), AIModelDisplayName(name)},
                      {QStringLiteral("description"), descriptions.value(name)}};
        // Marks the current engine so the page can preselect it.
        if (name == AIEngine)
            m.insert(QStringLiteral("selected"), 1);
        models.append(m);
    }
    return JsonText(QJsonObject{{QStringLiteral("title"), Caption()},
                                {QStringLiteral("buttons"), ordered.isEmpty() ? buttons : ordered},
                                {QStringLiteral("models"), models}});
}

void TpnAIChat::InitializeHomePanel() { SendToPage(QStringLiteral("home_init"), HomePanelJson(), false); }

QString TpnAIChat::TranslationsJson()
{
    const std::pair<const char *, QString> texts[] = {
        {"continue_conversation", strContinueConversation},
        {"waiting_for_response", strWaitingForResponse},
        {"abort", strAbort},
        {"conversation_getting_long", strConversationGettingLong},
        {"conversation_very_long", strConversationVeryLong},
        {"add_source_code", strAddSourceCode},
        {"translate_select_ai_model", ThePanel ? ThePanel->lbSelectAiModel->text() : QStringLiteral("Select AI Model")},
        {"copy", strCopy},
        {"insert", strInsert},
        {"diff", strDiff},
        {"open", strOpen},
        {"summarize_continue", strSummarizeContinue},
        {"reason", strReason},
        {"writing_file", strWritingFile},
        {"applying_changes_to", strApplyingChangesTo},
        {"error", strError},
        {"already_exists", strAlreadyExists},
        {"file_does_not_exist", strFileDoesNotExist},
        {"file_not_in_project", strFileNotInProject},
        {"file_successfully_written", strFileSuccessfullyWritten},
        {"file_successfully_updated", strFileSuccessfullyUpdated},
        {"file_successfully_deleted", strFileSuccessfullyDeleted},
        {"task_status_finished", strTaskStatusFinished},
        {"task_status_error", strTaskStatusError},
        {"task_status_stopped", strTaskStatusStopped},
        {"sending_results", strRoundSendingResults},
        {"waiting_for_decisions_header", strRoundWaitingHeader},
        {"running_tools_header", strRoundRunningHeader},
        {"reply_queued", strRoundReplyQueued},
        {"allow", strAllow},
        {"deny", strDeny},
        {"deny_with_message", strDenyWithMessage},
        {"allow_all", strRoundAllowAll},
        {"deny_all", strRoundDenyAll},
        {"round_cancel", strRoundCancel},
        {"reply", strRoundReply},
        {"stop", strRoundStop},
        {"stopping", strRoundStopping},
        {"executing", strRoundExecuting},
        {"request_denied", strRequestDenied},
        {"denied_replied_instead", strRoundDeniedReplied},
        {"error_invalid_params", strRoundErrorInvalidParams},
        {"stopped_partial", strRoundStoppedPartial},
        {"cancelled", strTaskStatusCancelled},
        {"of_done", strRoundOfDone},
        {"preview_content", strRoundPreviewContent},
        {"show_changes", strRoundShowChanges},
        {"hide", strRoundHide},
        {"selected", strRoundSelected},
        {"unresolved_note", strRoundUnresolved},
    };
    QJsonObject o;
    // Each table key becomes a JSON key with its text as the value.
    for (const auto &[key, text] : texts)
        o.insert(QString::fromLatin1(key), text);
    return JsonText(o);
}

void TpnAIChat::SendTranslations() { SendToPage(QStringLiteral("set_translations"), TranslationsJson(), false); }

void TpnAIChat::ApplySyntaxColors()
{
    if (!FPage || !FCanPreview)
        return;
    const QString script = SyntaxColorsScript(AIChatChannel);
    // The same colours are not set again on the same page.
    if (script == FColorsScriptSent)
        return;
    FColorsScriptSent = script;
    FPage->SendDirect(script);
}

void TpnAIChat::SelectionUpdated()
{
    TEasyEdit *e = GetActiveEditor();
    const bool has = e && e->SelLength() > 0;
    // Sends only the first time after a page load and then only when the status changes.
    if (SelectionSent && has == LastSelectionSentStatus)
        return;
    LastSelectionSentStatus = has;
    SelectionSent = true;
    AIChat::SendSelectionStatus(has);
}

void TpnAIChat::AddFiles(const QString &Text)
{
    QStringList suggested;
    const QJsonDocument d = QJsonDocument::fromJson(Text.toUtf8());
    // Text that is not a JSON object gives no suggestions but still opens the picker; an object
    // whose "files" is not an array, or that has an entry without a string "path", cancels the
    // whole action.
    if (d.isObject()) {
        const QJsonValue files = d.object().value(QStringLiteral("files"));
        if (!files.isArray())
            return;
        for (const QJsonValue &v : files.toArray()) {
            if (!v.isObject() || !v.toObject().value(QStringLiteral("path")).isString())
                return;
            suggested << v.toObject().value(QStringLiteral("path")).toString();
        }
    }
    QStringList open;
    // Open file names beginning with '*' are left out.
    for (const QString &f : ListOpenFileNames())
        if (!f.startsWith(u'*'))
            open << f;
    // Suggested paths relative to the project are offered with its root.
    QString root;
    if (!SelectedProject.isEmpty()) {
        TProjectFolder p;
        if (LoadProjectFolder(SelectedProject, p))
            root = p.RootFolder;
    }
    // Example: root "/p" and suggestion "src/a.cpp" give "/p/src/a.cpp"; absolute paths are kept
    // as they are.
    for (QString &s : suggested)
        if (!root.isEmpty() && !QFileInfo(s).isAbsolute())
            s = (root.endsWith(u'/') ? root : root + u'/') + s;
    TfmAIAddFile picker(TQuarnfold::Instance());
    picker.PopulateList(suggested.join(u'\n'), fcSuggested, true);
    picker.PopulateList(open.join(u'\n'), fcOpen, false);
    if (!SelectedProject.isEmpty())
        picker.LoadProjectFilesAsync(SelectedProject, fcProject, false);
    picker.SetAlreadySentFiles(AIFilesSent.join(u'\n'));
    picker.PopulateRecentlySentList();
    // Cancel or an empty selection sends nothing and adds no recent entries.
    if (picker.exec() != QDialog::Accepted)
        return;
    const QStringList selected = picker.GetSelectedFilesFullPath();
    if (selected.isEmpty())
        return;
    for (const QString &f : selected)
        AddRecentlySentFile(f);
    // The chosen files are sent as context, continuing the last conversation.
    SubmitAIRequest(strSendingFileContentToImproveContext, QString(), aiaAddedFiles, TPromptMetaAnalysisResult(), true,
                    false, false, selected, {}, ahmContinueLast);
}

void TpnAIChat::RunToolbarItem(const QString &Name)
{
    for (QToolButton *b : FToolbar->findChildren<QToolButton *>()) {
        if (b->objectName() != Name)
            continue;
        QAction *a = b->defaultAction();
        // A disabled or missing action explains why only when there is no editor or no selection;
        // otherwise nothing is shown.
        if (a && a->isEnabled()) {
            a->trigger();
            continue;
        }
        TEasyEdit *e = GetActiveEditor();
        if (e && e->SelLength() == 0)
            Inform(NoSelText);
        else if (!e)
            Inform(strAIOpenFileExpected);
    }
}

void TpnAIChat::Abort()
{
    // The user flag is set first, then the running request is cancelled, waiting requests are
    // removed under the lock, searches are stopped and an open round is aborted.
    AIRoundCancelledByUser = true;
    CancelCurrentAIRequest();
    {
        std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
        AIRequestQueue.clear();
    }
    if (AIToolRoundHooks.StopAllSearches)
        AIToolRoundHooks.StopAllSearches();
    if (AIToolRounds().HasOpenRound())
        AIToolRounds().AbortRound();
}

void TpnAIChat::InsertText(const QString &Code, bool Diff)
{
    TEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    // The main window owns the preview when it exists; otherwise this panel's window does.
    QWidget *owner = TQuarnfold::Instance() ? static_cast<QWidget *>(TQuarnfold::Instance()) : window();
    // Insert: the code passes through the change preview unseen; Diff: the
    // preview shows the selection beside the code, and OK takes its text.
    TfmAIPreview form(owner);
    form.SetPreview(Code, QString(), Diff);
    if (Diff) {
        // Copies the saved placement of the preview field by field.
        TFormPlacement p;
        p.Left = AIPreviewPlacement.Left;
        p.Top = AIPreviewPlacement.Top;
        p.Width = AIPreviewPlacement.Width;
        p.Height = AIPreviewPlacement.Height;
        p.Maximized = AIPreviewPlacement.Maximized;
        p.Valid = AIPreviewPlacement.Valid;
        ApplyFormPlacement(p, &form);
        // Any result other than mrPreviewOK leaves the editor unchanged.
        if (form.exec() != mrPreviewOK)
            return;
    }
    e->SetSelText(form.GetPreview());
    if (TQuarnfold *main = TQuarnfold::Instance())
        main->SetEditorFocus();
}

void TpnAIChat::HandlePageMessage(const QString &Json)
{
    // Every exception is swallowed, so one bad message cannot stop the others.
    try {
        const QJsonDocument d = QJsonDocument::fromJson(Json.toUtf8());
        if (!d.isObject())
            return;
        const QJsonObject o = d.object();
        if (!o.value(QStringLiteral("command")).isString())
            return;
        const QString command = o.value(QStringLiteral("command")).toString();
        const QString text = o.value(QStringLiteral("text")).toString();
        // The hook sees every well-formed message before it is dispatched.
        if (OnPageMessage)
            OnPageMessage(o);
        if (command == u"SendMessage") {
            const TAIServices &ai = AIServices();
            // With a terminal engine selected, the terminal session is started and a note is added
            // instead of sending the text.
            if (ai.IsCodexSelected && ai.IsCodexSelected()) {
                if (ai.StartCodexSession)
                    ai.StartCodexSession();
                AIChat::AddResponse(QStringLiteral("Opened in the OpenAI Codex terminal window."));
            } else if (ai.IsClaudeCodeSelected && ai.IsClaudeCodeSelected()) {
                if (ai.StartAgentCli)
                    ai.StartAgentCli();
                AIChat::AddResponse(QStringLiteral("Opened in the Claude Code terminal window."));
            } else
                EnqueueAIRequestFirst(text, text, aiaChat, TPromptMetaAnalysisResult(), true, true, false, {}, {},
                                      ahmContinueLast);
        } else if (command == u"Followup") {
            ShowAIPromptForAction(aiaChat);
        } else if (command == u"EditMessage") {
            // A missing index counts as 0, the first message.
            EditAIMessage(text, o.value(QStringLiteral("index")).toInt(0), o.value(QStringLiteral("files")).toString());
        } else if (command == u"CompressConversation") {
            // Compression is refused while a tool round is open.
            if (AIToolRounds().HasOpenRound())
                AIChat::AddError(strCannotCompressDuringRound);
            else
                RequestConversationCompression();
        } else if (command == u"Add Files") {
            AddFiles(text);
        } else if (command == u"ValidateFilePaths") {
            QString root;
            if (!SelectedProject.isEmpty()) {
                TProjectFolder p;
                if (LoadProjectFolder(SelectedProject, p))
                    root = p.RootFolder;
            }
            AIChat::SendFileValidationResult(ValidateChatFilePaths(text, root));
        } else if (command == u"InsertText") {
            if (GetActiveEditor())
                InsertText(text, false);
        } else if (command == u"DiffText") {
            TEasyEdit *e = GetActiveEditor();
            if (e && e->SelLength() > 0)
                InsertText(text, true);
            else
                Inform(NoSelText);
        } else if (command == u"ToEditor") {
            if (GetActiveEditor())
                if (TQuarnfold *main = TQuarnfold::Instance())
                    main->SetEditorFocus();
        } else if (command == u"ShowFileToUser") {
            // The cards and answers name files as the tools do: relative to
            // the project or the active document's folder.
            OpenFileLink(ResolveAIChatFileLink(text, AIToolBaseFolder()));
        } else if (command == u"AIAction") {
            RunToolbarItem(text);
        } else if (command == u"AIModel") {
            const QString name = AIModelRequestName(text);
            // Names not in the model list are ignored, so the engine stays as it was.
            if (AIModelNames().contains(name))
                AIEngine = name;
        } else if (command == u"Abort") {
            Abort();
        } else if (command == u"Close") {
            CloseAIChatPanel();
        } else if (command == u"NeedsReload") {
            // The page state is reset before reloading, so messages queue until the new load
            // finishes.
            ResetPageState();
            if (WebkitBrowser)
                WebkitBrowser->load(QUrl(FDefaultUrl));
        } else if (command == u"ProcessToolsRequest") {
            AIToolRounds().ProcessToolsRequest(text);
        } else if (command == u"RoundAction") {
            AIToolRounds().HandleRoundAction(o.value(QStringLiteral("action")).toString(),
                                             o.value(QStringLiteral("id")).toString(),
                                             o.value(QStringLiteral("slot")).toString());
        } else if (command == u"StopSearch") {
            const QString id = o.value(QStringLiteral("toolCallId")).toString();
            // A stop without a tool call id is ignored.
            if (!id.isEmpty())
                AIToolRounds().HandleRoundAction(QStringLiteral("stop"), QString(), id);
        } else if (command == u"ExecuteToolAction") {
            // Only traced; nothing is run.
            AITrace(QStringLiteral("ExecuteToolAction from a legacy card ignored"));
        }
    } catch (...) {
    }
}

// Runs the script and spins a local event loop until the result arrives or TimeoutMs passes; no
// page or a timeout gives a null QVariant.
QVariant TpnAIChat::Evaluate(const QString &Script, int TimeoutMs)
{
    if (!FPage)
        return QVariant();
    QVariant result;
    bool done = false;
    QEventLoop loop;
    FPage->runJavaScript(Script, [&](const QVariant &V) {
        result = V;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    // Skips the loop if the callback has already run.
    if (!done)
        loop.exec();
    return done ? result : QVariant();
}

QString TpnAIChat::PageText()
{
    // Gives an empty string while the page has no body.
    return Evaluate(QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

// ---------------------------------------------------------------------------

TpnAIChat *ShowAIChatPanel(bool Show)
{
    QDockWidget *dock = ChatDock();
    // Without a dock, while a panel is being destroyed, or while closing, no panel is returned or
    // made.
    if (!dock || PanelGoing || AIChatClosing())
        return nullptr;
    TpnAIChat *panel = dock->findChild<TpnAIChat *>();
    if (!panel) {
        // Creates a content widget and a layout in the dock when they are missing, so the panel
        // has a place to go.
        QWidget *content = dock->widget();
        if (!content) {
            content = new QWidget(dock);
            dock->setWidget(content);
        }
        auto *layout = qobject_cast<QVBoxLayout *>(content->layout());
        if (!layout) {
            layout = new QVBoxLayout(content);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        panel = new TpnAIChat(content);
        layout->addWidget(panel);
    }
    // Without Show, the panel exists but its browser waits for the timer, which makes it once the
    // dock is visible.
    if (Show) {
        dock->show();
        dock->raise();
        if (TDataActions *actions = DataActions())
            if (TAction *a = actions->FindAction(QStringLiteral("ActAIChat")))
                a->SetChecked(true);
        panel->CreateBrowser();
    }
    return panel;
}

void CloseAIChatPanel()
{
    // Closes the dock and unchecks the menu action; the panel itself stays.
    if (QDockWidget *dock = ChatDock())
        dock->close();
    if (TDataActions *actions = DataActions())
        if (TAction *a = actions->FindAction(QStringLiteral("ActAIChat")))
            a->SetChecked(false);
}

TfmAIPrompt *EditAIMessage(const QString &Text, int MessageIndex, const QString &FilesStr)
{
    QStringList files;
    QString root;
    if (!SelectedProject.isEmpty()) {
        TProjectFolder p;
        if (LoadProjectFolder(SelectedProject, p))
            root = p.RootFolder;
    }
    // Example: with root "/p", "src/a.cpp" that does not exist as given becomes "/p/src/a.cpp" if
    // that exists; otherwise it is kept as written.
    for (QString f : FilesStr.split(u'|', Qt::SkipEmptyParts)) {
        if (!root.isEmpty() && !QFileInfo::exists(f)) {
            const QString inRoot = (root.endsWith(u'/') ? root : root + u'/') + f;
            if (QFileInfo::exists(inRoot))
                f = inRoot;
        }
        files << f;
    }
    auto *d = new TfmAIPrompt(TQuarnfold::Instance());
    // The dialog frees itself when it closes.
    d->FFreeOnClose = true;
    d->Reset();
    d->FilesToSend = files;
    d->UpdateFilesAddedLabel();
    // The first message (index 0) is edited in ask mode with follow-up hidden; any other is edited
    // as a follow-up.
    if (MessageIndex != 0) {
        d->SetModeVisible(d->tbFollowup, true);
        d->SelectPromptMode(d->tbFollowup);
    } else {
        d->SelectPromptMode(d->tbAsk);
        d->SetModeVisible(d->tbFollowup, false);
    }
    // Captures the original text and index, so the resend can find the message that was edited.
    d->FSubmitCallback = [Text, MessageIndex](const QString &NewText, const QStringList &NewFiles) {
        ResendEditedAIMessage(Text, MessageIndex, NewText, NewFiles);
    };
    d->show();
    // The text is set after show(), and UpdateSubmit follows so that the Submit state matches it.
    d->edQuery->setPlainText(Text);
    d->UpdateSubmit();
    d->edQuery->setFocus();
    return d;
}
