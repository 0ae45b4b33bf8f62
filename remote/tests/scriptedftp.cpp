/*
 * A scripted FTP server for tests, run on a loopback port in its own thread. Start opens the
 * listener and spawns Serve, which accepts one client at a time and runs Session on it until the
 * destructor sets m_stop and joins. Session answers each command from a fixed script, taking its
 * replies from fields such as Listings, Sizes, RntoFailures, EarlyPassive and TlsCert. It records
 * every command line, and separately those sent before the previous answer, under m_lock so
 * Commands and Early can be read from the test thread. After AUTH, the control connection switches
 * to TLS through thread-local state that SendAll and ReadLine consult, while data connections stay
 * plain sockets.
 */
#include "scriptedftp.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The zeroed address has port 0, so the system picks a free loopback port, which getsockname reads
// back into Port.
int ListenLocal(int &Port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
    Port = ntohs(a.sin_port);
    return fd;
}

// When set, every read and write on tControlFd goes through this TLS object instead of the raw
// socket.
thread_local SSL *tControlTls = nullptr;
thread_local int tControlFd = -1;

// Plain sends loop because send may accept only part of the buffer; an error or a closed peer ends
// the loop, and MSG_NOSIGNAL avoids SIGPIPE.
void SendAll(int Fd, const QByteArray &B)
{
    if (tControlTls && Fd == tControlFd) {
        SSL_write(tControlTls, B.constData(), int(B.size()));
        return;
    }
    qsizetype off = 0;
    while (off < B.size()) {
        const ssize_t n = ::send(Fd, B.constData() + off, size_t(B.size() - off), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        off += n;
    }
}

// Reads one byte at a time so nothing past the line is consumed, polling in 100 ms steps so Stop
// is noticed. Bytes already decrypted inside OpenSSL are invisible to poll, so SSL_pending is
// checked first. The "\n" and a "\r" before it are removed, and false means stop, an error or end
// of stream.
bool ReadLine(int Fd, QByteArray &Line, const std::atomic<bool> &Stop)
{
    Line.clear();
    char c;
    while (!Stop) {
        const bool tls = tControlTls && Fd == tControlFd;
        if (!(tls && SSL_pending(tControlTls) > 0)) {
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
        }
        if (tls ? SSL_read(tControlTls, &c, 1) != 1 : ::recv(Fd, &c, 1, 0) != 1)
            return false;
        if (c == '\n') {
            if (Line.endsWith('\r'))
                Line.chop(1);
            return true;
        }
        Line.append(c);
    }
    return false;
}

} // namespace

TScriptedFtp::TScriptedFtp() = default;

TScriptedFtp::~TScriptedFtp()
{
    // Both the accept loop and a Silent session poll in 100 ms steps, so join returns soon after
    // m_stop is set.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

void TScriptedFtp::Start()
{
    // The port is known once Start returns, because listening happens before the thread starts.
    m_listen = ListenLocal(m_port);
    m_thread = std::thread([this] { Serve(); });
}

QStringList TScriptedFtp::Commands() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_commands;
}

QStringList TScriptedFtp::Early() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_early;
}

void TScriptedFtp::Serve()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        Session(fd);
        ::close(fd);
    }
}

void TScriptedFtp::Session(int Fd)
{
    // Silent mode never greets or answers; it only drains input until the client closes or the
    // server stops.
    if (Silent) {
        while (!m_stop) {
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char b[256];
                if (::recv(Fd, b, sizeof b, 0) <= 0)
                    return;
            }
        }
        return;
    }
    SendAll(Fd, "220 scripted\r\n");
    // TLS itself begins only after AUTH; until then this fd is plain.
    tControlFd = Fd;
    SSL_CTX *tlsCtx = nullptr;
    bool protP = false, fellBack = false;
    // Frees the session's TLS objects on every return, including after a failed handshake, and
    // clears tControlTls so the next session starts plain.
    struct TlsEnd {
        SSL_CTX *&Ctx;
        ~TlsEnd()
        {
            if (tControlTls)
                SSL_free(tControlTls);
            tControlTls = nullptr;
            if (Ctx)
                SSL_CTX_free(Ctx);
        }
    } tlsEnd{tlsCtx};
    QString cwd = QStringLiteral("/");
    int dataListen = -1;
    bool refuseTransfer = false;
    QByteArray line;
    // Waits up to 5 s for one data connection on the PASV listener and then closes it, so each
    // PASV serves one transfer; -1 means no PASV was made or no client came.
    auto openData = [&]() -> int {
        if (dataListen < 0)
            return -1;
        pollfd p{dataListen, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return -1;
        const int d = ::accept(dataListen, nullptr, nullptr);
        ::close(dataListen);
        dataListen = -1;
        return d;
    };
    bool nextEarly = false;
    while (ReadLine(Fd, line, m_stop)) {
        // A command already waiting before this one is answered was sent
        // without waiting for the answer.
        const bool early = nextEarly;
        pollfd waiting{Fd, POLLIN, 0};
        // Input already waiting right after a line is read means the next command was sent before
        // this reply; this check is skipped once TLS is on.
        nextEarly = !tControlTls && ::poll(&waiting, 1, 0) > 0;
        const QString cmdLine = QString::fromUtf8(line);
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_commands << cmdLine;
            if (early)
                m_early << cmdLine;
        }
        const QString verb = cmdLine.section(u' ', 0, 0).toUpper();
        const QString arg = cmdLine.section(u' ', 1);
        // AUTH is accepted only with a certificate set; otherwise it ends up as 502. The 234 goes
        // out in plain text before the handshake, and a failed handshake ends the session.
        if (verb == u"AUTH" && !TlsCert.isEmpty()) {
            SendAll(Fd, "234 go ahead\r\n");
            tlsCtx = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_chain_file(tlsCtx, TlsCert.toLocal8Bit().constData());
            SSL_CTX_use_PrivateKey_file(tlsCtx, TlsKey.toLocal8Bit().constData(), SSL_FILETYPE_PEM);
            tControlTls = SSL_new(tlsCtx);
            SSL_set_fd(tControlTls, Fd);
            if (SSL_accept(tControlTls) != 1)
                return;
        } else if (verb == u"PBSZ") {
            SendAll(Fd, "200 PBSZ=0\r\n");
        } else if (verb == u"PROT") {
            protP = arg == u"P";
            SendAll(Fd, "200 protection set\r\n");
        } else if (verb == u"LIST" && protP && !fellBack) {
            fellBack = true;
            if (dataListen >= 0) {
                ::close(dataListen);
                dataListen = -1;
            }
            SendAll(Fd, "534 Fallback to [C]\r\n");
        } else if (verb == u"USER")
            SendAll(Fd, "331 password\r\n");
        else if (verb == u"PASS")
            SendAll(Fd, "230 in\r\n");
        else if (verb == u"FEAT")
            SendAll(Fd, "211-Features:\r\n SIZE\r\n211 End\r\n");
        else if (verb == u"PWD") {
            // The long variant puts over 70 KiB on one reply line.
            if (LongPwdLine)
                SendAll(Fd, "257 \"" + QByteArray(70 * 1024, 'x') + "\"\r\n");
            else
                SendAll(Fd, "257 \"" + cwd.toUtf8() + "\" is current\r\n");
        } else if (verb == u"CWD") {
            // A relative argument is joined without doubling the root slash ("/" and "a" give
            // "/a"); only folders with a Listings entry can be entered.
            const QString target = arg.startsWith(u'/') ? arg : (cwd == u"/" ? QString() : cwd) + u'/' + arg;
            if (Listings.contains(target)) {
                cwd = target;
                SendAll(Fd, "250 ok\r\n");
            } else {
                SendAll(Fd, "550 no such folder\r\n");
            }
        } else if (verb == u"EPSV") {
            // EPSV is refused, so clients must fall back to PASV.
            SendAll(Fd, "500 not here\r\n");
        } else if (verb == u"PASV") {
            int port = 0;
            if (dataListen >= 0)
                ::close(dataListen);
            dataListen = ListenLocal(port);
            // The port goes out as high and low byte, so port 2121 gives 8 and 73.
            SendAll(Fd, QStringLiteral("227 Entering Passive Mode (%1,%2,%3)\r\n").arg(PasvHost).arg(port >> 8).arg(port & 0xFF).toUtf8());
            // With EarlyPassive 1, a PASV sent early has its listener closed at once so the data
            // connection fails; with 2, the listener stays but the next STOR gets 425.
            if (early && EarlyPassive == 1) {
                ::close(dataListen);
                dataListen = -1;
            }
            refuseTransfer = early && EarlyPassive == 2;
        } else if (verb == u"LIST" || verb == u"NLST") {
            SendAll(Fd, "150 here\r\n");
            const int d = openData();
            if (d >= 0) {
                // An unknown folder sends an empty listing.
                SendAll(d, Listings.value(cwd));
                ::close(d);
            }
            SendAll(Fd, "226 done\r\n");
        } else if (verb == u"QUIT") {
            SendAll(Fd, "221 bye\r\n");
            return;
        } else if (verb == u"SIZE") {
            if (Sizes.contains(arg))
                SendAll(Fd, "213 " + QByteArray::number(Sizes.value(arg)) + "\r\n");
            else
                SendAll(Fd, "550 no such file\r\n");
        } else if (verb == u"STOR" && refuseTransfer) {
            refuseTransfer = false;
            if (dataListen >= 0)
                ::close(dataListen);
            dataListen = -1;
            SendAll(Fd, "425 Can't open data connection\r\n");
        } else if (verb == u"STOR") {
            SendAll(Fd, "150 send it\r\n");
            const int d = openData();
            QByteArray got;
            char b[4096];
            ssize_t n;
            // Reads until the client closes the data connection, then stores the bytes under the
            // STOR argument.
            while (d >= 0 && (n = ::recv(d, b, sizeof b, 0)) > 0)
                got.append(b, n);
            if (d >= 0)
                ::close(d);
            {
                std::lock_guard<std::mutex> g(m_lock);
                Stored[arg] = got;
            }
            SendAll(Fd, "226 stored\r\n");
        } else if (verb == u"RNFR") {
            SendAll(Fd, "350 go on\r\n");
        } else if (verb == u"RNTO") {
            // A count in RntoFailures refuses that many RNTO calls to the name before one
            // succeeds, so 2 gives two 553 replies and then 250.
            if (RntoFailures.value(arg) > 0) {
                RntoFailures[arg] -= 1;
                SendAll(Fd, "553 rename refused\r\n");
            } else {
                SendAll(Fd, "250 renamed\r\n");
            }
        } else if (verb == u"OPEN") {
            SendAll(Fd, "220 connected to the site\r\n");
        } else if (verb == u"TYPE" || verb == u"OPTS" || verb == u"SITE" || verb == u"NOOP") {
            SendAll(Fd, "200 ok\r\n");
        } else if (verb == u"DELE" || verb == u"RMD") {
            SendAll(Fd, "250 ok\r\n");
        } else {
            SendAll(Fd, "502 not scripted\r\n");
        }
    }
}
