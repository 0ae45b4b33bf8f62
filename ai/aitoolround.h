#pragma once
// The tool round of the chat: when an answer asks for tools, every call
// becomes a slot shown as a card. Calls that need the user's consent wait
// for a decision on their card, the others run at once; once every slot has
// ended, the results (and any reply typed meanwhile) go back to the service
// as one batch of queued requests. A round also ends without sending when
// the user aborts, clears or edits the chat, or a new conversation starts.
//
// Everything here runs on the main thread. The chat page, the prompt dialog
// and the tools are reached through TAIToolRoundHooks, which the program
// installs; without a page the round still runs (tests drive it directly).
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

enum TToolConsent { tcAuto, tcAsk, tcInvalid, tcNone, tcChoice };
enum TToolSlotState { tsPending, tsRunning, tsDone, tsDenied, tsDeniedReplied, tsError, tsStopped, tsCancelled };

// "auto", "ask", ...; "pending", "running", ... (the page's names).
QString ToolConsentName(TToolConsent Consent);
QString ToolSlotStateName(TToolSlotState State);
bool IsFinalSlotState(TToolSlotState State);
// A file link for a card: the path relative to the current project's folder
// when it lies there, else the full path, so that following it finds the file
// whatever document is active.
QString AIToolFileLink(const QString &FullPath);

struct TToolRoundSlot
{
    QString ToolCallId;
    QString FunctionName;
    QString Arguments = QStringLiteral("{}");
    QString RequestJson;
    TToolConsent Consent = tcAsk;
    TToolSlotState State = tsPending;
    QString Message;
    QString Title;
    QStringList Options;
    bool CanStop = false;
    QString ResultJson;
    QString DisplayStatus;
    QStringList AttachFiles;
};

class TToolRound
{
public:
    QString Id;
    int Generation = 0;
    std::vector<TToolRoundSlot> Slots;
    bool HasReply = false;
    QString ReplyPrompt, ReplyShowPrompt;
    int ReplyAction = 0;
    QStringList ReplyFiles;
    bool ReplyFromDialog = false;

    // The first slot with that id; -1 for none or an empty id.
    int IndexOf(const QString &ToolCallId) const;
    // No slot is pending or running (true without slots).
    bool AllTerminal() const;
    int PendingCount() const;
    int RunningCount() const;
};

// One call handed to the AI tools once it may run. Finish ends its slot
// (ignored once the round of Generation is gone).
struct TAIToolCall
{
    int Generation = 0;
    QString ToolCallId;
    QString FunctionName;
    QJsonObject Arguments;
    bool InvalidRequest = false;
    std::function<void(const QStringList &Files, const QString &DisplayStatus, bool IsError, const QString &Content)>
        Finish;
};

// What the rounds need outside themselves.
struct TAIToolRoundHooks
{
    // One command to the chat page; Record: kept in the conversation's
    // display events (queued to the page), else sent to the page directly.
    std::function<void(const QString &Command, const QString &Data, bool Record)> Send;
    // A chat error line ("addError").
    std::function<void(const QString &Text)> AddError;
    // The prompt dialog on its follow-up tab (the "reply" card action).
    std::function<void()> ShowReplyPrompt;
    // The prompt dialog in callback mode: Submit gets the text and files.
    std::function<void(const QString &Caption, const QString &Placeholder,
                       std::function<void(const QString &Text, const QStringList &Files)> Submit)>
        AskText;
    // The current project's root folder (empty without a project).
    std::function<QString()> ProjectRoot;
    // The full file name of the active document (empty without one).
    std::function<QString()> ActiveDocumentFile;
    // The file tools, searches and IDE information: true when the tool is
    // known and has taken the call (it calls Finish, now or later).
    std::function<bool(const TAIToolCall &Call)> RunTool;
    // Asks the running content or glob search with that key to stop; false
    // when none runs.
    std::function<bool(const QString &ToolCallId)> StopSearch;
    std::function<void()> StopAllSearches;
    // A file is being changed by another call of this round.
    std::function<bool(const QString &FileName)> FileInProgress;
    std::function<bool()> ProgramClosing;
};
extern TAIToolRoundHooks AIToolRoundHooks;

// The names of the tools the last request offered the AI (empty when it
// offered none: tools switched off, every kind not allowed, a model without
// tools). A call of one of the AI tools outside this list never runs.
extern QStringList AIOfferedTools;

// "gen_" and eight upper-case hex digits from the call's JSON text.
QString MakeToolCallId(const QString &CallJson);
// An array member, also when the AI sent the array as its JSON text (which
// then replaces the member in Args).
bool GetJsonArrayParam(QJsonObject &Args, const QString &Name, QJsonArray &Arr);
// Empty, ".", "./" or ".\" after trimming.
bool IsRootPathArg(const QString &Path);
// Fills the card texts, options, stop mark and consent of Slot.
void DescribeToolCall(const QJsonObject &Call, TToolRoundSlot &Slot);

// The chat's tool rounds (one open round at most).
class TAIToolRounds
{
public:
    struct TDeferred
    {
        QString Action, CommandJson;
    };

    void ProcessToolsRequest(const QString &RequestJson);
    bool HasOpenRound() const { return FRound != nullptr; }
    bool RoundHasRunningSlots() const { return FRound && FRound->RunningCount() > 0; }
    void CancelRoundSilently(const QString &Why);
    void ReplyInsteadOfRound(const QString &Prompt, const QString &ShowPrompt, int Action, const QStringList &Files,
                             bool FromDialog, bool DenyPending);
    void HandleRoundAction(const QString &Action, const QString &RoundId, const QString &ToolCallId);
    void AbortRound();
    // The first step of the chat's 100 ms queue timer.
    void SubmitResolvedRound();
    void FinishSlot(int Generation, const QString &ToolCallId, const QStringList &Files, const QString &DisplayStatus,
                    bool IsError, const QString &Content, const QString &FunctionName);
    void SetSlotResult(int Generation, const QString &ToolCallId, TToolSlotState State, const QStringList &Files,
                       const QString &DisplayStatus, const QString &ResultJson);
    // Runs a call with "allow" or "choice_" + option index.
    void ExecuteToolAction(const QString &Action, const QString &CommandJson);
    // A file-changing tool has finished: the calls that waited run in order.
    void RunDeferredToolActions();
    void DenySlotsWithMessage(const QStringList &Ids, const QString &Text, const QStringList &Files);
    // "round_show" straight to the page (after a replay).
    void SendRoundShowDirect();

    const TToolRound *Round() const { return FRound.get(); }
    int Generation() const { return FRoundGeneration; }
    bool SubmitPending() const { return FRoundSubmitPending; }
    const std::vector<TDeferred> &DeferredToolActions() const { return FDeferred; }
    // "deciding", "executing" or "sending".
    QString RoundPhase() const;
    QJsonObject SlotToJson(const TToolRoundSlot &Slot, bool Full) const;

private:
    void StartToolRound(const QJsonArray &Calls);
    void RunAutoSlot(int Index);
    void ApproveSlot(int Index, const QString &Action);
    void DenySlot(int Index, const QString &Content, const QStringList &Files, const QString &DisplayStatus,
                  TToolSlotState State);
    void StopSlot(int Index);
    void OpenDenyMessagePrompt(const QStringList &Ids);
    void CheckRoundResolved();
    void CloseRoundWithoutSending(const QString &Reason, const QString &Why);
    void DropRound();
    void InlineReplyFiles(QString &Text, QStringList &Files);
    void SendRoundShow(bool Direct);
    void SendRoundUpdate(int Index);
    void SendRoundClose(const QString &Reason);
    void Send(const QString &Command, const QJsonObject &Data, bool Record);
    void RunChoice(int Gen, const QString &Id, const QJsonObject &Call, const QString &Action);
    void RunAllowed(int Gen, const QString &Id, const QJsonObject &Call, const QString &Action);

    std::unique_ptr<TToolRound> FRound;
    int FRoundGeneration = 0;
    bool FRoundSubmitPending = false;
    std::vector<TDeferred> FDeferred;
};

// A recorded display event as a replay sends it: false for events that are
// not replayed (errors, transient marks, and the cards of the open round,
// which is drawn afresh afterwards). A stored "tools_request_command" is
// always replayed with "dontSendResponse" true, so that a replay never sends
// tool requests again.
bool ReplayedEventData(const QString &Command, const QString &Data, QString &Out);

// Empties the chat and starts a new conversation; the old one stays stored
// under its file.
void ClearAIChat();
// Sends an edited question again: the open round ends, the conversation so
// far is stored, the chat drops the question (0-based MessageIndex among the
// user's questions) and everything after it, and the new text goes out: as a
// new conversation for the first question, else continuing the conversation
// cut back before it.
void ResendEditedAIMessage(const QString &OldText, int MessageIndex, const QString &NewText,
                           const QStringList &Files);

// The chat's one set of rounds.
TAIToolRounds &AIToolRounds();
