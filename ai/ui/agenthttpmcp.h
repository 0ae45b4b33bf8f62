#pragma once
// The agent HTTP MCP server: one JSON-RPC 2.0 request per POST on
// 127.0.0.1, authorised by the header "x-ide-auth", offering the two
// information tools (search_php_symbols, ide_info). Requests are read on
// connection threads; the tools run on the main thread while the
// connection's thread waits.
#include "agentwire.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Calls handed from connection threads to the main thread, each awaited by
// its thread. Shutdown runs the waiting ones at once and refuses new ones.
class TMainThreadCalls : public QObject
{
public:
    using QObject::QObject;
    // On a connection thread: runs Work on the main thread and waits for it.
    // False (Work not run) once shut down.
    bool Run(std::function<void()> Work);
    // On the main thread: runs what waits, then refuses further calls.
    void Shutdown();

private:
    struct TCall
    {
        std::function<void()> Work;
        bool Done = false;
    };
    void RunPending();
    std::mutex FLock;
    std::condition_variable FDone;
    std::deque<std::shared_ptr<TCall>> FPending;
    bool FShutDown = false;
};

class TClaudeCodeHttpMcp : public QObject
{
public:
    explicit TClaudeCodeHttpMcp(QObject *Parent = nullptr);
    ~TClaudeCodeHttpMcp() override;
    bool Start();
    int Port() const { return FPort; }
    QString Token() const { return FToken; }
    // The first step of the shutdown (the destructor's): later requests get
    // 503, and the calls waiting for the main thread run now.
    void BeginShutdown();
    // The JSON-RPC part (any thread; the tools hop to the main thread).
    // Empty answer with NoAnswer set for a notification.
    QByteArray ProcessRpc(const QByteArray &Body, bool &NoAnswer);

private:
    void Serve(const std::shared_ptr<TAgentSocket> &Socket);
    TAgentSocketServer *FServer = nullptr;
    TMainThreadCalls FCalls;
    int FPort = 0;
    QString FToken;
    std::atomic<bool> FShuttingDown{false};
};

// The agent HTTP server's body limit: a larger body gets 413.
inline constexpr qint64 MaxAgentHttpBody = 104857600;
