/*
 * Runs one loopback JSON-RPC tool server per agent terminal session and keeps a process-wide list
 * of them. For each accepted connection, Serve checks the head, token, path and method, reads the
 * body and hands it to HandleRpc. A tool call becomes a TRpcJob in FJobs, and the calling thread
 * blocks in SubmitJob on FJobDone. TimerTick, driven by FTimer and by queued invocations, watches
 * the session panel, revokes access, picks jobs, runs them through the bridge and marks them done
 * under FLock. Start must follow construction, and a revoked server with no jobs left is erased by
 * DropDisposableCodexServers.
 */
#include "codexmcp.h"

#include "agentlaunch.h"
#include "agentlog.h"
#include "terminalpanel.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// A function-local static, so the list is built on first use; it owns every server, and erasing an
// entry destroys that server.
std::vector<std::unique_ptr<TCodexMcp>> &ServerList()
{
    static std::vector<std::unique_ptr<TCodexMcp>> list;
    return list;
}

// Wraps a message in the bridge's error-result shape and returns it as UTF-8 JSON text, so it can
// be spliced straight into a response's "result" field like any tool reply.
QByteArray ToolErrorResult(const QString &Message) { return JsonText(ErrorResult(Message)).toUtf8(); }

} // namespace

TCodexMcp::TCodexMcp(const QString &PanelId, const QString &WorkDir, const QString &Prompt, QObject *Parent)
    : QObject(Parent), FToken(NewAgentToken()), FPanelId(PanelId)
{
    // An external panel is never looked up as a terminal: TimerTick never revokes it for an idle
    // session and keeps reloads on until something else revokes it.
    FExternal = PanelId.startsWith(QStringLiteral("codex-external-"));
    // Starts the grace period: a non-external session that has never been seen busy is revoked
    // once this passes 120000 ms.
    FStart.start();
    FBridge = std::make_unique<TIDEAgentBridge>(WorkDir);
    // The tool list is serialized once here; tools/list parses this text again on every request.
    FTools = JsonText(FBridge->Tools());
    // Passed to every bridge call, so each tool sees the working folder and the original prompt.
    FContext = BuildLaunchContext(QStringLiteral("OpenAI Codex")) + QStringLiteral("\r\n") +
               QStringLiteral("## Session working folder\r\n") + WorkDir + QStringLiteral("\r\n\r\n") +
               QStringLiteral("## User request\r\n") + Prompt;
    // The pump runs every 100 ms; SubmitJob also waits in 100 ms slices.
    FTimer.setInterval(100);
    connect(&FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
}

TCodexMcp::~TCodexMcp()
{
    // Stops the pump first so no tick can start a job during teardown.
    FTimer.stop();
    {
        // Under the lock, FStopping makes Serve, SubmitJob and TimerTick give up. Each pending job
        // gets an error reply and Done, so its blocked connection thread returns.
        std::lock_guard<std::mutex> g(FLock);
        FStopping = true;
        for (const auto &job : FJobs) {
            job->Reply = ToolErrorResult(QStringLiteral("The IDE is shutting down."));
            job->Done = true;
        }
        FJobs.clear();
    }
    // Waiters are woken after the lock is released; their predicate then sees Done.
    FJobDone.notify_all();
    if (FServer) {
        FServer->Stop();
        delete FServer;
    }
}

bool TCodexMcp::Start()
{
    // Each accepted connection is handled by Serve on the socket server's side; MaxCodexJobs is
    // passed through as its first argument.
    FServer = new TAgentSocketServer(MaxCodexJobs, [this](const std::shared_ptr<TAgentSocket> &S) { Serve(S); });
    // A port of 0 means nothing could be bound; the callback logs each failed attempt.
    FPort = FServer->ListenRandom([](int Port, const QString &Why) {
        AgentLog(QStringLiteral("codex-mcp bind failed on port ") + QString::number(Port) + QStringLiteral(": ") + Why);
    });
    if (!FPort)
        return false;
    AgentLog(QStringLiteral("=== codex-mcp server started on 127.0.0.1:") + QString::number(FPort) +
             QStringLiteral(" for ") + FPanelId + QStringLiteral(" ==="));
    // The pump starts only after a successful bind, so a failed Start leaves no timer running.
    FTimer.start();
    return true;
}

// Revocation is one-way. Jobs already queued stay in the list and are still answered by TimerTick,
// with an error reply instead of running.
void TCodexMcp::Revoke()
{
    std::lock_guard<std::mutex> g(FLock);
    FRevoked = true;
    for (const auto &job : FJobs)
        job->Cancelled = true;
}

// The caller must hold FLock. The server counts as busy while a tool runs or while any job,
// started or queued, is still in the list.
bool TCodexMcp::BusyLocked() const { return FBusy || !FJobs.empty(); }

bool TCodexMcp::CanDispose()
{
    std::lock_guard<std::mutex> g(FLock);
    // Disposal needs both revocation and an empty job list, so no connection thread is still
    // waiting on this object.
    return FRevoked && !BusyLocked();
}

bool TCodexMcp::Busy()
{
    std::lock_guard<std::mutex> g(FLock);
    return BusyLocked();
}

bool TCodexMcp::Revoked()
{
    std::lock_guard<std::mutex> g(FLock);
    return FRevoked;
}

void TCodexMcp::Serve(const std::shared_ptr<TAgentSocket> &Socket)
{
    QByteArray head;
    // Waits up to 10000 ms for a head of at most MaxHttpHead bytes. An oversized head gets 400; a
    // timeout or closed peer gets no reply at all.
    const TAgentSocket::TRead r = Socket->ReadHead(head, 10000, MaxHttpHead);
    if (r == TAgentSocket::rdTooLarge) {
        Socket->SendRaw(HttpResponse(400, QByteArray()));
        return;
    }
    if (r != TAgentSocket::rdOk)
        return;
    THttpRequest req = ParseHttpHead(head);
    {
        std::lock_guard<std::mutex> g(FLock);
        // Checked before authentication, so a stopping or revoked server answers 503 to every
        // request.
        if (FStopping || FRevoked) {
            Socket->SendRaw(HttpResponse(503, QByteArray()));
            return;
        }
    }
    // Needs an exact token match in x-ide-auth, and any non-empty Origin header is refused with
    // 401.
    if (!req.Headers.contains("x-ide-auth") || QString::fromUtf8(req.Headers.value("x-ide-auth")) != FToken ||
        !req.Headers.value("origin").isEmpty()) {
        Socket->SendRaw(HttpResponse(401, QByteArray()));
        return;
    }
    if (req.Path != "/mcp") {
        Socket->SendRaw(HttpResponse(404, QByteArray()));
        return;
    }
    if (req.Method != "POST") {
        Socket->SendRaw(HttpResponse(405, QByteArray()));
        return;
    }
    // The length must be 1 to MaxCodexBody bytes, so a missing or zero Content-Length also gets
    // 413; the unread body is drained before closing.
    if (req.ContentLength <= 0 || req.ContentLength > MaxCodexBody) {
        Socket->SendRaw(HttpResponse(413, QByteArray()));
        Socket->DrainAndClose();
        return;
    }
    // If the body cannot be read, nothing is sent back.
    if (!ReadHttpBody(*Socket, req, 10000))
        return;
    try {
        const QByteArray reply = HandleRpc(req.Body, Socket);
        // An empty reply means the message was a notification, which gets 202 with no body.
        if (reply.isEmpty())
            Socket->SendRaw(HttpResponse(202, QByteArray()));
        else
            Socket->SendRaw(HttpResponse(200, reply, "application/json; charset=utf-8"));
    } catch (const std::exception &) {
        // Any exception escaping HandleRpc becomes a plain-text 500.
        Socket->SendRaw(HttpResponse(500, "IDE request failed"));
    }
}

QByteArray TCodexMcp::HandleRpc(const QByteArray &Body, const std::shared_ptr<TAgentSocket> &Socket)
{
    // Parses without throwing: invalid JSON yields a discarded value. A JSON array, such as a
    // batch, is also answered with a parse error and a null id.
    const ojson msg = ojson::parse(Body.constData(), Body.constData() + Body.size(), nullptr, false);
    if (msg.is_discarded() || !msg.is_object())
        return R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
    const QString method = JsonString(msg, "method");
    // Missing or non-object params are treated as an empty object.
    const ojson params = msg.contains("params") && msg["params"].is_object() ? msg["params"] : ojson::object();
    // A message without an id is a notification. Only cancellation acts: every job whose id
    // matches is marked cancelled. Ids are compared as JSON text, so a request id 7 is not
    // cancelled by "7".
    if (!msg.contains("id")) {
        if (method == u"notifications/cancelled" && params.contains("requestId")) {
            const QString id = JsonText(params["requestId"]);
            std::lock_guard<std::mutex> g(FLock);
            for (const auto &job : FJobs)
                if (job->Id == id)
                    job->Cancelled = true;
        }
        return QByteArray();
    }
    ojson reply{{"jsonrpc", "2.0"}, {"id", msg["id"]}};
    if (method == u"initialize") {
        const QString v = JsonString(params, "protocolVersion");
        // Echoes the client's protocol version if it is one of the two listed; any other or
        // missing value gets the fixed default.
        const QString version =
            v == u"2024-11-05" || v == u"2025-03-26" ? v : QStringLiteral("2025-06-18");
        reply["result"] = ojson{{"protocolVersion", Utf8(version)},
                                {"capabilities", {{"tools", ojson::object()}}},
                                {"serverInfo", {{"name", "Harrowmere IDE"}, {"version", "1.0"}}}};
    } else if (method == u"ping") {
        reply["result"] = ojson::object();
    } else if (method == u"tools/list") {
        reply["result"] = ojson{{"tools", ojson::parse(Utf8(FTools))}};
    } else if (method == u"tools/call") {
        const QString name = JsonString(params, "name");
        const QString args = params.contains("arguments") && params["arguments"].is_object()
                                 ? JsonText(params["arguments"])
                                 : QStringLiteral("{}");
        // The tool's reply is JSON text already: it is put in as it is.
        const QByteArray result = SubmitJob(JsonText(msg["id"]), name, args, Socket);
        // Built by concatenation so the tool's JSON text is not re-parsed. For example, id 7 gives
        // {"jsonrpc":"2.0","id":7,"result":<tool reply>}.
        return QByteArray(R"({"jsonrpc":"2.0","id":)") + JsonText(msg["id"]).toUtf8() + R"(,"result":)" + result +
               '}';
    } else {
        // Every other method with an id gets -32601.
        reply["error"] = ojson{{"code", -32601}, {"message", "Method not found"}};
    }
    return JsonText(reply).toUtf8();
}

QByteArray TCodexMcp::SubmitJob(const QString &Id, const QString &Tool, const QString &Arguments,
                             const std::shared_ptr<TAgentSocket> &Socket)
{
    auto job = std::make_shared<TRpcJob>();
    job->Id = Id;
    job->ToolName = Tool;
    job->Arguments = Arguments;
    // Starts the job's age clock, used for the time limit in the wait loop below.
    job->Queued.start();
    // The lock taken here is released only inside wait_for, so the checks and the push happen
    // atomically with respect to Revoke and the destructor.
    std::unique_lock<std::mutex> l(FLock);
    if (FStopping || FRevoked)
        return ToolErrorResult(QStringLiteral("IDE access revoked."));
    // At most MaxCodexJobs (16) jobs, queued or running, per server; the next call is answered
    // "busy" without being queued.
    if (int(FJobs.size()) >= MaxCodexJobs)
        return ToolErrorResult(QStringLiteral("IDE is busy; retry later."));
    FJobs.push_back(job);
    // The pump runs at once, not only at its next tick.
    QMetaObject::invokeMethod(this, [this] { TimerTick(); }, Qt::QueuedConnection);
    // Waits in 100 ms slices. Between slices the job is cancelled once it is older than 3599999 ms
    // or its peer has closed. A cancelled job still waits for TimerTick or the destructor to set
    // Done and Reply.
    while (!job->Done) {
        if (FJobDone.wait_for(l, std::chrono::milliseconds(100), [&] { return job->Done; }))
            break;
        if (job->Queued.elapsed() > 3599999 || !Socket->PeerOpen())
            job->Cancelled = true;
    }
    return job->Reply;
}

void TCodexMcp::TimerTick()
{
    // 1. The session watch.
    bool sessionBusy = false;
    // External sessions skip the panel watch entirely.
    if (!FExternal) {
        TpnTerminal *panel = FindTerminalByProfileId(FPanelId);
        // A panel that cannot be found counts as idle.
        sessionBusy = panel && panel->SessionBusy();
        if (sessionBusy)
            FSeenAlive = true;
        else if (FSeenAlive || FStart.elapsed() > 120000)
            Revoke();
    }
    // 2. Automatic reloads while the session runs.
    FBridge->SetReloadEnabled(!Revoked() && (sessionBusy || FExternal));
    // 3. A revoked, idle server stops and goes.
    if (Revoked() && !Busy()) {
        // Stops ticking and closes the listener so no new connection arrives.
        FTimer.stop();
        if (FServer)
            FServer->CloseListener();
        // The drop is queued because it may destroy this object, which must not happen inside its
        // own tick.
        QMetaObject::invokeMethod(qApp, [] { DropDisposableCodexServers(); }, Qt::QueuedConnection);
        return;
    }
    // 4. Pick a job.
    std::shared_ptr<TRpcJob> job;
    QString cancelId;
    bool becameActive = false;
    {
        std::lock_guard<std::mutex> g(FLock);
        // The destructor is running; it answers the jobs itself.
        if (FStopping)
            return;
        // The id is taken under the lock, and the bridge is told outside it.
        if (FActive && FActive->Cancelled)
            cancelId = FActive->Id;
        // When idle, the first unstarted job takes the active slot. While a tool runs, only
        // close_tab or closeAllDiffTabs may start, and they do not take the slot. For example,
        // with A running, B queued and C a close_tab, C starts and B waits.
        for (const auto &j : FJobs) {
            if (j->Started)
                continue;
            if (!FBusy) {
                job = j;
                FActive = j;
                FBusy = true;
                becameActive = true;
                break;
            }
            if (j->ToolName == u"close_tab" || j->ToolName == u"closeAllDiffTabs") {
                job = j;
                break;
            }
        }
        // Marked under the lock so a later tick cannot pick the same job twice.
        if (job)
            job->Started = true;
    }
    // 5. A cancelled running tool is told to end.
    if (!cancelId.isEmpty())
        FBridge->CancelRequest(cancelId);
    if (!job)
        return;
    // 6., 7. Run it.
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> g(FLock);
        // Rechecked so a job cancelled while queued is answered without running.
        cancelled = job->Cancelled || FRevoked;
    }
    QByteArray reply;
    // Tools are also refused while agent features are switched off.
    if (!cancelled && AgentFeaturesEnabled()) {
        try {
            // Arguments that fail to parse reach the bridge as a null pointer rather than an
            // exception.
            const ojson args = ojson::parse(Utf8(job->Arguments), nullptr, false);
            const ojson result = FBridge->Call(job->Id, job->ToolName, args.is_discarded() ? nullptr : &args, FContext);
            // A null result from the bridge is reported as cancelled. The replace handler makes
            // invalid UTF-8 inside strings get substituted instead of throwing.
            reply = result.is_null() ? ToolErrorResult(QStringLiteral("Request cancelled."))
                                     : QByteArray::fromStdString(
                                           result.dump(-1, ' ', false, ojson::error_handler_t::replace));
        } catch (const std::exception &e) {
            reply = ToolErrorResult(QStringLiteral("IDE tool failed: ") + QString::fromUtf8(e.what()));
        }
    } else {
        reply = ToolErrorResult(QStringLiteral("Request cancelled or IDE access revoked."));
    }
    // 8. Hand the reply back.
    {
        std::lock_guard<std::mutex> g(FLock);
        // The destructor has already answered and cleared every job.
        if (FStopping)
            return;
        // If the job is no longer listed, there is nobody to hand the reply to.
        const auto it = std::find(FJobs.begin(), FJobs.end(), job);
        if (it == FJobs.end())
            return;
        FJobs.erase(it);
        // Only the job that took the active slot frees it; a close job that ran alongside leaves
        // FBusy set.
        if (becameActive || FActive == job) {
            FActive.reset();
            FBusy = false;
        }
        job->Reply = reply;
        job->Done = true;
    }
    // Wakes every waiting thread; each checks only its own job's Done.
    FJobDone.notify_all();
}

// ---- The list of servers ----

bool StartCodexServer(const QString &PanelId, const QString &WorkDir, const QString &Prompt, QString &Url,
                      QString &Token)
{
    // Cleared first, so a false return always leaves both empty.
    Url.clear();
    Token.clear();
    if (!AgentFeaturesEnabled())
        return false;
    // Any earlier server for this panel is revoked; it stays listed until idle, and the drop that
    // follows then removes it.
    RevokeCodexServer(PanelId);
    DropDisposableCodexServers();
    auto server = std::make_unique<TCodexMcp>(PanelId, WorkDir, Prompt);
    // On failure the unique_ptr destroys the server here.
    if (!server->Start())
        return false;
    Url = QStringLiteral("http://127.0.0.1:") + QString::number(server->Port()) + QStringLiteral("/mcp");
    Token = server->Token();
    ServerList().push_back(std::move(server));
    return true;
}

bool HasLiveCodexServer(const QString &PanelId)
{
    // A revoked server still waiting for its jobs does not count as live.
    for (const auto &s : ServerList())
        if (s->PanelId() == PanelId && !s->Revoked())
            return true;
    return false;
}

void RevokeCodexServer(const QString &PanelId)
{
    for (const auto &s : ServerList())
        if (s->PanelId() == PanelId)
            s->Revoke();
}

void RevokeAllCodexServers()
{
    for (const auto &s : ServerList())
        s->Revoke();
}

void DropDisposableCodexServers()
{
    auto &list = ServerList();
    // Walks backwards so erasing an entry does not shift the ones not yet visited.
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (list[size_t(i)]->CanDispose())
            list.erase(list.begin() + i);
}

void StopCodexServers()
{
    // Revokes, then destroys every server; each destructor answers its pending jobs with an error.
    RevokeAllCodexServers();
    ServerList().clear();
}

QList<TCodexMcp *> CodexServers()
{
    // The raw pointers stay valid only until the list drops their server.
    QList<TCodexMcp *> r;
    for (const auto &s : ServerList())
        r.append(s.get());
    return r;
}
