/*
 * Implements the transport of the agent servers. TAgentSocketServer binds a TListener on the
 * loopback address, wraps each accepted descriptor in a TAgentSocket and runs Serve on a thread of
 * its own; Reap joins threads whose Finished flag is set. TAgentSocket reads with poll and recv,
 * keeping bytes read past an HTTP head in FPending for the next ReadExact. Free functions build
 * HTTP responses and WebSocket frames, make tokens, and handle 0600 files, 0700 folders and lock
 * files.
 */
#include "agentwire.h"

#include "agentlog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTcpServer>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

QString NewAgentToken()
{
    QString t = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Registering the token before returning means no later log line can show it.
    HideInAgentLog(t);
    return t;
}

// ---- TAgentSocket ----

TAgentSocket::TAgentSocket(int Fd) : FFd(Fd) {}

TAgentSocket::~TAgentSocket()
{
    if (FFd >= 0)
        ::close(FFd);
}

TAgentSocket::TRead TAgentSocket::ReadExact(char *Out, qint64 N, int TimeoutMs)
{
    qint64 got = 0;
    // Bytes that ReadHead read past the blank line belong to the body, so they are used before the
    // socket is read.
    if (!FPending.isEmpty()) {
        const qint64 take = qMin<qint64>(N, FPending.size());
        memcpy(Out, FPending.constData(), size_t(take));
        FPending.remove(0, take);
        got = take;
    }
    while (got < N) {
        pollfd p{FFd, POLLIN, 0};
        const int r = ::poll(&p, 1, TimeoutMs);
        if (r == 0)
            return rdTimeout;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return rdClosed;
        }
        const ssize_t n = ::recv(FFd, Out + got, size_t(qMin<qint64>(N - got, 1 << 20)), 0);
        // Zero bytes means the peer closed; EINTR and EAGAIN only go back to poll.
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return rdClosed;
        }
        got += n;
    }
    return rdOk;
}

TAgentSocket::TRead TAgentSocket::ReadHead(QByteArray &Head, int TimeoutMs, int MaxBytes)
{
    QByteArray buf = FPending;
    FPending.clear();
    char chunk[4096];
    for (;;) {
        // The search runs over the whole buffer each time, so a terminator split across two chunks
        // is still found.
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end >= 0) {
            Head = buf.left(end);
            FPending = buf.mid(end + 4);
            // A terminator found beyond MaxBytes still fails, although Head and FPending have been
            // set.
            return end > MaxBytes ? rdTooLarge : rdOk;
        }
        // The size check comes after the search, so a buffer that already holds a complete head is
        // not rejected for the bytes that follow it.
        if (buf.size() > MaxBytes)
            return rdTooLarge;
        pollfd p{FFd, POLLIN, 0};
        const int r = ::poll(&p, 1, TimeoutMs);
        if (r == 0)
            return rdTimeout;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return rdClosed;
        }
        const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return rdClosed;
        }
        buf.append(chunk, n);
    }
}

bool TAgentSocket::SendLocked(const QByteArray &Bytes)
{
    if (!FAlive)
        return false;
    qint64 sent = 0;
    while (sent < Bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(FFd, Bytes.constData() + sent, size_t(Bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            // Shutting down both directions also wakes the connection's reader waiting in poll.
            FAlive = false;
            ::shutdown(FFd, SHUT_RDWR);
            return false;
        }
        sent += n;
    }
    return true;
}

bool TAgentSocket::SendRaw(const QByteArray &Bytes)
{
    std::lock_guard<std::mutex> l(FWriteLock);
    return SendLocked(Bytes);
}

bool TAgentSocket::PeerOpen()
{
    if (!FAlive)
        return false;
    // POLLRDHUP reports a half-close by the peer without consuming data; the zero timeout keeps
    // the check from blocking.
    pollfd p{FFd, POLLRDHUP, 0};
    const int r = ::poll(&p, 1, 0);
    if (r < 0)
        return false;
    return !(p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// Only the sending side is shut down first, which delivers the answer and a FIN while the client
// may still be sending its body. Reading ends at 64 MiB, after 2 s, or when recv reports close or
// error. Polls of 200 ms let the timer be checked while the client is idle.
void TAgentSocket::DrainAndClose()
{
    ::shutdown(FFd, SHUT_WR);
    QElapsedTimer t;
    t.start();
    qint64 total = 0;
    char buf[65536];
    while (total < (qint64(64) << 20) && t.elapsed() < 2000) {
        pollfd p{FFd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        total += n;
    }
    Shutdown();
}

void TAgentSocket::Shutdown()
{
    FAlive = false;
    ::shutdown(FFd, SHUT_RDWR);
}

// ---- TAgentSocketServer ----

namespace {

class TListener : public QTcpServer
{
public:
    std::function<void(qintptr)> OnSocket;

protected:
    void incomingConnection(qintptr Fd) override { OnSocket(Fd); }
};

} // namespace

TAgentSocketServer::TAgentSocketServer(int MaxConnections, TServe Serve, QObject *Parent)
    : QObject(Parent), FMax(MaxConnections), FServe(std::move(Serve))
{
}

TAgentSocketServer::~TAgentSocketServer() { Stop(); }

int TAgentSocketServer::ListenRandom(const std::function<void(int, const QString &)> &OnFail)
{
    for (int i = 0; i < 20; ++i) {
        // bounded(30000) gives 0 to 29999, so ports fall in 30000 to 59999.
        const int port = 30000 + int(QRandomGenerator::global()->bounded(30000));
        auto *l = new TListener;
        l->OnSocket = [this](qintptr Fd) { Accept(Fd); };
        if (l->listen(QHostAddress::LocalHost, quint16(port))) {
            FListener = l;
            FPort = port;
            return port;
        }
        if (OnFail)
            OnFail(port, l->errorString());
        delete l;
    }
    return 0;
}

void TAgentSocketServer::Accept(qintptr Fd)
{
    // Finished workers are joined first so they do not count against the limit.
    Reap();
    // Answers go out at once, not held back to be joined with later ones.
    const int one = 1;
    ::setsockopt(int(Fd), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto socket = std::make_shared<TAgentSocket>(int(Fd));
    std::lock_guard<std::mutex> g(FLock);
    // With FMax 64 and 64 live workers, the next connection is refused this way.
    if (int(FWorkers.size()) >= FMax) {
        // Over the limit: closed at once (the socket's destructor closes it).
        ::shutdown(int(Fd), SHUT_RDWR);
        return;
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The entry is added and given its thread while FLock is held, so Reap and Stop never see it
    // without its thread.
    FWorkers.push_back(TWorker{socket, std::thread(), finished});
    // The lambda copies FServe, the socket pointer and the flag, so the thread never touches the
    // server object.
    FWorkers.back().Thread = std::thread([serve = FServe, socket, finished] {
        serve(socket);
        // Shutting the socket down after Serve returns stops writes from other threads; the flag
        // set next lets Reap join this thread.
        socket->Shutdown();
        *finished = true;
    });
}

void TAgentSocketServer::Reap()
{
    std::list<TWorker> done;
    {
        std::lock_guard<std::mutex> g(FLock);
        for (auto it = FWorkers.begin(); it != FWorkers.end();) {
            if (it->Finished->load()) {
                // splice moves the node without copying, and it++ advances before the element
                // leaves FWorkers.
                done.splice(done.end(), FWorkers, it++);
            } else {
                ++it;
            }
        }
    }
    // Joins run after FLock is released, so Accept, LiveConnections and ShutdownAll are not held
    // up by them.
    for (TWorker &w : done)
        if (w.Thread.joinable())
            w.Thread.join();
}

int TAgentSocketServer::LiveConnections()
{
    Reap();
    std::lock_guard<std::mutex> g(FLock);
    return int(FWorkers.size());
}

void TAgentSocketServer::CloseListener()
{
    if (FListener) {
        FListener->close();
        delete FListener;
        FListener = nullptr;
    }
}

void TAgentSocketServer::ShutdownAll()
{
    std::lock_guard<std::mutex> g(FLock);
    for (TWorker &w : FWorkers)
        w.Socket->Shutdown();
}

void TAgentSocketServer::Stop()
{
    CloseListener();
    FPort = 0;
    std::list<TWorker> all;
    {
        std::lock_guard<std::mutex> g(FLock);
        for (TWorker &w : FWorkers)
            w.Socket->Shutdown();
        // Swapping the list out lets the threads be joined without holding FLock.
        all.swap(FWorkers);
    }
    for (TWorker &w : all)
        if (w.Thread.joinable())
            w.Thread.join();
}

// ---- HTTP ----

THttpRequest ParseHttpHead(const QByteArray &Head)
{
    THttpRequest r;
    // Splitting on LF and chopping a trailing CR accepts both CR LF and bare LF line ends.
    const QList<QByteArray> lines = Head.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == 0) {
            r.RequestLine = line;
            const QList<QByteArray> parts = line.split(' ');
            r.Method = parts.value(0);
            // Parts missing from the request line become empty arrays, not errors.
            r.Path = parts.value(1);
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        // Example: "Content-Length:  12 " is stored as "content-length" with value "12"; lines
        // without a colon are skipped.
        r.Headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    bool ok = false;
    const qint64 len = r.Headers.value("content-length").toLongLong(&ok);
    // A missing, non-numeric or negative length becomes -1, which ReadHttpBody treats like 0: no
    // body is read.
    r.ContentLength = ok && len >= 0 ? len : -1;
    return r;
}

bool ReadHttpBody(TAgentSocket &Socket, THttpRequest &Request, int TimeoutMs)
{
    if (Request.ContentLength <= 0)
        return true;
    Request.Body.resize(Request.ContentLength);
    // The body is read straight into the resized array, starting with the bytes ReadHead kept in
    // FPending.
    return Socket.ReadExact(Request.Body.data(), Request.ContentLength, TimeoutMs) == TAgentSocket::rdOk;
}

QByteArray HttpResponse(int Code, const QByteArray &Body, const QByteArray &ContentType)
{
    const char *reason = "OK";
    switch (Code) {
    case 202: reason = "Accepted"; break;
    case 400: reason = "Bad Request"; break;
    case 401: reason = "Unauthorized"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 413: reason = "Payload Too Large"; break;
    case 500: reason = "Internal Server Error"; break;
    case 503: reason = "Service Unavailable"; break;
    default: break;
    }
    QByteArray r = "HTTP/1.1 " + QByteArray::number(Code) + ' ' + reason + "\r\n";
    if (!ContentType.isEmpty())
        r += "Content-Type: " + ContentType + "\r\n";
    r += "Content-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n";
    r += Body;
    return r;
}

// ---- WebSocket ----

QByteArray WebSocketAccept(const QByteArray &Key)
{
    // The handshake answer of the WebSocket standard: SHA-1 of the client key followed by the
    // standard's fixed suffix, in Base64.
    return QCryptographicHash::hash(Key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

QByteArray WebSocketFrame(quint8 Opcode, const QByteArray &Payload)
{
    QByteArray f;
    const quint64 n = quint64(Payload.size());
    f.reserve(qsizetype(n) + 10);
    // 0x80 sets FIN, and only the opcode's low four bits are kept. No mask bit is set, because
    // server frames are unmasked.
    f.append(char(0x80 | (Opcode & 0x0F)));
    if (n <= 125) {
        f.append(char(n));
    } else if (n <= 65535) {
        f.append(char(126));
        f.append(char(n >> 8));
        f.append(char(n & 0xFF));
    } else {
        f.append(char(127));
        for (int i = 7; i >= 0; --i)
            f.append(char((n >> (8 * i)) & 0xFF));
    }
    f.append(Payload);
    return f;
}

QByteArray WebSocketClose(quint16 Code)
{
    QByteArray p;
    // The close code goes first as two big-endian bytes; opcode 8 marks a close frame.
    p.append(char(Code >> 8));
    p.append(char(Code & 0xFF));
    return WebSocketFrame(8, p);
}

// ---- Lock files ----

QString GetAgentConfigDir()
{
    QString dir = qEnvironmentVariable("CLAUDE_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.claude");
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

bool AgentProcessAlive(qint64 Pid)
{
    // kill with 0 or a negative pid addresses process groups, and larger values do not fit pid_t,
    // so both count as not running.
    if (Pid <= 0 || Pid > 0x7FFFFFFF)
        return false;
    // Signal 0 only tests whether the process exists; EPERM means it exists but belongs to another
    // user.
    return ::kill(pid_t(Pid), 0) == 0 || errno == EPERM;
}

namespace {

// The text of a regular file of at most 64 KiB; false for anything else
// (links, FIFOs, devices, larger files) and on read errors.
bool ReadSmallRegularFile(const QString &Path, QByteArray &Out)
{
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a FIFO.
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    // Type and size are checked on the opened descriptor, so they describe the file that is
    // actually read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 65536;
    if (ok) {
        Out.resize(qsizetype(st.st_size));
        qint64 got = 0;
        while (got < st.st_size) {
            const ssize_t n = ::read(fd, Out.data() + got, size_t(st.st_size - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        Out.resize(qsizetype(got));
    }
    ::close(fd);
    return ok;
}

} // namespace

void RemoveStaleLockFiles(const QString &Folder)
{
    const QDir dir(Folder);
    // System and Hidden widen the listing to dot files and non-regular entries, which
    // ReadSmallRegularFile then filters out.
    const QStringList names = dir.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        QByteArray text;
        if (!ReadSmallRegularFile(path, text))
            continue;
        qint64 pid = 0;
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        if (doc.isObject()) {
            const QJsonValue v = doc.object().value(QStringLiteral("pid"));
            // The pid must be a whole number; 1234.5 or a string leaves pid at 0, and the file is
            // then treated as stale.
            if (v.isDouble() && v.toDouble() == double(qint64(v.toDouble())))
                pid = qint64(v.toDouble());
        }
        if (pid > 0 && AgentProcessAlive(pid))
            continue;
        AgentLog(QStringLiteral("removing stale lock file: ") + name);
        QFile::remove(path);
    }
}

bool WritePrivateFile(const QString &Path, const QByteArray &Bytes, QString *Error)
{
    QSaveFile f(Path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (Error)
            *Error = f.errorString();
        return false;
    }
    // The mode is set before writing, and commit replaces Path only when every write succeeded.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(Bytes);
    if (!f.commit()) {
        if (Error)
            *Error = f.errorString();
        return false;
    }
    return true;
}

bool MakePrivateFolder(const QString &Folder)
{
    const QString clean = QDir::cleanPath(Folder);
    if (QFileInfo(clean).isDir())
        return true;
    // Parents first, each new one 0700.
    const QString parent = QFileInfo(clean).absolutePath();
    // At the root "/" the parent equals the folder, which ends the recursion.
    if (parent != clean && !MakePrivateFolder(parent))
        return false;
    // EEXIST is accepted because the folder may have been made between the isDir check and the
    // mkdir.
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return true;
}
