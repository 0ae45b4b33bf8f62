/*
 * Runs one FTP session over a blocking control socket and opens a separate socket for each data
 * transfer. Send and ReadReply carry single command lines and replies, and Command and Pipeline
 * build on them, skipping preliminary 1xx replies. Connect walks a fixed order: TCP (or SOCKS)
 * connect, TLS, greeting, protection, login, FEAT and TYPE. It also resets the per-server state
 * (EPSV support, data protection, MLSD, the TYPE sent) that later calls read. Transfers go
 * OpenData, then the caller's reads or writes, then FinishData for the closing reply; Drop closes
 * everything and clears the connected flag.
 */
#include "ftpclient.h"

#include "ftplisting.h"
#include "remotepaths.h"

#include <QDateTime>
#include <QRegularExpression>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Every failed reply becomes a protocol error carrying the server's code and text. Only 421, the
// server closing the service, is marked as a lost connection.
ERemoteError FtpReplyError(const TFtpReply &R)
{
    ERemoteError e;
    e.Kind = feProtocolError;
    e.Message = R.Text;
    e.ReplyCode = R.Code;
    e.ConnectionLost = R.Code == 421;
    return e;
}

namespace {

// Buffer size for each read of file data in Retrieve and Store.
const qsizetype kChunk = 64 * 1024;

ERemoteError ReplyError(const TFtpReply &R)
{
    return FtpReplyError(R);
}

} // namespace

TFtpClient::TFtpClient(TAbortSignal *Abort) : m_abort(Abort) {}

TFtpClient::~TFtpClient()
{
    Drop();
}

// Clears the connected flag and any passive port asked ahead before closing, so a stale port is
// not used by a later transfer. Afterwards m_ctl is null, and Send and Pipeline throw "Not
// connected."
void TFtpClient::Drop()
{
    m_connected = false;
    m_readyPort = -1;
    if (m_ctl)
        m_ctl->Close(false);
    m_ctl.reset();
}

// Writes one command line ended by CR LF. A CR, LF or NUL inside Line is refused before anything
// is written, since it would end the line early and let the rest reach the server as a separate
// command. The log shows "PASS ***" for any line starting with PASS, in any case.
void TFtpClient::Send(const QString &Line)
{
    if (!m_ctl || !m_ctl->IsOpen())
        ThrowRemote(feUnknown, QStringLiteral("Not connected."), true);
    for (QChar c : Line)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            ThrowRemote(feProtocolError, QStringLiteral("Refused to send a name holding a line break or a NUL character."));
    if (OnLog)
        OnLog(QStringLiteral("> ") + (Line.startsWith(QStringLiteral("PASS "), Qt::CaseInsensitive) ? QStringLiteral("PASS ***") : Line));
    m_ctl->WriteAll(Line.toUtf8() + "\r\n");
}

// Reads one reply. The first line must start with three digits, or the stream is not FTP and the
// error is thrown. A hyphen after the code opens a multi-line reply, which ends at a line starting
// with the same code and a space or at a line that is the bare code. Inner lines are kept whole,
// while the first and last lose their four-character prefix: "211-Features:", " MLST type*;", "211
// End" give Code 211 and Text "Features:\n MLST type*;\nEnd".
TFtpReply TFtpClient::ReadReply()
{
    TFtpReply r;
    qsizetype total = 0;
    const QByteArray first = m_ctl->ReadLine(64 * 1024);
    auto codeOf = [](const QByteArray &L) {
        if (L.size() < 3 || !isdigit(uchar(L[0])) || !isdigit(uchar(L[1])) || !isdigit(uchar(L[2])))
            return -1;
        return L.left(3).toInt();
    };
    r.Code = codeOf(first);
    if (r.Code < 0)
        ThrowRemote(feProtocolError, QStringLiteral("The server sent a line that is no FTP reply: ") + QString::fromUtf8(first.left(200)), true);
    QStringList lines{QString::fromUtf8(first.mid(4))};
    if (first.size() > 3 && first[3] == '-') {
        const QByteArray end = first.left(3) + ' ';
        for (;;) {
            const QByteArray l = m_ctl->ReadLine(64 * 1024);
            total += l.size();
            // Only continuation lines count toward the 4 MiB cap; each single line is read with a
            // 64 KiB limit.
            if (total > 4 * 1024 * 1024)
                ThrowRemote(feProtocolError, QStringLiteral("The server's reply is too long."), true);
            if (l.startsWith(end) || l == end.trimmed()) {
                lines << QString::fromUtf8(l.mid(4));
                break;
            }
            lines << QString::fromUtf8(l);
        }
    }
    r.Text = lines.join(u'\n').trimmed();
    if (OnLog)
        OnLog(QStringLiteral("< %1 %2").arg(r.Code).arg(r.Text));
    // A 421 only clears the connected flag here; callers that throw it go through ThrowReply,
    // which also drops the socket.
    if (r.Code == 421) {
        m_connected = false;
    }
    return r;
}

// Drops the connection before throwing a 421, so the client is already closed when the error
// reaches the caller.
void TFtpClient::ThrowReply(const TFtpReply &R)
{
    if (R.Code == 421)
        Drop();
    throw ReplyError(R);
}

// Sends Line and returns its final reply, skipping any 1xx preliminary replies. With Throw false,
// codes of 400 and above are returned for the caller to judge.
TFtpReply TFtpClient::Command(const QString &Line, bool Throw)
{
    Send(Line);
    TFtpReply r = ReadReply();
    while (r.Code >= 100 && r.Code < 200)
        r = ReadReply();
    if (Throw && r.Code >= 400)
        ThrowReply(r);
    return r;
}

// Every line is checked for CR, LF and NUL before any byte goes out, so a refused line sends
// nothing at all. Replies are matched to lines purely by order, which is why each pipelined
// command must produce exactly one final reply.
QList<TFtpReply> TFtpClient::Pipeline(const QStringList &Lines, bool TransferFollows)
{
    if (!m_ctl || !m_ctl->IsOpen())
        ThrowRemote(feUnknown, QStringLiteral("Not connected."), true);
    // The passive port is asked ahead only in passive mode without SOCKS, the same condition under
    // which OpenData will use it.
    const bool ahead = TransferFollows && m_conn.Passive && m_socks.Type == proxNone;
    const QStringList lines = ahead ? Lines + QStringList{PassiveCommand()} : Lines;
    // Cleared first so that a failure below leaves no port from an earlier pipeline.
    m_readyPort = -1;
    QByteArray out;
    for (const QString &line : lines) {
        for (QChar c : line)
            if (c == u'\r' || c == u'\n' || c == QChar(0))
                ThrowRemote(feProtocolError, QStringLiteral("Refused to send a name holding a line break or a NUL character."));
        if (OnLog)
            OnLog(QStringLiteral("> ") + line);
        out += line.toUtf8() + "\r\n";
    }
    m_ctl->WriteAll(out);
    QList<TFtpReply> replies;
    replies.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        TFtpReply r = ReadReply();
        while (r.Code >= 100 && r.Code < 200)
            r = ReadReply();
        if (r.Code == 421)
            ThrowReply(r);
        replies << r;
    }
    // The extra passive reply is taken off the list, so the caller receives exactly one reply per
    // line of Lines. A refused EPSV (PassivePort returns -1 and sets m_epsvFailed) or a failed
    // PASV leaves m_readyPort at -1.
    if (ahead) {
        // A port the reply does not give is asked again by the transfer.
        try {
            m_readyPort = PassivePort(replies.takeLast());
        } catch (const ERemoteError &) {
            m_readyPort = -1;
        }
    }
    return replies;
}

QString TFtpClient::PassiveCommand() const
{
    return m_epsvFailed ? QStringLiteral("PASV") : QStringLiteral("EPSV");
}

// "229 Entering Extended Passive Mode (|||6446|)" matches with '|' as the repeated delimiter and
// gives port 6446. Any other reply, including a 229 in another form, marks EPSV failed for the
// rest of the session and returns -1 so the caller asks PASV.
int TFtpClient::PassivePort(const TFtpReply &R)
{
    if (R.Code == 421)
        ThrowReply(R);
    if (!m_epsvFailed) {
        static const QRegularExpression re(QStringLiteral(R"(\(([^\d\s])\1\1(\d+)\1\))"));
        const QRegularExpressionMatch m = re.match(R.Text);
        if (R.Code == 229 && m.hasMatch())
            return m.captured(2).toInt();
        m_epsvFailed = true;
        return -1;
    }
    if (R.Code >= 400)
        ThrowReply(R);
    // Takes the first six comma-separated numbers; the last two are the port's high and low byte,
    // so 19 and 137 give 19*256+137 = 5001.
    static const QRegularExpression re(QStringLiteral(R"((\d+),(\d+),(\d+),(\d+),(\d+),(\d+))"));
    const QRegularExpressionMatch m = re.match(R.Text);
    if (!m.hasMatch())
        ThrowRemote(feProtocolError, QStringLiteral("The server's PASV reply names no address: ") + R.Text);
    // The address in the reply is not used: data goes to the host of the
    // control connection.
    return m.captured(5).toInt() * 256 + m.captured(6).toInt();
}

// Creates the TLS context on first use. Only the control connection is checked here; with Control
// false nothing happens. The certificate passes if it is trusted, or if its SHA-256 fingerprint
// equals the stored one (compared case-insensitively, never when none is stored), or if
// OnUntrustedCertificate accepts it. Otherwise the connection is dropped and the error names
// peer.Problem.
void TFtpClient::TlsHandshake(TNetSocket &Sock, bool Control)
{
    if (!m_tls)
        m_tls = std::make_unique<TTlsContext>();
    if (Control) {
        const TTlsPeer peer = Sock.StartTls(*m_tls, m_tlsHost);
        if (peer.Trusted)
            return;
        if (!m_conn.CertSha256.isEmpty() && m_conn.CertSha256.compare(peer.Sha256, Qt::CaseInsensitive) == 0)
            return;
        if (OnUntrustedCertificate && OnUntrustedCertificate(peer))
            return;
        Drop();
        ThrowRemote(feSocketError, QStringLiteral("The server's certificate is not trusted (%1); the connection was not made.").arg(peer.Problem));
    }
}

// Sends PASS only when USER is answered with 331 or 332; a server that accepts the user at once
// with 230 gets no password. A final code outside 200 to 399, including an unexpected 1xx, is
// thrown.
void TFtpClient::UserPass(const QString &User, const QString &Pass)
{
    Send(QStringLiteral("USER ") + User);
    TFtpReply r = ReadReply();
    if (r.Code == 331 || r.Code == 332) {
        Send(QStringLiteral("PASS ") + Pass);
        r = ReadReply();
    }
    if (r.Code >= 400 || r.Code < 200)
        ThrowReply(r);
}

void TFtpClient::Login(const TFtpConnectionData &C, const TFtpConnectionSettings &S)
{
    // The port is taken modulo 65536 and written as ":port" only when it is not 21, so port 2121
    // gives "host:2121" while 21 gives the bare server name.
    const QString hostPort = (C.Port & 0xFFFF) == 21 ? C.Server : C.Server + u':' + QString::number(C.Port & 0xFFFF);
    // Each command-level proxy style names the target differently: USER user@host, a SITE or OPEN
    // command before the login, or one combined USER user@proxyuser@host with PASS pass@proxypass.
    // An optional login to the proxy itself comes first where shown and is skipped when no proxy
    // user name is set. SOCKS and no proxy log in directly.
    switch (S.ProxyType) {
    case proxUserSite:
        if (!S.ProxyUsername.isEmpty())
            UserPass(S.ProxyUsername, S.ProxyPassword);
        UserPass(C.Username + u'@' + hostPort, C.Password);
        break;
    case proxSite:
        if (!S.ProxyUsername.isEmpty())
            UserPass(S.ProxyUsername, S.ProxyPassword);
        Command(QStringLiteral("SITE ") + hostPort);
        UserPass(C.Username, C.Password);
        break;
    case proxOpen:
        if (!S.ProxyUsername.isEmpty())
            UserPass(S.ProxyUsername, S.ProxyPassword);
        Command(QStringLiteral("OPEN ") + hostPort);
        UserPass(C.Username, C.Password);
        break;
    case proxUserPass:
        UserPass(C.Username + u'@' + S.ProxyUsername + u'@' + hostPort, C.Password + u'@' + S.ProxyPassword);
        break;
    case proxTransparent:
        if (!S.ProxyUsername.isEmpty())
            UserPass(S.ProxyUsername, S.ProxyPassword);
        UserPass(C.Username, C.Password);
        break;
    default:
        UserPass(C.Username, C.Password);
        break;
    }
}

void TFtpClient::Connect(const TFtpConnectionData &Connection, const TFtpConnectionSettings &Settings)
{
    // Closing any earlier session and resetting every per-server flag keeps EPSV failure, data
    // protection, MLSD and UTF8 support from carrying over to a new server.
    Drop();
    m_conn = Connection;
    m_useTls = Connection.ServerType == fstFTPSImplicit || Connection.ServerType == fstFTPSExplicit;
    m_protP = false;
    m_mlsd = false;
    m_utf8 = false;
    m_epsvFailed = false;
    m_readyPort = -1;
    m_features.clear();
    m_socks = TSocksProxy();
    // The enum values from proxUserSite through proxTransparent count as command-level proxies,
    // whose control connection goes to the proxy host and port.
    const bool commandProxy = Settings.ProxyType >= proxUserSite && Settings.ProxyType <= proxTransparent;
    if (Settings.ProxyType == proxSocks4 || Settings.ProxyType == proxSocks5) {
        m_socks.Type = Settings.ProxyType;
        m_socks.Host = Settings.ProxyServer;
        m_socks.Port = Settings.ProxyPort;
        m_socks.Auth = Settings.ProxyAuth;
        m_socks.User = Settings.ProxyUsername;
        m_socks.Password = Settings.ProxyPassword;
        m_conn.Passive = true; // data connections go out through the proxy too
    }
    const QString host = commandProxy ? Settings.ProxyServer : Connection.Server;
    const int port = commandProxy ? Settings.ProxyPort : Connection.Port;
    // The TLS name is the host actually connected, so behind a command-level proxy the certificate
    // is checked against the proxy's name.
    m_tlsHost = host;
    m_ctl = std::make_unique<TNetSocket>(m_abort);
    try {
        m_ctl->Connect(host, port, m_socks);
        // Implicit FTPS starts TLS before reading anything, since its greeting already arrives
        // encrypted. Explicit FTPS reads the plain greeting first and then needs 234 to AUTH TLS.
        if (Connection.ServerType == fstFTPSImplicit)
            TlsHandshake(*m_ctl, true);
        TFtpReply greet = ReadReply();
        while (greet.Code >= 100 && greet.Code < 200)
            greet = ReadReply();
        if (greet.Code >= 400)
            ThrowReply(greet);
        if (Connection.ServerType == fstFTPSExplicit) {
            const TFtpReply r = Command(QStringLiteral("AUTH TLS"), false);
            if (r.Code != 234)
                ThrowReply(r);
            TlsHandshake(*m_ctl, true);
        }
        // PBSZ 0 precedes PROT P. When PROT P is refused, the session goes on with unprotected
        // data connections.
        if (m_useTls) {
            Command(QStringLiteral("PBSZ 0"), false);
            const TFtpReply r = Command(QStringLiteral("PROT P"), false);
            m_protP = r.Code < 400;
        }
        Login(Connection, Settings);
        const TFtpReply feat = Command(QStringLiteral("FEAT"), false);
        // The first and last lines of a 211 FEAT reply are its header and end line, so only the
        // lines between are stored as features. Each is matched below by its first word,
        // case-insensitively.
        if (feat.Code == 211) {
            const QStringList lines = feat.Text.split(u'\n');
            for (int i = 1; i < lines.size() - 1; ++i)
                m_features << lines[i].trimmed();
        }
        for (const QString &f : std::as_const(m_features)) {
            const QString name = f.section(u' ', 0, 0).toUpper();
            if (name == u"MLSD" || name == u"MLST")
                m_mlsd = true;
            if (name == u"UTF8")
                m_utf8 = true;
        }
        if (m_utf8)
            Command(QStringLiteral("OPTS UTF8 ON"), false);
        // Listings carry only the facts they show: servers work out the rest
        // (permissions, unique ids) for every entry otherwise.
        if (m_mlsd)
            for (const QString &f : std::as_const(m_features))
                if (f.section(u' ', 0, 0).compare(QStringLiteral("MLST"), Qt::CaseInsensitive) == 0) {
                    const QString facts = MlstFactsToAsk(f);
                    if (!facts.isEmpty())
                        Command(QStringLiteral("OPTS MLST ") + facts, false);
                    break;
                }
        // Set before SetAscii because SetAscii sends TYPE only on a connected client. m_typeSent
        // -1 forces the TYPE matching m_ascii to be sent.
        m_connected = true;
        m_typeSent = -1;
        SetAscii(m_ascii);
    } catch (...) {
        Drop();
        throw;
    }
}

void TFtpClient::Disconnect()
{
    // QUIT is tried only on a live, logged-in connection. Its failure is ignored because the
    // socket is closed next in any case.
    if (m_ctl && m_ctl->IsOpen() && m_connected) {
        try {
            Send(QStringLiteral("QUIT"));
            ReadReply();
        } catch (const ERemoteError &) {
        }
    }
    Drop();
}

QString TFtpClient::Pwd()
{
    const TFtpReply r = Command(QStringLiteral("PWD"));
    // The path is the first double-quoted string with doubled quotes undone, so 257 "/a ""b""" is
    // current gives /a "b". Without quotes, the first word of the text is used.
    static const QRegularExpression re(QStringLiteral("\"((?:[^\"]|\"\")*)\""));
    const QRegularExpressionMatch m = re.match(r.Text);
    if (m.hasMatch())
        return m.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return r.Text.section(u' ', 0, 0);
}

void TFtpClient::Cwd(const QString &Dir) { Command(QStringLiteral("CWD ") + Dir); }
void TFtpClient::Mkd(const QString &Dir) { Command(QStringLiteral("MKD ") + Dir); }
void TFtpClient::Rmd(const QString &Dir) { Command(QStringLiteral("RMD ") + Dir); }
void TFtpClient::Dele(const QString &Name) { Command(QStringLiteral("DELE ") + Name); }
void TFtpClient::Site(const QString &Text) { Command(QStringLiteral("SITE ") + Text); }
void TFtpClient::Noop() { Command(QStringLiteral("NOOP")); }

void TFtpClient::Rename(const QString &From, const QString &To)
{
    // RNTO is sent only after RNFR answers 350; any other reply is thrown as the error.
    const TFtpReply r = Command(QStringLiteral("RNFR ") + From, false);
    if (r.Code != 350)
        ThrowReply(r);
    Command(QStringLiteral("RNTO ") + To);
}

qint64 TFtpClient::Size(const QString &Name)
{
    // Any reply other than 213, or a 213 whose text is not a whole number, gives -1 rather than an
    // error.
    const TFtpReply r = Command(QStringLiteral("SIZE ") + Name, false);
    if (r.Code != 213)
        return -1;
    bool ok = false;
    const qint64 v = r.Text.trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

void TFtpClient::SetAscii(bool Ascii)
{
    // Outside a session the choice is only stored; Connect applies it after login.
    m_ascii = Ascii;
    // The server keeps the type: it is sent only when it changes.
    if (m_connected && m_typeSent != int(Ascii)) {
        Command(Ascii ? QStringLiteral("TYPE A") : QStringLiteral("TYPE I"));
        m_typeSent = int(Ascii);
    }
}

std::unique_ptr<TNetSocket> TFtpClient::OpenData(const QString &Cmd, qint64 Rest, TFtpReply &Prelim)
{
    // A port asked ahead (with the commands before) is used once. When the
    // server no longer listens there, or refuses the transfer for want of a
    // data connection, a new port is asked.
    const int ready = m_readyPort;
    // Clearing before the attempt makes a ready port usable at most once, even when that attempt
    // fails.
    m_readyPort = -1;
    if (m_conn.Passive && m_socks.Type == proxNone && ready > 0 && ready <= 65535) {
        // Reset so that Code 0 at the catch means the failure came before the command was sent.
        // OpenDataOnce sets -1 just before sending, and -1 means the command may have reached the
        // server, so no retry follows.
        Prelim = TFtpReply();
        try {
            return OpenDataOnce(Cmd, Rest, Prelim, ready);
        } catch (const ERemoteError &e) {
            // Tried again only when the data connection could not be made
            // (the command not sent yet) or the command was refused for want
            // of one: nothing of a transfer is under way then.
            const bool noDataConnection = Prelim.Code == 0 ? e.Kind == feSocketError && e.ReplyCode == 0
                                                           : Prelim.Code == 425 || Prelim.Code == 426;
            if (e.Aborted || e.ConnectionLost || m_abort->IsSet() || !noDataConnection || !m_ctl || !m_ctl->IsOpen())
                throw;
        }
    }
    // The only attempt, or the retry, asks a fresh port.
    return OpenDataOnce(Cmd, Rest, Prelim, -1);
}

std::unique_ptr<TNetSocket> TFtpClient::OpenDataOnce(const QString &Cmd, qint64 Rest, TFtpReply &Prelim, int ReadyPort)
{
    auto data = std::make_unique<TNetSocket>(m_abort);
    sockaddr_storage peer{};
    socklen_t peerLen = 0;
    // Passive data connections go to the control connection's peer address with only the port
    // replaced.
    m_ctl->PeerAddress(peer, peerLen);
    const bool viaSocks = m_socks.Type != proxNone;
    int listenFd = -1;
    if (m_conn.Passive) {
        int port = ReadyPort;
        if (port < 0 && !m_epsvFailed)
            port = PassivePort(Command(QStringLiteral("EPSV"), false));
        if (port < 0)
            port = PassivePort(Command(QStringLiteral("PASV"), false));
        if (port <= 0 || port > 65535)
            ThrowRemote(feProtocolError, QStringLiteral("The server named an invalid data port."));
        if (viaSocks) {
            // Through SOCKS, the data connection is made by server name, so the proxy resolves and
            // reaches the target.
            data->Connect(m_conn.Server, port, m_socks);
        } else {
            SetAddressPort(peer, port);
            data->ConnectAddress(peer, peerLen);
        }
    } else {
        // Active mode listens on the control connection's local address with port 0, so the system
        // picks a free port, read back by getsockname.
        sockaddr_storage local{};
        socklen_t localLen = 0;
        m_ctl->LocalAddress(local, localLen);
        SetAddressPort(local, 0);
        listenFd = ::socket(local.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr *>(&local), localLen) < 0 || ::listen(listenFd, 1) < 0) {
            const int err = errno;
            if (listenFd >= 0)
                ::close(listenFd);
            ThrowRemote(feSocketError, QStringLiteral("Could not open a data port: ") + QString::fromLocal8Bit(strerror(err)));
        }
        socklen_t l = sizeof local;
        getsockname(listenFd, reinterpret_cast<sockaddr *>(&local), &l);
        const QString addr = AddressText(local);
        const int port = AddressPort(local);
        try {
            // An IPv4 address goes out as PORT with dots turned to commas and the port split into
            // high and low byte, so port 5001 is sent as 19,137. Other families use EPRT with
            // protocol number 2, which stands for IPv6.
            if (local.ss_family == AF_INET) {
                QString a = addr;
                a.replace(u'.', u',');
                Command(QStringLiteral("PORT %1,%2,%3").arg(a).arg(port >> 8).arg(port & 0xFF));
            } else {
                Command(QStringLiteral("EPRT |2|%1|%2|").arg(addr).arg(port));
            }
        } catch (...) {
            ::close(listenFd);
            throw;
        }
    }
    try {
        // REST must answer 350, or the server would send from the start while the caller assumes
        // Offset.
        if (Rest > 0) {
            const TFtpReply r = Command(QStringLiteral("REST %1").arg(Rest), false);
            if (r.Code != 350)
                ThrowReply(r);
        }
        Prelim.Code = -1; // sent, not answered yet
        Send(Cmd);
        // Only one reply is read. It is usually a 1xx, after which data flows. A final 2xx means
        // the server answered without a transfer, which callers detect through Prelim.
        Prelim = ReadReply();
        if (Prelim.Code >= 400)
            ThrowReply(Prelim);
        // In active mode the server connects only after the command, so the accept waits here for
        // up to 12 seconds. The wait also ends when the abort signal's descriptor becomes
        // readable.
        if (listenFd >= 0) {
            pollfd p[2] = {{listenFd, POLLIN, 0}, {m_abort->Fd(), POLLIN, 0}};
            const int n = ::poll(p, 2, 12000);
            if (n <= 0 || p[1].revents)
                ThrowRemote(feSocketError, p[1].revents ? QStringLiteral("Operation aborted.") : QStringLiteral("The server did not open the data connection."), true);
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                ThrowRemote(feSocketError, QStringLiteral("Could not accept the data connection."));
            ::close(listenFd);
            listenFd = -1;
            data->Adopt(fd);
        }
        if (m_protP) {
            // Data connections resume the control connection's TLS session.
            if (!m_tls)
                m_tls = std::make_unique<TTlsContext>();
            // A ticket taken from the context is preferred to the control connection's session for
            // resumption. The taken ticket is freed here after StartTls.
            SSL_SESSION *ticket = m_tls->TakeTicket();
            data->StartTls(*m_tls, m_tlsHost, ticket ? ticket : m_ctl->Session());
            if (ticket)
                SSL_SESSION_free(ticket);
        }
    } catch (...) {
        if (listenFd >= 0)
            ::close(listenFd);
        throw;
    }
    return data;
}

// Closes the data socket before reading the transfer's final reply; for uploads, the server learns
// that the file has ended only from that close.
void TFtpClient::FinishData(std::unique_ptr<TNetSocket> &Data)
{
    Data->Close(true);
    Data.reset();
    const TFtpReply r = ReadReply();
    if (r.Code >= 400)
        ThrowReply(r);
}

// Reads the whole data stream into memory until end of file and fails past 512 MiB. A final reply
// in place of a preliminary one gives an empty result without FinishData, since no transfer reply
// follows.
QByteArray TFtpClient::ReadAllData(const QString &Cmd)
{
    TFtpReply pre;
    std::unique_ptr<TNetSocket> data = OpenData(Cmd, 0, pre);
    if (pre.Code >= 200) { // answered without a transfer
        return QByteArray();
    }
    QByteArray out;
    char buf[16384];
    for (;;) {
        const qsizetype n = data->Read(buf, sizeof buf);
        if (n == 0)
            break;
        out.append(buf, n);
        if (out.size() > 512 * 1024 * 1024)
            ThrowRemote(feProtocolError, QStringLiteral("The listing is too large."), true);
    }
    FinishData(data);
    return out;
}

TRemoteFileList TFtpClient::List(const QString &Filter)
{
    const QString cmd = m_mlsd ? QStringLiteral("MLSD")
                               : (Filter.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + Filter);
    QByteArray raw;
    try {
        raw = ReadAllData(cmd);
    } catch (const ERemoteError &e) {
        // Only while data protection is on, an error whose text begins "Fallback to [C]" (any
        // case) switches protection off with PROT C and repeats the listing once; other errors
        // pass through.
        if (e.Kind == feProtocolError && e.Message.startsWith(QStringLiteral("fallback to [c]"), Qt::CaseInsensitive) && m_protP) {
            Command(QStringLiteral("PROT C"));
            m_protP = false;
            raw = ReadAllData(Filter.isEmpty() || m_mlsd ? cmd : QStringLiteral("LIST ") + Filter);
        } else {
            throw;
        }
    }
    // The current time lets Unix lines that show a time instead of a year get a year.
    return ParseListing(raw, m_mlsd, QDateTime::currentDateTime());
}

QByteArray TFtpClient::Nlst(const QString &Argument)
{
    const QString cmd = Argument.isEmpty() ? QStringLiteral("NLST") : QStringLiteral("NLST ") + Argument;
    try {
        return ReadAllData(cmd);
    } catch (const ERemoteError &e) {
        // Same fallback as in List; the raw name list is returned unparsed.
        if (e.Kind == feProtocolError && e.Message.startsWith(QStringLiteral("fallback to [c]"), Qt::CaseInsensitive) && m_protP) {
            Command(QStringLiteral("PROT C"));
            m_protP = false;
            return ReadAllData(cmd);
        }
        throw;
    }
}

void TFtpClient::Retrieve(const QString &Name, QFile &Out, qint64 Offset)
{
    TFtpReply pre;
    std::unique_ptr<TNetSocket> data = OpenData(QStringLiteral("RETR ") + Name, Offset, pre);
    // A final reply in place of the preliminary one ends the call with nothing written.
    if (pre.Code >= 200)
        return;
    QByteArray buf(kChunk, Qt::Uninitialized);
    // Counts bytes received, starting from Offset, so in ASCII mode it can run ahead of the bytes
    // written.
    qint64 done = Offset;
    bool pendingCr = false; // ASCII: a CR at the end of the last chunk
    for (;;) {
        const qsizetype n = data->Read(buf.data(), buf.size());
        if (n == 0)
            break;
        done += n;
        if (m_ascii) {
            // Network line ends (CR LF) become LF.
            QByteArray o;
            o.reserve(n + 1);
            qsizetype i = 0;
            // A CR at the end of a chunk is held until the next chunk shows whether an LF follows.
            // Chunks "a\r" and "\nb" write "a", then "\nb"; chunks "a\r" and "x" write "a", then
            // "\rx". A lone CR in mid-chunk is kept.
            if (pendingCr) {
                if (buf[0] != '\n')
                    o.append('\r');
                pendingCr = false;
            }
            for (; i < n; ++i) {
                const char c = buf[i];
                if (c == '\r') {
                    if (i + 1 == n) {
                        pendingCr = true;
                        break;
                    }
                    if (buf[i + 1] == '\n')
                        continue;
                }
                o.append(c);
            }
            if (Out.write(o) != o.size())
                ThrowRemote(feUnknown, QStringLiteral("Cannot write %1: %2").arg(Out.fileName(), Out.errorString()));
        } else if (Out.write(buf.constData(), n) != n) {
            ThrowRemote(feUnknown, QStringLiteral("Cannot write %1: %2").arg(Out.fileName(), Out.errorString()));
        }
        if (OnWork)
            OnWork(done);
    }
    // A CR held from the last chunk had no LF after it and is written as it came.
    if (pendingCr)
        Out.write("\r", 1);
    FinishData(data);
}

void TFtpClient::Store(QFile &In, const QString &Name, qint64 Offset)
{
    // The seek comes before the data connection opens, so a bad offset fails without starting a
    // transfer.
    if (Offset > 0 && !In.seek(Offset))
        ThrowRemote(feUnknown, QStringLiteral("Cannot read %1: %2").arg(In.fileName(), In.errorString()));
    TFtpReply pre;
    std::unique_ptr<TNetSocket> data = OpenData(QStringLiteral("STOR ") + Name, Offset, pre);
    if (pre.Code >= 200)
        return;
    QByteArray buf(kChunk, Qt::Uninitialized);
    // Counts bytes read from In, starting at Offset, not the possibly longer ASCII output.
    qint64 done = Offset;
    char last = 0;
    for (;;) {
        const qint64 n = In.read(buf.data(), buf.size());
        if (n < 0)
            ThrowRemote(feUnknown, QStringLiteral("Cannot read %1: %2").arg(In.fileName(), In.errorString()));
        if (n == 0)
            break;
        if (m_ascii) {
            // LF becomes the network's CR LF; an existing CR LF stays.
            QByteArray o;
            o.reserve(n + n / 16 + 1);
            // last carries over between chunks, so a CR ending one chunk and an LF starting the
            // next stay one CR LF. "a\nb\r\n" is sent as "a\r\nb\r\n".
            for (qint64 i = 0; i < n; ++i) {
                const char c = buf[i];
                if (c == '\n' && last != '\r')
                    o.append('\r');
                o.append(c);
                last = c;
            }
            data->WriteAll(o);
        } else {
            data->WriteAll(buf.constData(), n);
        }
        done += n;
        if (OnWork)
            OnWork(done);
    }
    FinishData(data);
}
