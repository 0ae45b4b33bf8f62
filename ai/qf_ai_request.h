#pragma once
// AI requests from start to answer: the dispatch every request enters (agent
// hand-off, the open tool round, send now or queue), the JSON documents the
// service receives ("ai-prompt", "ai-meta-analysis"), and what is done with
// the answer (the conversation replaced and stored, the chat told, the code
// of a code action put into the editor).
//
// Everything here runs on the main thread. The chat page, the editor and the
// windows are reached through the hooks below, which the program installs.
#include "aiconversation.h"
#include "aihttp.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The chat panel, as far as requests and answers use it.
struct TAIChatHooks
{
    std::function<bool()> Exists;
    // Creates the panel when needed; Show: bring it into view.
    std::function<void(bool Show)> ShowAIChatPanel;
    // One command to the chat page (also recorded for the display file).
    std::function<void(const QString &Command, const QString &Data)> Send;
    // The tool round of the chat.
    std::function<bool()> HasOpenRound;
    std::function<void(const QString &Reason)> CancelRoundSilently;
    std::function<void(const QString &Prompt, const QString &ShowPrompt, int Action, const QStringList &Files,
                       bool FromDialog, bool DenyPending)>
        ReplyInsteadOfRound;
    std::function<bool()> RoundHasRunningSlots;
    std::function<void(const QString &ToolUse)> ProcessToolsRequest;
};
extern TAIChatHooks AIChatHooks;

// The editor and the windows around a request.
struct TAIEditorHooks
{
    std::function<bool()> EditorActive;
    // The selection for Action (snapped to the line start unless Action is 1
    // or 100-102), the document's full file name and the selection's top
    // line (0-based; -1 without a selection).
    std::function<void(int Action, QString &Code, QString &FileName, int &Line)> SelectedCode;
    std::function<bool()> NeedFocusToEditor;
    std::function<void()> SetEditorFocus;
    // The keyboard focus is in the chat panel or the visible prompt dialog.
    std::function<bool()> InputHasFocus;
    std::function<bool()> PromptDialogExists;
    // The chat panel and the prompt dialog shown again after a failure.
    std::function<void()> ShowPromptDialogAgain;
    // Blocking requests under the wait window.
    std::function<void(const QString &Json, THttpRequestResult &Result)> BlockingPrompt;
    std::function<void(const QString &Json, THttpRequestResult &Result)> BlockingMeta;
    // The credits question (Yes: true) and the buy page.
    std::function<bool(const QString &Text)> AskYesNo;
    std::function<void(const QString &Url)> OpenUrl;
    // The selection replaced (the caret's place when nothing is selected).
    std::function<void(const QString &Code)> ReplaceSelection;
    // The change preview: the confirmed text, nothing when cancelled. Show
    // false: the code only passes through it.
    std::function<std::optional<QString>(const QString &Code, const QString &Language, bool Show)> PreviewCode;
    // The selected coding agent takes the prompt (true: nothing more to do).
    std::function<bool(const QString &Prompt, int Action, const QStringList &Files)> AgentHandOff;
    // AI content or file searches are running.
    std::function<bool()> SearchesRunning;
};
extern TAIEditorHooks AIEditorHooks;

// Credits of the last answer.
extern int AICreditsSpent;
// The page where AI credits are bought.
extern const char AIBuyCreditsUrl[];

// ---- the chat page's commands
// Answers of an older format carry file changes as tags (escaped in the
// answer HTML): "<write_to_ide_file_content" or "<apply_diff_content".
bool HasFileTagsText(const QString &Html);
// Carries out the file tags of an answer (ProcessFileTagsHook, installed by
// the file tools): Html becomes the text to show, and a follow-up prompt it
// gives is queued first, unless the user aborted meanwhile. Skipped while
// the round was cancelled by the user; the action-in-progress mark is set
// meanwhile and cleared after, also after an error.
void ProcessResponseTags(QString &Html);
extern std::function<void(QString &Html, QString &Prompt)> ProcessFileTagsHook;
// Whether a command sent to the chat page is recorded in the conversation's
// display events (all but the transient ones: the home screen, the
// translations, the busy and long-conversation marks, restoring, errors,
// round updates and streamed parts).
bool IsRecordedChatCommand(const QString &Command);
// The "add_tools_status" text: "All tools disabled", the engine's lack of
// tools, or "Tools:" and the kinds allowed.
QString ToolsStatusText();
namespace AIChat {
// One command to the page, recorded while the history records and the
// command is one that is recorded.
void Send(const QString &Command, const QString &Data);
void Clear();
void StartHistoryRecording();
void AddToolsStatus();
void AddCode(const QString &Code);
void AddQuestion(const QString &Text, bool Editable);
void AddError(const QString &Text);
void AddErrorWithCompressionButton(const QString &Text);
void AddThought(const QString &Text);
void AddResponse(const QString &Html);
void UpdatePartialResponse(const QString &Html);
void UpdatePartialThought(const QString &Text);
void BeginSegment(const QString &Type);
void EndSegment();
// "20|" and the hint to switch to a faster model (empty unless the selected
// model is the slow one).
QString FasterModelHint();
void ShowAbortButton();
void SendModelHint();
void SendFileSentInfo(const QString &Path);
void AddSentFiles(const QString &Paths);
void SendFileValidationResult(const QString &Paths);
void SendSelectionStatus(bool HasSelection);
void ShowLongWarning(int UserMessages, bool Severe);
void ShowPanel(bool Show);
} // namespace AIChat

// ---- dispatch
void SubmitAIRequest(const QString &Prompt, const QString &ShowPrompt, int Action, const TPromptMetaAnalysisResult &Meta,
                     bool CanUseTools, bool FromDialog, bool Blocking, const QStringList &SendingFiles,
                     const TAIMessagesHistory &CustomMessages, TAIHistoryMode HistoryMode);
void EnqueueAIRequest(const QString &Prompt, const QString &ShowPrompt, int Action, const TPromptMetaAnalysisResult &Meta,
                      bool CanUseTools, bool FromDialog, bool Blocking, const QStringList &SendingFiles,
                      const TAIMessagesHistory &CustomMessages, TAIHistoryMode HistoryMode);
void EnqueueAIRequestFirst(const QString &Prompt, const QString &ShowPrompt, int Action,
                           const TPromptMetaAnalysisResult &Meta, bool CanUseTools, bool FromDialog, bool Blocking,
                           const QStringList &SendingFiles, const TAIMessagesHistory &CustomMessages,
                           TAIHistoryMode HistoryMode);
void PumpAIRequestQueue();
bool RouteIntoOpenRound(const QString &Prompt, const QString &ShowPrompt, int Action, bool FromDialog,
                        const QStringList &SendingFiles, TAIHistoryMode HistoryMode);
bool IsAIBusy();
bool AIInputHasFocus();

// ---- requests
void AIRequestWithMeta(const QString &Prompt, const QString &ShowPrompt, int Action, bool CanUseTools, bool FromDialog,
                       bool Blocking, const QStringList &SendingFiles, const TAIMessagesHistory &CustomMessages,
                       TAIHistoryMode HistoryMode);
void SendAIRequest(const QString &Prompt, const QString &ShowPrompt, int Action, const TPromptMetaAnalysisResult &Meta,
                   bool CanUseTools, bool FromDialog, bool Blocking, const QStringList &SendingFiles,
                   const TAIMessagesHistory &CustomMessages, TAIHistoryMode HistoryMode);
void DoAIRequestBatch(TAIRequestQueue Items);
void FillAIRequestQueueItem(const QString &Prompt, const QString &ShowPrompt, int Action, TAIRequestQueueItem &Item,
                            bool CanUseTools, bool FromDialog, const QStringList &SendingFiles,
                            TAIHistoryMode HistoryMode);
void EnqueueAIRequests(const TAIRequestQueue &Items);
void TakeQueuedUserRequests(TAIRequestQueue &Out);
void RepairToolRound(const TAIRequestQueue &Queue, const TAIMessagesHistory &History, TAIRequestQueue &OutQueue);
QString MakeToolResultJSON(const QString &ToolUseId, const QString &Name, const QString &Content, bool IsError);
// The batch from the last item that starts a new or custom conversation on.
TAIRequestQueue TrimBatchToLastNewConversation(const TAIRequestQueue &Items);

// What a prompt request sends besides the messages.
struct TAIPromptContext
{
    QString SelCode;
    QString SelFileName;  // shortened
    int SelLine = -1;     // 0-based top line; sent only when above 0
    bool ToolsOn = false;
    QString ToolsJson;    // filtered list
    QString Engine;
    QString Language;
    QString Token;
};
// One message object of a request.
TAIJson AIMessageRequestJson(const TAIMessage &Message, const QStringList &FilesSent);
TAIJson BuildPromptRequest(const TAIRequestQueue &Items, const TAIMessagesHistory &Messages,
                           const TAIPromptContext &Context, const QStringList &FilesSent);
TAIJson BuildMetaRequest(const QString &Prompt, int Action, const QString &SelCode, const TAIMessagesHistory &Messages,
                         const TAIPromptContext &Context, const QStringList &FilesSent);
QString MetaAnalysisInstruction();

// ---- answers
void ProcessAIResult(int Action, const THttpRequestResult &Result, bool FromDialog);
void HandleAIError(const THttpRequestResult &Result, const TAIJson *Answer, bool FromDialog);
// False (and the chat error) when a required member is missing.
bool HandleAIAnswer(int Action, const TAIJson &Answer, bool FromDialog);
void ParseMetaAnalysis(const THttpRequestResult &Result, bool FromDialog, TPromptMetaAnalysisResult &Meta,
                       bool &MustAbort);
// The meta analysis text's fields.
TPromptMetaAnalysisResult ParseMetaAnalysisText(const QString &Analysis);
// The "<context_request>" JSON of a summary's re-attach list.
QString ContextRequestJson(const QStringList &Paths, const QStringList &Reasons);
int EstimateHistoryTokens(const QString &Model, const TAIMessagesHistory &Messages);
int EstimateHistoryCredits(const QString &Model, const TAIMessagesHistory &Messages);

void RequestConversationCompression();

// The answers that arrive from now on for requests sent before belong to an
// abandoned conversation: they are taken as cancelled.
void AbandonRunningRequests();
