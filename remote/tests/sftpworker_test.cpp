// The worker against OpenSSH's sshd on 127.0.0.1 (internal-sftp, a
// throwaway user, password login): host keys, then the operations table.
#include "constants.h"
#include "ftplog.h"
#include "ftpsettings.h"
#include "workerprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {




// Returns the inode number of Path, or 0 when stat fails. The upload test compares it before and
// after an overwrite to tell a file replaced by another from one rewritten in place.
quint64 InodeOf(const QString &Path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}


} // namespace

// Skips when sshd is absent, starts a fresh TSshd for each test and points HOME at a temporary
// folder, so the worker's known_hosts lands there instead of the real home; TearDown puts the old
// HOME back.
class SftpWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        // GTEST_SKIP returns from SetUp at once, so Start only runs where sshd exists.
        if (!Server.Available(&why))
            GTEST_SKIP() << why.toStdString();
        QString error;
        ASSERT_TRUE(Server.Start(&error)) << error.toStdString();
        // The old HOME is kept before being replaced so TearDown can restore it even after a
        // failed ASSERT.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void TearDown() override { qputenv("HOME", m_oldHome); }
    // Connection data for this fixture's server: loopback, the port Start picked, the throwaway
    // user and its password, and the SFTP type.
    TFtpConnectionData Site() const
    {
        TFtpConnectionData c;
        c.Server = QStringLiteral("127.0.0.1");
        c.Port = Server.Port();
        c.Username = Server.User();
        c.Password = Server.Password();
        c.ServerType = fstSFTP;
        return c;
    }
    bool Connect(TWorkerProbe &P)
    {
        P.W->SetConnection(Site());
        // Run also returns true when the worker settles after a failure, so Connected() is what
        // decides success.
        return P.Run([&] { P.W->Connect(); }) && P.W->Connected();
    }
    // Writes a file into the user's home as the user owns it.
    void ServerFile(const QString &Rel, const QByteArray &Data, int Mode)
    {
        // Home is the throwaway user's home directory, so Rel is relative to where the session
        // starts.
        const QString path = Server.Home() + u'/' + Rel;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Data);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode_t(Mode));
        // The test process writes the file as root (Start requires root), so ownership is handed
        // to the user afterwards, after the mode is set.
        RunTool(QStringLiteral("chown"), {Server.User(), path});
    }
    QString KnownHosts() const { return m_home.filePath(QStringLiteral(".ssh/known_hosts")); }
    TSshd Server;
    QTemporaryDir m_home, m_local;
    QByteArray m_oldHome;
};

// Three phases against one server: a declined key writes nothing, an accepted key writes
// known_hosts and a reconnect asks nothing, then a regenerated key on a new port is refused with
// the old fingerprint quoted.
TEST_F(SftpWorker, NewHostKeyAsksYesWritesKnownHostsChangedKeyIsRefused)
{
    {
        TWorkerProbe p;
        // Declining must end the connect with exactly one question, carrying a SHA256 fingerprint,
        // and no known_hosts file.
        p.AcceptHostKey = false;
        EXPECT_FALSE(Connect(p));
        EXPECT_EQ(p.HostKeyQuestions.size(), 1);
        EXPECT_TRUE(p.HostKeyQuestions.value(0).startsWith(QStringLiteral("SHA256:")));
        EXPECT_FALSE(QFileInfo::exists(KnownHosts()));
    }
    QString first;
    {
        TWorkerProbe p;
        p.AcceptHostKey = true;
        ASSERT_TRUE(Connect(p)) << p.LastError().toStdString();
        // The accepted fingerprint is kept so the later changed-key error can be checked for it.
        first = p.HostKeyQuestions.value(0);
        EXPECT_TRUE(QFileInfo::exists(KnownHosts()));
    }
    {
        TWorkerProbe p;
        // AcceptHostKey is false by default here, so a successful connect shows the stored entry
        // answered in place of a question.
        ASSERT_TRUE(Connect(p)) << p.LastError().toStdString();
        EXPECT_TRUE(p.HostKeyQuestions.isEmpty());
    }
    // Start takes a new FreeLocalPort, so the server comes back on a different port with a
    // different key.
    Server.Stop();
    ASSERT_TRUE(Server.NewHostKey());
    QString error;
    ASSERT_TRUE(Server.Start(&error)) << error.toStdString();
    // known_hosts names the host with its port; the new server has another
    // port, so the old entry is carried over to it.
    QFile kh(KnownHosts());
    ASSERT_TRUE(kh.open(QIODevice::ReadOnly));
    QByteArray text = kh.readAll();
    kh.close();
    text.replace(QRegularExpression(QStringLiteral(R"(\[127\.0\.0\.1\]:\d+)")).match(QString::fromLatin1(text)).captured(0).toLatin1(),
                 QStringLiteral("[127.0.0.1]:%1").arg(Server.Port()).toLatin1());
    ASSERT_TRUE(kh.open(QIODevice::WriteOnly | QIODevice::Truncate));
    kh.write(text);
    kh.close();
    TWorkerProbe p;
    p.AcceptHostKey = true;
    // AcceptHostKey is true, so the failure comes from the key mismatch and not from a declined
    // question.
    EXPECT_FALSE(Connect(p));
    EXPECT_TRUE(p.LastError().contains(QStringLiteral("has changed"))) << p.LastError().toStdString();
    EXPECT_TRUE(p.LastError().contains(first)) << "names the known key: " << p.LastError().toStdString() << " / " << first.toStdString();
    EXPECT_TRUE(p.HostKeyQuestions.isEmpty()) << "a changed key is refused, not asked about";
}

// One connection runs listing, mkdir, upload into folders that do not exist yet, download, rename,
// move, recursive chmod, recursive remove, safe upload, resume both ways and an abort. Each step
// is checked against the server's real files.
TEST_F(SftpWorker, OperationsEndToEnd)
{
    const QString home = Server.Home();
    ServerFile(QStringLiteral("ñandú.html"), "<p>ñ</p>\n", 0644);
    ServerFile(QStringLiteral("page.html"), "old page\n", 0640);
    // 50 MiB of seeded bytes. The server's down.bin gets all of it and up.bin the first 20 MiB
    // plus 77 bytes, so the upload resume starts at an uneven offset.
    const QByteArray big = PatternBytes(50 * 1024 * 1024, 3);
    ServerFile(QStringLiteral("down.bin"), big, 0644);
    ServerFile(QStringLiteral("up.bin"), big.left(20 * 1024 * 1024 + 77), 0644);
    TWorkerProbe p;
    p.AcceptHostKey = true;
    // With FAutoList on, Connect also lists the home folder. The expected size is 10 because
    // "<p>ñ</p>\n" is ten bytes: ñ takes two in UTF-8.
    p.W->FAutoList = true;
    ASSERT_TRUE(Connect(p)) << p.LastError().toStdString();
    EXPECT_EQ(p.W->CurrentDirectory(), home);
    bool found = false;
    for (const TRemoteFileItem &it : std::as_const(p.Listing))
        found = found || (it.Name == QStringLiteral("ñandú.html") && it.Size == 10);
    EXPECT_TRUE(found);
    p.W->FAutoList = false;

    ASSERT_TRUE(p.Run([&] { p.W->MakeDir(QStringLiteral("made")); }));
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/made")).isDir());
    const QString la = m_local.filePath(QStringLiteral("a.html")), lb = m_local.filePath(QStringLiteral("b.png"));
    {
        QFile a(la), b(lb);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        a.write("<h1>a</h1>\n");
        b.write(PatternBytes(300000, 4));
    }
    // Neither sub nor sub/img exists yet; the check on b.png shows they are created on the way.
    ASSERT_TRUE(p.Run([&] { p.W->PutFilesAndDirs({la, lb}, {QStringLiteral("sub/a.html"), QStringLiteral("sub/img/b.png")}, false); }));
    EXPECT_EQ(FileBytes(home + QStringLiteral("/sub/img/b.png")), PatternBytes(300000, 4));
    const QString got = m_local.filePath(QStringLiteral("got/a.html"));
    ASSERT_TRUE(p.Run([&] { p.W->GetFile(got, QStringLiteral("sub/a.html")); }));
    EXPECT_EQ(FileBytes(got), QByteArray("<h1>a</h1>\n"));
    ASSERT_TRUE(p.Run([&] { p.W->Rename(QStringLiteral("sub/a.html"), QStringLiteral("sub/r.html")); }));
    // Moves r.html from the sub folder into made, with both folders given as absolute paths.
    ASSERT_TRUE(p.Run([&] { p.W->MoveFilesAndDirs({QStringLiteral("r.html")}, {}, home + QStringLiteral("/made/"), home + QStringLiteral("/sub")); }));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/made/r.html")));
    ASSERT_TRUE(p.Run([&] { p.W->ChangeDir(QStringLiteral("..")); }));
    // 750 is passed as decimal digits and the checks expect mode 0750, both on the folder and on a
    // file two levels down, so the change must reach nested files.
    ASSERT_TRUE(p.Run([&] { p.W->Chmod(QStringLiteral("sub"), 750, true); }));
    EXPECT_EQ(FileModeOf(home + QStringLiteral("/sub/img/b.png")), 0750);
    EXPECT_EQ(FileModeOf(home + QStringLiteral("/sub")), 0750);
    // sub still holds img/b.png, so removal must delete the whole tree.
    ASSERT_TRUE(p.Run([&] { p.W->RemoveDir(QStringLiteral("sub")); }));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/sub")));

    // Safe upload of a small file over a 0640 page: mode kept, no ".tmp".
    const QString page = m_local.filePath(QStringLiteral("page.html"));
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new page\n");
    }
    // foaNone answers the overwrite question with no action, which must leave the old page in
    // place.
    p.Answer = foaNone;
    ASSERT_TRUE(p.Run([&] { p.W->PutFile(page, QStringLiteral("page.html"), true); }));
    EXPECT_EQ(FileBytes(home + QStringLiteral("/page.html")), QByteArray("old page\n")) << "no answer skips";
    p.Answer = foaOverwrite;
    // The inode is read before the overwrite so a replacement can be told from an in-place
    // rewrite.
    const quint64 pageInode = InodeOf(home + QStringLiteral("/page.html"));
    ASSERT_TRUE(p.Run([&] { p.W->PutFile(page, QStringLiteral("page.html"), true); }));
    EXPECT_EQ(FileBytes(home + QStringLiteral("/page.html")), QByteArray("new page\n"));
    EXPECT_EQ(FileModeOf(home + QStringLiteral("/page.html")), 0640);
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/page.html.tmp")));
    // Safe mode applies to a nine-byte page too: the page was replaced by
    // another file (the ".tmp" one), not truncated and rewritten in place.
    EXPECT_NE(InodeOf(home + QStringLiteral("/page.html")), pageInode);

    // Resume both ways.
    const QString down = m_local.filePath(QStringLiteral("down.bin")), up = m_local.filePath(QStringLiteral("up.bin"));
    {
        QFile d(down), u(up);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly) && u.open(QIODevice::WriteOnly));
        // Locally down.bin holds 25 MiB less 5 bytes and up.bin the full 50 MiB, while the server
        // holds all of down.bin and 20 MiB + 77 of up.bin. foaResume lets each transfer continue
        // from the shorter side's length.
        d.write(big.left(25 * 1024 * 1024 - 5));
        u.write(big);
    }
    p.Answer = foaResume;
    ASSERT_TRUE(p.Run([&] { p.W->GetFile(down, QStringLiteral("down.bin")); }));
    EXPECT_TRUE(FileBytes(down) == big);
    ASSERT_TRUE(p.Run([&] { p.W->PutFile(up, QStringLiteral("up.bin"), false); }));
    EXPECT_TRUE(FileBytes(home + QStringLiteral("/up.bin")) == big);
    // Errors holds every error since the probe was made, so this covers all steps above.
    EXPECT_TRUE(p.Errors.isEmpty()) << p.Errors.join(u'\n').toStdString();

    // Abort inside a 200 MB download.
    const QString huge = home + QStringLiteral("/huge.bin");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize extends the empty file with zeros to 200 MiB without the test writing the data
        // itself.
        f.resize(200LL * 1024 * 1024);
    }
    RunTool(QStringLiteral("chown"), {Server.User(), huge});
    // The progress hook aborts once 8 MiB have arrived. GetFile is called directly, not through
    // Run, and the wait below is for the disconnect the abort causes.
    p.AbortAtBytes = 8 * 1024 * 1024;
    QElapsedTimer t;
    t.start();
    p.W->GetFile(m_local.filePath(QStringLiteral("huge.bin")), QStringLiteral("huge.bin"));
    ASSERT_TRUE(WaitUntil([&] { return p.Events.contains(QStringLiteral("Disconnected")); }, 60000));
    // The abort must land within 20 s, and the local copy must stay shorter than the source.
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(p.LastError(), QStringLiteral("Failed to download file. Operation aborted."));
    EXPECT_LT(QFileInfo(m_local.filePath(QStringLiteral("huge.bin"))).size(), 200LL * 1024 * 1024);
}

// With a wrong stored passphrase, the first typed answer is rejected once and the second accepted.
// The cache then answers without a prompt, and a path with no key file gets the stored text back
// unchanged.
TEST_F(SftpWorker, KeyWithPassphraseAsksAgainAfterAWrongOneThenTheCacheAnswers)
{
    const QString key = m_local.filePath(QStringLiteral("id_ed25519"));
    ASSERT_EQ(RunTool(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                     QStringLiteral("-N"), QStringLiteral("right words"), QStringLiteral("-f"), key}), 0);
    // Places the public key where the sshd config's AuthorizedKeysFile looks:
    // authorized_keys/<user> under the server's folder.
    QFile::copy(key + QStringLiteral(".pub"), Server.Dir() + QStringLiteral("/authorized_keys/") + Server.User());
    QStringList typed = {QStringLiteral("wrong"), QStringLiteral("right words")};
    int prompts = 0, invalid = 0;
    // Answers from typed in order and returns false once the list is used up.
    KeyPassphrasePromptHook = [&](QString &Text) {
        ++prompts;
        Text = typed.value(prompts - 1);
        return prompts <= typed.size();
    };
    InvalidPassphraseHook = [&] { ++invalid; };
    // Cleared so an entry from an earlier test cannot answer in place of the prompts.
    KeyPassphraseCache.clear();
    EXPECT_EQ(ResolveKeyPassphrase(key, QStringLiteral("stored but wrong")), QStringLiteral("right words"));
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(ResolveKeyPassphrase(key, QString()), QStringLiteral("right words"));
    EXPECT_EQ(prompts, 2) << "the cache answers";
    EXPECT_EQ(ResolveKeyPassphrase(m_local.filePath(QStringLiteral("none")), QStringLiteral("kept")), QStringLiteral("kept"));
    KeyPassphrasePromptHook = nullptr;
    InvalidPassphraseHook = nullptr;

    // The key logs in where the password would not.
    TWorkerProbe p;
    p.AcceptHostKey = true;
    TFtpConnectionData c = Site();
    // The password is wrong on purpose, so a successful login can only come from the key.
    c.Password = QStringLiteral("not the password");
    c.KeyFile = key;
    c.KeyPassPhrase = QStringLiteral("right words");
    p.W->SetConnection(c);
    ASSERT_TRUE(p.Run([&] { p.W->Connect(); }));
    EXPECT_TRUE(p.W->Connected()) << p.LastError().toStdString();
}

// With logging on, a connect and disconnect write a main log and a dumper log named after the
// host. Both must be mode 0600, hold the start, connect, disconnect and end lines, and not contain
// the password.
TEST_F(SftpWorker, ConnectionLogsArePrivateAndHoldNoPassword)
{
    QTemporaryDir logs;
    const QString oldLogs = LogsFolder;
    LogsFolder = logs.path() + u'/';
    FtpLogEnabled = true;
    {
        TWorkerProbe p;
        p.AcceptHostKey = true;
        ASSERT_TRUE(Connect(p)) << p.LastError().toStdString();
        // The probe is destroyed at the end of this block, stopping the worker before the logs are
        // read.
        ASSERT_TRUE(p.Run([&] { p.W->Disconnect(); }));
    }
    // The globals are restored so later tests do not log.
    FtpLogEnabled = false;
    LogsFolder = oldLogs;
    const QString log = logs.filePath(QStringLiteral("ftp.127.0.0.1.log"));
    const QString dumper = logs.filePath(QStringLiteral("ftp.127.0.0.1.dumper.log"));
    ASSERT_TRUE(QFileInfo::exists(log));
    ASSERT_TRUE(QFileInfo::exists(dumper));
    EXPECT_EQ(FileModeOf(log), 0600);
    EXPECT_EQ(FileModeOf(dumper), 0600);
    const QByteArray text = FileBytes(log) + FileBytes(dumper);
    for (const char *line : {"FTP Log Started", "Attempting to connect", "Successfully connected", "Disconnecting", "FTP Log Ended"})
        EXPECT_TRUE(text.contains(line)) << line;
    EXPECT_FALSE(text.contains(Server.Password().toUtf8()));
}

// The server allows only 3des-cbc. The connect must fail, and sshd must log "no matching cipher
// found" exactly once, so the worker made no second attempt that reached the server.
TEST(SftpCiphers, WeakCiphersAreNeverOfferedNotEvenOnASecondAttempt)
{
    TSshd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << why.toStdString();
    server.ExtraConfig = QStringLiteral("Ciphers 3des-cbc");
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    TWorkerProbe p;
    p.AcceptHostKey = true;
    TFtpConnectionData c;
    c.Server = QStringLiteral("127.0.0.1");
    c.Port = server.Port();
    c.Username = server.User();
    c.Password = server.Password();
    c.ServerType = fstSFTP;
    p.W->SetConnection(c);
    // Run only has to return, meaning the worker settled after the failure; Connected() and
    // LastError carry the real checks.
    EXPECT_TRUE(p.Run([&] { p.W->Connect(); }));
    EXPECT_FALSE(p.W->Connected());
    EXPECT_FALSE(p.LastError().isEmpty());
    // A wait whose condition is always false, so it lasts 300 ms and gives any second attempt time
    // to reach sshd's output before counting.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(server.Output().count(QStringLiteral("no matching cipher found")), 1) << server.Output().toStdString();
    // Restored by hand because this test has no fixture TearDown.
    qputenv("HOME", oldHome);
}
