/*
 * Serves the two information tools over HTTP JSON-RPC and moves their work from connection threads
 * to the main thread. Serve reads one request per connection and checks the shutdown flag, the
 * x-ide-auth token, the method and the declared body size before handing the body to ProcessRpc.
 * ProcessRpc answers initialize, ping and tools/list itself and runs tools/call through
 * TMainThreadCalls::Run. Run queues the call, posts RunPending to the main thread and blocks until
 * the call is marked done. BeginShutdown makes later requests get 503 and drains the queue, so no
 * waiting connection thread is left blocked.
 */
#include "agenthttpmcp.h"

#include "agentlog.h"
#include "agentmcp.h"
#include "startup.h"

#include <QCoreApplication>

// ---- TMainThreadCalls ----

bool TMainThreadCalls::Run(std::function<void()> Work)
{
    // Shared ownership keeps the call alive for the waiting thread after RunPending has popped it
    // from the queue.
    auto call = std::make_shared<TCall>();
    call->Work = std::move(Work);
    std::unique_lock<std::mutex> l(FLock);
    // Checked under the same lock Shutdown takes, so no call can enter the queue after Shutdown
    // has drained it.
    if (FShutDown)
        return false;
    FPending.push_back(call);
    // One RunPending is posted per call. A run that finds the queue already empty just returns, so
    // extra posts do nothing.
    QMetaObject::invokeMethod(this, [this] { RunPending(); }, Qt::QueuedConnection);
    // The predicate covers spurious wakeups and the notify_all sent when other threads' calls
    // finish.
    FDone.wait(l, [&] { return call->Done; });
    return true;
}

void TMainThreadCalls::RunPending()
{
    // The lock is released while Work runs, so other connection threads can keep queuing during a
    // long tool call.
    for (;;) {
        std::shared_ptr<TCall> call;
        {
            std::lock_guard<std::mutex> g(FLock);
            if (FPending.empty())
                return;
            call = FPending.front();
            FPending.pop_front();
        }
        try {
            // Exceptions are swallowed so that Done is always set and the waiting thread is
            // released. The tool lambda in ProcessRpc catches its own errors into the result.
            call->Work();
        } catch (...) {
        }
        {
            std::lock_guard<std::mutex> g(FLock);
            call->Done = true;
        }
        FDone.notify_all();
    }
}

void TMainThreadCalls::Shutdown()
{
    {
        std::lock_guard<std::mutex> g(FLock);
        FShutDown = true;
    }
    // Runs on the main thread: every call queued before the flag was set runs now, which releases
    // its waiting thread.
    RunPending();
}

// ---- TClaudeCodeHttpMcp ----

TClaudeCodeHttpMcp::TClaudeCodeHttpMcp(QObject *Parent) : QObject(Parent), FToken(NewAgentToken()) {}

void TClaudeCodeHttpMcp::BeginShutdown()
{
    // Set first, so requests arriving while the queue drains get 503 instead of queuing.
    FShuttingDown = true;
    FCalls.Shutdown();
}

TClaudeCodeHttpMcp::~TClaudeCodeHttpMcp()
{
    // The queue is drained before the listening server is stopped and deleted.
    BeginShutdown();
    if (FServer) {
        FServer->Stop();
        delete FServer;
    }
}

bool TClaudeCodeHttpMcp::Start()
{
    FServer = new TAgentSocketServer(MaxAgentConnections,
                                     [this](const std::shared_ptr<TAgentSocket> &S) { Serve(S); });
    // ListenRandom answers 0 when no port could be bound. The callback only logs each failed port.
    const int port = FServer->ListenRandom([](int Port, const QString &Why) {
        AgentLog(QStringLiteral("http-mcp bind failed on port ") + QString::number(Port) + QStringLiteral(": ") + Why);
    });
    if (!port) {
        AgentLog(QStringLiteral("=== http-mcp server FAILED to start ==="));
        return false;
    }
    FPort = port;
    AgentLog(QStringLiteral("=== http-mcp server started on 127.0.0.1:") + QString::number(port) +
             QStringLiteral(" ==="));
    return true;
}

void TClaudeCodeHttpMcp::Serve(const std::shared_ptr<TAgentSocket> &Socket)
{
    QByteArray head;
    // The head is limited to MaxHttpHead bytes. An oversized head gets 400; any other read failure
    // ends the connection without a reply.
    const TAgentSocket::TRead r = Socket->ReadHead(head, 10000, MaxHttpHead);
    if (r == TAgentSocket::rdTooLarge) {
        Socket->SendRaw(HttpResponse(400, "Bad Request"));
        return;
    }
    if (r != TAgentSocket::rdOk)
        return;
    THttpRequest req = ParseHttpHead(head);
    try {
        if (FShuttingDown) {
            Socket->SendRaw(HttpResponse(503, "Shutting down"));
            return;
        }
        // The token comparison ignores letter case. A request without the header is rejected as
        // well.
        if (QString::fromUtf8(req.Headers.value("x-ide-auth")).compare(FToken, Qt::CaseInsensitive) != 0 ||
            !req.Headers.contains("x-ide-auth")) {
            AgentLog(QStringLiteral("http-mcp: rejected request with bad auth"));
            Socket->SendRaw(HttpResponse(401, "Unauthorized"));
            return;
        }
        if (req.Method.toUpper() != "POST") {
            Socket->SendRaw(HttpResponse(405, "Method Not Allowed"));
            return;
        }
        // The declared Content-Length is checked before any body byte is read.
        if (req.ContentLength > MaxAgentHttpBody) {
            Socket->SendRaw(HttpResponse(413, "Payload Too Large"));
            Socket->DrainAndClose();
            return;
        }
        if (!ReadHttpBody(*Socket, req, 10000))
            return;
        AgentLog(QStringLiteral("http<< ") + TruncateForLog(QString::fromUtf8(req.Body)));
        bool noAnswer = false;
        // A notification (no id) gets 202 with an empty body; anything else gets the JSON-RPC
        // answer with 200.
        const QByteArray answer = ProcessRpc(req.Body, noAnswer);
        if (noAnswer) {
            Socket->SendRaw(HttpResponse(202, QByteArray()));
            return;
        }
        Socket->SendRaw(HttpResponse(200, answer, "application/json; charset=utf-8"));
        AgentLog(QStringLiteral("http>> ") + TruncateForLog(QString::fromUtf8(answer)));
    } catch (const std::exception &e) {
        AgentLog(QStringLiteral("http-mcp EXCEPTION: ") + QString::fromLatin1(typeid(e).name()) +
                 QStringLiteral(": ") + QString::fromUtf8(e.what()));
        Socket->SendRaw(HttpResponse(500, "Internal error"));
    }
}

QByteArray TClaudeCodeHttpMcp::ProcessRpc(const QByteArray &Body, bool &NoAnswer)
{
    NoAnswer = false;
    // Parsed without exceptions. Invalid JSON or a non-object gets a fixed parse-error answer with
    // a null id.
    const ojson msg = ojson::parse(Body.constData(), Body.constData() + Body.size(), nullptr, false);
    if (msg.is_discarded() || !msg.is_object())
        return R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
    // A message without an id is a notification and gets no JSON-RPC answer.
    if (!msg.contains("id")) {
        NoAnswer = true;
        return QByteArray();
    }
    const QString method = JsonString(msg, "method");
    const ojson params = msg.contains("params") && msg["params"].is_object() ? msg["params"] : ojson::object();
    ojson answer{{"jsonrpc", "2.0"}, {"id", msg["id"]}};
    if (method == u"initialize") {
        // The client's protocol version is echoed back; the default is used only when the client
        // sent none.
        const QString version =
            params.contains("protocolVersion") ? JsonString(params, "protocolVersion") : QStringLiteral("2025-06-18");
        answer["result"] = ojson{{"protocolVersion", Utf8(version)},
                                 {"capabilities", {{"tools", ojson::object()}}},
                                 {"serverInfo", {{"name", Utf8(ApplicationTitle() + QStringLiteral(" extras"))},
                                                 {"version", "1.0"}}}};
    } else if (method == u"ping") {
        answer["result"] = ojson::object();
    } else if (method == u"tools/list") {
        // Only the two information tools are listed. They come from the shared ToolList, so their
        // schemas match the WebSocket server's.
        answer["result"] =
            ojson{{"tools", {ToolDescriptor(QStringLiteral("search_php_symbols")), ToolDescriptor(QStringLiteral("ide_info"))}}};
    } else if (method == u"tools/call") {
        const QString name = JsonString(params, "name");
        const ojson args = params.contains("arguments") && params["arguments"].is_object() ? params["arguments"]
                                                                                          : ojson::object();
        QString text;
        bool error = false;
        if (name == u"search_php_symbols" || name == u"ide_info") {
            // The lambda captures text and error by reference. This holds because Run blocks until
            // the lambda has finished on the main thread.
            const bool ran = FCalls.Run([&] {
                try {
                    if (name == u"ide_info") {
                        text = IdeInfoText(JsonString(args, "keywords"));
                    } else {
                        const QString symbol = JsonString(args, "symbol");
                        if (symbol.isEmpty()) {
                            text = QStringLiteral("symbol parameter is required");
                            error = true;
                        } else {
                            text = PhpSymbolsText(symbol);
                        }
                    }
                } catch (const std::exception &e) {
                    text = QStringLiteral("Tool failed: ") + QString::fromUtf8(e.what());
                    error = true;
                }
            });
            // Once shut down, Run refuses the call, and the agent gets an error result instead of
            // no answer.
            if (!ran) {
                text = QStringLiteral("The IDE is shutting down.");
                error = true;
            }
        } else {
            text = QStringLiteral("Unknown tool: ") + name;
            error = true;
        }
        // Tool failures go back as isError results inside a successful JSON-RPC response, not as
        // JSON-RPC errors.
        answer["result"] = error ? ErrorResult(text) : TextResult({text});
    } else {
        // Methods not handled above get the JSON-RPC -32601 error.
        answer["error"] = ojson{{"code", -32601}, {"message", Utf8(QStringLiteral("Method not found: ") + method)}};
    }
    return JsonText(answer).toUtf8();
}
