// AI requests and answers: the documents sent (member order, selection,
// tools), batches and the queue, repairs of a tool round, what an answer or
// an error does, the meta analysis, the system prompt and the tool filter.
#include "aisystemprompt.h"
#include "aitooldefs.h"
#include "constants.h"
#include "projects.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"
#include "startup.h"
#include "uitexts.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

QStringList Keys(const TAIJson &O)
{
    QStringList k;
    for (auto it = O.begin(); it != O.end(); ++it)
        k << QString::fromStdString(it.key());
    return k;
}

// Builds a queue item through FillAIRequestQueueItem, the same filler the program uses, so an
// item's fields match what a real enqueue would hold. Only the action, history mode and prompt
// vary; the prompt defaults to "p".
TAIRequestQueueItem Item(int Action, TAIHistoryMode Mode, const QString &Prompt = QStringLiteral("p"))
{
    TAIRequestQueueItem i;
    FillAIRequestQueueItem(Prompt, QString(), Action, i, true, false, {}, Mode);
    return i;
}

// The chat page's commands, recorded.
class ChatRecorder : public ::testing::Test
{
protected:
    // The old SettingsFolder is saved before it is overwritten so TearDown can put it back. Files
    // written while handling answers, such as the conversation file, go into the temporary
    // directory instead.
    void SetUp() override
    {
        FOldFolder = SettingsFolder;
        SettingsFolder = FDir.path() + u'/';
        AIChatHooks = TAIChatHooks();
        AIEditorHooks = TAIEditorHooks();
        // Joins command and data with ':' so tests can look for whole strings such as "add_error:"
        // followed by the shown text.
        AIChatHooks.Send = [this](const QString &C, const QString &D) { Commands << C + u':' + D; };
        // Records each question and answers with AnswerYes, so a test can count the yes/no prompts
        // and pick the reply. Per-row tests set AnswerYes to true.
        AIEditorHooks.AskYesNo = [this](const QString &Text) {
            Asked << Text;
            return AnswerYes;
        };
        // URLs are only recorded, never opened; ResultsAndErrors expects exactly one, from the
        // credits row whose question is answered yes.
        AIEditorHooks.OpenUrl = [this](const QString &Url) { Opened << Url; };
        SetAIConversation(TAIMessagesHistory());
        AIFilesSent.clear();
        AICurrentConversationFile.clear();
        AIChatHistory.Clear();
        AIRoundCancelledByUser = false;
        AIEngine = QStringLiteral("OpenAI GPT Luna");
        // Every permission starts granted and a tool-capable engine is chosen, so a test sees
        // tools unless it switches them off.
        AIToolsReadPermission = AIToolsWritePermission = AIToolsSearchPermission = AIToolsBrowsePermission = 1;
        AIEnableTools = true;
        // The queue is a shared global guarded by this recursive mutex, so it is cleared under the
        // lock. The guard is released when SetUp returns.
        std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
        AIRequestQueue.clear();
    }
    void TearDown() override
    {
        SettingsFolder = FOldFolder;
        AIChatHooks = TAIChatHooks();
        AIEditorHooks = TAIEditorHooks();
        SetAIConversation(TAIMessagesHistory());
        AIChatHistory.Clear();
        std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
        AIRequestQueue.clear();
    }
    // Builds a minimal successful server answer: the response text, a three-message history
    // (system, user, assistant) and remaining_credits 42. Extra is pasted before the closing
    // brace, so it must start with a comma; for example ",\"credits_spent\":3" gives
    // ...42,"credits_spent":3}. Response goes raw into a JSON string, so it must hold no quotes or
    // backslashes.
    QString Answer(const QString &Response, const QString &Extra = QString())
    {
        return QStringLiteral("{\"response\":\"%1\",\"history\":[{\"role\":\"system\",\"content\":\"s\"},"
                              "{\"role\":\"user\",\"content\":\"q\"},{\"role\":\"assistant\",\"content\":\"a\"}],"
                              "\"remaining_credits\":42%2}")
            .arg(Response, Extra);
    }
    // Removes itself and its files when the fixture is destroyed.
    QTemporaryDir FDir;
    QString FOldFolder;
    QStringList Commands, Asked, Opened;
    // Starts false, so credit questions are refused unless a test sets it.
    bool AnswerYes = false;
};

} // namespace

// Fills every optional member of the prompt request at once, so the expected key list fixes both
// which members are present and their order.
TEST(AIRequests, PromptRequestDocument)
{
    TAIMessage user;
    user.role = QStringLiteral("user");
    user.content = QStringLiteral("Hi \u00e9");
    user.client_meta = TAIJson::object({{"is_file_content", false}});
    TAIMessage assistant;
    assistant.role = QStringLiteral("assistant");
    assistant.content = QStringLiteral("Hello");
    assistant.thought = QStringLiteral("t");
    assistant.meta = TAIJson::object({{"z", 1}, {"a", 2}});
    assistant.tool_use = TAIJson::array();
    TAIPromptContext c;
    c.SelCode = QStringLiteral("x = 1;");
    c.SelFileName = QStringLiteral("src/a.js");
    c.SelLine = 4;
    c.ToolsOn = true;
    c.ToolsJson = QStringLiteral("[{\"name\":\"ide_info\"}]");
    c.Engine = QStringLiteral("Claude Haiku");
    c.Language = QStringLiteral("English");
    c.Token = QStringLiteral("tok");
    // With the user's message first, messages[1] is the assistant message checked below.
    const TAIJson r = BuildPromptRequest({Item(aiaExplain, ahmNewConversation)}, {user, assistant}, c, {});
    EXPECT_EQ(Keys(r), (QStringList{"batch_items", "selcode", "selcode_filename", "selcode_line", "engine", "vers",
                                    "queue", "language", "token", "messages", "tools"}));
    // A batch item carries only the prompt and the action, and the action is written as its name
    // ("explain"), not its number.
    EXPECT_EQ(AIJsonText(r["batch_items"]), QStringLiteral("[{\"prompt\":\"p\",\"action\":\"explain\"}]"));
    EXPECT_EQ(Keys(r["messages"][1]), (QStringList{"role", "content", "thought", "meta"}));
    EXPECT_EQ(AIJsonText(r["messages"][1]["meta"]), QStringLiteral("{\"z\":1,\"a\":2}"));
    // selcode_line is sent as a JSON number, not text.
    EXPECT_EQ(r["selcode_line"], 4);

    // The conditions of the optional members.
    const struct
    {
        const char *Name;
        QString SelCode, File;
        int Line;
        bool Tools;
        int ReadPermission;
        QString Token, ToolsJson;
        QStringList Expected;
    } rows[] = {
        {"no selection", QString(), QStringLiteral("a.js"), 3, true, 1, QString(), QStringLiteral("[]"),
         {"batch_items", "selcode", "engine", "vers", "queue", "language", "messages", "tools"}},
        {"line 0", QStringLiteral("x"), QStringLiteral("a.js"), 0, true, 1, QString(), QStringLiteral("[]"),
         {"batch_items", "selcode", "selcode_filename", "engine", "vers", "queue", "language", "messages", "tools"}},
        {"read off", QStringLiteral("x"), QStringLiteral("a.js"), 5, true, 0, QString(), QStringLiteral("[]"),
         {"batch_items", "selcode", "selcode_filename", "engine", "vers", "queue", "language", "messages", "tools"}},
        {"tools off", QStringLiteral("x"), QStringLiteral("a.js"), 5, false, 1, QString(), QStringLiteral("[]"),
         {"batch_items", "selcode", "selcode_filename", "engine", "vers", "queue", "language", "messages"}},
        {"tool list not JSON", QStringLiteral("x"), QString(), 5, true, 1, QStringLiteral("tok"), QStringLiteral("[oops"),
         {"batch_items", "selcode", "engine", "vers", "queue", "language", "token", "messages"}},
    };
    for (const auto &row : rows) {
        TAIPromptContext k;
        k.SelCode = row.SelCode;
        k.SelFileName = row.File;
        k.SelLine = row.Line;
        k.ToolsOn = row.Tools;
        k.ToolsJson = row.ToolsJson;
        k.Token = row.Token;
        AIToolsReadPermission = row.ReadPermission;
        EXPECT_EQ(Keys(BuildPromptRequest({Item(aiaAsk, ahmNewConversation)}, {}, k, {})), row.Expected) << row.Name;
    }
    AIToolsReadPermission = 1;
}

// The meta request adds "prompt" and "metaprompt" ahead of the selection. For a summarize action
// it sends an empty "action" string.
TEST(AIRequests, MetaRequestDocument)
{
    TAIPromptContext c;
    c.Engine = QStringLiteral("OpenAI GPT-4o mini");
    TAIMessage m;
    m.role = QStringLiteral("user");
    m.content = QStringLiteral("Added files:");
    m.client_meta = TAIJson::object({{"is_file_content", true}});
    m.thought = QStringLiteral("dropped here");
    const TAIJson r = BuildMetaRequest(QStringLiteral("Why?"), aiaSummarize, QStringLiteral("sel"), {m}, c, {});
    EXPECT_EQ(Keys(r), (QStringList{"prompt", "metaprompt", "selcode", "action", "engine", "vers", "language", "messages"}));
    EXPECT_EQ(AIJsonString(r["action"]), QString());
    // Messages in a meta request keep client_meta but drop thought, although this message has
    // both.
    EXPECT_EQ(Keys(r["messages"][0]), (QStringList{"role", "content", "client_meta"}));
    const QString instruction = MetaAnalysisInstruction();
    // The instruction is fixed text with CRLF line ends; the count and the two ends pin it without
    // repeating it whole.
    EXPECT_EQ(instruction.count(QStringLiteral("\r\n")), 29);
    EXPECT_TRUE(instruction.startsWith(QStringLiteral("Let's analyze this user's question, fill in this file:\r\n\r\n```plaintext\r\n")));
    EXPECT_TRUE(instruction.endsWith(QStringLiteral("The question to analyze starts here\r\n\r\n---\r\n\r\n")));
}

TEST(AIRequests, SelectionLimitAndNames)
{
    const QString long1 = QString(100001, u'a');
    EXPECT_EQ(LimitSelectionText(long1),
              QString(100000, u'a') + QStringLiteral("\r\n[Selection truncated from 100001 to 100000 characters]"));
    EXPECT_EQ(LimitSelectionText(QString(100000, u'b')), QString(100000, u'b'));
    // Rows for AIShownPath: a path under the root is shown relative, whether or not the root ends
    // in '/'. The prefix test is case-sensitive, so "Site" versus "site" keeps the full path.
    // Paths outside the root stay full. A remote "FTP::host|path" entry shows only the part after
    // '|' and sets the remote flag.
    const struct
    {
        const char *Path, *Root, *Shown;
        bool Remote;
    } rows[] = {
        {"/home/u/site/src/a.js", "/home/u/site", "src/a.js", false},
        {"/home/u/site/src/a.js", "/home/u/site/", "src/a.js", false},
        {"/home/u/Site/src/a.js", "/home/u/site", "/home/u/Site/src/a.js", false}, // case counts
        {"/home/u/other/a.js", "/home/u/site", "/home/u/other/a.js", false},
        {"FTP::host|/www/index.php", "/home/u/site", "/www/index.php", true},
    };
    for (const auto &row : rows) {
        bool remote = false;
        EXPECT_EQ(AIShownPath(QString::fromLatin1(row.Path), QString::fromLatin1(row.Root), &remote),
                  QString::fromLatin1(row.Shown))
            << row.Path;
        EXPECT_EQ(remote, row.Remote) << row.Path;
    }
    // Both name lookups return an empty string for an index that has no name, rather than failing.
    EXPECT_EQ(CodeLanguageName(4), QStringLiteral("JavaScript"));
    EXPECT_EQ(CodeLanguageName(12), QString());
    EXPECT_EQ(DocTypeLanguageName(18), QStringLiteral("Apache Config"));
    EXPECT_EQ(DocTypeLanguageName(23), QString());
    // Tabs starting with '*' and remote "FTP::" tabs are skipped. Paths under the root are made
    // relative, others stay full, and the rest are joined with commas and no spaces.
    EXPECT_EQ(OpenTabsSummary({QStringLiteral("/p/a.js"), QStringLiteral("*2.html"), QStringLiteral("FTP::h|/x"),
                               QStringLiteral("/q/b.css")},
                              QStringLiteral("/p"), 500),
              QStringLiteral("a.js,/q/b.css"));
    // With a limit of 10 the result is exactly 10 characters: the first 7 of "aaaaaaaaaa.js" plus
    // "...". The name that crosses the limit is cut, not dropped.
    EXPECT_EQ(OpenTabsSummary({QStringLiteral("/p/aaaaaaaaaa.js"), QStringLiteral("/p/b.js")}, QStringLiteral("/p"), 10),
              QStringLiteral("aaaaaaa..."));
    // The system prompt's limit: cut to exactly 500 characters with "...",
    // whatever the name that crosses it.
    QStringList many;
    // Sixty names of about 19 characters each join to well over 500 characters, which forces the
    // cut.
    for (int i = 0; i < 60; ++i)
        many << QStringLiteral("/p/src/component-%1.js").arg(i);
    const QString tabs = OpenTabsSummary(many, QStringLiteral("/p"), 500);
    EXPECT_EQ(tabs.size(), 500);
    EXPECT_TRUE(tabs.endsWith(QStringLiteral("..."))) << tabs.toStdString();
    EXPECT_TRUE(tabs.startsWith(QStringLiteral("src/component-0.js,src/component-1.js,")));
    // Three names fit under the limit, so they are joined whole with no "...".
    EXPECT_EQ(OpenTabsSummary(many.mid(0, 3), QStringLiteral("/p"), 500),
              QStringLiteral("src/component-0.js,src/component-1.js,src/component-2.js"));
}

TEST(AIRequests, BatchesAndTheQueue)
{
    const TAIRequestQueue trimmed = TrimBatchToLastNewConversation(
        {Item(0, ahmContinueLast, "A"), Item(0, ahmNewConversation, "B"), Item(0, ahmContinueLast, "C")});
    ASSERT_EQ(trimmed.size(), 2u);
    EXPECT_EQ(trimmed[0].Prompt, QStringLiteral("B"));
    EXPECT_EQ(TrimBatchToLastNewConversation({Item(0, ahmNewConversation), Item(0, ahmContinueLast)}).size(), 2u);

    {
        std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
        AIRequestQueue.clear();
    }
    AIRoundCancelledByUser = true;
    // An empty batch leaves the cancel flag set. The non-empty batch below, which holds user
    // requests, clears it.
    EnqueueAIRequests({});
    EXPECT_TRUE(AIRoundCancelledByUser);
    EnqueueAIRequests({Item(aiaToolResults, ahmContinueLast, "t1"), Item(aiaChat, ahmContinueLast, "u1"),
                       Item(aiaToolResults, ahmContinueLast, "t2"), Item(aiaAddedFiles, ahmContinueLast, "u2")});
    EXPECT_FALSE(AIRoundCancelledByUser);
    TAIRequestQueue taken;
    // Moves only the user requests (chat and added files) out, in queue order, and leaves the tool
    // results t1 and t2 queued.
    TakeQueuedUserRequests(taken);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].Prompt, QStringLiteral("u1"));
    EXPECT_EQ(taken[1].Prompt, QStringLiteral("u2"));
    ASSERT_EQ(AIRequestQueue.size(), 2u);
    EXPECT_EQ(AIRequestQueue[1].Prompt, QStringLiteral("t2"));

    // Enqueue ends: a new conversation replaces the waiting ones, a
    // follow-up goes behind them, the head takes summaries; tool results of
    // an aborted round are dropped.
    const TPromptMetaAnalysisResult none;
    // A follow-up in the same conversation is appended behind the two waiting tool results.
    EnqueueAIRequest(QStringLiteral("follow"), QString(), aiaChat, none, true, false, false, {}, {}, ahmContinueLast);
    EXPECT_EQ(AIRequestQueue.size(), 3u);
    // A new-conversation request replaces everything waiting, leaving only itself.
    EnqueueAIRequest(QStringLiteral("new"), QString(), aiaAsk, none, true, false, false, {}, {}, ahmNewConversation);
    ASSERT_EQ(AIRequestQueue.size(), 1u);
    EnqueueAIRequest(QStringLiteral("after"), QString(), aiaChat, none, true, false, false, {}, {}, ahmContinueLast);
    // EnqueueAIRequestFirst puts the item at the head, before the new conversation, while "after"
    // stays at the back.
    EnqueueAIRequestFirst(QStringLiteral("head"), QString(), aiaToolResults, none, true, false, false, {}, {},
                          ahmContinueLast);
    ASSERT_EQ(AIRequestQueue.size(), 3u);
    EXPECT_EQ(AIRequestQueue[0].Prompt, QStringLiteral("head"));
    EXPECT_EQ(AIRequestQueue[2].Prompt, QStringLiteral("after"));
    // While the round is marked cancelled by the user, a tool result is dropped and the flag stays
    // set. A chat request is queued and clears the flag.
    AIRoundCancelledByUser = true;
    EnqueueAIRequest(QStringLiteral("late result"), QString(), aiaToolResults, none, true, false, false, {}, {},
                     ahmContinueLast);
    EXPECT_EQ(AIRequestQueue.size(), 3u);
    EXPECT_TRUE(AIRoundCancelledByUser);
    EnqueueAIRequest(QStringLiteral("chat"), QString(), aiaChat, none, true, false, false, {}, {}, ahmContinueLast);
    EXPECT_FALSE(AIRoundCancelledByUser);
    // The queue still holds requests here, and IsAIBusy reports true.
    EXPECT_TRUE(IsAIBusy());
    // The guard holds the lock until the test ends; the queue is cleared so later tests start
    // empty.
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    AIRequestQueue.clear();
}

TEST(AIRequests, RepairOfAnOpenToolRound)
{
    TAIMessage asked;
    asked.role = QStringLiteral("assistant");
    // The assistant asked for three tools. Ids and names are read either at the top level or under
    // "function", so both shapes appear.
    asked.tool_use = TAIJson::array({TAIJson::object({{"id", "a"}, {"function", {{"name", "read_file"}}}}),
                                     TAIJson::object({{"id", "b"}, {"name", "glob"}}),
                                     TAIJson::object({{"id", "c"}, {"function", {{"name", "list_files"}}}})});
    TAIRequestQueue out;
    // Only "b" was answered. The repair adds cancelled results for the unanswered calls "a" and
    // "c", in the order they were asked, ahead of the existing result for "b".
    RepairToolRound({Item(aiaToolResults, ahmContinueLast, MakeToolResultJSON("b", "glob", "ok", false))}, {asked}, out);
    ASSERT_EQ(out.size(), 3u);
    // A generated result carries tool_use_id, name, a fixed cancellation text and is_error false,
    // in that member order.
    EXPECT_EQ(out[0].Prompt, QStringLiteral("{\"tool_use_id\":\"a\",\"name\":\"read_file\",\"content\":\"Request "
                                            "cancelled by user before it was executed.\",\"is_error\":false}"));
    EXPECT_EQ(ParseAIJson(out[1].Prompt)["tool_use_id"], "c");
    EXPECT_EQ(ParseAIJson(out[2].Prompt)["tool_use_id"], "b");
    EXPECT_EQ(out[0].Action, aiaToolResults);

    TAIMessage noId;
    noId.role = QStringLiteral("assistant");
    noId.tool_use = TAIJson::array({TAIJson::object({{"name", "glob"}})});
    // With no tool result in the batch, even a chat item gets a generated result first. A call
    // without an id gives a result without tool_use_id.
    RepairToolRound({Item(aiaChat, ahmContinueLast)}, {noId}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Prompt, QStringLiteral("{\"name\":\"glob\",\"content\":\"Request cancelled by user before it was "
                                            "executed.\",\"is_error\":false}"));
    // The batch already holds a tool result, so nothing is added for the id-less call.
    RepairToolRound({Item(aiaToolResults, ahmContinueLast, QStringLiteral("{}"))}, {noId}, out);
    EXPECT_EQ(out.size(), 1u);
    TAIMessage user;
    user.role = QStringLiteral("user");
    // When a user message follows the assistant message, the round is treated as closed and the
    // batch is left as it is.
    RepairToolRound({Item(aiaChat, ahmContinueLast)}, {asked, user}, out);
    EXPECT_EQ(out.size(), 1u);
    // For the id "gen_1" and an empty name, both tool_use_id and name are left out; only content
    // and is_error remain.
    EXPECT_EQ(MakeToolResultJSON(QStringLiteral("gen_1"), QString(), QStringLiteral("x"), true),
              QStringLiteral("{\"content\":\"x\",\"is_error\":true}"));
}

TEST_F(ChatRecorder, ResultsAndErrors)
{
    // Each row gives an HTTP code and body, and records the chat command expected (response,
    // error, or error with compression), whether credits are asked about, and whether the answer
    // replaces the conversation.
    const struct
    {
        const char *Name;
        int Code;
        QString Content;
        QString Shown;
        bool Compress;
        bool AsksCredits;
        bool Taken;
    } rows[] = {
        {"cancelled", -1, QString(), strRequestCancelled, false, false, false},
        {"credits", 500, QStringLiteral("{\"is_error\":true,\"error\":\"Insufficient AI credits\"}"),
         strRequestError + QStringLiteral(" Insufficient AI credits"), false, true, false},
        {"polling limit", 408, QStringLiteral("{\"error\": \"Queue polling timeout exceeded\"}"),
         strRequestError + QStringLiteral(" {\"error\": \"Queue polling timeout exceeded\"}"), false, false, false},
        {"too long", 400, QStringLiteral("{\"is_error\":false,\"error\":\"The Conversation Has Become Too Long\"}"),
         strRequestError + QStringLiteral(" The Conversation Has Become Too Long"), true, false, false},
        {"200 with is_error", 200, QStringLiteral("{\"is_error\":true,\"error\":\"nope\"}"),
         strRequestError + QStringLiteral(" nope"), false, false, false},
        {"empty error", 500, QString(), strRequestError, false, false, false},
        {"not JSON", 200, QStringLiteral("<html>"), strServerResponseError, false, false, false},
        {"no history", 200, QStringLiteral("{\"response\":\"r\",\"remaining_credits\":1}"), strServerResponseError,
         false, false, false},
        {"answer", 200, Answer(QStringLiteral("<p>fine</p>")), QStringLiteral("<p>fine</p>"), false, false, true},
    };
    for (const auto &row : rows) {
        Commands.clear();
        Asked.clear();
        SetAIConversation(TAIMessagesHistory());
        AnswerYes = true;
        ProcessAIResult(aiaAsk, THttpRequestResult{row.Code, row.Content}, false);
        const QString command = row.Taken ? QStringLiteral("add_response:")
                                          : row.Compress ? QStringLiteral("add_error_with_compression:") : QStringLiteral("add_error:");
        EXPECT_TRUE(Commands.contains(command + row.Shown)) << row.Name << " " << Commands.join(u'|').toStdString();
        EXPECT_EQ(Asked.size(), row.AsksCredits ? 1 : 0) << row.Name;
        // Only an accepted answer replaces the conversation, with the three messages of its
        // history.
        EXPECT_EQ(AIConversation.size(), row.Taken ? 3u : 0u) << row.Name;
    }
    EXPECT_EQ(Opened.size(), 1);
    // Credits come from the last, successful row, whose answer carries 42.
    EXPECT_EQ(AICreditsLeft, 42);
}

TEST_F(ChatRecorder, AnswersTakeTheConversationAndSaveIt)
{
    AIChatHistory.StartRecording();
    ASSERT_TRUE(HandleAIAnswer(aiaAsk,
                               ParseAIJson(Answer(QStringLiteral("r"), QStringLiteral(",\"credits_spent\":3,\"thought\":"
                                                                                      "\"hm\",\"meta\":{\"k\":1}"))),
                               false));
    // The extra members land in globals and in the chat: the spent credits, the meta object on the
    // last message, the thought as add_thought, and a new conversation file name.
    EXPECT_EQ(AICreditsSpent, 3);
    EXPECT_EQ(AIJsonText(*AIConversation.back().meta), QStringLiteral("{\"k\":1}"));
    EXPECT_TRUE(Commands.contains(QStringLiteral("add_thought:hm")));
    EXPECT_FALSE(AICurrentConversationFile.isEmpty());
    EXPECT_EQ(AIChatHistory.GetCurrentAPIMessageCount(), 3);

    // Tool calls after the user aborted the round are not run.
    QStringList run;
    // tool_use is taken as a JSON string and handed to the hook as its text, "[1]".
    AIChatHooks.ProcessToolsRequest = [&](const QString &T) { run << T; };
    AIRoundCancelledByUser = true;
    // With the round cancelled by the user, the answer is handled but its tool calls never reach
    // the hook.
    HandleAIAnswer(aiaAsk, ParseAIJson(Answer(QStringLiteral("r"), QStringLiteral(",\"tool_use\":\"[1]\""))), false);
    EXPECT_TRUE(run.isEmpty());
    AIRoundCancelledByUser = false;
    HandleAIAnswer(aiaAsk, ParseAIJson(Answer(QStringLiteral("r"), QStringLiteral(",\"tool_use\":\"[1]\""))), false);
    EXPECT_EQ(run, QStringList{QStringLiteral("[1]")});
}

TEST_F(ChatRecorder, CodeOfCodeActionsGoesToTheEditor)
{
    AIEditorHooks.EditorActive = [] { return true; };
    QStringList replaced;
    AIEditorHooks.ReplaceSelection = [&](const QString &C) { replaced << C; };
    // Builds an answer whose history is just the assistant message, so the code blocks come only
    // from Content.
    auto answer = [](const QString &Content) {
        TAIJson a = TAIJson::object();
        a["response"] = "r";
        a["history"] = TAIJson::array({TAIJson::object({{"role", "assistant"}, {"content", Content.toStdString()}})});
        a["remaining_credits"] = 1;
        return a;
    };
    // "one" holds a single php fence; "two" holds two js fences, which is ambiguous.
    const QString one = QStringLiteral("Here:\n```php\n<?php echo 1; ?>\n```\n");
    const QString two = QStringLiteral("```js\na\n```\nand\n```js\nb\n```");
    const struct
    {
        const char *Name;
        int Action;
        QString Content;
        bool ShowPreview;
        bool PreviewInstalled;
        QStringList Replaced;
    } rows[] = {
        {"write", aiaWrite, one, true, false, {QStringLiteral("<?php echo 1; ?>")}},
        {"two blocks", aiaWrite, two, true, false, {}},
        {"modify without the preview window", aiaModify, one, false, false, {QStringLiteral("<?php echo 1; ?>")}},
        {"modify waits for the preview window", aiaModify, one, true, false, {}},
        {"modify through the preview", aiaSimplify, one, true, true, {QStringLiteral("confirmed")}},
        {"modify through the preview without showing it", aiaComment, one, false, true,
         {QStringLiteral("confirmed")}},
        {"explain leaves the editor", aiaExplain, one, false, false, {}},
    };
    for (const auto &row : rows) {
        replaced.clear();
        AIShowPreview = row.ShowPreview;
        QString language;
        bool shown = !row.ShowPreview;
        // Cleared each row so the previous row's hook, which captures locals of the loop, is not
        // reused.
        AIEditorHooks.PreviewCode = nullptr;
        if (row.PreviewInstalled)
            AIEditorHooks.PreviewCode = [&](const QString &, const QString &Lang, bool Show) {
                language = Lang;
                shown = Show;
                return std::optional<QString>(QStringLiteral("confirmed"));
            };
        HandleAIAnswer(row.Action, answer(row.Content), false);
        EXPECT_EQ(replaced, row.Replaced) << row.Name;
        if (row.PreviewInstalled) {
            // The fence label "php" reaches the preview as "php-template".
            EXPECT_EQ(language, QStringLiteral("php-template")) << row.Name;
            EXPECT_EQ(shown, row.ShowPreview) << row.Name;
        }
    }
    AIShowPreview = true;
}

TEST_F(ChatRecorder, SummaryAnswerReattachesEssentialSentFiles)
{
    // No project is selected, so the paths are handled as given.
    SelectedProject.clear();
    // The second path holds a quote and a backslash, to check they survive into the JSON request.
    AIFilesSent = {QStringLiteral("/p/src/app.js"), QStringLiteral("/p/a\"b\\c.css")};
    const QString text = QStringLiteral(
        "Summary.<attached_files><file relevance=\"essential\" purpose=\"main\\app\">/p/src/app.js</file>"
        "<file relevance=\"essential\" purpose=\"\">/P/A\"b\\c.css</file>"
        "<file relevance=\"might_help\" purpose=\"x\">/p/src/app.js</file>"
        "<file relevance=\"essential\" purpose=\"never sent\">/p/other.js</file></attached_files>"
        "<display_summary>We fixed it.</display_summary>");
    TAIJson a = TAIJson::object();
    a["response"] = text.toStdString();
    a["history"] = TAIJson::array(
        {TAIJson::object({{"role", "assistant"}, {"content", "Body<display_summary>We fixed it.</display_summary>"}})});
    a["remaining_credits"] = 1;
    HandleAIAnswer(aiaSummarize, a, false);
    // The summary conversation becomes the system message plus the assistant body, with its
    // display_summary part cut off.
    ASSERT_EQ(AIConversation.size(), 2u);
    EXPECT_EQ(AIConversation[0].role, QStringLiteral("system"));
    EXPECT_EQ(AIConversation[1].content, QStringLiteral("Body"));
    // The kept list uses the paths as the answer wrote them, so the case changes to "/P/A...".
    EXPECT_EQ(AIFilesSent, (QStringList{QStringLiteral("/p/src/app.js"), QStringLiteral("/P/A\"b\\c.css")}));
    // The chat shows the display_summary text, not the full response.
    EXPECT_TRUE(Commands.contains(QStringLiteral("add_response:We fixed it.")));
    // The re-attach request is written by the JSON writer: quotes and
    // backslashes in paths and reasons stay valid JSON.
    QString request;
    const QString open = QStringLiteral("add_response:<context_request>");
    // Finds the re-attach command and strips the context_request wrapper, leaving the JSON inside.
    for (const QString &c : Commands)
        if (c.startsWith(open))
            request = c.mid(open.size()).chopped(QStringLiteral("</context_request>").size());
    const TAIJson parsed = ParseAIJson(request);
    ASSERT_TRUE(parsed.is_object()) << request.toStdString();
    EXPECT_EQ(AIJsonString(parsed["category"]), QStringLiteral("codebase_dependent"));
    ASSERT_EQ(parsed["files"].size(), 2u);
    // The reason comes from the file's purpose, backslash kept. An empty purpose falls back to
    // strPreviouslyAttachedFile.
    EXPECT_EQ(AIJsonString(parsed["files"][0]["reason"]), QStringLiteral("main\\app"));
    EXPECT_EQ(AIJsonString(parsed["files"][1]["path"]), QStringLiteral("/P/A\"b\\c.css"));
    EXPECT_EQ(AIJsonString(parsed["files"][1]["reason"]), strPreviouslyAttachedFile);
    EXPECT_EQ(ContextRequestJson({QStringLiteral("a\"\\\n")}, {QStringLiteral("r")}),
              QStringLiteral("{\"category\":\"codebase_dependent\",\"files\":[{\"path\":\"a\\\"\\\\\\n\",\"reason\":\"r\"}]}"));
}

TEST_F(ChatRecorder, MetaAnalysis)
{
    const struct
    {
        const char *Name;
        int Code;
        QString Content;
        bool Abort;
        QString Nature, Files;
        QString Error;
    } rows[] = {
        {"cancelled", -1, QString(), true, QString(), QString(), strRequestCancelled},
        {"fields", 200,
         QStringLiteral("{\"analysis\":\"* Question nature: codebase_specific\\n* Project files: might_help \\n* Related files: no\\n\"}"),
         false, QStringLiteral("codebase_specific"), QStringLiteral("might_help"), QString()},
        {"no analysis", 200, QStringLiteral("{}"), false, QString(), QString(), strServerResponseError},
        {"not JSON", 200, QStringLiteral("x"), false, QString(), QString(), strServerResponseError},
        {"credits, yes", 402, QStringLiteral("{\"is_error\":true,\"error\":\"Insufficient AI credits\"}"), true, QString(),
         QString(), strRequestError + QStringLiteral(" Insufficient AI credits")},
        {"other error", 500, QStringLiteral("boom"), false, QString(), QString(), strRequestError + QStringLiteral(" boom")},
    };
    for (const auto &row : rows) {
        Commands.clear();
        AnswerYes = true;
        TPromptMetaAnalysisResult meta;
        bool abort = false;
        ParseMetaAnalysis(THttpRequestResult{row.Code, row.Content}, false, meta, abort);
        EXPECT_EQ(abort, row.Abort) << row.Name;
        EXPECT_EQ(meta.QuestionNature, row.Nature) << row.Name;
        EXPECT_EQ(meta.ProjectFilesNeeded, row.Files) << row.Name;
        // RelatedFilesNeeded is filled exactly when the nature is, since both come from the same
        // analysis text.
        EXPECT_EQ(meta.RelatedFilesNeeded.isEmpty(), row.Nature.isEmpty()) << row.Name;
        if (!row.Error.isEmpty())
            EXPECT_TRUE(Commands.contains(QStringLiteral("add_error:") + row.Error)) << row.Name;
    }
    // The last label without a line break after it reads empty.
    EXPECT_EQ(ParseMetaAnalysisText(QStringLiteral("Related files: no")).RelatedFilesNeeded, QString());
    EXPECT_TRUE(IsContextNeeded(QStringLiteral("essential")));
    EXPECT_FALSE(IsContextNeeded(QStringLiteral("no")));
}

TEST(AISystemPrompt, ModelNamesAndToolFilter)
{
    // Display names drop the " thinking" suffix. Request names add it for Claude Opus and leave a
    // name that already has it unchanged.
    EXPECT_EQ(AIModelDisplayName(QStringLiteral("Claude Sonnet thinking")), QStringLiteral("Claude Sonnet"));
    EXPECT_EQ(AIModelDisplayName(QStringLiteral("Claude Sonnet")), QStringLiteral("Claude Sonnet"));
    EXPECT_EQ(AIModelRequestName(QStringLiteral("Claude Opus")), QStringLiteral("Claude Opus thinking"));
    EXPECT_EQ(AIModelRequestName(QStringLiteral("Claude Sonnet thinking")), QStringLiteral("Claude Sonnet thinking"));
    // The display list is CRLF-separated, and its first three entries are fixed.
    EXPECT_EQ(AIModelListForDisplay().split(QStringLiteral("\r\n")).mid(0, 3),
              (QStringList{"Claude Fable", "Claude Opus", "Claude Sonnet"}));
    EXPECT_TRUE(AIModelSupportsTools(QStringLiteral("Claude Haiku")));
    EXPECT_FALSE(AIModelSupportsTools(QStringLiteral("OpenAI GPT-4o mini")));

    // The function form nests each name under "function" (used for the OpenAI engine here). The
    // compact form keeps "name" at the top (used for Claude), and the lambda reads each form
    // accordingly.
    const QString function = QString::fromUtf8(QJsonDocument(AIToolDefinitionsFunctionForm()).toJson());
    const QString compact = QString::fromUtf8(QJsonDocument(AIToolDefinitionsCompactForm()).toJson());
    auto names = [](const QString &Json, bool Claude) {
        QStringList out;
        for (const TAIJson &t : ParseAIJson(Json))
            out << AIJsonString(Claude ? t["name"] : t["function"]["name"]);
        return out;
    };
    // Each row grants one permission. ide_info is always kept; status_update comes with read or
    // search but not with write or browse; the group's own tools follow.
    const struct
    {
        int Read, Write, Search, Browse;
        QStringList Kept;
    } rows[] = {
        {0, 0, 1, 0, {"ide_info", "status_update", "search_php_symbols", "search_content"}},
        {0, 0, 0, 1, {"ide_info", "list_files", "glob"}},
        {1, 0, 0, 0, {"ide_info", "status_update", "read_file"}},
        {0, 1, 0, 0, {"ide_info", "write_entire_file", "apply_diff"}},
    };
    for (const auto &row : rows) {
        AIToolsReadPermission = row.Read;
        AIToolsWritePermission = row.Write;
        AIToolsSearchPermission = row.Search;
        AIToolsBrowsePermission = row.Browse;
        EXPECT_EQ(names(FilterAIToolsByPermissions(function, QStringLiteral("OpenAI GPT Luna")), false), row.Kept);
        EXPECT_EQ(names(FilterAIToolsByPermissions(compact, QStringLiteral("Claude Haiku")), true), row.Kept);
    }
    AIToolsBrowsePermission = 1;
    // A tool name outside the known groups is kept, and an entry without a name is dropped. Text
    // that is not JSON comes back unchanged.
    EXPECT_EQ(FilterAIToolsByPermissions(QStringLiteral("[{\"name\":\"my_tool\"},{\"x\":1}]"), QStringLiteral("Claude Haiku")),
              QStringLiteral("[{\"name\":\"my_tool\"}]"));
    EXPECT_EQ(FilterAIToolsByPermissions(QStringLiteral("{oops"), QStringLiteral("Claude Haiku")), QStringLiteral("{oops"));
    AIToolsReadPermission = AIToolsWritePermission = AIToolsSearchPermission = AIToolsBrowsePermission = 0;
    // With every permission off, the result is an empty string, not "[]".
    EXPECT_EQ(FilterAIToolsByPermissions(function, QStringLiteral("OpenAI GPT Luna")), QString());
    AIToolsReadPermission = AIToolsWritePermission = AIToolsSearchPermission = AIToolsBrowsePermission = 1;
}

TEST(AISystemPrompt, Goldens)
{
    // Every golden starts with this role sentence and ends with the tail, with context and tool
    // rules in between.
    const QString role = QStringLiteral("You are a world class programmer level IDE agent working in ") +
                         ApplicationTitle() + QStringLiteral(" to assist with code and technical questions.");
    const QString tail = QStringLiteral("\r\n\r\nReturn responses as markdown. Skip introductions and flavor text.");
    const QString disabled = QStringLiteral("\r\n\r\nIMPORTANT: User has configured to disable AI tools for reading "
                                            "and writing files. Work with the provided context only.");
    AIEngine = QStringLiteral("OpenAI GPT Luna");
    AIUserContext.clear();
    TAIEditorFacts none;
    TAIEditorFacts remote;
    remote.HasDocument = true;
    remote.FullFileName = QStringLiteral("FTP::site|/www/index.php");
    remote.FileName = QStringLiteral("index.php");
    remote.OpenTabs = QStringLiteral("a.js,b.css");
    remote.Selection = QStringLiteral("<?php ?>");
    remote.IndexedFiles = 900;
    TAIEditorFacts local;
    local.HasDocument = true;
    local.FullFileName = QStringLiteral("/p/site/index.html");
    local.FileName = QStringLiteral("index.html");
    local.FileType = QStringLiteral("HTML");
    local.Language = QStringLiteral("CSS");
    local.Selection = QStringLiteral("p { }");
    local.MainMenuText = [] { return QStringLiteral("File\r\n    New"); };
    local.PreferencesPagesText = [] { return QStringLiteral("General"); };
    TProjectFolder project;
    project.RootFolder = QStringLiteral("/p/site");
    project.ProjectContext = QStringLiteral("Uses Vue.");
    TPromptMetaAnalysisResult howTo;
    howTo.QuestionNature = QStringLiteral("how_to_use_ide");
    TPromptMetaAnalysisResult specific;
    specific.QuestionNature = QStringLiteral("codebase_specific");
    specific.CurrentFilenameNeeded = QStringLiteral("essential");
    specific.ProgrammingLanguage = QStringLiteral("undetermined");
    const QString tools = QStringLiteral("[{\"name\":\"ide_info\"}]");
    // Expected tool rules for a tools-mode prompt, including the large-project note for the 900
    // indexed files of the remote document.
    const QString toolRules =
        QStringLiteral("\r\n\r\nTool Usage:\r\n- Use tools immediately when task is clear - don't ask permission. Tools "
                       "will show the \"would you like to\" request to user, so you don't.\r\n- For IDE "
                       "functionality/settings questions, ALWAYS use ide_info tool - never guess\r\n- Continue using "
                       "tools until task completion\r\n- Code selected: start with the selection, read files if "
                       "broader context needed\r\n- IMPORTANT:  After every 5 tool calls (or 10 at most), you must "
                       "call status_update with what was done and what\u2019s next.\r\n- Large project (900+ files): "
                       "when searching, narrow scope by specifying filename_patterns (e.g., *.php) or directories"
                       "\r\n\r\nSpecial tags:\r\n- <show_file_to_user_button name=\"filepath\" line=\"num\" /> - "
                       "standard markdown extension, required for any code or file reference, quote or mention - no "
                       "exceptions.\r\n- <quick_response text=\"text\" /> - creates a clickable quick-reply button "
                       "that sends its text back verbatim as the next user message. Rule: If your response contains "
                       "a list, examples, or any items the user might choose, you MUST provide quick_response tags "
                       "for each item, and this includes \"Would you like\" questions. Make each text "
                       "self-explanatory on its own (e.g. <quick_response text=\"Yes, apply the fix\" /> "
                       "<quick_response text=\"Skip this file\" />, not a bare number or word that only makes sense "
                       "next to your question); keep each under 6 words.\r\nAlways use these special tags to enhance "
                       "user experience when applicable.");
    const struct
    {
        const char *Name;
        bool EnableTools;
        int Action;
        bool ToolsMode;
        TPromptMetaAnalysisResult Meta;
        QString Prompt;
        TProjectFolder Project;
        QString Tools;
        TAIEditorFacts Facts;
        QString Expected;
    } rows[] = {
        {"nothing open", true, 0, false, {}, QString(), {}, QString(), none, role + tail},
        {"tools switched off", false, 0, false, {}, QString(), {}, QString(), none, role + disabled + tail},
        {"tools and a remote document", true, 0, true, {}, QString(), {}, tools, remote,
         role + QStringLiteral("\r\nThe following contexts are provided for reference:\r\n<IDE_Context>\r\n"
                               "<IDE_Environment_Details>\r\n# Current file name\r\n/www/index.php (remote FTP - tools "
                               "cannot access)\r\n\r\n# Open tabs\r\na.js,b.css\r\n</IDE_Environment_Details>\r\n"
                               "</IDE_Context>") +
             toolRules + tail},
        {"how to use the IDE", true, 0, false, howTo, QString(), project, QString(), local,
         role + QStringLiteral("\r\nThe following contexts are provided for reference:\r\n<IDE_Context>\r\n"
                               "<main_menu>\r\nFile\r\n    New\r\n</main_menu>\r\n<preferences_dialog_pages>\r\n"
                               "General\r\n</preferences_dialog_pages></IDE_Context>") +
             tail},
        {"the editor named in the prompt", true, 0, false, specific, QStringLiteral("Where is the EDITOR font?"),
         project, QString(), local,
         role + QStringLiteral("\r\nThe following contexts are provided for reference:\r\n<IDE_Context>\r\nCurrent "
                               "file name: index.html\r\nCurrent file type: HTML\r\nCurrent language: CSS\r\nThe code "
                               "fragment is wrapped in CSS tags.\r\n<main_menu>\r\nFile\r\n    New\r\n</main_menu>"
                               "\r\n<preferences_dialog_pages>\r\nGeneral\r\n</preferences_dialog_pages></IDE_Context>"
                               "\r\n<Project_Context>Uses Vue.</Project_Context>\r\nApply contexts appropriately:\r\n"
                               "* Project Context: for codebase/architecture queries") +
             tail},
    };
    for (const auto &row : rows) {
        AIEnableTools = row.EnableTools;
        EXPECT_EQ(BuildAISystemPrompt(row.Action, row.ToolsMode, row.Meta, row.Prompt, row.Project, row.Tools, row.Facts),
                  row.Expected)
            << row.Name;
    }
    AIEnableTools = true;
    // A summary request without sent files has no attached-files part.
    EXPECT_FALSE(ConversationCompressionPrompt({}, {}).contains(QStringLiteral("<attached_files>")));
    // A single sent file is enough to add the attached-files section.
    EXPECT_TRUE(ConversationCompressionPrompt({}, {QStringLiteral("/etc/hostname")}).contains(QStringLiteral("<attached_files>")));
}

namespace {

TEST(AIChatCommands, ToolsStatusTextFollowsTheSwitchThePermissionsAndTheModel)
{
    // A plain TEST has no fixture, so the globals it changes are saved here and restored at the
    // end.
    const int old[] = {AIToolsReadPermission, AIToolsWritePermission, AIToolsSearchPermission, AIToolsBrowsePermission};
    const bool oldOn = AIEnableTools;
    const QString oldEngine = AIEngine;
    struct Row
    {
        bool On;
        int Read, Write, Search, Browse;
        const char *Engine;
        const char *Text;
    } rows[] = {
        {false, 2, 2, 2, 2, "OpenAI GPT-5", "All tools disabled"},
        {true, 0, 0, 0, 0, "OpenAI GPT-5", "All tools disabled"},
        {true, 1, 0, 2, 0, "OpenAI GPT-5", "Tools: Read, Search"},
        {true, 1, 1, 1, 1, "OpenAI GPT-5", "Tools: Read, Write, Search, Browse"},
        {true, 0, 2, 0, 1, "OpenAI GPT-5", "Tools: Write, Browse"},
        {true, 1, 1, 1, 1, "No Tools Model", "Tools not supported by this engine"},
        {false, 1, 1, 1, 1, "No Tools Model", "All tools disabled"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Text);
        AIEnableTools = row.On;
        AIToolsReadPermission = row.Read;
        AIToolsWritePermission = row.Write;
        AIToolsSearchPermission = row.Search;
        AIToolsBrowsePermission = row.Browse;
        AIEngine = QString::fromLatin1(row.Engine);
        EXPECT_EQ(ToolsStatusText(), QString::fromLatin1(row.Text));
    }
    AIToolsReadPermission = old[0];
    AIToolsWritePermission = old[1];
    AIToolsSearchPermission = old[2];
    AIToolsBrowsePermission = old[3];
    AIEnableTools = oldOn;
    AIEngine = oldEngine;
}

TEST(AIChatCommands, TransientMessagesAreNotRecorded)
{
    // Transient UI commands such as errors, partial streaming and warnings are not kept in the
    // chat recording.
    for (const char *c : {"home_init", "set_translations", "show_abort_button", "show_long_warning", "set_restoring",
                          "add_error", "add_error_with_compression", "round_update", "add_partial_response",
                          "add_partial_thought"})
        EXPECT_FALSE(IsRecordedChatCommand(QString::fromLatin1(c))) << c;
    // Commands that make up the visible conversation are recorded, so the saved chat can be
    // replayed.
    for (const char *c : {"add_question", "add_question_readonly", "add_response", "add_thought", "add_code",
                          "add_tools_status", "add_sent_files", "file_sent", "round_show", "round_close", "clear",
                          "clear_from_message", "set_selection_status", "file_validation_result"})
        EXPECT_TRUE(IsRecordedChatCommand(QString::fromLatin1(c))) << c;
}

} // namespace
