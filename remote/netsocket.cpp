/*
 * Blocking TCP and TLS client connections built on non-blocking POSIX sockets, where every wait is
 * one poll() on the socket and the abort eventfd. A timeout is thrown as a lost connection, and an
 * abort as an ERemoteError flagged Aborted. Connect resolves the target and tries each address in
 * turn, then runs the SOCKS exchange when a proxy is given. StartTls wraps the descriptor and
 * reports the certificate's fingerprint and verification result instead of failing on an untrusted
 * peer. TTlsContext gathers new sessions through OpenSSL's new-session callback, which finds the
 * context through ex_data slot 0 set by StartTls. Read first serves bytes that ReadLine buffered,
 * so line and block reads can be mixed on one stream.
 */
#include "netsocket.h"

#include <QDir>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Lost becomes ConnectionLost, which tells callers the connection cannot carry further commands.
void ThrowRemote(TFtpError Kind, const QString &Message, bool Lost)
{
    ERemoteError e;
    e.Kind = Kind;
    e.Message = Message;
    e.ConnectionLost = Lost;
    throw e;
}

namespace {

// An abort is also flagged ConnectionLost, since it leaves the socket in the middle of an
// exchange, and TAbortSignal::Set may have shut it down.
[[noreturn]] void ThrowAborted()
{
    ERemoteError e;
    e.Kind = feUnknown;
    e.Message = QStringLiteral("Operation aborted.");
    e.Aborted = true;
    e.ConnectionLost = true;
    throw e;
}

[[noreturn]] void ThrowErrno(const QString &What, int Err)
{
    // Only these errno values count as a lost connection; others, such as ECONNREFUSED or
    // ENETUNREACH, are thrown with ConnectionLost false.
    const bool lost = Err == ECONNRESET || Err == ECONNABORTED || Err == EPIPE || Err == ENOTCONN;
    ThrowRemote(feSocketError, What + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(Err)), lost);
}

// Drains this thread's whole OpenSSL error queue into one text joined by "; ", which leaves the
// queue empty; an empty queue yields a generic text.
QString SslErrorText()
{
    QString r;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!r.isEmpty())
            r += QStringLiteral("; ");
        r += QString::fromLatin1(buf);
    }
    return r.isEmpty() ? QStringLiteral("TLS failure") : r;
}

} // namespace

// The counter starts at zero and reads never block; if eventfd fails, m_fd stays -1, and poll in
// WaitFor ignores a negative descriptor.
TAbortSignal::TAbortSignal() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TAbortSignal::~TAbortSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The flag serves loops that test IsSet before waiting, and the eventfd write wakes a poll already
// waiting in WaitFor. Shutting the watched socket makes a read or write blocked inside some other
// library return.
void TAbortSignal::Set()
{
    m_set = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
    const int watched = m_watched.load();
    if (watched >= 0)
        ::shutdown(watched, SHUT_RDWR);
}

// One read of an eventfd resets its counter to zero; the loop ends at EAGAIN because the
// descriptor is non-blocking.
void TAbortSignal::Clear()
{
    m_set = false;
    uint64_t v;
    while (::read(m_fd, &v, sizeof v) > 0) {
    }
}

TTlsContext::TTlsContext()
{
    m_ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
    // FTPS data connections must resume the control connection's session
    // (proftpd insists). A TLS 1.2 session serves any number of them; TLS 1.3
    // tickets serve one each and an upload's connection may end before its
    // new ticket is read, which leaves the next data connection unresumable.
    SSL_CTX_set_max_proto_version(m_ctx, TLS1_2_VERSION);
    // With SSL_VERIFY_NONE the chain and name are still checked, but a failure does not stop the
    // handshake; StartTls reads the result afterwards, so the caller can still accept an untrusted
    // certificate.
    SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
    // The newest session of a control connection is kept (under TLS 1.3 it
    // arrives after the handshake) for its data connections to resume.
    SSL_CTX_set_session_cache_mode(m_ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    // The callback finds its context through ex_data slot 0, set in StartTls. Returning 1 tells
    // OpenSSL the callback now owns the session reference; with NO_INTERNAL_STORE, OpenSSL itself
    // keeps none.
    SSL_CTX_sess_set_new_cb(m_ctx, [](SSL *Ssl, SSL_SESSION *Session) -> int {
        auto *ctx = static_cast<TTlsContext *>(SSL_get_ex_data(Ssl, 0));
        if (!ctx)
            return 0;
        ctx->AddTicket(Session);
        return 1; // we keep the reference
    });
    // The system store, and besides it what SSL_CERT_FILE and SSL_CERT_DIR name.
    X509_STORE *store = SSL_CTX_get_cert_store(m_ctx);
    // Failed loads, such as a missing file or directory, are ignored; ERR_clear_error at the end
    // removes their errors so that they do not show up in a later SslErrorText.
    X509_STORE_load_file(store, X509_get_default_cert_file());
    X509_STORE_load_path(store, X509_get_default_cert_dir());
    const QByteArray envFile = qgetenv(X509_get_default_cert_file_env());
    if (!envFile.isEmpty())
        X509_STORE_load_file(store, envFile.constData());
    // The directory variable may list several directories separated by colons; empty parts are
    // skipped.
    const QByteArray envDir = qgetenv(X509_get_default_cert_dir_env());
    if (!envDir.isEmpty())
        for (const QByteArray &d : envDir.split(':'))
            if (!d.isEmpty())
                X509_STORE_load_path(store, d.constData());
    ERR_clear_error();
}

// At most 16 sessions are held: when a 17th arrives, the oldest, at the front, is freed.
void TTlsContext::AddTicket(SSL_SESSION *Session)
{
    m_tickets.push_back(Session);
    while (m_tickets.size() > 16) {
        SSL_SESSION_free(m_tickets.front());
        m_tickets.erase(m_tickets.begin());
    }
}

// The newest session, at the back, leaves the list, so the destructor will not free it as well;
// the caller now owns it.
SSL_SESSION *TTlsContext::TakeTicket()
{
    if (m_tickets.empty())
        return nullptr;
    SSL_SESSION *s = m_tickets.back();
    m_tickets.pop_back();
    return s;
}

TTlsContext::~TTlsContext()
{
    // Only sessions still held are freed; those handed out by TakeTicket belong to their takers.
    for (SSL_SESSION *s : m_tickets)
        SSL_SESSION_free(s);
    SSL_CTX_free(m_ctx);
}

// A null Abort means no wait can be aborted; TimeoutMs bounds each single poll, not a whole
// operation.
TNetSocket::TNetSocket(TAbortSignal *Abort, int TimeoutMs) : m_abort(Abort), m_timeoutMs(TimeoutMs) {}

TNetSocket::~TNetSocket()
{
    // Close(false) skips the TLS shutdown exchange, so destruction does not wait on the network.
    Close(false);
}

bool TNetSocket::WaitForSsl(int SslError)
{
    if (SslError != SSL_ERROR_WANT_READ && SslError != SSL_ERROR_WANT_WRITE)
        return false;
    WaitFor(SslError == SSL_ERROR_WANT_WRITE);
    return true;
}

// The timeout restarts with every call, so a slow but steady peer never times out. Readiness
// includes error and hangup, which then surface in the next send, recv or SSL call.
void TNetSocket::WaitFor(bool Write)
{
    pollfd p[2];
    p[0].fd = m_fd;
    p[0].events = Write ? POLLOUT : POLLIN;
    p[1].fd = m_abort ? m_abort->Fd() : -1;
    p[1].events = POLLIN;
    for (;;) {
        if (m_abort && m_abort->IsSet())
            ThrowAborted();
        p[0].revents = p[1].revents = 0;
        const int n = ::poll(p, 2, m_timeoutMs);
        if (n < 0) {
            // A signal interrupting poll retries it with the full timeout.
            if (errno == EINTR)
                continue;
            ThrowErrno(QStringLiteral("Socket error"), errno);
        }
        if (n == 0)
            ThrowRemote(feSocketError, QStringLiteral("Connection timed out."), true);
        // The eventfd became readable during the poll: Set was called from another thread.
        if (p[1].revents)
            ThrowAborted();
        return;
    }
}

// The descriptor is stored in m_fd before connecting, so each failure path can release it through
// Close. The non-blocking connect reports EINPROGRESS; completion shows as writability, and the
// actual result is read from SO_ERROR.
void TNetSocket::ConnectFd(const sockaddr *Addr, socklen_t Len)
{
    const int fd = ::socket(Addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        ThrowErrno(QStringLiteral("Socket error"), errno);
    m_fd = fd;
    int one = 1;
    // Short command lines go out at once instead of being coalesced; a failure here is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, Addr, Len) < 0) {
        if (errno != EINPROGRESS) {
            const int err = errno;
            Close(false);
            ThrowErrno(QStringLiteral("Could not connect"), err);
        }
        // The descriptor is closed on timeout or abort before the error is passed on.
        try {
            WaitFor(true);
        } catch (...) {
            Close(false);
            throw;
        }
        int err = 0;
        socklen_t l = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &l);
        if (err) {
            Close(false);
            ThrowErrno(QStringLiteral("Could not connect"), err);
        }
    }
}

// With a SOCKS proxy only the proxy's name is resolved here; Host goes to the proxy unresolved.
void TNetSocket::Connect(const QString &Host, int Port, const TSocksProxy &Socks)
{
    const bool viaSocks = Socks.Type == proxSocks4 || Socks.Type == proxSocks5;
    const QString target = viaSocks ? Socks.Host : Host;
    const int port = (viaSocks ? Socks.Port : Port) & 0xFFFF;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    addrinfo *res = nullptr;
    QString h = target;
    // A bracketed literal such as "[2001:db8::1]" loses its brackets, because getaddrinfo takes
    // only the bare address.
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    const int rc = getaddrinfo(h.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &res);
    if (rc != 0 || !res)
        ThrowRemote(feSocketError, QStringLiteral("%1: %2; Could not resolve hostname.").arg(h, QString::fromLocal8Bit(gai_strerror(rc))));
    // Addresses are tried in getaddrinfo's order, and the caller sees the error of the last failed
    // one. An abort stops the loop at once, and the list is freed on every path.
    ERemoteError last;
    bool connected = false;
    for (addrinfo *a = res; a && !connected; a = a->ai_next) {
        try {
            ConnectFd(a->ai_addr, a->ai_addrlen);
            connected = true;
        } catch (const ERemoteError &e) {
            last = e;
            if (e.Aborted) {
                freeaddrinfo(res);
                throw;
            }
        }
    }
    freeaddrinfo(res);
    if (!connected)
        throw last;
    // The proxy is given the original Host and Port, so a name is resolved by the proxy (SOCKS 4a
    // or a SOCKS 5 domain request).
    if (viaSocks)
        SocksHandshake(Socks, Host, nullptr, Port);
}

void TNetSocket::ConnectAddress(const sockaddr_storage &Addr, socklen_t Len, const TSocksProxy &Socks)
{
    // A proxied data connection first reaches the proxy by name without a proxy, then asks it for
    // Addr and the port stored in Addr; Len is used only for a direct connection.
    if (Socks.Type == proxSocks4 || Socks.Type == proxSocks5) {
        Connect(Socks.Host, Socks.Port); // direct to the proxy
        SocksHandshake(Socks, QString(), &Addr, AddressPort(Addr));
        return;
    }
    ConnectFd(reinterpret_cast<const sockaddr *>(&Addr), Len);
}

// A previous connection is closed first, without TLS shutdown. All I/O here relies on EAGAIN
// followed by WaitFor, so the accepted descriptor is made non-blocking; this object now closes it.
void TNetSocket::Adopt(int Fd)
{
    Close(false);
    fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) | O_NONBLOCK);
    m_fd = Fd;
}

// MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE, which ThrowErrno reports as lost,
// instead of raising SIGPIPE. A partial send advances Data and Size.
void TNetSocket::RawWriteAll(const char *Data, qsizetype Size)
{
    while (Size > 0) {
        const ssize_t n = ::send(m_fd, Data, size_t(Size), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                WaitFor(true);
                continue;
            }
            ThrowErrno(QStringLiteral("Socket error"), errno);
        }
        Data += n;
        Size -= n;
    }
}

// Reads exactly Size bytes, bypassing m_pending and TLS; an end of stream before that is a lost
// connection. It serves the fixed-size SOCKS replies.
void TNetSocket::RawReadExact(char *Buffer, qsizetype Size)
{
    while (Size > 0) {
        const ssize_t n = ::recv(m_fd, Buffer, size_t(Size), 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                WaitFor(false);
                continue;
            }
            ThrowErrno(QStringLiteral("Socket error"), errno);
        }
        if (n == 0)
            ThrowRemote(feUnknown, QStringLiteral("Connection closed gracefully."), true);
        Buffer += n;
        Size -= n;
    }
}

// Addr is used when non-null, otherwise Host. The SOCKS 4 request is version 4 and command 1
// (connect), then the port high byte first: port 21 gives 0x00 0x15. After that come four address
// bytes, the user id and a NUL.
void TNetSocket::SocksHandshake(const TSocksProxy &Socks, const QString &Host, const sockaddr_storage *Addr, int Port)
{
    const quint16 port = quint16(Port & 0xFFFF);
    if (Socks.Type == proxSocks4) {
        QByteArray req;
        req.append(char(4)).append(char(1)).append(char(port >> 8)).append(char(port & 0xFF));
        QByteArray hostName;
        if (Addr && Addr->ss_family == AF_INET) {
            const auto *in = reinterpret_cast<const sockaddr_in *>(Addr);
            req.append(reinterpret_cast<const char *>(&in->sin_addr), 4);
        } else if (Addr) {
            // SOCKS 4 carries only a four-byte address, so an IPv6 data address cannot be
            // requested.
            ThrowRemote(feSocketError, QStringLiteral("SOCKS 4 cannot reach an IPv6 address."));
        } else {
            in_addr a;
            if (inet_pton(AF_INET, Host.toLatin1().constData(), &a) == 1) {
                req.append(reinterpret_cast<const char *>(&a), 4);
            } else { // SOCKS 4a: the proxy resolves the name
                req.append("\0\0\0\1", 4);
                hostName = Host.toUtf8();
            }
        }
        req.append(Socks.User.toUtf8()).append('\0');
        if (!hostName.isEmpty())
            req.append(hostName).append('\0');
        RawWriteAll(req.constData(), req.size());
        char rep[8];
        RawReadExact(rep, 8);
        // Byte 1 of the 8-byte reply is 0x5A when the request is granted; the remaining bytes are
        // not used.
        if (rep[1] != 0x5A)
            ThrowRemote(feSocketError, QStringLiteral("The SOCKS 4 proxy refused the connection (code %1).").arg(int(quint8(rep[1]))));
        return;
    }
    // SOCKS 5
    const bool auth = Socks.Auth;
    // The greeting offers either method 0 (none) alone, or both 0 and 2 (user name and password).
    // The proxy answers with its choice, and 0xFF means none is acceptable.
    QByteArray hello;
    hello.append(char(5));
    if (auth)
        hello.append(char(2)).append(char(0)).append(char(2));
    else
        hello.append(char(1)).append(char(0));
    RawWriteAll(hello.constData(), hello.size());
    char sel[2];
    RawReadExact(sel, 2);
    if (sel[0] != 5 || quint8(sel[1]) == 0xFF)
        ThrowRemote(feSocketError, QStringLiteral("The SOCKS 5 proxy accepts none of our authentication methods."));
    if (sel[1] == 2) {
        // User name and password exchange: version 1, then each value prefixed by a one-byte
        // length, which is why each is cut to 255 bytes.
        const QByteArray u = Socks.User.toUtf8().left(255), p = Socks.Password.toUtf8().left(255);
        QByteArray a;
        a.append(char(1)).append(char(u.size())).append(u).append(char(p.size())).append(p);
        RawWriteAll(a.constData(), a.size());
        char r[2];
        RawReadExact(r, 2);
        if (r[1] != 0)
            ThrowRemote(feSocketError, QStringLiteral("The SOCKS 5 proxy refused the user name or password."));
    }
    // Version 5, command 1, reserved 0, then address type 1 (4 bytes), 4 (16 bytes) or 3 (a length
    // byte and a name of up to 255 bytes), then the port high byte first.
    QByteArray req;
    req.append(char(5)).append(char(1)).append(char(0));
    if (Addr && Addr->ss_family == AF_INET) {
        req.append(char(1)).append(reinterpret_cast<const char *>(&reinterpret_cast<const sockaddr_in *>(Addr)->sin_addr), 4);
    } else if (Addr) {
        req.append(char(4)).append(reinterpret_cast<const char *>(&reinterpret_cast<const sockaddr_in6 *>(Addr)->sin6_addr), 16);
    } else {
        const QByteArray h = Host.toUtf8().left(255);
        req.append(char(3)).append(char(h.size())).append(h);
    }
    req.append(char(port >> 8)).append(char(port & 0xFF));
    RawWriteAll(req.constData(), req.size());
    char head[4];
    RawReadExact(head, 4);
    if (head[1] != 0)
        ThrowRemote(feSocketError, QStringLiteral("The SOCKS 5 proxy could not connect (code %1).").arg(int(quint8(head[1]))));
    // The reply ends with the proxy's bound address in the same encoding, plus a 2-byte port. All
    // of it is read and dropped so the stream starts at the server's first byte. Type 1 skips 6
    // bytes; a 10-byte name skips its length byte, then 12.
    qsizetype rest = 0;
    if (head[3] == 1)
        rest = 4;
    else if (head[3] == 4)
        rest = 16;
    else {
        char l;
        RawReadExact(&l, 1);
        rest = quint8(l);
    }
    QByteArray skip(rest + 2, '\0');
    RawReadExact(skip.data(), skip.size());
}

// A literal IP address (brackets stripped) is matched against the certificate's IP entries and
// sent without SNI; a name is sent as SNI and becomes the expected host. If the handshake fails,
// the SSL object is freed, and the socket stays plain TCP with IsTls false.
TTlsPeer TNetSocket::StartTls(TTlsContext &Ctx, const QString &HostName, SSL_SESSION *Session)
{
    m_ssl = SSL_new(Ctx.Ctx());
    SSL_set_fd(m_ssl, m_fd);
    QString host = HostName;
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    const QByteArray h = host.toUtf8();
    in6_addr a6;
    in_addr a4;
    const bool isIp = inet_pton(AF_INET, h.constData(), &a4) == 1 || inet_pton(AF_INET6, h.constData(), &a6) == 1;
    if (isIp) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), h.constData());
    } else {
        SSL_set_tlsext_host_name(m_ssl, h.constData());
        SSL_set1_host(m_ssl, h.constData());
    }
    // Ctx is stored as a raw pointer for the session callback, so it must outlive this socket's
    // TLS use.
    SSL_set_ex_data(m_ssl, 0, &Ctx);
    if (Session)
        SSL_set_session(m_ssl, Session);
    for (;;) {
        ERR_clear_error();
        const int r = SSL_connect(m_ssl);
        if (r == 1)
            break;
        const int e = SSL_get_error(m_ssl, r);
        if (WaitForSsl(e))
            continue;
        const QString msg = SslErrorText();
        SSL_free(m_ssl);
        m_ssl = nullptr;
        ThrowRemote(feSocketError, QStringLiteral("TLS handshake failed: ") + msg);
    }
    // Untrusted peers still return normally; the caller decides, for instance by comparing Sha256.
    TTlsPeer peer;
    X509 *cert = SSL_get1_peer_certificate(m_ssl);
    if (!cert) {
        peer.Problem = QStringLiteral("The server sent no certificate.");
        return peer;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    X509_digest(cert, EVP_sha256(), md, &len);
    // Each digest byte becomes two upper-case hex digits, joined by colons: the 32 SHA-256 bytes
    // give 95 characters.
    peer.Sha256 = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(md), int(len)).toHex(':').toUpper());
    char subj[512];
    X509_NAME_oneline(X509_get_subject_name(cert), subj, sizeof subj);
    peer.Subject = QString::fromUtf8(subj);
    X509_free(cert);
    // The result covers both the chain and the host name or IP address set before the handshake.
    const long v = SSL_get_verify_result(m_ssl);
    peer.Trusted = v == X509_V_OK;
    if (!peer.Trusted)
        peer.Problem = QString::fromUtf8(X509_verify_cert_error_string(v));
    return peer;
}

SSL_SESSION *TNetSocket::Session() const
{
    // The session belongs to the SSL object, since SSL_get_session adds no reference; a caller
    // keeping it past Close needs its own reference.
    return m_ssl ? SSL_get_session(m_ssl) : nullptr;
}

qsizetype TNetSocket::Read(char *Buffer, qsizetype Size)
{
    // Bytes left over by ReadLine come back first, without touching the socket, so a block read
    // after a reply line loses nothing.
    if (!m_pending.isEmpty()) {
        const qsizetype n = qMin(Size, m_pending.size());
        memcpy(Buffer, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    if (m_fd < 0)
        ThrowRemote(feUnknown, QStringLiteral("Not connected."), true);
    for (;;) {
        if (m_abort && m_abort->IsSet())
            ThrowAborted();
        if (m_ssl) {
            ERR_clear_error();
            // SSL_read takes an int length, so each call asks for at most 2^30 bytes.
            const int n = SSL_read(m_ssl, Buffer, int(qMin<qsizetype>(Size, 1 << 30)));
            if (n > 0)
                return n;
            const int e = SSL_get_error(m_ssl, n);
            if (WaitForSsl(e))
                continue;
            // Both a clean close_notify and, below, a TCP close without one count as end of
            // stream.
            if (e == SSL_ERROR_ZERO_RETURN)
                return 0;
            // With SSL_ERROR_SYSCALL and no queued error, errno separates an abrupt close (0, or
            // EAGAIN) from a real socket error.
            if (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
                if (errno == 0 || errno == EAGAIN)
                    return 0; // peer closed without close_notify
                ThrowErrno(QStringLiteral("Socket error"), errno);
            }
            // An abort that shut the socket down makes the read fail; testing the flag first
            // reports it as an abort, not a socket error.
            if (m_abort && m_abort->IsSet())
                ThrowAborted();
            ThrowRemote(feSocketError, SslErrorText(), true);
        }
        // A plain recv returning 0 reaches the caller as end of stream.
        const ssize_t n = ::recv(m_fd, Buffer, size_t(Size), 0);
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EINTR) {
            WaitFor(false);
            continue;
        }
        if (m_abort && m_abort->IsSet())
            ThrowAborted();
        ThrowErrno(QStringLiteral("Socket error"), errno);
    }
}

void TNetSocket::WriteAll(const char *Data, qsizetype Size)
{
    if (m_fd < 0)
        ThrowRemote(feUnknown, QStringLiteral("Not connected."), true);
    if (!m_ssl) {
        RawWriteAll(Data, Size);
        return;
    }
    while (Size > 0) {
        if (m_abort && m_abort->IsSet())
            ThrowAborted();
        ERR_clear_error();
        const int n = SSL_write(m_ssl, Data, int(qMin<qsizetype>(Size, 1 << 30)));
        if (n > 0) {
            Data += n;
            Size -= n;
            continue;
        }
        const int e = SSL_get_error(m_ssl, n);
        // SSL_write may also have to wait for reading; WaitForSsl handles both directions.
        if (WaitForSsl(e))
            continue;
        if (m_abort && m_abort->IsSet())
            ThrowAborted();
        // With errno set, the system error is reported, so EPIPE or ECONNRESET count as lost
        // through ThrowErrno.
        if (e == SSL_ERROR_SYSCALL && errno)
            ThrowErrno(QStringLiteral("Socket error"), errno);
        ThrowRemote(feSocketError, SslErrorText(), true);
    }
}

// With "220 Ready\r\n150" buffered, the call returns "220 Ready" and keeps "150" for the next
// ReadLine or Read. The limit is checked only when no LF is buffered, so the buffer can exceed
// MaxLine by one 4096-byte read before failing.
QByteArray TNetSocket::ReadLine(qsizetype MaxLine)
{
    for (;;) {
        const qsizetype nl = m_pending.indexOf('\n');
        if (nl >= 0) {
            QByteArray line = m_pending.left(nl);
            m_pending.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        if (m_pending.size() > MaxLine)
            ThrowRemote(feProtocolError, QStringLiteral("The server sent a reply line longer than %1 bytes.").arg(MaxLine), true);
        char buf[4096];
        // m_pending is moved aside because Read would otherwise hand back the buffered bytes
        // instead of fetching new ones; it is restored before the new bytes are appended.
        QByteArray keep;
        keep.swap(m_pending);
        const qsizetype n = Read(buf, sizeof buf);
        m_pending = keep;
        // Unlike Read, an end of stream in the middle of a line is an error here.
        if (n == 0)
            ThrowRemote(feUnknown, QStringLiteral("Connection closed gracefully."), true);
        m_pending.append(buf, n);
    }
}

// Polite matters only with TLS. Each drain loop is capped at 1000 rounds, with polls of at most 3
// seconds, which bounds how long a silent peer can delay the close.
void TNetSocket::Close(bool Polite)
{
    if (m_ssl) {
        if (Polite && m_fd >= 0) {
            // What the peer sent and we did not read yet (TLS 1.3 tickets
            // on an upload's connection) is taken in first, so its tickets
            // are kept; then our close_notify, and the peer's.
            {
                char sink[4096];
                for (int rounds = 0; rounds < 1000; ++rounds) {
                    ERR_clear_error();
                    // On a non-blocking socket this returns at most what has already arrived; it
                    // stops at the first read that yields nothing.
                    if (SSL_read(m_ssl, sink, sizeof sink) <= 0)
                        break;
                }
            }
            // A return of 0 means our close_notify went out but the peer's has not arrived;
            // reading continues until it does, until another error, or until a poll of 3 seconds
            // passes.
            if (SSL_shutdown(m_ssl) == 0) {
                char sink[4096];
                for (int rounds = 0; rounds < 1000; ++rounds) {
                    ERR_clear_error();
                    const int n = SSL_read(m_ssl, sink, sizeof sink);
                    if (n > 0)
                        continue;
                    const int e = SSL_get_error(m_ssl, n);
                    if (e != SSL_ERROR_WANT_READ)
                        break;
                    pollfd p{m_fd, POLLIN, 0};
                    if (::poll(&p, 1, 3000) <= 0)
                        break;
                }
            }
        }
        if (Polite && m_fd >= 0) {
            // Unread bytes (TLS 1.3 tickets) would turn the close into a
            // reset that can cost the peer the end of our data: our side is
            // shut, and what still arrives is read until the peer closes.
            ::shutdown(m_fd, SHUT_WR);
            char sink[4096];
            for (int rounds = 0; rounds < 1000; ++rounds) {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 3000) <= 0)
                    break;
                const ssize_t n = ::recv(m_fd, sink, sizeof sink, 0);
                if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR)))
                    break;
            }
        }
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    // The exchange closes the descriptor only once, even if Close runs again, and makes IsOpen
    // false; the line buffer is dropped as well.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    m_pending.clear();
}

void TNetSocket::ShutdownNow()
{
    // Nothing is closed or freed here: the owning thread's blocked call fails or sees an end of
    // stream, and that thread still calls Close.
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

bool TNetSocket::LocalAddress(sockaddr_storage &Addr, socklen_t &Len) const
{
    // Len is an input to getsockname, so it is reset to the full storage size; an unconnected
    // socket answers false.
    Len = sizeof Addr;
    return m_fd >= 0 && getsockname(m_fd, reinterpret_cast<sockaddr *>(&Addr), &Len) == 0;
}

bool TNetSocket::PeerAddress(sockaddr_storage &Addr, socklen_t &Len) const
{
    Len = sizeof Addr;
    return m_fd >= 0 && getpeername(m_fd, reinterpret_cast<sockaddr *>(&Addr), &Len) == 0;
}

QString AddressText(const sockaddr_storage &Addr)
{
    // A family other than IPv4 or IPv6 gives an empty string.
    char buf[INET6_ADDRSTRLEN] = {0};
    if (Addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(&Addr)->sin_addr, buf, sizeof buf);
    else if (Addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(&Addr)->sin6_addr, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

int AddressPort(const sockaddr_storage &Addr)
{
    if (Addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&Addr)->sin_port);
    if (Addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&Addr)->sin6_port);
    // A family other than IPv4 or IPv6 gives 0; the port is returned in host byte order.
    return 0;
}

void SetAddressPort(sockaddr_storage &Addr, int Port)
{
    // The quint16 cast keeps the low 16 bits, so 65557 becomes 21; other families stay unchanged.
    if (Addr.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in *>(&Addr)->sin_port = htons(quint16(Port));
    else if (Addr.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(&Addr)->sin6_port = htons(quint16(Port));
}
