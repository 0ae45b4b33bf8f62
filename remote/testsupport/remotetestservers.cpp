/*
 * Helpers that set up local servers for the remote tests: a proftpd with explicit TLS on one port
 * and required implicit TLS on another, and an sshd with a throwaway system user. Alongside are an
 * openssl-built test CA, a process runner, an event-pumping wait, seeded test data and file
 * probes. Each server writes its config into its own temporary folder, starts the daemon in the
 * foreground, then polls its ports until a connect succeeds, failing after 15 s or once the
 * process exits. Both Starts refuse to run unless the process is root.
 */
#include "remotetestservers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// Binds port 0 on loopback so the kernel picks a free port, reads the number back and closes the
// socket; the server binds that number later.
int FreeLocalPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
    ::close(fd);
    return ntohs(a.sin_port);
}

namespace {

// True when something accepts a connection on the loopback port; used as the readiness test while
// a daemon starts.
bool PortOpen(int Port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// chmod after writing sets Mode regardless of the umask; false when open or chmod fails.
bool WriteText(const QString &Path, const QByteArray &Text, int Mode = 0644)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(Text);
    f.close();
    return ::chmod(QFile::encodeName(Path).constData(), mode_t(Mode)) == 0;
}

} // namespace

// Runs Program with merged output and stdin closed, so a tool that reads input sees end-of-file.
// Returns the exit code, or -1 if it did not start or did not exit normally; Output gets the start
// failure or everything printed.
int RunTool(const QString &Program, const QStringList &Args, QString *Output, int TimeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Args);
    if (!p.waitForStarted(10000)) {
        if (Output)
            *Output = Program + QStringLiteral(" did not start");
        return -1;
    }
    p.closeWriteChannel();
    p.waitForFinished(TimeoutMs);
    if (Output)
        *Output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Polls Condition, pumping the Qt event loop for up to 20 ms between tries so queued calls reach
// their handlers; false once more than TimeoutMs has passed.
bool WaitUntil(const std::function<bool()> &Condition, int TimeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!Condition()) {
        if (t.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool TTestCa::Make(const QString &Dir, QString *Error)
{
    CaFile = Dir + QStringLiteral("/ca.pem");
    CertFile = Dir + QStringLiteral("/server.pem");
    KeyFile = Dir + QStringLiteral("/server.key");
    SelfCertFile = Dir + QStringLiteral("/self.pem");
    SelfKeyFile = Dir + QStringLiteral("/self.key");
    const QString caKey = Dir + QStringLiteral("/ca.key"), csr = Dir + QStringLiteral("/server.csr"),
                  ext = Dir + QStringLiteral("/ext.cnf");
    // This file gives the CA-signed certificate its alternative names in the third run; the
    // self-signed one gets the same names through -addext.
    WriteText(ext, "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    QString out;
    const QList<QStringList> steps = {
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), CaFile,
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Vellumo Test CA")},
        {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), KeyFile, QStringLiteral("-out"), csr, QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"), CaFile,
         QStringLiteral("-CAkey"), caKey, QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), CertFile,
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), ext},
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), SelfKeyFile, QStringLiteral("-out"), SelfCertFile,
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")},
    };
    for (const QStringList &s : steps)
        if (RunTool(QStringLiteral("openssl"), s, &out) != 0) {
            if (Error)
                *Error = QStringLiteral("openssl %1 failed: %2").arg(s.join(u' '), out);
            return false;
        }
    return true;
}

// The temporary folder is opened to 0755 so users other than root can enter it.
TProftpd::TProftpd()
{
    // VELLUMO_KEEP_SERVER_LOGS=1 keeps the server's folder for a look.
    if (qEnvironmentVariableIsSet("VELLUMO_KEEP_SERVER_LOGS"))
        m_dir.setAutoRemove(false);
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
}

TProftpd::~TProftpd()
{
    Stop();
}

bool TProftpd::Available(QString *Why) const
{
    if (QStandardPaths::findExecutable(QStringLiteral("proftpd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}).isEmpty()) {
        *Why = QStringLiteral("proftpd is not installed (Debian package proftpd-core)");
        return false;
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/proftpd/mod_tls.so"))) {
        *Why = QStringLiteral("proftpd's TLS module is not installed (Debian package proftpd-mod-crypto)");
        return false;
    }
    return true;
}

// Gives Path to user nobody and its group; nothing happens when there is no such user, and the
// chown result is ignored.
void TProftpd::ChownServer(const QString &Path)
{
    const passwd *pw = getpwnam("nobody");
    if (pw)
        [[maybe_unused]] int r = ::chown(QFile::encodeName(Path).constData(), pw->pw_uid, pw->pw_gid);
}

// Creates missing parent folders, writes the file with Mode and hands both the file and its direct
// parent to nobody; higher folders keep their owner.
void TProftpd::PutServerFile(const QString &Relative, const QByteArray &Data, int Mode)
{
    const QString path = Root() + u'/' + Relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteText(path, Data, Mode);
    ChownServer(path);
    ChownServer(QFileInfo(path).absolutePath());
}

// Writes a user file with one user, tester, whose password "secret" is hashed by openssl passwd -1
// and mapped to nobody's ids with Root as home; DefaultRoot ~ confines the session there.
// SelfSigned picks the self-signed pair instead of the CA-signed one.
bool TProftpd::Start(QString *Error, bool SelfSigned)
{
    if (geteuid() != 0) {
        *Error = QStringLiteral("proftpd needs root to switch to its user; run the remote tests as root");
        return false;
    }
    const QString d = m_dir.path();
    // The CA is made once per object; later Starts reuse its files.
    if (m_ca.CaFile.isEmpty() && !m_ca.Make(d, Error))
        return false;
    QDir().mkpath(Root());
    ChownServer(Root());
    const passwd *pw = getpwnam("nobody");
    if (!pw) {
        *Error = QStringLiteral("no user \"nobody\" for the server's files");
        return false;
    }
    QString hashOut;
    RunTool(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-1"), QStringLiteral("secret")}, &hashOut);
    WriteText(d + QStringLiteral("/passwd"),
              QStringLiteral("tester:%1:%2:%3::%4:/bin/false\n").arg(hashOut.trimmed()).arg(pw->pw_uid).arg(pw->pw_gid).arg(Root()).toUtf8(), 0600);
    WriteText(d + QStringLiteral("/group"), QStringLiteral("nogroup:x:%1:\n").arg(pw->pw_gid).toUtf8());
    m_port = FreeLocalPort();
    m_implicitPort = FreeLocalPort();
    // The passive range follows the pid so parallel test processes differ: pid 12345 gives 30000 +
    // 45 * 100 = 34500, range 34500 to 34599.
    const int pasv = 30000 + (getpid() % 300) * 100;
    const QString cert = SelfSigned ? m_ca.SelfCertFile : m_ca.CertFile;
    const QString key = SelfSigned ? m_ca.SelfKeyFile : m_ca.KeyFile;
    const QString common = QStringLiteral(R"(AuthOrder mod_auth_file.c
AuthUserFile %1/passwd
AuthGroupFile %1/group
DefaultRoot ~
RequireValidShell off
AllowOverwrite on
AllowStoreRestart on
AllowRetrieveRestart on
Umask 022
TLSEngine on
TLSRSACertificateFile %2
TLSRSACertificateKeyFile %3
TLSVerifyClient off
TLSOptions EnableDiags
)").arg(d, cert, key);
    // Placeholders: %1 port, %2 folder, %3 shared block, %4 and %5 passive range, %6 implicit
    // port, %7 ExtraConfig.
    const QString conf = QStringLiteral(R"(ServerType standalone
ServerName "vellumo test"
Port %1
DefaultAddress 127.0.0.1
SocketBindTight on
User nobody
Group nogroup
PidFile %2/proftpd.pid
ScoreboardFile %2/scoreboard
DelayEngine off
WtmpLog off
UseIPv6 off
UseReverseDNS off
ExtendedLog %2/commands.log ALL
SystemLog %2/system.log
PassivePorts %4 %5
ModulePath /usr/lib/proftpd
LoadModule mod_tls.c
TLSLog %2/tls.log
%3
%7
<VirtualHost 127.0.0.1>
Port %6
PassivePorts %4 %5
%3
TLSOptions UseImplicitSSL
TLSRequired on
ExtendedLog %2/commands.log ALL
</VirtualHost>
)").arg(m_port).arg(d, common).arg(pasv).arg(pasv + 99).arg(m_implicitPort).arg(ExtraConfig);
    WriteText(d + QStringLiteral("/proftpd.conf"), conf.toUtf8());
    m_proc.setProcessChannelMode(QProcess::MergedChannels);
    // -n keeps proftpd in the foreground, so m_proc owns it and Stop can end it.
    m_proc.start(QStringLiteral("proftpd"), {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-c"), d + QStringLiteral("/proftpd.conf")});
    if (!m_proc.waitForStarted(10000)) {
        *Error = QStringLiteral("proftpd did not start: ") + m_proc.errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    // Both ports must accept connections before the server counts as ready.
    while (!(PortOpen(m_port) && PortOpen(m_implicitPort))) {
        if (m_proc.state() != QProcess::Running || t.elapsed() > 15000) {
            m_proc.waitForFinished(500);
            *Error = QStringLiteral("proftpd did not start listening: ") + QString::fromLocal8Bit(m_proc.readAll());
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

// Asks the daemon to end, waits up to 5 s, then kills it; nothing happens when it is not running.
void TProftpd::Stop()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.terminate();
        if (!m_proc.waitForFinished(5000)) {
            m_proc.kill();
            m_proc.waitForFinished(2000);
        }
    }
}

// Empty when the log does not exist yet.
QString TProftpd::CommandLog() const
{
    QFile f(m_dir.path() + QStringLiteral("/commands.log"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// ---------------------------------------------------------------------- sshd

TSshd::TSshd()
{
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
}

// Deletes the user made by Start together with its home; without one, nothing is deleted.
TSshd::~TSshd()
{
    Stop();
    if (!m_user.isEmpty())
        RunTool(QStringLiteral("userdel"), {QStringLiteral("-r"), m_user});
}

bool TSshd::Available(QString *Why) const
{
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/sshd"))) {
        *Why = QStringLiteral("sshd is not installed (Debian package openssh-server)");
        return false;
    }
    return true;
}

QString TSshd::Home() const
{
    return m_dir.path() + QStringLiteral("/home");
}

// The old files are removed first so ssh-keygen has nothing to overwrite; the new ed25519 key has
// an empty passphrase. True when ssh-keygen exits 0.
bool TSshd::NewHostKey()
{
    QFile::remove(HostKeyFile());
    QFile::remove(HostKeyFile() + QStringLiteral(".pub"));
    return RunTool(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                  QStringLiteral("-N"), QString(), QStringLiteral("-f"), HostKeyFile()}) == 0;
}

// The user vtest<pid> is made once per object: useradd without creating a home (-M), the password
// through chpasswd on stdin, then Home created and given to the user. Later Starts reuse the user
// and host key but take a new free port. -D keeps sshd in the foreground and -e sends its log to
// the merged output.
bool TSshd::Start(QString *Error)
{
    if (geteuid() != 0) {
        *Error = QStringLiteral("sshd needs root to log a user in; run the remote tests as root");
        return false;
    }
    const QString d = m_dir.path();
    if (m_user.isEmpty()) {
        m_user = QStringLiteral("vtest%1").arg(getpid());
        QString out;
        if (RunTool(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-d"), Home(), QStringLiteral("-s"),
                                                QStringLiteral("/bin/sh"), m_user}, &out) != 0) {
            *Error = QStringLiteral("useradd failed: ") + out;
            // Cleared so the destructor does not try to delete a user that was never made.
            m_user.clear();
            return false;
        }
        QProcess chpw;
        chpw.start(QStringLiteral("chpasswd"));
        chpw.waitForStarted();
        chpw.write((m_user + u':' + Password() + u'\n').toUtf8());
        chpw.closeWriteChannel();
        chpw.waitForFinished();
        QDir().mkpath(Home());
        RunTool(QStringLiteral("chown"), {m_user + QStringLiteral(":") + m_user, Home()});
    }
    if (!QFileInfo::exists(HostKeyFile()) && !NewHostKey()) {
        *Error = QStringLiteral("ssh-keygen failed");
        return false;
    }
    // sshd needs this folder to exist before it starts.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    m_port = FreeLocalPort();
    // StrictModes no skips sshd's ownership and permission checks on the key files kept in the
    // temporary folder; AllowUsers lets only the throwaway user in, and ExtraConfig goes last.
    const QString conf = QStringLiteral(R"(Port %1
ListenAddress 127.0.0.1
HostKey %2
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
AuthorizedKeysFile %3/authorized_keys/%u
StrictModes no
PidFile %3/sshd.pid
Subsystem sftp internal-sftp
AllowUsers %4
LogLevel VERBOSE
%5
)").arg(m_port).arg(HostKeyFile(), d, m_user, ExtraConfig);
    WriteText(d + QStringLiteral("/sshd_config"), conf.toUtf8(), 0600);
    QDir().mkpath(d + QStringLiteral("/authorized_keys"));
    m_proc.setProcessChannelMode(QProcess::MergedChannels);
    m_proc.start(QStringLiteral("/usr/sbin/sshd"), {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), d + QStringLiteral("/sshd_config")});
    if (!m_proc.waitForStarted(10000)) {
        *Error = QStringLiteral("sshd did not start: ") + m_proc.errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (!PortOpen(m_port)) {
        if (m_proc.state() != QProcess::Running || t.elapsed() > 15000) {
            m_proc.waitForFinished(500);
            *Error = QStringLiteral("sshd did not start listening: ") + QString::fromLocal8Bit(m_proc.readAll());
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void TSshd::Stop()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.terminate();
        if (!m_proc.waitForFinished(5000)) {
            m_proc.kill();
            m_proc.waitForFinished(2000);
        }
    }
}

// Deterministic bytes from a shift-xor generator: the same Size and Seed always give the same
// data, each byte being the low 8 bits of the state after three shifts.
QByteArray PatternBytes(qint64 Size, int Seed)
{
    QByteArray b(Size, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(Seed);
    for (qint64 i = 0; i < Size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

// An unreadable file gives "<missing>" rather than empty data, so it cannot compare equal to
// expected empty content.
QByteArray FileBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Permission bits including setuid, setgid and sticky (mask 07777), or -1 when stat fails; a 0640
// file gives 0640.
int FileModeOf(const QString &Path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A site for the main, explicit-TLS port, with the user and password Start writes and passive mode
// on.
TFtpSite TProftpd::Site(const QString &Name, TFtpServerType Type) const
{
    TFtpSite site;
    site.Name = Name;
    site.Host = QStringLiteral("127.0.0.1");
    site.Port = m_port;
    site.Username = QStringLiteral("tester");
    site.Password = QStringLiteral("secret");
    site.ServerType = Type;
    site.Passive = true;
    return site;
}
