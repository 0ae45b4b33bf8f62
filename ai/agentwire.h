#pragma once
// The wire of the coding-agent servers: listening on 127.0.0.1 at a random
// port, one thread per accepted connection that reads with poll and writes
// with send under the connection's write lock, the HTTP request head and
// body, WebSocket frames, the per-run tokens and the lock files through
// which an agent finds the WebSocket server.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class QTcpServer;

// A fresh token: an upper-case GUID, 8-4-4-4-12 with hyphens, no braces.
QString NewAgentToken();

// One accepted socket. Reads belong to the connection's thread; writes may
// come from any thread and are serialised by the write lock.
class TAgentSocket
{
public:
    explicit TAgentSocket(int Fd);
    ~TAgentSocket();
    TAgentSocket(const TAgentSocket &) = delete;
    TAgentSocket &operator=(const TAgentSocket &) = delete;

    enum TRead { rdOk, rdTimeout, rdClosed, rdTooLarge };
    // Exactly N bytes into Out; TimeoutMs -1 waits for ever.
    TRead ReadExact(char *Out, qint64 N, int TimeoutMs);
    // One HTTP head up to and including the empty line (without it);
    // rdTooLarge beyond MaxBytes.
    TRead ReadHead(QByteArray &Head, int TimeoutMs, int MaxBytes);
    // Writes all bytes under the write lock; a failure marks the socket
    // dead and shuts it down. False when dead or failed.
    bool SendRaw(const QByteArray &Bytes);
    // Writes under the lock held by the caller (Lock()).
    bool SendLocked(const QByteArray &Bytes);
    std::mutex &WriteLock() { return FWriteLock; }
    // True while the peer has not closed its side (checked without reading
    // payload that is still buffered).
    bool PeerOpen();
    bool Alive() const { return FAlive.load(); }
    void MarkDead() { FAlive = false; }
    // After an early answer to a request whose body was not read: ends the
    // sending side and reads what the client still sends (at most 64 MiB or
    // 2 s), so the answer is not lost to a reset.
    void DrainAndClose();
    // Marks the socket dead and wakes its reader.
    void Shutdown();
    int Fd() const { return FFd; }

private:
    int FFd;
    std::atomic<bool> FAlive{true};
    std::mutex FWriteLock;
    QByteArray FPending; // read ahead of the head's end
};

// Listens on 127.0.0.1 and runs Serve on a thread of its own for every
// accepted connection. Connections beyond MaxConnections at a time are
// closed at once. Stop closes the listener, shuts every socket down and
// joins the threads (a Serve waiting for the main thread must have been
// released first).
class TAgentSocketServer : public QObject
{
public:
    using TServe = std::function<void(const std::shared_ptr<TAgentSocket> &)>;
    TAgentSocketServer(int MaxConnections, TServe Serve, QObject *Parent = nullptr);
    ~TAgentSocketServer() override;
    // Up to 20 tries at 30000 + a random number below 30000; OnFail gets the
    // port and the reason of each failed try. 0 when none could be bound.
    int ListenRandom(const std::function<void(int Port, const QString &Why)> &OnFail);
    // Stops accepting; the connections stay.
    void CloseListener();
    void Stop();
    int Port() const { return FPort; }
    int LiveConnections();
    // Shuts every connection down (their threads end by themselves).
    void ShutdownAll();

private:
    struct TWorker
    {
        std::shared_ptr<TAgentSocket> Socket;
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Finished;
    };
    void Accept(qintptr Fd);
    void Reap();
    QTcpServer *FListener = nullptr;
    int FMax;
    int FPort = 0;
    TServe FServe;
    std::mutex FLock;
    std::list<TWorker> FWorkers;
};

// ---- HTTP ----
struct THttpRequest
{
    QByteArray RequestLine;
    QByteArray Method;
    QByteArray Path;
    // Names lower-cased and trimmed; a later header replaces an earlier one.
    QHash<QByteArray, QByteArray> Headers;
    QByteArray Body;
    qint64 ContentLength = -1;
};
// Splits a head (request line, header lines) as the servers read it.
THttpRequest ParseHttpHead(const QByteArray &Head);
// The body of Content-Length bytes; false on time-out or close.
bool ReadHttpBody(TAgentSocket &Socket, THttpRequest &Request, int TimeoutMs);
// "HTTP/1.1 <code> <reason>" with Content-Length, the content type when not
// empty, "Connection: close" and the body.
QByteArray HttpResponse(int Code, const QByteArray &Body, const QByteArray &ContentType = QByteArray());

// ---- WebSocket ----
QByteArray WebSocketAccept(const QByteArray &Key);
// An unmasked frame of one opcode: FIN set, 2-, 4- or 10-byte header.
QByteArray WebSocketFrame(quint8 Opcode, const QByteArray &Payload);
QByteArray WebSocketClose(quint16 Code);

inline constexpr qint64 MaxWebSocketFrame = 104857600; // 100 MiB, also the cap of a whole message
inline constexpr int MaxHttpHead = 65536;
inline constexpr int MaxAgentConnections = 64;

// ---- Lock files ----
// $CLAUDE_CONFIG_DIR when set and not empty, else ~/.claude; no trailing "/".
QString GetAgentConfigDir();
// kill(Pid, 0) succeeds or fails with EPERM.
bool AgentProcessAlive(qint64 Pid);
// Deletes every "*.lock" regular file (at most 64 KiB, opened without
// following links and without blocking) whose "pid" is 0, negative, missing
// or not running. Logs each removal.
void RemoveStaleLockFiles(const QString &Folder);
// Writes Bytes to Path with mode 0600, replacing it; false on failure
// (Error gets the reason).
bool WritePrivateFile(const QString &Path, const QByteArray &Bytes, QString *Error = nullptr);
// Creates the folder with its parents; folders made here get mode 0700.
bool MakePrivateFolder(const QString &Folder);
