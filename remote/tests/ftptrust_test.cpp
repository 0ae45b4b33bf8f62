// Certificates of FTPS servers: a trusted one connects without a question,
// an untrusted one asks (showing its SHA-256 fingerprint) and No sends no
// password; an accepted fingerprint is kept with the site, a different one
// asks again.
#include "workerprobe.h"

#include <gtest/gtest.h>

namespace {


} // namespace

// Each test is skipped when Available reports that the server cannot run, and otherwise starts the
// server. TearDown unsets SSL_CERT_FILE so a trusted CA does not carry over into the next test.
class FtpTrust : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!Server.Available(&why))
            GTEST_SKIP() << why.toStdString();
        QString error;
        ASSERT_TRUE(Server.Start(&error)) << error.toStdString();
    }
    void TearDown() override { qunsetenv("SSL_CERT_FILE"); }
    // A site that asks for explicit FTPS on the server's port with the test account. CertSha256 is
    // left empty unless a test sets it.
    TFtpConnectionData ExplicitSite(const QString &Host) const
    {
        TFtpConnectionData c;
        c.Server = Host;
        c.Username = QStringLiteral("tester");
        c.Password = QStringLiteral("secret");
        c.ServerType = fstFTPSExplicit;
        c.Port = Server.Port();
        return c;
    }
    // The connection counts as made only if Run succeeds and the worker also reports itself
    // connected.
    bool ConnectWith(TWorkerProbe &P, const TFtpConnectionData &C)
    {
        P.W->SetConnection(C);
        return P.Run([&] { P.W->Connect(); }) && P.W->Connected();
    }
    TProftpd Server;
};

TEST_F(FtpTrust, CertificateSignedByTheCaOfSslCertFileConnectsWithoutAQuestion)
{
    qputenv("SSL_CERT_FILE", Server.CaFile().toLocal8Bit());
    // The certificate is expected to be trusted both for the IP address and for "localhost", with
    // no question asked.
    for (const char *host : {"127.0.0.1", "localhost"}) {
        TWorkerProbe p;
        EXPECT_TRUE(ConnectWith(p, ExplicitSite(QString::fromLatin1(host)))) << host << " " << p.LastError().toStdString();
        EXPECT_TRUE(p.CertQuestions.isEmpty()) << host;
    }
}

TEST_F(FtpTrust, UntrustedCertificateAsksAndNoSendsNoPassword)
{
    qunsetenv("SSL_CERT_FILE");
    TWorkerProbe p;
    // The probe answers the certificate question with No.
    p.AcceptCertificate = false;
    EXPECT_FALSE(ConnectWith(p, ExplicitSite(QStringLiteral("127.0.0.1"))));
    ASSERT_EQ(p.CertQuestions.size(), 1);
    // 95 characters are 32 pairs of hex digits plus the 31 separators between them.
    EXPECT_EQ(p.CertQuestions[0].size(), 95) << "SHA-256 as 32 hex pairs: " << p.CertQuestions[0].toStdString();
    EXPECT_TRUE(p.LastError().contains(QStringLiteral("not trusted"))) << p.LastError().toStdString();
    // Neither USER nor PASS reaches the server, so the question comes before the login and a
    // refusal sends no credentials.
    EXPECT_FALSE(Server.CommandLog().contains(QStringLiteral("USER"))) << Server.CommandLog().toStdString();
    EXPECT_FALSE(Server.CommandLog().contains(QStringLiteral("PASS")));
    // The connection failed before it was made, so no Disconnected event may be reported.
    EXPECT_FALSE(p.Events.contains(QStringLiteral("Disconnected"))) << "a connection never made is not lost";
}

TEST_F(FtpTrust, AcceptedFingerprintIsKeptAndADifferentOneAsksAgain)
{
    qunsetenv("SSL_CERT_FILE");
    QString accepted;
    {
        TWorkerProbe p;
        p.AcceptCertificate = true;
        ASSERT_TRUE(ConnectWith(p, ExplicitSite(QStringLiteral("127.0.0.1")))) << p.LastError().toStdString();
        ASSERT_EQ(p.CertQuestions.size(), 1);
        // After acceptance the worker's connection data holds the fingerprint that was shown in
        // the question.
        accepted = p.W->Connection().CertSha256;
        EXPECT_EQ(accepted, p.CertQuestions[0]);
    }
    {
        TWorkerProbe p;
        TFtpConnectionData c = ExplicitSite(QStringLiteral("127.0.0.1"));
        // The same fingerprint, given in advance, is known, so no question is asked.
        c.CertSha256 = accepted;
        EXPECT_TRUE(ConnectWith(p, c)) << p.LastError().toStdString();
        EXPECT_TRUE(p.CertQuestions.isEmpty());
    }
    {
        // The site remembers another certificate: the server's new one asks.
        TWorkerProbe p;
        TFtpConnectionData c = ExplicitSite(QStringLiteral("127.0.0.1"));
        // The first two characters are replaced by a pair that differs from the real one ("BB"
        // when it starts with 'A', "AA" otherwise). The stored fingerprint therefore cannot match.
        c.CertSha256 = QString(accepted).replace(0, 2, accepted.startsWith(u'A') ? QStringLiteral("BB") : QStringLiteral("AA"));
        p.AcceptCertificate = false;
        EXPECT_FALSE(ConnectWith(p, c));
        EXPECT_EQ(p.CertQuestions.size(), 1);
    }
}

TEST_F(FtpTrust, SelfSignedCertificateAsksAndAChangedCertificateAsksAgain)
{
    qputenv("SSL_CERT_FILE", Server.CaFile().toLocal8Bit());
    Server.Stop();
    QString error;
    // The server restarts with Start's second argument set to true. As the assertion below states,
    // its certificate is then self-signed, so the CA file does not make it trusted.
    ASSERT_TRUE(Server.Start(&error, true)) << error.toStdString();
    QString selfSigned;
    {
        TWorkerProbe p;
        p.AcceptCertificate = true;
        ASSERT_TRUE(ConnectWith(p, ExplicitSite(QStringLiteral("localhost")))) << p.LastError().toStdString();
        ASSERT_EQ(p.CertQuestions.size(), 1) << "a self-signed certificate is not trusted";
        selfSigned = p.W->Connection().CertSha256;
    }
    {
        TWorkerProbe p;
        TFtpConnectionData c = ExplicitSite(QStringLiteral("localhost"));
        c.CertSha256 = selfSigned;
        EXPECT_TRUE(ConnectWith(p, c)) << p.LastError().toStdString();
        EXPECT_TRUE(p.CertQuestions.isEmpty()) << "the accepted certificate is known";
    }
    // The server now shows another certificate (signed by a CA the system
    // does not know): the kept fingerprint does not match, so it asks.
    qunsetenv("SSL_CERT_FILE");
    Server.Stop();
    // The restart with false brings back the CA-signed certificate. With SSL_CERT_FILE unset, that
    // CA is unknown, and the stored self-signed fingerprint does not match, so the question is
    // asked again.
    ASSERT_TRUE(Server.Start(&error, false)) << error.toStdString();
    TWorkerProbe p;
    TFtpConnectionData c = ExplicitSite(QStringLiteral("localhost"));
    c.CertSha256 = selfSigned;
    p.AcceptCertificate = false;
    EXPECT_FALSE(ConnectWith(p, c));
    ASSERT_EQ(p.CertQuestions.size(), 1);
    EXPECT_NE(p.CertQuestions[0], selfSigned);
}
