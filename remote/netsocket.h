#pragma once
// Blocking TCP connections for the remote-site worker: POSIX sockets with
// optional TLS (OpenSSL), every wait a poll() that also watches the worker's
// abort signal, and an own SOCKS 4/4a/5 connector.
#include "ftptypes.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <sys/socket.h>

using SSL = struct ssl_st;
using SSL_CTX = struct ssl_ctx_st;
using SSL_SESSION = struct ssl_session_st;

// A failure of a remote operation.
struct ERemoteError
{
    TFtpError Kind = feUnknown;
    QString Message;
    int ReplyCode = 0;         // FTP reply code of a protocol error
    bool ConnectionLost = false; // the connection closed or was reset
    bool Aborted = false;
};

[[noreturn]] void ThrowRemote(TFtpError Kind, const QString &Message, bool Lost = false);

// The abort signal of one worker: an eventfd every poll() watches. Set and
// Clear may be called from any thread.
class TAbortSignal
{
public:
    TAbortSignal();
    ~TAbortSignal();
    TAbortSignal(const TAbortSignal &) = delete;
    TAbortSignal &operator=(const TAbortSignal &) = delete;
    void Set();
    void Clear();
    bool IsSet() const { return m_set.load(); }
    int Fd() const { return m_fd; }
    // A socket that Set shuts down (for libraries that wait on their own):
    // -1 for none.
    void WatchSocket(int Fd) { m_watched = Fd; }

private:
    int m_fd = -1;
    std::atomic<int> m_watched{-1};
    std::atomic<bool> m_set{false};
};

// The SOCKS proxy to go through; Type proxNone for a direct connection.
struct TSocksProxy
{
    TFtpProxyType Type = proxNone; // proxSocks4 or proxSocks5
    QString Host;
    int Port = 1080;
    bool Auth = false;
    QString User;
    QString Password;
};

// What the TLS handshake learnt of the server's certificate.
struct TTlsPeer
{
    bool Trusted = false;     // chain and host name verified
    QString Problem;          // why not, in words
    QString Sha256;           // fingerprint, "AB:CD:..."
    QString Subject;
};

// A TLS client context: system certificate store plus SSL_CERT_FILE and
// SSL_CERT_DIR; peers are verified after the handshake (see TTlsPeer).
class TTlsContext
{
public:
    TTlsContext();
    ~TTlsContext();
    SSL_CTX *Ctx() const { return m_ctx; }
    // Sessions (TLS 1.3 tickets) the connections of this context received
    // and have not used: a ticket may serve one resumption only. TakeTicket
    // hands the newest over (the caller frees it); null when none is left.
    void AddTicket(SSL_SESSION *Session);
    SSL_SESSION *TakeTicket();

private:
    SSL_CTX *m_ctx = nullptr;
    std::vector<SSL_SESSION *> m_tickets;
};

class TNetSocket
{
public:
    explicit TNetSocket(TAbortSignal *Abort, int TimeoutMs = 12000);
    ~TNetSocket();
    TNetSocket(const TNetSocket &) = delete;
    TNetSocket &operator=(const TNetSocket &) = delete;

    // Resolves Host (getaddrinfo) and connects, through Socks when given.
    void Connect(const QString &Host, int Port, const TSocksProxy &Socks = {});
    // Connects to a numeric address (the data connection of FTP).
    void ConnectAddress(const sockaddr_storage &Addr, socklen_t Len, const TSocksProxy &Socks = {});
    // Takes an accepted socket (active-mode data connection).
    void Adopt(int Fd);
    // Starts TLS as client. Session: a session to resume (data connections
    // of FTPS resume the control connection's), or null.
    TTlsPeer StartTls(TTlsContext &Ctx, const QString &HostName, SSL_SESSION *Session = nullptr);
    SSL_SESSION *Session() const;
    bool IsTls() const { return m_ssl != nullptr; }
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Reads what is there (at least 1 byte); 0 at the end of the stream.
    qsizetype Read(char *Buffer, qsizetype Size);
    void WriteAll(const char *Data, qsizetype Size);
    void WriteAll(const QByteArray &Data) { WriteAll(Data.constData(), Data.size()); }
    // A line ending in LF (the LF and a CR before it removed); fails for a
    // line longer than MaxLine bytes.
    QByteArray ReadLine(qsizetype MaxLine = 65536);
    // Ends TLS politely (when Polite) and closes.
    void Close(bool Polite = true);
    // Any thread: shuts both directions down so that a blocked read returns.
    void ShutdownNow();

    bool LocalAddress(sockaddr_storage &Addr, socklen_t &Len) const;
    bool PeerAddress(sockaddr_storage &Addr, socklen_t &Len) const;

private:
    void WaitFor(bool Write);
    // TLS asked to wait for reading or writing (SSL_get_error): waits and
    // answers true; any other error answers false.
    bool WaitForSsl(int SslError);
    void ConnectFd(const sockaddr *Addr, socklen_t Len);
    void SocksHandshake(const TSocksProxy &Socks, const QString &Host, const sockaddr_storage *Addr, int Port);
    void RawWriteAll(const char *Data, qsizetype Size);
    void RawReadExact(char *Buffer, qsizetype Size);

    TAbortSignal *m_abort;
    int m_timeoutMs;
    std::atomic<int> m_fd{-1};
    SSL *m_ssl = nullptr;
    QByteArray m_pending; // bytes read past a line
};

// Numeric text of an address ("127.0.0.1", "::1").
QString AddressText(const sockaddr_storage &Addr);
int AddressPort(const sockaddr_storage &Addr);
void SetAddressPort(sockaddr_storage &Addr, int Port);
