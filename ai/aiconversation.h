#pragma once
// The AI conversation: one message record whose JSON values keep their
// member order, the one current conversation of the process and the files
// sent in it, the request record every AI request travels in, and the
// operations other parts of the assistant build on (copying, replacing,
// cutting back to an edited question, the plain transcript, the title).
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

using TAIJson = nlohmann::ordered_json;

// JSON texts and values to and from QString (UTF-8).
TAIJson ParseAIJson(const QString &Text); // discarded value when it does not parse
QString AIJsonText(const TAIJson &Value); // compact, UTF-8 kept
std::string AIJsonStd(const QString &Text);
QString AIJsonString(const TAIJson &Value); // the string of a string value, else empty

struct TAIMessage
{
    QString role;
    QString content;
    std::optional<TAIJson> tool_use;      // array
    std::optional<TAIJson> tool_response; // array
    QString thought;
    std::optional<TAIJson> thinking_blocks; // array
    QStringList attached_files;
    QString attached_files_base;
    bool is_file_content = false;
    std::optional<TAIJson> meta;        // object
    std::optional<TAIJson> client_meta; // object
};
using TAIMessagesHistory = std::vector<TAIMessage>;

// The current conversation and the full paths of the files sent in it.
extern TAIMessagesHistory AIConversation;
extern QStringList AIFilesSent;

int CountUserMessages(const TAIMessagesHistory &Messages);
void FreeAIMessageObjects(TAIMessage &Message);
void FreeAIMessages(TAIMessagesHistory &Messages);
TAIMessage CloneAIMessage(const TAIMessage &Source);
// The new array becomes the conversation (nothing when it is the current
// array itself).
void SetAIConversation(TAIMessagesHistory &&NewMessages);
TAIMessagesHistory CopyAIConversationPrefix(int Count);
// The conversation before the question the user edits in the chat: Index is
// its 0-based number among the questions shown (file-content and tool-result
// messages not counted), Text what it said when shown.
TAIMessagesHistory AIConversationBeforeUserMessage(const QString &Text, int Index);
QString AIConversationTranscript(const TAIMessagesHistory &Messages);
QString MakeConversationTitle(const QString &Text);

// Request actions.
enum : int {
    aiaAsk = 0,
    aiaWrite = 1,
    aiaModify = 2,
    aiaCheck = 3,
    aiaExplain = 4,
    aiaSimplify = 5,
    aiaComment = 6,
    aiaChat = 100,
    aiaAddedFiles = 101,
    aiaToolResults = 102,
    aiaSummarize = 103,
};
QString AIActionName(int Action);
// An interface text with "%s" / "%d" places filled in order.
QString FormatAIText(const QString &Format, const QStringList &Args);

enum TAIHistoryMode { ahmNewConversation, ahmContinueLast, ahmCustom };

// The meta analysis of a prompt (all empty when none was made).
struct TPromptMetaAnalysisResult
{
    QString QuestionNature, QuestionTask, QuestionScope, ProgrammingLanguage, CurrentFilenameNeeded,
        CurrentTagnameNeeded, CurrentFileSourceNeeded, CurrentFunctionSourceNeeded, CurrentHeadersNeeded,
        ProjectFilesNeeded, RelatedFilesNeeded;
};

// One AI request, queued or sent.
struct TAIRequestQueueItem
{
    QString Prompt;
    QString ShowPrompt;
    int Action = 0;
    TPromptMetaAnalysisResult Meta;
    bool CanUseTools = false;
    bool FromDialog = false;
    bool Blocking = false;
    QStringList SendingFiles;
    TAIMessagesHistory CustomMessages;
    TAIHistoryMode HistoryMode = ahmNewConversation;
};
using TAIRequestQueue = std::vector<TAIRequestQueueItem>;

// Waiting requests, the head first; guarded by AIRequestLock (qf_ai.h).
extern TAIRequestQueue AIRequestQueue;
// The chat carries out a change found in an answer on the main thread.
extern bool AIActionInProgress;
