// Our side of the AI benchmarks:
//   ai-conv-save API DISPLAY FOLDER  a stored conversation read from its two
//     JSON texts and saved as the pair of gzipped files in FOLDER.
//   ai-request SETTINGS URL [BODY-OUT]  the stored conversation of the
//     settings folder SETTINGS loaded, an "ai-prompt" built from it and
//     posted by the transport to the service at URL, the answer's "history"
//     read back into messages; prints the number of messages read back.
//     BODY-OUT: the body sent is also written there.
//   ai-stream PROTOCOL URL  one prompt through the model provider adapter
//     ("openai" or "anthropic") at URL, the streamed answer assembled (the
//     partial texts shown on the main thread as in the program); prints the
//     answer's length, its tool calls' names and arguments.
//   ai-search FOLDER TEXT [regex]  the search_content tool's search over a
//     project folder (every file, case-sensitive); prints the matches found.
//   ai-glob FOLDER PATTERN  the glob tool's search without a result limit;
//     prints the files found.
#include "aifilepicker.h"
#include "aitoolround.h"
#include "threadedglob.h"
#include "threadedsearch.h"
#include "benchcase.h"
#include "constants.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int ConvSave(const QStringList &Args)
{
    if (Args.size() != 3)
        return 2;
    auto read = [](const QString &Name) {
        QFile f(Name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const TAIJson api = ParseAIJson(read(Args[0]));
    const TAIJson display = ParseAIJson(read(Args[1]));
    if (!api.is_object() || !display.is_object())
        return 1;
    TAIMessagesHistory messages;
    for (const TAIJson &m : api["messages"])
        messages.push_back(AIMessageFromJson(m, true));
    SetAIConversation(std::move(messages));
    for (const TAIJson &f : api["files_sent"])
        AIFilesSent << AIJsonString(f);
    AIChatHistory.StartRecording();
    for (const TAIJson &e : display["display_events"])
        AIChatHistory.RecordDisplayEvent(AIJsonString(e["command"]), AIJsonString(e["data"]),
                                         int(e["api_message_index"].get<long long>()));
    AIChatHistory.SyncWithAPIMessageCount(int(AIConversation.size()), int(AIFilesSent.size()));
    SettingsFolder = Args[2] + u'/';
    AICurrentConversationFile = QStringLiteral("20250101_000000.json.gz");
    SaveAIConversation();
    std::printf("%d\n", int(AIConversation.size()));
    std::fflush(stdout);
    std::_Exit(0);
}

// Runs one request on the transport's worker thread while the main thread
// takes its partial texts, as the program does.
THttpRequestResult RunOnWorker(const QString &Method, const QString &Json, const TAIServiceConfig &Config,
                               int *Partials)
{
    THttpRequestResult result;
    qf_ai::THttpGetThread thread(Method, Json, &result, nullptr, false, Config);
    auto partial = [Partials](const QString &, const QString &Text) {
        if (!Text.isEmpty())
            ++*Partials;
    };
    thread.SetPartialResponseCallback(partial);
    thread.SetPartialThoughtCallback(partial);
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread.start();
    loop.exec();
    thread.wait();
    return result;
}

int Request(const QStringList &Args)
{
    if (Args.size() != 2 && Args.size() != 3)
        return 2;
    SettingsFolder = Args[0] + u'/';
    AICurrentConversationFile = QStringLiteral("20250101_000000.json.gz");
    LoadCurrentAIConversation();
    if (AIConversation.empty())
        return 1;
    TAIRequestQueueItem item;
    item.Prompt = QStringLiteral("Sum up what we found so far.");
    item.Action = aiaChat;
    item.HistoryMode = ahmContinueLast;
    TAIPromptContext context;
    context.Engine = QStringLiteral("bench");
    context.Language = QStringLiteral("en");
    const QString json = AIJsonText(BuildPromptRequest({item}, AIConversation, context, AIFilesSent));
    if (Args.size() == 3) {
        QFile out(Args[2]);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write(json.toUtf8());
    }
    TAIServiceConfig config;
    config.Protocol = QStringLiteral("builtin");
    config.BaseUrl = Args[1];
    int partials = 0;
    const THttpRequestResult result = RunOnWorker(QStringLiteral("ai-prompt"), json, config, &partials);
    const TAIJson answer = ParseAIJson(result.Content);
    if (result.Code != 200 || !answer.is_object())
        return 1;
    auto history = answer.find("history");
    if (history == answer.end() || !history->is_array())
        return 1;
    TAIMessagesHistory fresh;
    for (const TAIJson &o : *history)
        if (o.is_object())
            fresh.push_back(AIMessageFromJson(o, false));
    std::printf("%d\n", int(fresh.size()));
    std::fflush(stdout);
    std::_Exit(0);
}

int Stream(const QStringList &Args)
{
    if (Args.size() != 2)
        return 2;
    TAIServiceConfig config;
    config.Protocol = Args[0];
    config.BaseUrl = Args[1];
    config.Key = QStringLiteral("bench-key");
    config.Models = QStringLiteral("bench=bench-model");
    config.Engine = QStringLiteral("bench");
    TAIMessagesHistory messages;
    TAIMessage system;
    system.role = QStringLiteral("system");
    system.content = QStringLiteral("You are a helpful assistant for web developers.");
    messages.push_back(std::move(system));
    TAIRequestQueueItem item;
    item.Prompt = QStringLiteral("List the files of the project.");
    item.Action = aiaChat;
    TAIPromptContext context;
    context.Engine = config.Engine;
    context.Language = QStringLiteral("en");
    const QString json = AIJsonText(BuildPromptRequest({item}, messages, context, {}));
    int partials = 0;
    const THttpRequestResult result = RunOnWorker(QStringLiteral("ai-prompt"), json, config, &partials);
    const TAIJson answer = ParseAIJson(result.Content);
    if (result.Code != 200 || !answer.is_object())
        return 1;
    // The answer text is the last history turn's content (the "response" is
    // its HTML).
    const TAIJson &history = answer["history"];
    if (!history.is_array() || history.empty())
        return 1;
    const TAIJson &turn = history.back();
    std::printf("text %lld\n", static_cast<long long>(AIJsonString(turn["content"]).size()));
    if (turn.contains("tool_use"))
        for (const TAIJson &call : turn["tool_use"])
            std::printf("tool %s %s\n", qPrintable(AIJsonString(call["function"]["name"])),
                        qPrintable(AIJsonString(call["function"]["arguments"])));
    std::fprintf(stderr, "partials %d\n", partials);
    std::fflush(stdout);
    std::_Exit(0);
}

int ToolSearch(const QStringList &Args)
{
    if (Args.size() < 2)
        return 2;
    const QString root = Args[0];
    AIToolRoundHooks.ProjectRoot = [root] { return root; };
    QEventLoop loop;
    int found = -1;
    // Results are capped as the tool caps them; the count of the answer's
    // "File:" lines shows the work was done.
    SearchContentAsync(Args[1], Args.value(2) == QStringLiteral("regex"), true, QStringLiteral("bench"), 1000, {}, 10,
                       300, 100, {}, {}, [&](const QString &Text, bool) {
                           found = int(Text.count(QStringLiteral("File: ")));
                           loop.quit();
                       });
    if (found < 0)
        loop.exec();
    std::printf("matches=%d\n", found);
    std::fflush(stdout);
    std::_Exit(0);
}

int ToolGlob(const QStringList &Args)
{
    if (Args.size() < 2)
        return 2;
    const QString root = Args[0];
    AIToolRoundHooks.ProjectRoot = [root] { return root; };
    QEventLoop loop;
    qsizetype found = -1;
    GlobAsync(Args[1], QString(), {}, QStringLiteral("bench"), 300,
              [&](const QString &Text, bool) {
                  // Every file's line begins with two blanks.
                  found = 0;
                  const char16_t *t = reinterpret_cast<const char16_t *>(Text.constData());
                  for (qsizetype i = 0; i + 2 < Text.size(); ++i)
                      if (t[i] == u'\n' && t[i + 1] == u' ' && t[i + 2] == u' ')
                          ++found;
                  loop.quit();
              },
              false, 100000000);
    if (found < 0)
        loop.exec();
    std::printf("files=%lld\n", static_cast<long long>(found));
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

VELLUMO_BENCH("ai-request", Request);
VELLUMO_BENCH("ai-stream", Stream);
VELLUMO_BENCH("ai-search", ToolSearch);
VELLUMO_BENCH("ai-glob", ToolGlob);
VELLUMO_BENCH("ai-conv-save", ConvSave);
