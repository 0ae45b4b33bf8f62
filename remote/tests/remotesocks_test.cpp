// SOCKS 4 and 5 (OpenSSH's "ssh -D" as the proxy) for every server kind:
// FTP, explicit and implicit FTPS (control and data connections) and SFTP.
#include "workerprobe.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {


} // namespace

class RemoteSocks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        // Without both test servers, the fixture is skipped with the reason instead of failing.
        if (!m_ftp.Available(&why) || !m_ssh.Available(&why))
            GTEST_SKIP() << why.toStdString();
        QString error;
        ASSERT_TRUE(m_ftp.Start(&error)) << error.toStdString();
        ASSERT_TRUE(m_ssh.Start(&error)) << error.toStdString();
        // HOME moves into the temporary folder for the test and is restored in TearDown.
        // SSL_CERT_FILE points OpenSSL at the FTP server's CA file for the FTPS rows.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("SSL_CERT_FILE", m_ftp.CaFile().toLocal8Bit());
        const QString key = m_home.filePath(QStringLiteral("proxykey"));
        // The key gets an empty passphrase (-N ""), and its public half is installed as the SSH
        // user's authorized key, so the proxy's ssh can log in under BatchMode without a prompt.
        ASSERT_EQ(RunTool(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                         QStringLiteral("-N"), QString(), QStringLiteral("-f"), key}), 0);
        QFile::copy(key + QStringLiteral(".pub"), m_ssh.Dir() + QStringLiteral("/authorized_keys/") + m_ssh.User());
        m_socksPort = FreeLocalPort();
        m_proxy.setProcessChannelMode(QProcess::MergedChannels);
        // -v is needed because both readiness and every forwarded connection are recognised from
        // ssh's debug output; host key checks are switched off for the throwaway server.
        m_proxy.start(QStringLiteral("ssh"), {QStringLiteral("-N"), QStringLiteral("-v"), QStringLiteral("-D"),
                                               QStringLiteral("127.0.0.1:%1").arg(m_socksPort), QStringLiteral("-p"),
                                               QString::number(m_ssh.Port()), QStringLiteral("-i"), key,
                                               QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
                                               QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null"),
                                               QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                                               m_ssh.User() + QStringLiteral("@127.0.0.1")});
        // Waits up to 20 s for either the listening message or the process to exit, then requires
        // it to still be running, so a failed login reports the proxy's log instead of hanging.
        ASSERT_TRUE(WaitUntil([&] { return m_proxy.state() == QProcess::NotRunning || ProxyLog().contains("Local forwarding listening"); }, 20000))
            << ProxyLog().toStdString();
        ASSERT_EQ(m_proxy.state(), QProcess::Running) << ProxyLog().toStdString();
    }
    void TearDown() override
    {
        m_proxy.terminate();
        m_proxy.waitForFinished(3000);
        qputenv("HOME", m_oldHome);
        qunsetenv("SSL_CERT_FILE");
    }
    // readAll drains the process buffer, so output is kept in m_log, where later counts see the
    // whole log.
    QByteArray ProxyLog()
    {
        m_log += m_proxy.readAll();
        return m_log;
    }
    TProftpd m_ftp;
    TSshd m_ssh;
    QTemporaryDir m_home;
    QProcess m_proxy;
    QByteArray m_log, m_oldHome;
    int m_socksPort = 0;
};

TEST_F(RemoteSocks, EveryKindGoesThroughSocks4And5)
{
    m_ftp.PutServerFile(QStringLiteral("via.txt"), "through the proxy\n");
    // SOCKS 4 is tried only with plain and explicit FTPS.
    struct Row { TFtpServerType kind; TFtpProxyType socks; } rows[] = {
        {fstFTP, proxSocks5}, {fstFTPSExplicit, proxSocks5}, {fstFTPSImplicit, proxSocks5}, {fstSFTP, proxSocks5},
        {fstFTP, proxSocks4}, {fstFTPSExplicit, proxSocks4},
    };
    for (const Row &r : rows) {
        TWorkerProbe p;
        p.AcceptHostKey = true;
        p.W->FAutoList = true;
        TFtpConnectionData c;
        c.Server = QStringLiteral("127.0.0.1");
        c.ServerType = r.kind;
        if (r.kind == fstSFTP) {
            c.Port = m_ssh.Port();
            c.Username = m_ssh.User();
            c.Password = m_ssh.Password();
        } else {
            // Implicit FTPS connects to its own port, not the plain FTP one.
            c.Port = r.kind == fstFTPSImplicit ? m_ftp.ImplicitPort() : m_ftp.Port();
            c.Username = QStringLiteral("tester");
            c.Password = QStringLiteral("secret");
            c.Passive = false; // forced on through SOCKS
        }
        p.W->SetConnection(c);
        TFtpConnectionSettings s;
        s.ProxyType = r.socks;
        s.ProxyServer = QStringLiteral("127.0.0.1");
        s.ProxyPort = m_socksPort;
        p.W->SetConnectionSettings(s);
        // Counting forwarding requests before connecting lets the check below see only those this
        // row caused.
        const int before = ProxyLog().count("forwarding to socks port 0 requested");
        ASSERT_TRUE(p.Run([&] { p.W->Connect(); }, 30000)) << int(r.kind);
        ASSERT_TRUE(p.W->Connected()) << int(r.kind) << " " << p.LastError().toStdString();
        if (r.kind != fstSFTP) {
            const QString local = m_home.filePath(QStringLiteral("via-%1-%2.txt").arg(int(r.kind)).arg(int(r.socks)));
            ASSERT_TRUE(p.Run([&] { p.W->GetFile(local, QStringLiteral("via.txt")); }));
            QFile f(local);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("through the proxy\n")) << int(r.kind);
        }
        // The short wait gives the proxy time to log the last connections before they are counted.
        WaitUntil([] { return false; }, 200);
        // The control connection and, for FTP, the data connections of the
        // listing and the download went through the proxy.
        const int through = ProxyLog().count("forwarding to socks port 0 requested") - before;
        // FTP kinds need at least three proxied connections (control, listing data and download
        // data), while SFTP needs only its one.
        EXPECT_GE(through, r.kind == fstSFTP ? 1 : 3) << int(r.kind) << " socks " << int(r.socks);
    }
}
