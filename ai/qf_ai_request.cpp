/*
 * Builds and sends AI chat requests and handles their answers. Requests enter through
 * SubmitAIRequest or the Enqueue functions, or through AIRequestWithMeta, which first asks the
 * server to analyse the question. They pass HandOff and RouteIntoOpenRound, then either go
 * straight to SendAIRequest or wait in AIRequestQueue under AIRequestLock until PumpAIRequestQueue
 * passes them as one batch to DoAIRequestBatch. That function builds the message list and the JSON
 * document, draws the question into the chat through AIChat commands, which the history manager
 * records, and sends the request blocking or asynchronously. ProcessAIResult then routes the reply
 * to HandleAIError or HandleAIAnswer. Raising RequestGeneration turns any answer still in flight
 * into a cancellation.
 */
#include "qf_ai_request.h"
#include "aitoolround.h"

#include "aiattach.h"
#include "aiestimate.h"
#include "aisystemprompt.h"
#include "appsettings.h"
#include "constants.h"
#include "paths.h"
#include "projects.h"
#include "services.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "uitexts.h"

#include <QDir>
#include <QJsonDocument>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <set>

// Set by the chat. Every call in this file checks that the hook it uses is set, so an empty member
// just skips that step.
TAIChatHooks AIChatHooks;
// Receives the answer HTML to rewrite in place and may return a follow-up prompt through its
// second argument (see ProcessResponseTags).
std::function<void(QString &Html, QString &Prompt)> ProcessFileTagsHook;
TAIEditorHooks AIEditorHooks;
// Taken from each answer's "credits_spent" and set to 0 when that key is missing. Together with
// the estimated credits, it decides whether the milder long-conversation warning is shown.
int AICreditsSpent = 0;
// Opened by AskToBuyCredits only when the user says yes.
const char AIBuyCreditsUrl[] = "https://www.vellumo.app/buy-ai-credits";

namespace {

// Ends every line that MetaAnalysisInstruction emits, the last line included.
const QString CRLF = QStringLiteral("\r\n");
const QString strAiCreditsSpentBuyMore =
    QStringLiteral("You have spent all your AI credits. Would you like to buy more credits now?");
// Requests sent before the number was raised belong to an abandoned
// conversation.
quint64 RequestGeneration = 0;

// The JSON type takes std::string. toStdString gives UTF-8, so non-ASCII text survives.
std::string Std(const QString &S)
{
    return S.toStdString();
}

// All chat output goes through AIChat::Send, so it is recorded into the history when recording is
// on.
void Command(const QString &Name, const QString &Data = QString())
{
    AIChat::Send(Name, Data);
}

// Returns false when the hook is unset, so every editor step below is skipped when there is no
// editor.
bool EditorActive()
{
    return AIEditorHooks.EditorActive && AIEditorHooks.EditorActive();
}

// Moves focus only away from the AI input, never from elsewhere. With OnlyWhenWanted, the editor
// must also report through NeedFocusToEditor that it wants focus back.
void FocusBackToEditor(bool OnlyWhenWanted)
{
    if (!EditorActive())
        return;
    if (OnlyWhenWanted && !(AIEditorHooks.NeedFocusToEditor && AIEditorHooks.NeedFocusToEditor()))
        return;
    if (AIInputHasFocus() && AIEditorHooks.SetEditorFocus)
        AIEditorHooks.SetEditorFocus();
}

// Does nothing unless the request came from the prompt dialog and that dialog still exists.
void ShowDialogAgain(bool FromDialog)
{
    if (FromDialog && AIEditorHooks.PromptDialogExists && AIEditorHooks.PromptDialogExists() &&
        AIEditorHooks.ShowPromptDialogAgain)
        AIEditorHooks.ShowPromptDialogAgain();
}

// Project is reset first, so a missing selection or a failed load leaves an empty folder rather
// than a previous project's data. The result is false when no project is selected.
bool LoadCurrentProject(TProjectFolder &Project)
{
    Project = TProjectFolder();
    return !SelectedProject.isEmpty() && LoadProjectFolder(SelectedProject, Project);
}

// Trailing slashes are stripped so that callers can append "/" plus a relative path. For example,
// "C:/src//" becomes "C:/src".
QString ProjectRoot(const TProjectFolder &Project)
{
    QString root = Project.RootFolder;
    while (root.endsWith(u'/'))
        root.chop(1);
    return root;
}

// The selection, the shortened file name and the line for a request.
void ReadSelection(int Action, const TProjectFolder &Project, TAIPromptContext &C)
{
    // Cleared first, so without an editor or a SelectedCode hook C holds no code, no file and line
    // -1.
    C.SelCode.clear();
    C.SelFileName.clear();
    C.SelLine = -1;
    if (!EditorActive() || !AIEditorHooks.SelectedCode)
        return;
    QString code, file;
    int line = -1;
    AIEditorHooks.SelectedCode(Action, code, file, line);
    // The file name is kept only when it is non-empty and does not start with '*'. The line is
    // kept only when some code remains after LimitSelectionText, and is otherwise -1.
    C.SelCode = LimitSelectionText(code);
    if (!file.isEmpty() && !file.startsWith(u'*'))
        C.SelFileName = AIShownPath(file, ProjectRoot(Project));
    C.SelLine = C.SelCode.isEmpty() ? -1 : line;
}

QString CannedQuestion(int Action)
{
    // Gives the text shown in the chat for actions 3 to 6 when the item has no ShowPrompt. Any
    // other action gets an empty string, and then no question is added.
    switch (Action) {
    case 3: return strAIPromptCheck;
    case 4: return strAIPromptExplain;
    case 5: return strAIPromptSimplify;
    case 6: return strAIPromptAddComments;
    default: return QString();
    }
}

bool ShowsSelection(int Action)
{
    // Gives false for action 1 and for actions 100 to 102. For those, the selected code is not
    // drawn in the chat.
    return Action != 1 && (Action < 100 || Action > 102);
}

QString ProjectListing(const TProjectFolder &Project)
{
    // Walks the root recursively and stops after 1000 files. Because the cut comes before the
    // sort, which files are kept depends on the iteration order. The sort only makes the tree text
    // stable.
    const QString root = ProjectRoot(Project);
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext() && files.size() < 1000)
        files << it.next();
    files.sort();
    return PathsToTreeText(files, root);
}

// The flag is set both as a field and in client_meta. client_meta is written out with the message
// by AppendAIMessageMembers and sent in the meta request, so the marker travels with the stored
// and the sent JSON.
TAIMessage FileContentMessage(const QString &Text, const QStringList &Files, const QString &Base)
{
    TAIMessage m;
    m.role = QStringLiteral("user");
    m.content = Text;
    m.attached_files = Files;
    m.attached_files_base = Base;
    m.is_file_content = true;
    m.client_meta = TAIJson::object({{"is_file_content", true}});
    return m;
}

QString AccountTokenIfLoggedIn()
{
    return AccountToken;
}

// The optional must be set and must hold a non-empty array. A null or an object does not count.
bool HasToolUse(const TAIMessage &M)
{
    return M.tool_use && M.tool_use->is_array() && !M.tool_use->empty();
}

} // namespace

// ---- chat commands

bool IsRecordedChatCommand(const QString &Command)
{
    // Commands named here are shown but never stored in the history. Any other name, including an
    // unknown one, is recorded.
    static const QStringList transient = {
        QStringLiteral("home_init"),         QStringLiteral("set_translations"), QStringLiteral("show_abort_button"),
        QStringLiteral("show_long_warning"), QStringLiteral("set_restoring"),    QStringLiteral("add_error"),
        QStringLiteral("add_error_with_compression"), QStringLiteral("round_update"),
        // Streamed parts: the whole answer follows and is recorded.
        QStringLiteral("add_partial_response"), QStringLiteral("add_partial_thought")};
    return !transient.contains(Command);
}

QString ToolsStatusText()
{
    // "All tools disabled" is returned when the master switch is off or every permission is 0.
    // Otherwise only permissions above 0 are listed. For example, read 1, search 2, write 0 and
    // browse 0 give the prefix followed by the read and search names. If none is above 0 but some
    // are negative, the result is strAllToolsDisabled.
    const int permissions[] = {AIToolsReadPermission, AIToolsWritePermission, AIToolsSearchPermission,
                               AIToolsBrowsePermission};
    if (!AIEnableTools || std::all_of(std::begin(permissions), std::end(permissions), [](int P) { return P == 0; }))
        return QStringLiteral("All tools disabled");
    if (!AIModelSupportsTools(AIEngine))
        return strToolsNotSupportedByEngine;
    // Kept in the same order as permissions, since both arrays are read by the same index.
    const QString names[] = {strToolRead, strToolWrite, strToolSearch, strToolBrowse};
    QStringList on;
    for (int i = 0; i < 4; ++i)
        if (permissions[i] > 0)
            on << names[i];
    return on.isEmpty() ? strAllToolsDisabled : strToolsPrefix + u' ' + on.join(QStringLiteral(", "));
}

bool HasFileTagsText(const QString &Html)
{
    // The answer is HTML, so the tags are looked for in their escaped "&lt;" form.
    return Html.contains(QStringLiteral("&lt;write_to_ide_file_content")) ||
           Html.contains(QStringLiteral("&lt;apply_diff_content"));
}

void ProcessResponseTags(QString &Html)
{
    // Once the user cancels the round, file writes and diffs from the answer are not applied.
    if (AIRoundCancelledByUser) {
        AITrace(QStringLiteral("AI response tags skipped: round was cancelled by user"));
        return;
    }
    if (!ProcessFileTagsHook)
        return;
    // The flag makes BusyUnderLock and PumpAIRequestQueue treat the AI as busy while the hook
    // runs. Exceptions from the hook are caught so that the flag is always reset below.
    AIActionInProgress = true;
    try {
        QString prompt;
        ProcessFileTagsHook(Html, prompt);
        // The follow-up prompt goes to the front of the queue, continues the current conversation
        // and may use tools. It is dropped when the user cancelled during the hook.
        if (!prompt.isEmpty() && !AIRoundCancelledByUser)
            EnqueueAIRequestFirst(prompt, prompt, aiaChat, TPromptMetaAnalysisResult(), true, false, false, {}, {},
                                  ahmContinueLast);
    } catch (...) {
    }
    AIActionInProgress = false;
}

namespace AIChat {
void Send(const QString &Name, const QString &Data)
{
    // Recorded against the index of the last API message so far. For example, with 5 messages the
    // event gets index 4, which lets DeleteLastMessages remove display events together with their
    // messages.
    if (AIChatHistory.Recording() && IsRecordedChatCommand(Name))
        AIChatHistory.RecordDisplayEvent(Name, Data, AIChatHistory.GetCurrentAPIMessageCount() - 1);
    if (AIChatHooks.Send)
        AIChatHooks.Send(Name, Data);
}
// The data tells the chat the theme: "1" when dark, "0" otherwise.
void Clear() { Command(QStringLiteral("clear"), DarkThemeActive() ? QStringLiteral("1") : QStringLiteral("0")); }
void StartHistoryRecording()
{
    // A new conversation gets a pair of files of its own.
    if (AIChatHistory.HasHistory() || !AICurrentConversationFile.isEmpty()) {
        // Clearing happens only when there is something from an earlier conversation, either
        // history or a file name.
        AIChatHistory.Clear();
        if (!AICurrentConversationFile.isEmpty()) {
            // The previous conversation's file name is dropped and the empty name is stored, so
            // the new conversation is not saved over the old pair of files.
            AICurrentConversationFile.clear();
            SaveCurrentAIConversationFile();
        }
    }
    AIChatHistory.StartRecording();
}
void AddToolsStatus() { Command(QStringLiteral("add_tools_status"), ToolsStatusText()); }
void AddCode(const QString &Code) { Command(QStringLiteral("add_code"), Code); }
void AddQuestion(const QString &Text, bool Editable)
{
    Command(Editable ? QStringLiteral("add_question") : QStringLiteral("add_question_readonly"), Text);
}
void AddError(const QString &Text) { Command(QStringLiteral("add_error"), Text); }
void AddErrorWithCompressionButton(const QString &Text) { Command(QStringLiteral("add_error_with_compression"), Text); }
void AddThought(const QString &Text) { Command(QStringLiteral("add_thought"), Text); }
// Tags are processed on a copy before display. What is shown, and therefore recorded, is the HTML
// after the hook has rewritten it.
void AddResponse(const QString &Html)
{
    QString shown = Html;
    if (HasFileTagsText(Html))
        ProcessResponseTags(shown);
    Command(QStringLiteral("add_response"), shown);
}
void UpdatePartialResponse(const QString &Html) { Command(QStringLiteral("add_partial_response"), Html); }
void UpdatePartialThought(const QString &Text) { Command(QStringLiteral("add_partial_thought"), Text); }
void BeginSegment(const QString &Type) { AIChatHistory.BeginSegment(Type); }
void EndSegment() { AIChatHistory.EndSegment(); }
QString FasterModelHint()
{
    // Always starts with "20|". The hint text follows only for one engine name and is empty for
    // every other engine.
    return QStringLiteral("20|") + (AIEngine == u"OpenAI GPT-4o" ? strSwitchToFasterGPT : QString());
}
void ShowAbortButton() { Command(QStringLiteral("show_abort_button"), FasterModelHint()); }
void SendModelHint()
{
    // Sent only for three engine names; any other engine gets no timeout hint.
    if (AIEngine == u"OpenAI GPT-4o" || AIEngine == u"OpenAI o3-mini-high" || AIEngine == u"OpenAI o4-mini-high")
        Command(QStringLiteral("add_timeout_hint"), QStringLiteral("20|") + strSwitchToFasterGPT);
}
void SendFileSentInfo(const QString &Path) { Command(QStringLiteral("file_sent"), Path); }
void AddSentFiles(const QString &Paths) { Command(QStringLiteral("add_sent_files"), Paths); }
void SendFileValidationResult(const QString &Paths) { Command(QStringLiteral("file_validation_result"), Paths); }
void SendSelectionStatus(bool HasSelection)
{
    Command(QStringLiteral("set_selection_status"), HasSelection ? QStringLiteral("1") : QStringLiteral("0"));
}
void ShowLongWarning(int UserMessages, bool Severe)
{
    // Data is the user message count plus "|2" when severe or "|1" otherwise. For example, 12
    // messages with Severe set give "12|2".
    Command(QStringLiteral("show_long_warning"),
            QString::number(UserMessages) + (Severe ? QStringLiteral("|2") : QStringLiteral("|1")));
}
void ShowPanel(bool Show)
{
    // Exceptions from the panel hook are swallowed, so showing or hiding the panel never stops a
    // request or an answer.
    try {
        if (AIChatHooks.ShowAIChatPanel)
            AIChatHooks.ShowAIChatPanel(Show);
    } catch (...) {
    }
}
} // namespace AIChat

// ---- dispatch

void AbandonRunningRequests()
{
    // Raised before cancelling. Each send captures the generation, and an answer that arrives
    // after the raise is handed to ProcessAIResult as code -1, as if cancelled.
    ++RequestGeneration;
    CancelCurrentAIRequest();
}

bool AIInputHasFocus()
{
    // Returns false when the hook is unset.
    return AIEditorHooks.InputHasFocus && AIEditorHooks.InputHasFocus();
}

bool RouteIntoOpenRound(const QString &Prompt, const QString &ShowPrompt, int Action, bool FromDialog,
                        const QStringList &SendingFiles, TAIHistoryMode HistoryMode)
{
    // The result is true when the request has been dealt with here (routed into the open round,
    // refused, or dropped) and the caller must stop; false means go on normally. Without a chat or
    // an open round, and for tool results, nothing is done.
    if (!(AIChatHooks.Exists && AIChatHooks.Exists()) || !(AIChatHooks.HasOpenRound && AIChatHooks.HasOpenRound()) ||
        Action == aiaToolResults)
        return false;
    // A new conversation ends the open round without a message and then proceeds as a normal
    // request.
    if (HistoryMode == ahmNewConversation) {
        if (AIChatHooks.CancelRoundSilently)
            AIChatHooks.CancelRoundSilently(QStringLiteral("new conversation"));
        return false;
    }
    // Compression and custom histories cannot run inside a tool round. They are refused with an
    // error and reported as handled.
    if (HistoryMode == ahmCustom || Action == aiaSummarize) {
        AIChat::AddError(strCannotCompressDuringRound);
        return true;
    }
    // Ordinary messages, and added files without images, are passed to the round as a reply. The
    // last argument is true except for added files.
    if (Action != aiaAddedFiles || !HasVisualAttachments(SendingFiles)) {
        AITrace(Action != aiaAddedFiles ? QStringLiteral("Tool round: user message routed into the open round")
                                        : QStringLiteral("Tool round: added files routed into the open round"));
        if (AIChatHooks.ReplyInsteadOfRound)
            AIChatHooks.ReplyInsteadOfRound(Prompt, ShowPrompt, Action, SendingFiles, FromDialog,
                                            Action != aiaAddedFiles);
        return true;
    }
    // Files with images need the round stopped. If the user says no, or there is no AskYesNo hook,
    // the request is dropped; a yes cancels the round and lets it proceed.
    if (!(AIEditorHooks.AskYesNo && AIEditorHooks.AskYesNo(strRoundAddFilesStopTools)))
        return true;
    if (AIChatHooks.CancelRoundSilently)
        AIChatHooks.CancelRoundSilently(QStringLiteral("files added"));
    return false;
}

namespace {

bool HandOff(const QString &Prompt, int Action, const QStringList &Files)
{
    // True when an agent took the request, which then goes no further here.
    return AIEditorHooks.AgentHandOff && AIEditorHooks.AgentHandOff(Prompt, Action, Files);
}

bool BusyUnderLock()
{
    // All four busy conditions are read under the lock, so they are seen together rather than each
    // changing in between.
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    return CurrentAIRequest || AICallbackPending || !AIRequestQueue.empty() || AIActionInProgress;
}

TAIRequestQueueItem MakeItem(const QString &Prompt, const QString &ShowPrompt, int Action,
                             const TPromptMetaAnalysisResult &Meta, bool CanUseTools, bool FromDialog, bool Blocking,
                             const QStringList &SendingFiles, const TAIMessagesHistory &CustomMessages,
                             TAIHistoryMode HistoryMode)
{
    TAIRequestQueueItem item;
    item.Prompt = Prompt;
    item.ShowPrompt = ShowPrompt;
    item.Action = Action;
    item.Meta = Meta;
    item.CanUseTools = CanUseTools;
    item.FromDialog = FromDialog;
    item.Blocking = Blocking;
    item.SendingFiles = SendingFiles;
    item.CustomMessages = CustomMessages;
    item.HistoryMode = HistoryMode;
    return item;
}

void Enqueue(bool First, const TAIRequestQueueItem &Item)
{
    // Same gates as SubmitAIRequest: hand-off first, then the open round.
    if (HandOff(Item.Prompt, Item.Action, Item.SendingFiles))
        return;
    if (RouteIntoOpenRound(Item.Prompt, Item.ShowPrompt, Item.Action, Item.FromDialog, Item.SendingFiles,
                           Item.HistoryMode))
        return;
    // Tool results that arrive after the user cancelled the round are dropped. Any other request
    // clears the flag so its own tool calls will run.
    if (Item.Action == aiaToolResults) {
        if (AIRoundCancelledByUser)
            return;
    } else
        AIRoundCancelledByUser = false;
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    // Appending a request that starts a new or custom conversation discards what is queued, since
    // it belongs to the old one. Inserting at the front keeps the queue.
    if (!First && (Item.HistoryMode == ahmNewConversation || Item.HistoryMode == ahmCustom))
        AIRequestQueue.clear();
    if (First)
        AIRequestQueue.insert(AIRequestQueue.begin(), Item);
    else
        AIRequestQueue.push_back(Item);
}

} // namespace

void SubmitAIRequest(const QString &Prompt, const QString &ShowPrompt, int Action, const TPromptMetaAnalysisResult &Meta,
                     bool CanUseTools, bool FromDialog, bool Blocking, const QStringList &SendingFiles,
                     const TAIMessagesHistory &CustomMessages, TAIHistoryMode HistoryMode)
{
    if (HandOff(Prompt, Action, SendingFiles))
        return;
    if (RouteIntoOpenRound(Prompt, ShowPrompt, Action, FromDialog, SendingFiles, HistoryMode))
        return;
    if (Action != aiaToolResults)
        AIRoundCancelledByUser = false;
    // Sent at once when nothing is running or queued. Blocking requests are never queued.
    // Otherwise the request waits for PumpAIRequestQueue.
    if (!BusyUnderLock() || Blocking)
        SendAIRequest(Prompt, ShowPrompt, Action, Meta, CanUseTools, FromDialog, Blocking, SendingFiles,
                      CustomMessages, HistoryMode);
    else
        EnqueueAIRequest(Prompt, ShowPrompt, Action, Meta, CanUseTools, FromDialog, Blocking, SendingFiles,
                         CustomMessages, HistoryMode);
}

void EnqueueAIRequest(const QString &Prompt, const QString &ShowPrompt, int Action, const TPromptMetaAnalysisResult &Meta,
                      bool CanUseTools, bool FromDialog, bool Blocking, const QStringList &SendingFiles,
                      const TAIMessagesHistory &CustomMessages, TAIHistoryMode HistoryMode)
{
    Enqueue(false, MakeItem(Prompt, ShowPrompt, Action, Meta, CanUseTools, FromDialog, Blocking, SendingFiles,
                            CustomMessages, HistoryMode));
}

void EnqueueAIRequestFirst(const QString &Prompt, const QString &ShowPrompt, int Action,
                           const TPromptMetaAnalysisResult &Meta, bool CanUseTools, bool FromDialog, bool Blocking,
                           const QStringList &SendingFiles, const TAIMessagesHistory &CustomMessages,
                           TAIHistoryMode HistoryMode)
{
    Enqueue(true, MakeItem(Prompt, ShowPrompt, Action, Meta, CanUseTools, FromDialog, Blocking, SendingFiles,
                           CustomMessages, HistoryMode));
}

void PumpAIRequestQueue()
{
    // Checked without the lock; the queue itself is taken under it.
    if (CurrentAIRequest || AICallbackPending || AIActionInProgress)
        return;
    TAIRequestQueue items;
    {
        std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
        // The swap takes every queued item in one step under the lock. The batch is then sent
        // after the lock is released, so the lock is not held while sending.
        items.swap(AIRequestQueue);
    }
    if (!items.empty())
        DoAIRequestBatch(std::move(items));
}

bool IsAIBusy()
{
    if (BusyUnderLock())
        return true;
    if (AIEditorHooks.SearchesRunning && AIEditorHooks.SearchesRunning())
        return true;
    return AIChatHooks.Exists && AIChatHooks.Exists() && AIChatHooks.RoundHasRunningSlots &&
           AIChatHooks.RoundHasRunningSlots();
}

void FillAIRequestQueueItem(const QString &Prompt, const QString &ShowPrompt, int Action, TAIRequestQueueItem &Item,
                            bool CanUseTools, bool FromDialog, const QStringList &SendingFiles,
                            TAIHistoryMode HistoryMode)
{
    // Reset first, so fields not set here (such as Meta, Blocking and CustomMessages) take their
    // default values.
    Item = TAIRequestQueueItem();
    Item.Prompt = Prompt;
    Item.ShowPrompt = ShowPrompt;
    Item.Action = Action;
    Item.CanUseTools = CanUseTools;
    Item.FromDialog = FromDialog;
    Item.SendingFiles = SendingFiles;
    Item.HistoryMode = HistoryMode;
}

// Skips HandOff and RouteIntoOpenRound. It clears the cancel flag and appends Items in their
// order.
void EnqueueAIRequests(const TAIRequestQueue &Items)
{
    if (Items.empty())
        return;
    AIRoundCancelledByUser = false;
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    AIRequestQueue.insert(AIRequestQueue.end(), Items.begin(), Items.end());
}

void TakeQueuedUserRequests(TAIRequestQueue &Out)
{
    // Every item that is not a tool result is moved to Out, appended after what Out already holds.
    // Tool results stay queued in their order.
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    TAIRequestQueue keep;
    for (TAIRequestQueueItem &item : AIRequestQueue)
        (item.Action == aiaToolResults ? keep : Out).push_back(std::move(item));
    AIRequestQueue.swap(keep);
}

QString MakeToolResultJSON(const QString &ToolUseId, const QString &Name, const QString &Content, bool IsError)
{
    TAIJson o = TAIJson::object();
    // Ids starting with "gen_", such as "gen_repair" from RepairToolRound, are made locally and
    // are left out of the result. For example, id "gen_repair", name "read" and IsError false give
    // an object with name, content and is_error but no tool_use_id.
    if (!ToolUseId.startsWith(QStringLiteral("gen_")))
        o["tool_use_id"] = Std(ToolUseId);
    if (!Name.isEmpty())
        o["name"] = Std(Name);
    o["content"] = Std(Content);
    o["is_error"] = IsError;
    return AIJsonText(o);
}

// When the last history message is an assistant message with tool calls, each call without a
// queued result gets a synthetic "cancelled" result placed ahead of the queue, so every call is
// answered. For example, with calls a and b and a queued result for a, the output is the repair
// for b followed by the original queue.
void RepairToolRound(const TAIRequestQueue &Queue, const TAIMessagesHistory &History, TAIRequestQueue &OutQueue)
{
    OutQueue = Queue;
    if (History.empty() || History.back().role != u"assistant" || !HasToolUse(History.back()))
        return;
    std::set<QString> answered;
    bool anyResult = false;
    for (const TAIRequestQueueItem &item : Queue) {
        if (item.Action != aiaToolResults)
            continue;
        anyResult = true;
        // Tool result prompts are the JSON text from MakeToolResultJSON. Those without a
        // tool_use_id add no id here but still count in anyResult.
        const TAIJson o = ParseAIJson(item.Prompt);
        if (o.is_object() && o.contains("tool_use_id"))
            answered.insert(AIJsonString(o["tool_use_id"]));
    }
    TAIRequestQueue repairs;
    for (const TAIJson &call : *History.back().tool_use) {
        if (!call.is_object())
            continue;
        const QString id = call.contains("id") ? AIJsonString(call["id"]) : QString();
        QString name;
        // The name comes from "function"."name" when "function" is an object, and otherwise from a
        // top-level "name".
        if (call.contains("function") && call["function"].is_object())
            name = call["function"].contains("name") ? AIJsonString(call["function"]["name"]) : QString();
        else if (call.contains("name"))
            name = AIJsonString(call["name"]);
        // A call without an id counts as answered as soon as any tool result is queued.
        const bool unanswered = id.isEmpty() ? !anyResult : !answered.count(id);
        if (!unanswered)
            continue;
        TAIRequestQueueItem item;
        FillAIRequestQueueItem(MakeToolResultJSON(id.isEmpty() ? QStringLiteral("gen_repair") : id, name,
                                                  QStringLiteral("Request cancelled by user before it was executed."),
                                                  false),
                               QString(), aiaToolResults, item, true, false, {}, ahmContinueLast);
        AITrace(QStringLiteral("Tool round repair: answering unanswered tool_use ") + id + QStringLiteral(" (") +
                name + QStringLiteral(")"));
        repairs.push_back(std::move(item));
    }
    if (!repairs.empty()) {
        repairs.insert(repairs.end(), Queue.begin(), Queue.end());
        OutQueue = std::move(repairs);
    }
}

// Keeps the batch from its last item at position 1 or later that starts a new or custom
// conversation; earlier items belong to a history that is about to be replaced. Item 0 is not
// checked because it already starts the batch. For example, [continue, new, continue, custom,
// continue] becomes [custom, continue].
TAIRequestQueue TrimBatchToLastNewConversation(const TAIRequestQueue &Items)
{
    for (int i = int(Items.size()) - 1; i >= 1; --i)
        if (Items[i].HistoryMode == ahmNewConversation || Items[i].HistoryMode == ahmCustom)
            return TAIRequestQueue(Items.begin() + i, Items.end());
    return Items;
}

// ---- request documents

TAIJson AIMessageRequestJson(const TAIMessage &M, const QStringList &FilesSent)
{
    // Content becomes a block array in two cases. With image attachments, the blocks are rebuilt
    // from the files. With stored block JSON, the blocks are reloaded against FilesSent. When
    // reloading yields nothing, the plain text is sent.
    TAIJson o = TAIJson::object();
    o["role"] = Std(M.role);
    bool blocks = false;
    if (!M.attached_files.isEmpty() && HasVisualAttachments(M.attached_files)) {
        const QJsonArray a = BuildAttachmentContent(M.attached_files, M.content, M.attached_files_base);
        // The Qt JSON array is carried into TAIJson through its compact text.
        o["content"] = ParseAIJson(QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
        blocks = true;
    } else if (IsContentBlockArray(M.content)) {
        if (const auto reloaded = ReloadContentBlocks(M.content, FilesSent)) {
            o["content"] = ParseAIJson(QString::fromUtf8(QJsonDocument(*reloaded).toJson(QJsonDocument::Compact)));
            blocks = true;
        }
    }
    if (!blocks)
        o["content"] = Std(M.content);
    AppendAIMessageMembers(o, M);
    return o;
}

// One document serves the whole batch. Each batch item holds its prompt, its action name and, for
// tool results with images, content blocks for those image files that still exist.
TAIJson BuildPromptRequest(const TAIRequestQueue &Items, const TAIMessagesHistory &Messages,
                           const TAIPromptContext &C, const QStringList &FilesSent)
{
    TAIJson r = TAIJson::object();
    TAIJson batch = TAIJson::array();
    for (const TAIRequestQueueItem &item : Items) {
        TAIJson b = TAIJson::object();
        b["prompt"] = Std(item.Prompt);
        b["action"] = Std(AIActionName(item.Action));
        if (item.Action == aiaToolResults && HasVisualAttachments(item.SendingFiles)) {
            QStringList visual;
            for (const QString &f : item.SendingFiles)
                if (IsVisualAttachment(f) && QFileInfo::exists(f))
                    visual << f;
            const QJsonArray a = BuildAttachmentContent(visual, QString(), QString());
            b["content"] = ParseAIJson(QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
        }
        batch.push_back(std::move(b));
    }
    r["batch_items"] = std::move(batch);
    r["selcode"] = Std(C.SelCode);
    // "selcode" is always sent, even when empty. The file name is sent only together with code.
    // The line is sent only when it is above 0, tools are on, and read permission is above 0.
    if (!C.SelCode.isEmpty() && !C.SelFileName.isEmpty()) {
        r["selcode_filename"] = Std(C.SelFileName);
        if (C.SelLine > 0 && C.ToolsOn && AIToolsReadPermission > 0)
            r["selcode_line"] = C.SelLine;
    }
    r["engine"] = Std(C.Engine);
    r["vers"] = "2";
    r["queue"] = true;
    r["language"] = Std(C.Language);
    if (!C.Token.isEmpty())
        r["token"] = Std(C.Token);
    TAIJson messages = TAIJson::array();
    for (const TAIMessage &m : Messages)
        messages.push_back(AIMessageRequestJson(m, FilesSent));
    r["messages"] = std::move(messages);
    // Tool definitions are sent only when tools are on and the list parses; an unparsable list is
    // left out.
    if (C.ToolsOn && !C.ToolsJson.isEmpty()) {
        const TAIJson tools = ParseAIJson(C.ToolsJson);
        if (!tools.is_discarded())
            r["tools"] = tools;
    }
    return r;
}

QString MetaAnalysisInstruction()
{
    // The labels in this template must match those read by ParseMetaAnalysisText. The user's
    // question is not part of it and is sent as "prompt".
    static const char *const lines[] = {
        "Let's analyze this user's question, fill in this file:",
        "",
        "```plaintext",
        "* Question nature: codebase_specific|programming_general|how_to_use_ide|non_technical",
        "",
        "* Question task: write|modify|explain|analyze|debug|optimize|refactor|answer",
        "",
        "* Programming language detection: [specific_language]|multiple_languages|undetermined|not_applicable",
        "",
        "What information you need to answer it properly?",
        "",
        "* Current filename: essential|might_help|no",
        "",
        "* Full source of current file: essential|might_help|no",
        "",
        "* List of headers in current file: essential|might_help|no",
        "",
        "* Project files: essential|might_help|no",
        "",
        "* Related files: essential|might_help|no",
        "```",
        "",
        "Do not attempt to answer the question, just provide the requested meta file.",
        "Use the format shown here, don't add extra comments or formatting.",
        "",
        "The question to analyze starts here",
        "",
        "---",
        "",
    };
    QString out;
    for (const char *l : lines)
        out += QString::fromLatin1(l) + CRLF;
    return out;
}

// Same context as the prompt request, but messages carry only role, content and client_meta. The
// action is sent empty for summarizing.
TAIJson BuildMetaRequest(const QString &Prompt, int Action, const QString &SelCode, const TAIMessagesHistory &Messages,
                         const TAIPromptContext &C, const QStringList &FilesSent)
{
    TAIJson r = TAIJson::object();
    r["prompt"] = Std(Prompt);
    r["metaprompt"] = Std(MetaAnalysisInstruction());
    r["selcode"] = Std(SelCode);
    r["action"] = Std(Action == aiaSummarize ? QString() : AIActionName(Action));
    r["engine"] = Std(C.Engine);
    r["vers"] = "2";
    r["language"] = Std(C.Language);
    if (!C.Token.isEmpty())
        r["token"] = Std(C.Token);
    TAIJson messages = TAIJson::array();
    for (const TAIMessage &m : Messages) {
        const TAIJson full = AIMessageRequestJson(m, FilesSent);
        TAIJson o = TAIJson::object();
        o["role"] = full["role"];
        o["content"] = full["content"];
        if (m.client_meta)
            o["client_meta"] = *m.client_meta;
        messages.push_back(std::move(o));
    }
    r["messages"] = std::move(messages);
    return r;
}

// ---- sending

void SendAIRequest(const QString &Prompt, const QString &ShowPrompt, int Action, const TPromptMetaAnalysisResult &Meta,
                   bool CanUseTools, bool FromDialog, bool Blocking, const QStringList &SendingFiles,
                   const TAIMessagesHistory &CustomMessages, TAIHistoryMode HistoryMode)
{
    if (RouteIntoOpenRound(Prompt, ShowPrompt, Action, FromDialog, SendingFiles, HistoryMode))
        return;
    // A single request is sent as a batch of one, with no queue involved.
    DoAIRequestBatch({MakeItem(Prompt, ShowPrompt, Action, Meta, CanUseTools, FromDialog, Blocking, SendingFiles,
                               CustomMessages, HistoryMode)});
}

void DoAIRequestBatch(TAIRequestQueue Items)
{
    if (Items.empty())
        return;
    // Runs before anything reads Items, so the first item below is the one that starts the history
    // actually used.
    Items = TrimBatchToLastNewConversation(Items);
    const QString engine = AIEngine;
    const QString toolList = AIToolListForModel(engine);
    // The first item alone decides the action, dialog, blocking mode, tools and history mode for
    // the whole batch.
    const TAIRequestQueueItem &first = Items.front();
    const int action = first.Action;
    const bool fromDialog = first.FromDialog;
    const bool blocking = first.Blocking;
    // Tools need all four conditions: the item allows them, the engine supports them, the user
    // enabled them, and the list is non-empty.
    const bool toolsOn = first.CanUseTools && AIModelSupportsTools(engine) && AIEnableTools && !toolList.isEmpty();
    // The tools this request offers: a call of any other AI tool in its
    // answer is refused without running.
    AIOfferedTools.clear();
    if (toolsOn)
        for (const QJsonValue &t : QJsonDocument::fromJson(toolList.toUtf8()).array()) {
            const QJsonObject o = t.toObject();
            const QString name = o.contains(QStringLiteral("function"))
                                     ? o.value(QStringLiteral("function")).toObject().value(QStringLiteral("name")).toString()
                                     : o.value(QStringLiteral("name")).toString();
            if (!name.isEmpty())
                AIOfferedTools << name;
        }
    // Starting a new or custom history discards the queue, abandons any request still running, and
    // replaces AIConversation before messages are built from it.
    if (first.HistoryMode == ahmNewConversation || first.HistoryMode == ahmCustom) {
        {
            std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
            AIRequestQueue.clear();
        }
        // An answer still on its way belongs to the conversation left behind.
        if (CurrentAIRequest || AICallbackPending)
            AbandonRunningRequests();
        if (first.HistoryMode == ahmNewConversation)
            SetAIConversation(TAIMessagesHistory());
        else {
            TAIMessagesHistory custom;
            for (const TAIMessage &m : first.CustomMessages)
                custom.push_back(CloneAIMessage(m));
            SetAIConversation(std::move(custom));
        }
    }
    // Messages are cloned, so the system prompt, overview and file messages added below go into
    // the request only and AIConversation stays unchanged.
    TAIMessagesHistory messages;
    for (const TAIMessage &m : AIConversation)
        messages.push_back(CloneAIMessage(m));
    TProjectFolder project;
    const bool hasProject = LoadCurrentProject(project);
    TAIPromptContext c;
    ReadSelection(action, project, c);
    c.ToolsOn = toolsOn;
    c.ToolsJson = toolList;
    c.Engine = engine;
    c.Language = InterfaceLanguage;
    c.Token = AccountTokenIfLoggedIn();
    AIChat::ShowPanel(false);
    // An empty history, including one just replaced by an empty new conversation, starts a fresh
    // one: files sent are forgotten and a system prompt is added.
    const bool newConversation = messages.empty();
    if (newConversation) {
        AIFilesSent.clear();
        TAIMessage system;
        system.role = QStringLiteral("system");
        system.content = BuildAISystemPrompt(action, toolsOn, first.Meta, first.Prompt, project, toolsOn ? toolList : QString());
        messages.push_back(std::move(system));
        const TPromptMetaAnalysisResult &meta = first.Meta;
        // An overview is added only with a project and when tools are on or the meta analysis says
        // some file context is needed.
        if (hasProject && (toolsOn || IsContextNeeded(meta.ProjectFilesNeeded) || IsContextNeeded(meta.RelatedFilesNeeded) ||
                           IsContextNeeded(meta.CurrentFileSourceNeeded) || IsContextNeeded(meta.CurrentHeadersNeeded))) {
            QString listing;
            // When neither project nor related files are needed, the tree holds only the selected
            // file. For example, selection "src/a.cpp" in root "C:/p" lists just that path. With
            // no selection, the tree is built from an empty list.
            if (!toolsOn && !IsContextNeeded(meta.ProjectFilesNeeded) && !IsContextNeeded(meta.RelatedFilesNeeded)) {
                QStringList one;
                if (!c.SelFileName.isEmpty())
                    one << ProjectRoot(project) + u'/' + c.SelFileName;
                listing = PathsToTreeText(one, ProjectRoot(project));
            } else
                listing = ProjectListing(project);
            TAIMessage overview;
            overview.role = QStringLiteral("user");
            overview.content =
                QStringLiteral("Project overview:\r\n") + listing +
                QStringLiteral("\r\n---\r\n\r\nUse the information about the project files only when it is relevant "
                               "to user's question, as user is free to ask any questions, even unrelated to the "
                               "project.\r\n\r\n");
            messages.push_back(std::move(overview));
        }
        // The chat is cleared and recording restarts before the question is drawn, so the new
        // history begins with it.
        AIChat::Clear();
        AIChat::StartHistoryRecording();
    }
    // Only a continued conversation can end in unanswered tool calls that need repair.
    if (first.HistoryMode == ahmContinueLast) {
        TAIRequestQueue repaired;
        RepairToolRound(Items, messages, repaired);
        Items = std::move(repaired);
    }
    const QString root = hasProject ? ProjectRoot(project) : QString();
    for (const TAIRequestQueueItem &item : Items) {
        if (item.SendingFiles.isEmpty())
            continue;
        // Tool results with images are sent as content blocks in their batch item, not as a file
        // message.
        if (item.Action == aiaToolResults && HasVisualAttachments(item.SendingFiles))
            continue;
        QString text;
        if (item.Action == aiaSummarize)
            text = strFilesAttachedDuringConversation + QStringLiteral("\n\r") + AttachedFilesList(item.SendingFiles, root);
        else
            text = FormatAIText(strIncludedFullContentOfFiles, {item.SendingFiles.size() == 1 ? strFile : strFiles}) +
                   QStringLiteral("\n\r") + AttachedFilesContent(item.SendingFiles, root);
        messages.push_back(FileContentMessage(text, item.SendingFiles, root));
    }
    // A local copy including this batch's files is used to reload content blocks. AIFilesSent
    // itself is extended below, while the files are drawn in the chat.
    QStringList filesSent = AIFilesSent;
    for (const TAIRequestQueueItem &item : Items)
        for (const QString &f : item.SendingFiles)
            AddFileSent(filesSent, f);
    const QString json = AIJsonText(BuildPromptRequest(Items, messages, c, filesSent));

    // The chat.
    if (action == aiaAsk)
        AIChat::AddToolsStatus();
    if (ShowsSelection(action) && !c.SelCode.isEmpty())
        AIChat::AddCode(c.SelCode);
    // The segment spans everything drawn for the question: the questions and the sent files.
    AIChat::BeginSegment(QStringLiteral("user_question"));
    bool showPanel = false;
    for (size_t i = 0; i < Items.size(); ++i) {
        const TAIRequestQueueItem &item = Items[i];
        const QString shown = item.ShowPrompt.isEmpty() ? CannedQuestion(item.Action) : item.ShowPrompt;
        if (!shown.isEmpty())
            AIChat::AddQuestion(shown, item.FromDialog && !item.ShowPrompt.isEmpty());
        // The title is made once, from the first item's shown text, and is kept for later
        // requests.
        if (i == 0 && AIChatHistory.GetConversationTitle().isEmpty())
            AIChatHistory.SetConversationTitle(MakeConversationTitle(shown));
        // The panel is shown when any item's action lies outside 101 to 103.
        if (item.Action < 101 || item.Action > 103)
            showPanel = true;
    }
    AIChat::ShowPanel(showPanel);
    for (const TAIRequestQueueItem &item : Items) {
        if (item.SendingFiles.isEmpty())
            continue;
        QStringList shown;
        for (const QString &f : item.SendingFiles) {
            AddFileSent(AIFilesSent, f);
            shown << AIDisplayPath(f, root);
            AIChat::SendFileSentInfo(shown.back());
        }
        AIChat::AddSentFiles(shown.join(u'|'));
    }
    AIChat::EndSegment();

    // Captured before sending. If RequestGeneration has changed by the time the answer arrives,
    // the answer is treated as cancelled.
    const quint64 generation = RequestGeneration;
    if (blocking) {
        AIChat::SendModelHint();
        THttpRequestResult result;
        if (AIEditorHooks.BlockingPrompt)
            AIEditorHooks.BlockingPrompt(json, result);
        if (generation != RequestGeneration)
            result = THttpRequestResult{-1, QString()};
        ProcessAIResult(action, result, fromDialog);
    } else {
        AIChat::ShowAbortButton();
        AIChat::SendModelHint();
        // The lambda captures by value, so it stays valid after this function returns.
        AIServerRequestAsync(json, [action, fromDialog, generation](const THttpRequestResult &Result) {
            ProcessAIResult(action, generation == RequestGeneration ? Result : THttpRequestResult{-1, QString()},
                            fromDialog);
        });
        FocusBackToEditor(false);
    }
}

void AIRequestWithMeta(const QString &Prompt, const QString &ShowPrompt, int Action, bool CanUseTools, bool FromDialog,
                       bool Blocking, const QStringList &SendingFiles, const TAIMessagesHistory &CustomMessages,
                       TAIHistoryMode HistoryMode)
{
    if (HandOff(Prompt, Action, SendingFiles))
        return;
    // Some engines, and requests that can use tools on a tool-capable engine, skip the analysis
    // and are submitted directly with an empty meta result.
    static const QStringList alwaysDirect = {QStringLiteral("OpenAI GPT-4o mini"), QStringLiteral("ChatGPT 3.5")};
    const QString engine = AIEngine;
    if (alwaysDirect.contains(engine) || (CanUseTools && AIModelSupportsTools(engine))) {
        SubmitAIRequest(Prompt, ShowPrompt, Action, TPromptMetaAnalysisResult(), CanUseTools, FromDialog, Blocking,
                        SendingFiles, CustomMessages, HistoryMode);
        return;
    }
    // A new or custom conversation replaces the history now, before the analysis. The analysis
    // request itself carries only its system prompt and any file message, not the conversation.
    if (HistoryMode == ahmNewConversation)
        SetAIConversation(TAIMessagesHistory());
    else if (HistoryMode == ahmCustom) {
        TAIMessagesHistory custom;
        for (const TAIMessage &m : CustomMessages)
            custom.push_back(CloneAIMessage(m));
        SetAIConversation(std::move(custom));
    }
    TProjectFolder project;
    const bool hasProject = LoadCurrentProject(project);
    TAIPromptContext c;
    ReadSelection(Action, project, c);
    c.Engine = engine;
    c.Language = InterfaceLanguage;
    c.Token = AccountTokenIfLoggedIn();
    AIChat::ShowPanel(false);
    TAIMessagesHistory messages;
    TAIMessage system;
    system.role = QStringLiteral("system");
    system.content = QStringLiteral("You are LLM agent analyzing user's prompt and providing meta information.");
    messages.push_back(std::move(system));
    AIChat::Clear();
    const QString root = hasProject ? ProjectRoot(project) : QString();
    if (!SendingFiles.isEmpty()) {
        const QString text = Action == aiaSummarize
                                 ? strFilesAttachedDuringConversation + QStringLiteral("\n\r") + AttachedFilesList(SendingFiles, root)
                                 : strAddedFiles + QStringLiteral("\n\r") + AttachedFilesContent(SendingFiles, root);
        messages.push_back(FileContentMessage(text, SendingFiles, root));
    }
    // Unlike the prompt request, AIFilesSent is passed unchanged, because the files are not
    // recorded as sent at this stage.
    const QString json = AIJsonText(BuildMetaRequest(Prompt, Action, c.SelCode, messages, c, AIFilesSent));
    AIChat::AddToolsStatus();
    if (ShowsSelection(Action) && !c.SelCode.isEmpty())
        AIChat::AddCode(c.SelCode);
    const QString shown = ShowPrompt.isEmpty() ? CannedQuestion(Action) : ShowPrompt;
    if (!shown.isEmpty())
        AIChat::AddQuestion(shown, FromDialog && !ShowPrompt.isEmpty());
    AIChat::ShowPanel(Action < 101 || Action > 103);
    if (!SendingFiles.isEmpty()) {
        QStringList paths;
        for (const QString &f : SendingFiles) {
            paths << AIDisplayPath(f, root);
            AIChat::SendFileSentInfo(paths.back());
        }
        AIChat::AddSentFiles(paths.join(u'|'));
    }
    // Every parameter is captured by value. After the analysis, the real request is submitted with
    // the same history mode, so DoAIRequestBatch handles new or custom conversations again.
    // Failures other than cancellation still submit, with an empty meta result.
    auto submit = [=](const THttpRequestResult &Result) {
        TPromptMetaAnalysisResult meta;
        bool mustAbort = false;
        ParseMetaAnalysis(Result, FromDialog, meta, mustAbort);
        if (!mustAbort)
            SubmitAIRequest(Prompt, ShowPrompt, Action, meta, CanUseTools, FromDialog, Blocking, SendingFiles,
                            CustomMessages, HistoryMode);
    };
    if (Blocking) {
        AIChat::SendModelHint();
        THttpRequestResult result;
        if (AIEditorHooks.BlockingMeta)
            AIEditorHooks.BlockingMeta(json, result);
        submit(result);
    } else {
        AIChat::ShowAbortButton();
        AIChat::SendModelHint();
        AIServerMetaRequestAsync(json, submit);
        FocusBackToEditor(false);
    }
}

// ---- answers

namespace {

bool IsInsufficientCredits(const QString &Text)
{
    // Only the exact text matches; any other wording or case does not.
    return Text == u"Insufficient AI credits";
}

void AskToBuyCredits(bool *Yes = nullptr)
{
    // Counts as no when there is no AskYesNo hook. The link is opened only after a yes.
    const bool yes = AIEditorHooks.AskYesNo && AIEditorHooks.AskYesNo(strAiCreditsSpentBuyMore);
    if (yes && AIEditorHooks.OpenUrl)
        AIEditorHooks.OpenUrl(QString::fromLatin1(AIBuyCreditsUrl));
    if (Yes)
        *Yes = yes;
}

QString ErrorTextOf(const THttpRequestResult &Result, const TAIJson *Answer)
{
    // By default the text is the raw body. It is replaced by "error" only when "is_error" is a
    // boolean (of either value) and "error" is a string.
    QString text = Result.Content;
    if (Answer && Answer->is_object()) {
        auto isError = Answer->find("is_error");
        auto error = Answer->find("error");
        if (isError != Answer->end() && isError->is_boolean() && error != Answer->end() && error->is_string())
            text = AIJsonString(*error);
    }
    return text;
}

QString Between(const QString &Text, const QString &Open, const QString &Close, qsizetype *Start = nullptr,
                qsizetype *End = nullptr)
{
    // Finds the first Open and then the first Close after it. Start and End are set only on
    // success and span both tags. For example, "a<x>b</x>" with "<x>" and "</x>" gives "b", Start
    // 1 and End 9. Without either tag the result is empty.
    const qsizetype a = Text.indexOf(Open);
    if (a < 0)
        return QString();
    const qsizetype b = Text.indexOf(Close, a + Open.size());
    if (b < 0)
        return QString();
    if (Start)
        *Start = a;
    if (End)
        *End = b + Close.size();
    return Text.mid(a + Open.size(), b - a - Open.size());
}

QString NormalizedForCompare(QString Path)
{
    // Only the separator is changed; case is handled by the comparisons that use this.
    Path.replace(u'/', u'\\');
    return Path;
}

} // namespace

void ProcessAIResult(int Action, const THttpRequestResult &Result, bool FromDialog)
{
    // Code -1 stands for a cancelled or abandoned request. The dialog is shown again when it still
    // exists; otherwise focus returns to the editor if it is wanted.
    if (Result.Code == -1) {
        AIChat::AddError(strRequestCancelled);
        if (FromDialog && AIEditorHooks.PromptDialogExists && AIEditorHooks.PromptDialogExists())
            ShowDialogAgain(true);
        else
            FocusBackToEditor(true);
        return;
    }
    const TAIJson answer = ParseAIJson(Result.Content);
    const bool isObject = answer.is_object();
    bool isError = false;
    if (isObject) {
        auto e = answer.find("is_error");
        isError = e != answer.end() && e->is_boolean() && e->get<bool>();
    }
    // A code other than 200, or "is_error" true, is an error. A 200 with a JSON object is an
    // answer. A 200 whose body is not an object is reported as a server response error.
    if (Result.Code != 200 || isError)
        HandleAIError(Result, isObject ? &answer : nullptr, FromDialog);
    else if (isObject)
        HandleAIAnswer(Action, answer, FromDialog);
    else {
        AIChat::AddError(strServerResponseError);
        ShowDialogAgain(FromDialog);
    }
}

void HandleAIError(const THttpRequestResult &Result, const TAIJson *Answer, bool FromDialog)
{
    const QString text = ErrorTextOf(Result, Answer);
    if (!text.isEmpty()) {
        const QString shown = strRequestError + u' ' + text;
        const QString lower = text.toLower();
        // Messages saying the conversation is too long get the compression button, so the user can
        // start RequestConversationCompression.
        if (lower.contains(QStringLiteral("conversation has become too long")) ||
            lower.contains(QStringLiteral("conversation is too long")))
            AIChat::AddErrorWithCompressionButton(shown);
        else
            AIChat::AddError(shown);
        if (IsInsufficientCredits(text))
            AskToBuyCredits();
    } else
        AIChat::AddError(strRequestError);
    ShowDialogAgain(FromDialog);
}

bool HandleAIAnswer(int Action, const TAIJson &Answer, bool FromDialog)
{
    auto response = Answer.find("response");
    auto history = Answer.find("history");
    auto credits = Answer.find("remaining_credits");
    const char *missing = nullptr;
    // The three keys are checked in order and the first bad one is traced. A missing or wrongly
    // typed key rejects the whole answer before anything changes.
    if (response == Answer.end() || !response->is_string())
        missing = "response";
    else if (history == Answer.end() || !history->is_array())
        missing = "history";
    else if (credits == Answer.end() || !credits->is_number_integer())
        missing = "remaining_credits";
    if (missing) {
        AIChat::AddError(strServerResponseError);
        AITrace(QStringLiteral("Missing key: ") + QLatin1String(missing));
        return false;
    }
    AICreditsLeft = int(credits->get<long long>());
    auto spent = Answer.find("credits_spent");
    AICreditsSpent = spent != Answer.end() && spent->is_number_integer() ? int(spent->get<long long>()) : 0;
    QString text = AIJsonString(*response);
    auto thoughtIt = Answer.find("thought");
    const QString thought = thoughtIt != Answer.end() ? AIJsonString(*thoughtIt) : QString();
    auto toolIt = Answer.find("tool_use");
    const QString toolUse = toolIt != Answer.end() ? AIJsonString(*toolIt) : QString();

    // The server's history is parsed non-strictly. Entries that are not objects are skipped.
    TAIMessagesHistory fresh;
    for (const TAIJson &o : *history)
        if (o.is_object())
            fresh.push_back(AIMessageFromJson(o, false));
    auto meta = Answer.find("meta");
    // Answer-level "meta" is attached to the last message, and only when there is one.
    if (meta != Answer.end() && meta->is_object() && !fresh.empty())
        fresh.back().meta = *meta;

    if (Action == aiaSummarize) {
        TProjectFolder project;
        const bool hasProject = LoadCurrentProject(project);
        const QString root = hasProject ? ProjectRoot(project) : QString();
        QStringList reattach, reasons;
        qsizetype s = 0, e = 0;
        // s and e are set only when both tags are found, so the removal below is skipped when the
        // closing tag is missing.
        const QString block = Between(text, QStringLiteral("<attached_files>"), QStringLiteral("</attached_files>"), &s, &e);
        if (text.contains(QStringLiteral("<attached_files>"))) {
            if (e > s)
                text.remove(s, e - s);
            qsizetype from = 0;
            for (;;) {
                const qsizetype a = block.indexOf(QStringLiteral("<file "), from);
                if (a < 0)
                    break;
                const qsizetype b = block.indexOf(QStringLiteral("</file>"), a);
                if (b < 0)
                    break;
                const QString element = block.mid(a, b - a);
                from = b + 7;
                const QString relevance = Between(element, QStringLiteral("relevance=\""), QStringLiteral("\""));
                const QString purpose = Between(element, QStringLiteral("purpose=\""), QStringLiteral("\""));
                const qsizetype gt = element.indexOf(u'>');
                // The path is the element text after its first '>', trimmed. Only essential files
                // with a path are considered for re-attaching.
                const QString path = gt < 0 ? QString() : element.mid(gt + 1).trimmed();
                if (relevance != u"essential" || path.isEmpty())
                    continue;
                // Three forms are compared without case: relative, whole, and joined to the root.
                // For example, with root "C:/proj" and path "/src/a.cpp", the sent file
                // "C:\proj\src\a.cpp" matches the rooted form "C:\proj\src\a.cpp".
                const QString whole = NormalizedForCompare(path);
                QString p = whole;
                if (p.startsWith(u'\\'))
                    p.remove(0, 1);
                const QString rooted = NormalizedForCompare(root + u'/') + p;
                // Absolute paths here begin with the separator: compared whole too.
                const bool counts = std::any_of(AIFilesSent.begin(), AIFilesSent.end(), [&](const QString &f) {
                    const QString n = NormalizedForCompare(f);
                    return n.compare(p, Qt::CaseInsensitive) == 0 || n.compare(whole, Qt::CaseInsensitive) == 0 ||
                           (!root.isEmpty() && n.compare(rooted, Qt::CaseInsensitive) == 0);
                });
                if (!counts)
                    continue;
                reattach << path;
                reasons << (purpose.isEmpty() ? strPreviouslyAttachedFile : purpose);
            }
        }
        // The conversation becomes a system prompt plus one assistant message with the summary,
        // taken from the last history message. After this, only the re-attached files count as
        // sent.
        AIChat::Clear();
        TAIMessagesHistory conversation;
        TAIMessage system;
        system.role = QStringLiteral("system");
        system.content = BuildAISystemPrompt(aiaChat, false, TPromptMetaAnalysisResult(), QString(), project, QString());
        conversation.push_back(std::move(system));
        TAIMessage assistant;
        assistant.role = QStringLiteral("assistant");
        if (!fresh.empty())
            assistant.content = fresh.back().content;
        conversation.push_back(std::move(assistant));
        SetAIConversation(std::move(conversation));
        FreeAIMessages(fresh);
        AIFilesSent = reattach;
        QString summary;
        qsizetype ss = 0, se = 0;
        // The summary tag is searched raw and HTML-escaped; the first form that has both tags
        // wins. It is shown in the chat and removed from the stored assistant message at position
        // 1.
        for (const auto &[open, close] : {std::pair{QStringLiteral("<display_summary>"), QStringLiteral("</display_summary>")},
                                          std::pair{QStringLiteral("&lt;display_summary&gt;"),
                                                    QStringLiteral("&lt;/display_summary&gt;")}}) {
            if (text.indexOf(open) < 0 || text.indexOf(close) < 0)
                continue;
            summary = Between(text, open, close);
            QString &content = AIConversation[1].content;
            if (Between(content, open, close, &ss, &se), se > ss)
                content.remove(ss, se - ss);
            break;
        }
        AIChat::ShowPanel(false);
        AIChat::AddResponse(QStringLiteral(
            "<div class=\"compression-success\">&#x2714; Conversation summarized and ready to continue</div>"));
        if (!summary.isEmpty())
            AIChat::AddResponse(summary);
        // The paths and reasons are sent to the chat as JSON inside <context_request> tags.
        if (!reattach.isEmpty())
            AIChat::AddResponse(QStringLiteral("<context_request>") + ContextRequestJson(reattach, reasons) +
                                QStringLiteral("</context_request>"));
    } else {
        // For ordinary answers, the server's history replaces the conversation. The message count
        // is synced before the answer is drawn, so its display events get the new last index.
        SetAIConversation(std::move(fresh));
        AIChat::BeginSegment(QStringLiteral("assistant_response"));
        AIChat::ShowPanel(false);
        AIChatHistory.SyncWithAPIMessageCount(int(AIConversation.size()), int(AIFilesSent.size()));
        if (!thought.isEmpty())
            AIChat::AddThought(thought);
        AIChat::AddResponse(text);
        AIChat::EndSegment();
    }
    // Tool calls are handed to the chat inside their own segment, unless the user cancelled the
    // round.
    if (!toolUse.isEmpty()) {
        if (AIRoundCancelledByUser)
            AITrace(QStringLiteral("Tool calls skipped: round was cancelled by user"));
        else {
            AIChat::BeginSegment(QStringLiteral("tool_interaction"));
            if (AIChatHooks.ProcessToolsRequest)
                AIChatHooks.ProcessToolsRequest(toolUse);
            AIChat::EndSegment();
        }
    }
    // The conversation is saved after every accepted answer.
    SaveAIConversation();
    const QString engine = AIEngine;
    // 200000 or more estimated tokens give the severe warning. Otherwise, more than 60 estimated
    // credits together with more than 60 credits spent on this answer give the mild one.
    if (EstimateHistoryTokens(engine, AIConversation) >= 200000)
        AIChat::ShowLongWarning(CountUserMessages(AIConversation), true);
    else if (EstimateHistoryCredits(engine, AIConversation) > 60 && AICreditsSpent > 60)
        AIChat::ShowLongWarning(CountUserMessages(AIConversation), false);

    if (!EditorActive())
        return true;
    // The code actions take the first code block of the last assistant message. Nothing is applied
    // when there is none.
    if (Action == aiaWrite || Action == aiaModify || Action == aiaSimplify || Action == aiaComment) {
        if (AIConversation.empty() || AIConversation.back().role != u"assistant")
            return true;
        QString language, code;
        if (!ExtractCodeBlock(AIConversation.back().content, language, code))
            return true;
        if (Action == aiaWrite) {
            // For writing, the preview is asked with no language and not shown. Without the hook,
            // the code is inserted as it is.
            const std::optional<QString> passed =
                AIEditorHooks.PreviewCode ? AIEditorHooks.PreviewCode(code, QString(), false) : std::optional<QString>(code);
            if (passed && AIEditorHooks.ReplaceSelection)
                AIEditorHooks.ReplaceSelection(*passed);
            if (AIEditorHooks.SetEditorFocus)
                AIEditorHooks.SetEditorFocus();
        } else {
            // The code always goes through the preview window (which adapts
            // it to the editor); the window is shown when AIShowPreview is on.
            std::optional<QString> confirmed;
            // Without a preview hook, the code is applied only when the preview setting is off. If
            // the preview rejects the code, the dialog is shown again.
            if (AIEditorHooks.PreviewCode)
                confirmed = AIEditorHooks.PreviewCode(code, language, AIShowPreview);
            else if (!AIShowPreview)
                confirmed = code;
            if (confirmed) {
                if (AIEditorHooks.ReplaceSelection)
                    AIEditorHooks.ReplaceSelection(*confirmed);
                if (AIEditorHooks.SetEditorFocus)
                    AIEditorHooks.SetEditorFocus();
            } else if (AIEditorHooks.PreviewCode)
                ShowDialogAgain(FromDialog);
        }
    } else
        FocusBackToEditor(true);
    return true;
}

QString ContextRequestJson(const QStringList &Paths, const QStringList &Reasons)
{
    TAIJson o = TAIJson::object();
    o["category"] = "codebase_dependent";
    TAIJson files = TAIJson::array();
    for (qsizetype i = 0; i < Paths.size(); ++i)
        files.push_back(TAIJson::object({{"path", Std(Paths[i])}, {"reason", Std(Reasons.value(i))}}));
    o["files"] = std::move(files);
    return AIJsonText(o);
}

TPromptMetaAnalysisResult ParseMetaAnalysisText(const QString &Analysis)
{
    QString text = Analysis;
    // Line ends are unified to CR. Each value runs from its label to the next CR and is trimmed,
    // so "* Project files: essential\r" gives "essential". A missing label, or one on a last line
    // with no line end, gives an empty value.
    text.replace(u'\n', u'\r');
    auto field = [&](const char *Label) {
        const QString label = QString::fromLatin1(Label);
        const qsizetype a = text.indexOf(label);
        if (a < 0)
            return QString();
        const qsizetype b = text.indexOf(u'\r', a + label.size());
        if (b < 0)
            return QString();
        return text.mid(a + label.size(), b - a - label.size()).trimmed();
    };
    TPromptMetaAnalysisResult m;
    m.QuestionNature = field("Question nature:");
    m.QuestionTask = field("Question task:");
    m.QuestionScope = field("Question scope:");
    m.ProgrammingLanguage = field("Programming language detection:");
    m.CurrentFilenameNeeded = field("Current filename:");
    m.CurrentTagnameNeeded = field("Current tag name:");
    m.CurrentFileSourceNeeded = field("Full source of current file:");
    m.CurrentFunctionSourceNeeded = field("Full source of current function:");
    m.CurrentHeadersNeeded = field("List of headers in current file:");
    m.ProjectFilesNeeded = field("Project files:");
    m.RelatedFilesNeeded = field("Related files:");
    return m;
}

void ParseMetaAnalysis(const THttpRequestResult &Result, bool FromDialog, TPromptMetaAnalysisResult &Meta,
                       bool &MustAbort)
{
    // MustAbort is set only on cancellation, or when the user agrees to buy credits. Other
    // failures show an error, leave Meta empty, and let the caller go on. Exceptions are
    // swallowed.
    Meta = TPromptMetaAnalysisResult();
    MustAbort = false;
    if (Result.Code == -1) {
        AIChat::AddError(strRequestCancelled);
        ShowDialogAgain(FromDialog);
        MustAbort = true;
        return;
    }
    try {
        const TAIJson answer = ParseAIJson(Result.Content);
        if (Result.Code == 200) {
            if (!answer.is_object()) {
                AIChat::AddError(strServerResponseError);
                return;
            }
            auto analysis = answer.find("analysis");
            if (analysis == answer.end() || !analysis->is_string()) {
                AIChat::AddError(strServerResponseError);
                return;
            }
            Meta = ParseMetaAnalysisText(AIJsonString(*analysis));
            return;
        }
        const QString text = ErrorTextOf(Result, answer.is_object() ? &answer : nullptr);
        if (text.isEmpty()) {
            AIChat::AddError(strRequestError);
            return;
        }
        AIChat::AddError(strRequestError + u' ' + text);
        if (IsInsufficientCredits(text)) {
            bool yes = false;
            AskToBuyCredits(&yes);
            MustAbort = yes;
        }
    } catch (...) {
    }
}

int EstimateHistoryTokens(const QString &Model, const TAIMessagesHistory &Messages)
{
    // Content, tool calls and tool responses are all counted. The sum is kept in 64 bits and
    // capped at INT_MAX.
    qint64 total = 0;
    for (const TAIMessage &m : Messages) {
        total += EstimateTokens(m.content, Model);
        if (HasToolUse(m))
            total += EstimateTokens(AIJsonText(*m.tool_use), Model);
        if (m.tool_response && m.tool_response->is_array() && !m.tool_response->empty())
            total += EstimateTokens(AIJsonText(*m.tool_response), Model);
    }
    return int(std::min<qint64>(total, INT_MAX));
}

int EstimateHistoryCredits(const QString &Model, const TAIMessagesHistory &Messages)
{
    // Credits are estimated for the history as input only, with zero output tokens.
    return EstimateCredits(Model, EstimateHistoryTokens(Model, Messages), 0);
}

void RequestConversationCompression()
{
    // The prompt is built from the whole conversation and the files sent. It goes to the front of
    // the queue with a custom history of one system message, so DoAIRequestBatch replaces the
    // conversation with it. Inside an open tool round it is refused.
    if (AIConversation.empty())
        return;
    TAIMessage system;
    system.role = QStringLiteral("system");
    system.content = QStringLiteral("You are AI assistant");
    EnqueueAIRequestFirst(ConversationCompressionPrompt(AIConversation, AIFilesSent), strSummarizingConversation,
                          aiaSummarize, TPromptMetaAnalysisResult(), false, false, false, {}, {system}, ahmCustom);
}
