/*
 * Implements the remote session over SFTP with libssh. Connect opens its own socket (through SOCKS
 * when configured) and hands it to libssh. It checks the host key against ~/.ssh/known_hosts,
 * tries the login methods in turn and starts the SFTP subsystem; the file commands below need that
 * to have succeeded. Every libssh failure goes through Fail, which turns the abort flag, the SFTP
 * status and the connection state into one ERemoteError. Drop frees everything and is also used by
 * Disconnect and the destructor. One libssh trace file is shared by all sessions under a lock and
 * a user count.
 */
#include "sftpsession.h"

#include "constants.h"
#include "ftplog.h"
#include "netsocket.h"
#include "remotepaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <libssh/libssh.h>
#include <libssh/callbacks.h>
#include <libssh/sftp.h>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only strong ciphers are ever offered, also on a second attempt.
const char *const kCiphers = "aes128-gcm@openssh.com,aes256-gcm@openssh.com,chacha20-poly1305@openssh.com,"
                             "aes128-ctr,aes192-ctr,aes256-ctr,aes256-cbc,aes192-cbc,aes128-cbc";
// Compression is allowed but not asked for: web files are mostly small or
// already compressed, and zlib costs more than it saves on a fast link.
const char *const kCompression = "none,zlib@openssh.com,zlib";
// Every read request and every write moves at most 64 KiB. Downloads keep up to 16 requests open,
// so up to 1 MiB can be on its way at once.
const int kChunk = 64 * 1024;
const int kReadAhead = 16;

// The trace state is global because libssh's log callback and level are set for the whole process.
// g_traceUsers counts the sessions that are tracing, and the file is closed when the last one
// stops.
std::mutex g_traceLock;
int g_traceFd = -1;
int g_traceUsers = 0;

// The priority is ignored. Nothing is written while no trace file is open, so the callback can
// stay installed after tracing ends.
void TraceCallback(int, const char *Function, const char *Buffer, void *)
{
    std::lock_guard<std::mutex> g(g_traceLock);
    if (g_traceFd >= 0)
        WriteLogLine(g_traceFd, QString::fromUtf8(Function) + QStringLiteral(": ") + QString::fromUtf8(Buffer));
}

// The SHA256 fingerprint in libssh's text form, or empty for a null key or a failed hash. Both
// libssh buffers are freed before returning.
QString KeyFingerprint(ssh_key Key)
{
    unsigned char *hash = nullptr;
    size_t len = 0;
    if (!Key || ssh_get_publickey_hash(Key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != 0)
        return QString();
    char *fp = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
    const QString r = QString::fromLatin1(fp);
    ssh_string_free_char(fp);
    ssh_clean_pubkey_hash(&hash);
    return r;
}

// Holds one libssh session and its SFTP channel. Failures are thrown, never returned, so every
// command either completes or throws.
class TSftpSession : public TRemoteSession
{
public:
    explicit TSftpSession(TAbortSignal *Abort) : m_abort(Abort) {}
    // Dropping here frees the libssh objects and the socket even when the owner never
    // disconnected.
    ~TSftpSession() override { Drop(); }

    void Connect(const TFtpConnectionData &C, const TFtpConnectionSettings &S) override;
    // m_open is atomic so that IsConnected can be read from outside the worker thread.
    bool IsConnected() const override { return m_open.load(); }
    // Disconnect and Drop do the same work here.
    void Disconnect() override { Drop(); }
    void Drop() override;
    // The server resolves ".", which is the folder the login starts in.
    QString HomeDir() override { return Canonical(QStringLiteral(".")); }
    QString ResolveDir(const QString &Dir) override;
    TRemoteFileList List(const QString &Dir, const QString &Filter) override;
    void MakeDir(const QString &Path) override;
    void RemoveDir(const QString &Path) override;
    void DeleteFile(const QString &Path) override;
    void Rename(const QString &From, const QString &To) override;
    void Chmod(const QString &Path, int Mode) override;
    qint64 Size(const QString &Path) override;
    void SetAscii(bool) override {} // SFTP version 3 has no text mode
    void Download(const QString &Path, QFile &Out, qint64 Offset) override;
    void Upload(QFile &In, const QString &Path, qint64 Offset) override;
    void KeepAlive() override;

private:
    [[noreturn]] void Fail(const QString &What);
    void CheckAbort();
    QString Canonical(const QString &Path);
    void CheckHostKey();
    void Authenticate(const TFtpConnectionData &C);
    void StartTrace(const QString &Server);
    void StopTrace();

    // Not owned. Drop unregisters the socket from it by passing -1.
    TAbortSignal *m_abort;
    ssh_session m_ssh = nullptr;
    sftp_session m_sftp = nullptr;
    std::unique_ptr<TNetSocket> m_sock;
    std::atomic<bool> m_open{false};
    // Whether this session holds one count in g_traceUsers, so that StopTrace gives it back only
    // once.
    bool m_tracing = false;
    QString m_user;
    QString m_host;
    int m_port = 22;
    QString KnownHostFingerprint() const;
};

// An abort wins over any other error: the message is fixed, What is ignored, and the error is
// marked both aborted and lost. Otherwise the detail comes from one of four SFTP status codes, or
// else from libssh's own error text. A dead SSH connection also clears m_open. Example: a missing
// file gives "path: No such file or directory".
void TSftpSession::Fail(const QString &What)
{
    ERemoteError e;
    e.Kind = feUnknown;
    if (m_abort->IsSet()) {
        e.Message = QStringLiteral("Operation aborted.");
        e.Aborted = true;
        e.ConnectionLost = true;
        throw e;
    }
    QString detail;
    if (m_sftp) {
        switch (sftp_get_error(m_sftp)) {
        case SSH_FX_NO_SUCH_FILE:
            detail = QStringLiteral("No such file or directory");
            break;
        case SSH_FX_PERMISSION_DENIED:
            detail = QStringLiteral("Permission denied");
            break;
        case SSH_FX_FAILURE:
            detail = QStringLiteral("Failure");
            break;
        case SSH_FX_FILE_ALREADY_EXISTS:
            detail = QStringLiteral("File already exists");
            break;
        default:
            break;
        }
    }
    if (detail.isEmpty() && m_ssh)
        detail = QString::fromUtf8(ssh_get_error(m_ssh));
    if (m_ssh && !ssh_is_connected(m_ssh)) {
        e.ConnectionLost = true;
        m_open = false;
    }
    e.Message = detail.isEmpty() ? What : What + QStringLiteral(": ") + detail;
    throw e;
}

void TSftpSession::CheckAbort()
{
    // The empty text is never shown, because Fail with the flag set uses its fixed abort message.
    if (m_abort->IsSet())
        Fail(QString());
}

void TSftpSession::StartTrace(const QString &Server)
{
    // The trace file is opened by the first session to trace and named after that session's
    // server. Later sessions write into the same file.
    if (!FtpLogEnabled || m_tracing)
        return;
    std::lock_guard<std::mutex> g(g_traceLock);
    if (g_traceFd < 0)
        g_traceFd = OpenPrivateLog(LogsFolder + FtpLogBaseName(Server) + QStringLiteral(".dumper.log"));
    ++g_traceUsers;
    m_tracing = true;
    ssh_set_log_callback(TraceCallback);
    ssh_set_log_level(SSH_LOG_FUNCTIONS);
}

void TSftpSession::StopTrace()
{
    if (!m_tracing)
        return;
    std::lock_guard<std::mutex> g(g_traceLock);
    m_tracing = false;
    if (--g_traceUsers == 0) {
        ssh_set_log_level(SSH_LOG_NOLOG);
        if (g_traceFd >= 0)
            ::close(g_traceFd);
        g_traceFd = -1;
    }
}

void TSftpSession::Drop()
{
    m_open = false;
    m_abort->WatchSocket(-1);
    if (m_sftp)
        sftp_free(m_sftp);
    m_sftp = nullptr;
    if (m_ssh) {
        if (ssh_is_connected(m_ssh))
            ssh_disconnect(m_ssh);
        ssh_free(m_ssh);
    }
    m_ssh = nullptr;
    m_sock.reset();
    StopTrace();
}

QString TSftpSession::KnownHostFingerprint() const
{
    // The entry of known_hosts for this host (hashed names are not read).
    const QString name = m_port == 22 ? m_host : QStringLiteral("[%1]:%2").arg(m_host).arg(m_port);
    QFile f(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    while (!f.atEnd()) {
        const QStringList parts = QString::fromUtf8(f.readLine()).trimmed().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() < 3 || !parts[0].split(u',').contains(name))
            continue;
        ssh_key key = nullptr;
        if (ssh_pki_import_pubkey_base64(parts[2].toLatin1().constData(), ssh_key_type_from_name(parts[1].toLatin1().constData()), &key) == SSH_OK) {
            const QString fp = KeyFingerprint(key);
            ssh_key_free(key);
            return fp;
        }
    }
    return QString();
}

void TSftpSession::CheckHostKey()
{
    // The fingerprint is taken before the lookup so that every message below can show it.
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(m_ssh, &key) != SSH_OK)
        Fail(QStringLiteral("The server sent no host key"));
    const QString fp = KeyFingerprint(key);
    ssh_key_free(key);
    const ssh_known_hosts_e state = ssh_session_is_known_server(m_ssh);
    if (state == SSH_KNOWN_HOSTS_OK)
        return;
    // A changed key is reported to the handler with Changed true. Its answer is ignored and the
    // connection is always refused.
    if (state == SSH_KNOWN_HOSTS_CHANGED || state == SSH_KNOWN_HOSTS_OTHER) {
        const QString known = KnownHostFingerprint();
        if (Events.HostKey)
            Events.HostKey(fp, true, known);
        ThrowRemote(feUnknown, QStringLiteral("The server's host key has changed: it is %1, known_hosts holds %2. "
                                              "The connection was refused.").arg(fp, known.isEmpty() ? QStringLiteral("another key") : known),
                    true);
    }
    // Not known yet: ask.
    if (!Events.HostKey || !Events.HostKey(fp, false, QString()))
        ThrowRemote(feUnknown, QStringLiteral("The server's host key %1 was not accepted.").arg(fp), true);
    // Only an accepted new key reaches this point. The ~/.ssh folder is created first so that
    // libssh can write the entry.
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.ssh"));
    if (ssh_session_update_known_hosts(m_ssh) != SSH_OK)
        Fail(QStringLiteral("Could not write known_hosts"));
}

void TSftpSession::Authenticate(const TFtpConnectionData &C)
{
    // Trying "none" first both allows a login without credentials and lets ssh_userauth_list
    // report the methods the server offers.
    int rc = ssh_userauth_none(m_ssh, nullptr);
    if (rc == SSH_AUTH_SUCCESS)
        return;
    const int methods = ssh_userauth_list(m_ssh, nullptr);
    // The key is tried only when the file exists and the server offers public keys. An empty
    // passphrase is passed as null.
    if (!C.KeyFile.isEmpty() && QFileInfo(C.KeyFile).isFile() && (methods & SSH_AUTH_METHOD_PUBLICKEY)) {
        ssh_key key = nullptr;
        const QByteArray pass = C.KeyPassPhrase.toUtf8();
        if (ssh_pki_import_privkey_file(C.KeyFile.toLocal8Bit().constData(), pass.isEmpty() ? nullptr : pass.constData(),
                                        nullptr, nullptr, &key) == SSH_OK) {
            rc = ssh_userauth_publickey(m_ssh, nullptr, key);
            ssh_key_free(key);
            if (rc == SSH_AUTH_SUCCESS)
                return;
        }
        // A key that does not load or is refused: the password follows.
    }
    const QByteArray pw = C.Password.toUtf8();
    if (methods & SSH_AUTH_METHOD_PASSWORD) {
        rc = ssh_userauth_password(m_ssh, nullptr, pw.constData());
        if (rc == SSH_AUTH_SUCCESS)
            return;
    }
    // Keyboard-interactive answers every hidden prompt with the password and every echoed prompt
    // with an empty text. It allows at most 10 rounds of prompts.
    if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
        rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
        int rounds = 0;
        while (rc == SSH_AUTH_INFO && rounds++ < 10) {
            const int n = ssh_userauth_kbdint_getnprompts(m_ssh);
            for (int i = 0; i < n; ++i) {
                char echo = 0;
                ssh_userauth_kbdint_getprompt(m_ssh, unsigned(i), &echo);
                ssh_userauth_kbdint_setanswer(m_ssh, unsigned(i), echo ? "" : pw.constData());
            }
            rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
        }
        if (rc == SSH_AUTH_SUCCESS)
            return;
    }
    // SSH_AUTH_ERROR means a protocol or connection error, so Fail adds libssh's text. A plain
    // refusal gives "Access Denied.".
    if (rc == SSH_AUTH_ERROR)
        Fail(QStringLiteral("Login failed"));
    ThrowRemote(feUnknown, QStringLiteral("Access Denied."));
}

void TSftpSession::Connect(const TFtpConnectionData &C, const TFtpConnectionSettings &S)
{
    // Dropping first lets a reconnect start from nothing, and starting the trace this early logs
    // the handshake too. Proxy types other than SOCKS4 and SOCKS5 leave socks empty.
    Drop();
    StartTrace(C.Server);
    m_user = C.Username;
    m_host = C.Server;
    m_port = C.Port & 0xFFFF;
    TSocksProxy socks;
    if (S.ProxyType == proxSocks4 || S.ProxyType == proxSocks5) {
        socks.Type = S.ProxyType;
        socks.Host = S.ProxyServer;
        socks.Port = S.ProxyPort;
        socks.Auth = S.ProxyAuth;
        socks.User = S.ProxyUsername;
        socks.Password = S.ProxyPassword;
    }
    try {
        // Our own connection (through SOCKS when asked), handed to libssh.
        m_sock = std::make_unique<TNetSocket>(m_abort);
        m_sock->Connect(C.Server, C.Port, socks);
        const int fd = m_sock->Fd();
        // The socket is made blocking, the mode libssh's session uses by default, before libssh
        // takes it over.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // The socket is registered with the abort signal. Drop unregisters it.
        m_abort->WatchSocket(fd);
        m_ssh = ssh_new();
        const QByteArray host = C.Server.toUtf8(), user = C.Username.toUtf8();
        unsigned int port = unsigned(C.Port & 0xFFFF);
        // The timeout is in seconds.
        long timeout = 12;
        socket_t sfd = fd;
        ssh_options_set(m_ssh, SSH_OPTIONS_HOST, host.constData());
        ssh_options_set(m_ssh, SSH_OPTIONS_PORT, &port);
        ssh_options_set(m_ssh, SSH_OPTIONS_USER, user.constData());
        ssh_options_set(m_ssh, SSH_OPTIONS_TIMEOUT, &timeout);
        // libssh uses the connected socket instead of opening its own. HOST and PORT are still set
        // because the known_hosts lookup uses them.
        ssh_options_set(m_ssh, SSH_OPTIONS_FD, &sfd);
        ssh_options_set(m_ssh, SSH_OPTIONS_CIPHERS_C_S, kCiphers);
        ssh_options_set(m_ssh, SSH_OPTIONS_CIPHERS_S_C, kCiphers);
        ssh_options_set(m_ssh, SSH_OPTIONS_COMPRESSION_C_S, kCompression);
        ssh_options_set(m_ssh, SSH_OPTIONS_COMPRESSION_S_C, kCompression);
        // Turning config processing off keeps ~/.ssh/config from overriding the options set here.
        int noConfig = 0;
        ssh_options_set(m_ssh, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
        const QByteArray known = (QDir::homePath() + QStringLiteral("/.ssh/known_hosts")).toLocal8Bit();
        // This is the same file KnownHostFingerprint reads.
        ssh_options_set(m_ssh, SSH_OPTIONS_KNOWNHOSTS, known.constData());
        if (Events.Log)
            Events.Log(QStringLiteral("Attempting to connect"));
        if (ssh_connect(m_ssh) != SSH_OK)
            Fail(QStringLiteral("Could not connect"));
        // The host key is checked before Authenticate, so no password or key is offered to a
        // server that was not accepted.
        CheckHostKey();
        Authenticate(C);
        m_sftp = sftp_new(m_ssh);
        if (!m_sftp || sftp_init(m_sftp) != SSH_OK)
            Fail(QStringLiteral("Could not start SFTP"));
        // The session counts as open only once the SFTP subsystem has started.
        m_open = true;
        if (Events.Log)
            Events.Log(QStringLiteral("Successfully connected"));
    } catch (const ERemoteError &e) {
        // The failure is logged before Drop, while the error is at hand. The same error is then
        // rethrown.
        if (Events.Log)
            Events.Log(QStringLiteral("Connection failed Msg=") + e.Message);
        // The socket belongs to libssh once handed over.
        Drop();
        throw;
    }
}

QString TSftpSession::Canonical(const QString &Path)
{
    if (!m_sftp)
        ThrowRemote(feUnknown, QStringLiteral("Not connected."), true);
    // The server resolves the path: relative parts and "." are turned into its absolute form.
    char *p = sftp_canonicalize_path(m_sftp, Path.toUtf8().constData());
    if (!p)
        Fail(QStringLiteral("Cannot resolve %1").arg(Path));
    const QString r = QString::fromUtf8(p);
    ssh_string_free_char(p);
    return r;
}

QString TSftpSession::ResolveDir(const QString &Dir)
{
    CheckAbort();
    if (!m_sftp)
        ThrowRemote(feUnknown, QStringLiteral("Not connected."), true);
    // Opening Dir as a folder proves it is one, because a plain file fails here. Only then is it
    // canonicalized.
    sftp_dir d = sftp_opendir(m_sftp, Dir.toUtf8().constData());
    if (!d)
        Fail(Dir);
    sftp_closedir(d);
    return Canonical(Dir);
}

// The filter is ignored: every entry except "." and ".." is returned.
TRemoteFileList TSftpSession::List(const QString &Dir, const QString &)
{
    CheckAbort();
    if (!m_sftp)
        ThrowRemote(feUnknown, QStringLiteral("Not connected."), true);
    sftp_dir d = sftp_opendir(m_sftp, Dir.toUtf8().constData());
    if (!d)
        Fail(Dir);
    TRemoteFileList out;
    while (sftp_attributes a = sftp_readdir(m_sftp, d)) {
        TRemoteFileItem it;
        it.Name = QString::fromUtf8(a->name);
        it.Size = qint64(a->size);
        it.ModifiedDate = QDateTime::fromSecsSinceEpoch(qint64(a->mtime));
        it.OwnerName = a->owner ? QString::fromUtf8(a->owner) : QString();
        it.GroupName = a->group ? QString::fromUtf8(a->group) : QString();
        // When the attributes carry no owner name, the long listing line is used. "-rw-r--r-- 1
        // web www ..." has a numeric link count in field 1, so the owner is web and the group www;
        // without the count the fields shift one place to the left.
        if (it.OwnerName.isEmpty() && a->longname) {
            const QStringList f = QString::fromUtf8(a->longname).split(u' ', Qt::SkipEmptyParts);
            if (f.size() > 3) {
                bool num = false;
                f[1].toInt(&num);
                it.OwnerName = num ? f[2] : f[1];
                if (it.GroupName.isEmpty())
                    it.GroupName = num ? f[3] : f[2];
            }
        }
        // Types other than directory and symlink count as files.
        it.ItemType = a->type == SSH_FILEXFER_TYPE_DIRECTORY ? ritDirectory
                      : a->type == SSH_FILEXFER_TYPE_SYMLINK ? ritLink
                                                              : ritFile;
        // The type letter plus rwx rebuilt from bits 0400 down to 0001. A 0755 folder gives
        // "drwxr-xr-x", which PermissionTextToMode reads back as 755.
        QString t = it.ItemType == ritDirectory ? QStringLiteral("d") : it.ItemType == ritLink ? QStringLiteral("l") : QStringLiteral("-");
        const char *rwx = "rwxrwxrwx";
        for (int i = 0; i < 9; ++i)
            t += (a->permissions & (1u << (8 - i))) ? QChar(QLatin1Char(rwx[i])) : QChar(u'-');
        it.ItemAttrib = t;
        // The attributes are freed before the "."/".." skip, so skipped entries are freed too.
        sftp_attributes_free(a);
        if (it.Name == u"." || it.Name == u"..")
            continue;
        out << it;
    }
    // sftp_readdir returns null both at the end and on an error, and sftp_dir_eof tells which. It
    // is read before sftp_closedir frees d.
    const bool eof = sftp_dir_eof(d);
    sftp_closedir(d);
    if (!eof)
        Fail(Dir);
    return out;
}

void TSftpSession::MakeDir(const QString &Path)
{
    CheckAbort();
    // New folders are asked for with mode 0755.
    if (sftp_mkdir(m_sftp, Path.toUtf8().constData(), 0755) != 0)
        Fail(Path);
}

void TSftpSession::RemoveDir(const QString &Path)
{
    CheckAbort();
    if (sftp_rmdir(m_sftp, Path.toUtf8().constData()) != 0)
        Fail(Path);
}

void TSftpSession::DeleteFile(const QString &Path)
{
    CheckAbort();
    if (sftp_unlink(m_sftp, Path.toUtf8().constData()) != 0)
        Fail(Path);
}

void TSftpSession::Rename(const QString &From, const QString &To)
{
    CheckAbort();
    if (sftp_rename(m_sftp, From.toUtf8().constData(), To.toUtf8().constData()) != 0)
        Fail(From);
}

void TSftpSession::Chmod(const QString &Path, int Mode)
{
    CheckAbort();
    // The mode is checked before any request: 644 becomes 0644, and 680 throws here.
    const int bits = ModeToPermissionBits(Mode);
    if (bits < 0)
        ThrowRemote(feUnknown, QStringLiteral("%1 is not a permission mode.").arg(Mode));
    if (sftp_chmod(m_sftp, Path.toUtf8().constData(), mode_t(bits)) != 0)
        Fail(Path);
}

qint64 TSftpSession::Size(const QString &Path)
{
    CheckAbort();
    // Size returns -1 when there is no SFTP channel, when stat fails on a live connection, and for
    // a folder. Only a lost connection throws.
    if (!m_sftp)
        return -1;
    sftp_attributes a = sftp_stat(m_sftp, Path.toUtf8().constData());
    if (!a) {
        if (m_ssh && !ssh_is_connected(m_ssh))
            Fail(Path);
        return -1;
    }
    const qint64 s = a->type == SSH_FILEXFER_TYPE_DIRECTORY ? -1 : qint64(a->size);
    sftp_attributes_free(a);
    return s;
}

void TSftpSession::Download(const QString &Path, QFile &Out, qint64 Offset)
{
    CheckAbort();
    // The file is opened read-only and, when resuming, moved to Offset before any request is sent.
    // done starts at Offset, so Work reports the file's position rather than the bytes of this
    // call.
    sftp_file f = sftp_open(m_sftp, Path.toUtf8().constData(), O_RDONLY, 0);
    if (!f)
        Fail(Path);
    if (Offset > 0 && sftp_seek64(f, quint64(Offset)) != 0) {
        sftp_close(f);
        Fail(Path);
    }
    QByteArray buf(kChunk, Qt::Uninitialized);
    qint64 done = Offset;
    // Requests in flight: the next ones are asked for before the first
    // answer is read.
    QList<uint32_t> ids;
    bool eof = false;
    // Requests are added until 16 are open or the end has been seen. A request that cannot be
    // started stops the filling for this turn.
    auto fill = [&] {
        while (!eof && ids.size() < kReadAhead) {
            const int id = sftp_async_read_begin(f, uint32_t(kChunk));
            if (id < 0)
                break;
            ids << uint32_t(id);
        }
    };
    try {
        fill();
        while (!ids.isEmpty()) {
            CheckAbort();
            // Answers are taken in the order the requests were started.
            const uint32_t id = ids.takeFirst();
            const int n = sftp_async_read(f, buf.data(), uint32_t(kChunk), id);
            if (n < 0)
                Fail(Path);
            // An empty answer is the end of the file. It stops new requests, and the remaining
            // open ones are still read off.
            if (n == 0) {
                eof = true;
                continue;
            }
            // A local write error is thrown directly, not through Fail, so it never reads as an
            // SFTP or abort error.
            if (Out.write(buf.constData(), n) != n)
                ThrowRemote(feUnknown, QStringLiteral("Cannot write %1: %2").arg(Out.fileName(), Out.errorString()));
            done += n;
            if (Events.Work)
                Events.Work(done);
            // Example: an answer of 10000 bytes after 65536 leaves done at 75536. The rest of the
            // open answers are thrown away, the file is moved to 75536 and new requests start from
            // there.
            if (n < kChunk) {
                // A short answer: the requests after it asked for bytes past
                // the ones it gave; they are dropped and reading goes on from
                // here (at the end of the file the next answer is empty).
                while (!ids.isEmpty()) {
                    QByteArray drop(kChunk, Qt::Uninitialized);
                    sftp_async_read(f, drop.data(), uint32_t(kChunk), ids.takeFirst());
                }
                sftp_seek64(f, quint64(done));
            }
            fill();
        }
    } catch (...) {
        // Any exception, including one from the Work handler, closes the remote file before it is
        // rethrown.
        sftp_close(f);
        throw;
    }
    sftp_close(f);
}

void TSftpSession::Upload(QFile &In, const QString &Path, qint64 Offset)
{
    CheckAbort();
    // Resuming keeps the remote file and writes from Offset. Offset 0 truncates it. New files get
    // 0644.
    const int flags = O_WRONLY | O_CREAT | (Offset > 0 ? 0 : O_TRUNC);
    sftp_file f = sftp_open(m_sftp, Path.toUtf8().constData(), flags, 0644);
    if (!f)
        Fail(Path);
    try {
        if (Offset > 0) {
            // The local file is moved to the same Offset, so both sides stay in line.
            if (!In.seek(Offset))
                ThrowRemote(feUnknown, QStringLiteral("Cannot read %1").arg(In.fileName()));
            if (sftp_seek64(f, quint64(Offset)) != 0)
                Fail(Path);
        }
        QByteArray buf(kChunk, Qt::Uninitialized);
        qint64 done = Offset;
        for (;;) {
            CheckAbort();
            const qint64 n = In.read(buf.data(), buf.size());
            if (n < 0)
                ThrowRemote(feUnknown, QStringLiteral("Cannot read %1: %2").arg(In.fileName(), In.errorString()));
            if (n == 0)
                break;
            // Anything other than all n bytes written fails the upload. The loop ends when the
            // local read returns 0.
            if (sftp_write(f, buf.constData(), size_t(n)) != n)
                Fail(Path);
            done += n;
            if (Events.Work)
                Events.Work(done);
        }
    } catch (...) {
        sftp_close(f);
        throw;
    }
    // Closing is checked as well, so an error the server reports at close fails the upload after
    // the bytes have been sent.
    if (sftp_close(f) != 0)
        Fail(Path);
}

void TSftpSession::KeepAlive()
{
    if (!m_open)
        return;
    // One of five actions is picked at random: a listing, a path resolve, an lstat, or, in the two
    // remaining cases, an SSH ignore message. A failed lstat throws only when the connection is
    // gone.
    switch (QRandomGenerator::global()->bounded(5)) {
    case 0:
        List(QStringLiteral("."), QString());
        break;
    case 1:
        Canonical(QStringLiteral("."));
        break;
    case 2:
        if (sftp_attributes a = sftp_lstat(m_sftp, "."))
            sftp_attributes_free(a);
        else if (!ssh_is_connected(m_ssh))
            Fail(QStringLiteral("Connection lost"));
        break;
    default:
        ssh_send_ignore(m_ssh, "");
        break;
    }
}

} // namespace

// The session class is private to this file, so this is the only way to create one elsewhere.
std::unique_ptr<TRemoteSession> MakeSftpSession(TAbortSignal *Abort)
{
    return std::make_unique<TSftpSession>(Abort);
}

// Returns 0 when the key loads, 1 when a passphrase is taken to be the problem, and 2 when there
// is no file or it is taken not to be a key.
int TryLoadPrivateKey(const QString &KeyFile, const QString &Passphrase)
{
    if (!QFileInfo(KeyFile).isFile())
        return 2;
    ssh_key key = nullptr;
    const QByteArray p = Passphrase.toUtf8();
    const QByteArray file = KeyFile.toLocal8Bit();
    if (ssh_pki_import_privkey_file(file.constData(), p.constData(), nullptr, nullptr, &key) == SSH_OK) {
        ssh_key_free(key);
        return 0;
    }
    // Tell a wrong passphrase from a file that is no key: a file that is no
    // key fails with an empty passphrase as well as with a public-key read.
    ssh_key pub = nullptr;
    // A readable ".pub" beside the file, or a head with an encryption marker or an OpenSSH
    // private-key header, counts as a passphrase problem. Anything else counts as not a key.
    if (ssh_pki_import_pubkey_file((KeyFile + QStringLiteral(".pub")).toLocal8Bit().constData(), &pub) == SSH_OK) {
        ssh_key_free(pub);
        return 1;
    }
    QFile f(KeyFile);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(4096);
        if (head.contains("ENCRYPTED") || head.contains("BEGIN OPENSSH PRIVATE KEY"))
            return 1;
    }
    return 2;
}
