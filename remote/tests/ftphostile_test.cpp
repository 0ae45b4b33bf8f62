// Replies no real server sends, from the scripted server: a PASV reply
// naming another host, DOS listings, overlong lines, silence, names that
// would leave the target folder or smuggle a command, and a link loop.
#include "scriptedftp.h"
#include "workerprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool ConnectScripted(TWorkerProbe &P, const TScriptedFtp &S)
{
    TFtpConnectionData c;
    c.Server = QStringLiteral("127.0.0.1");
    c.Port = S.Port();
    c.Username = QStringLiteral("u");
    c.Password = QStringLiteral("p");
    c.ServerType = fstFTP;
    P.W->SetConnection(c);
    TFtpConnectionSettings s;
    s.ListFilter = QStringLiteral("-al");
    P.W->SetConnectionSettings(s);
    return P.Run([&] { P.W->Connect(); }, 30000) && P.W->Connected();
}

bool Sent(const TScriptedFtp &S, const QString &Start)
{
    for (const QString &c : S.Commands())
        if (c.startsWith(Start))
            return true;
    return false;
}

} // namespace

TEST(FtpHostile, PasvNamingAnotherHostStillConnectsToTheServerAndDosListingsParse)
{
    TScriptedFtp s;
    s.Listings[QStringLiteral("/")] = "01-15-24  03:04PM       <DIR>          My Folder\r\n"
                                      "01-15-24  11:00AM           4294967295 big.bin\r\n";
    s.Start();
    TWorkerProbe p;
    p.W->FAutoList = true;
    ASSERT_TRUE(ConnectScripted(p, s)) << p.LastError().toStdString();
    ASSERT_EQ(p.Listing.size(), 2) << p.LastError().toStdString();
    EXPECT_EQ(p.Listing[0].Name, QStringLiteral("My Folder"));
    EXPECT_EQ(p.Listing[0].ItemType, ritDirectory);
    EXPECT_EQ(p.Listing[1].Size, 4294967295LL);
    EXPECT_TRUE(Sent(s, QStringLiteral("PASV")));
}

TEST(FtpHostile, OverlongReplyLineEndsTheConnectionWithAClearError)
{
    TScriptedFtp s;
    s.LongPwdLine = true;
    s.Start();
    TWorkerProbe p;
    EXPECT_FALSE(ConnectScripted(p, s));
    EXPECT_TRUE(p.LastError().contains(QStringLiteral("longer than 65536 bytes"))) << p.LastError().toStdString();
}

TEST(FtpHostile, SilentServerTimesOut)
{
    TScriptedFtp s;
    s.Silent = true;
    s.Start();
    TWorkerProbe p;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ConnectScripted(p, s));
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_TRUE(p.LastError().contains(QStringLiteral("timed out"))) << p.LastError().toStdString();
}

TEST(FtpHostile, NamesThatLeaveTheTargetOrHoldLineBreaksFail)
{
    struct Row { const char *name; } rows[] = {{"../x"}, {"a/b"}, {"x\rDELE y"}, {"..\\x"}};
    for (const Row &r : rows) {
        TScriptedFtp s;
        s.Listings[QStringLiteral("/")] = "drwxr-xr-x 2 u g 4096 Jan 1 2020 site\r\n";
        s.Listings[QStringLiteral("/site")] = "-rw-r--r-- 1 u g 3 Jan 1 2020 ok.txt\r\n-rw-r--r-- 1 u g 3 Jan 1 2020 "
                                              + QByteArray(r.name) + "\r\n";
        s.Start();
        QTemporaryDir local;
        const QString target = local.filePath(QStringLiteral("in/site"));
        TWorkerProbe p;
        ASSERT_TRUE(ConnectScripted(p, s)) << r.name;
        ASSERT_TRUE(p.Run([&] { p.W->GetFilesAndDirs({target}, {QStringLiteral("site")}); })) << r.name;
        EXPECT_TRUE(p.LastError().contains(QStringLiteral("unsafe name"))) << r.name << ": " << p.LastError().toStdString();
        EXPECT_FALSE(Sent(s, QStringLiteral("RETR"))) << r.name;
        EXPECT_FALSE(Sent(s, QStringLiteral("DELE"))) << r.name;
        // Nothing was written outside (or inside) the target.
        EXPECT_FALSE(QFileInfo::exists(local.filePath(QStringLiteral("in/x"))));
        EXPECT_FALSE(QFileInfo::exists(local.filePath(QStringLiteral("x"))));
    }
}

TEST(FtpHostile, WalksNeverEnterLinks)
{
    TScriptedFtp s;
    s.Listings[QStringLiteral("/")] = "drwxr-xr-x 2 u g 4096 Jan 1 2020 site\r\n";
    s.Listings[QStringLiteral("/site")] = "lrwxrwxrwx 1 u g 1 Jan 1 2020 www -> .\r\n"
                                          "lrwxrwxrwx 1 u g 4 Jan 1 2020 etc -> /etc\r\n"
                                          "-rw-r--r-- 1 u g 3 Jan 1 2020 a.txt\r\n";
    s.Listings[QStringLiteral("/site/www")] = s.Listings[QStringLiteral("/site")];
    s.Start();
    TWorkerProbe p;
    ASSERT_TRUE(ConnectScripted(p, s));
    ASSERT_TRUE(p.Run([&] { p.W->Chmod(QStringLiteral("site"), 755, true); }, 20000));
    EXPECT_TRUE(Sent(s, QStringLiteral("SITE CHMOD 755 /site/a.txt")));
    EXPECT_TRUE(Sent(s, QStringLiteral("SITE CHMOD 755 /site")));
    EXPECT_FALSE(Sent(s, QStringLiteral("SITE CHMOD 755 /site/www")));
    EXPECT_FALSE(Sent(s, QStringLiteral("SITE CHMOD 755 /site/etc")));
    ASSERT_TRUE(p.Run([&] { p.W->RemoveDir(QStringLiteral("site")); }, 20000));
    EXPECT_FALSE(Sent(s, QStringLiteral("CWD /site/www")));
    EXPECT_FALSE(Sent(s, QStringLiteral("CWD /site/etc")));
    EXPECT_TRUE(Sent(s, QStringLiteral("DELE /site/a.txt")));
    EXPECT_TRUE(Sent(s, QStringLiteral("DELE /site/www"))); // the link itself, not what it names
    EXPECT_TRUE(Sent(s, QStringLiteral("RMD /site")));
    EXPECT_TRUE(p.Errors.isEmpty()) << p.Errors.join(u'\n').toStdString();
}
