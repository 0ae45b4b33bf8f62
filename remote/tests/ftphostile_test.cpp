// Replies no real server sends, from the scripted server: a PASV reply
// naming another host, DOS listings, overlong lines, silence, names that
// would leave the target folder or smuggle a command, and a link loop.
#include "scriptedftp.h"
#include "workerprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points the worker at the scripted server on loopback with fixed credentials and plain FTP. The
// list filter "-al" is why later checks look for "LIST -al". Connect gets up to 30 s, and success
// also requires Connected() afterwards.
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

// Prefix match over every command the server received, so a shorter Start also matches any longer
// command that begins with it.
bool Sent(const TScriptedFtp &S, const QString &Start)
{
    for (const QString &c : S.Commands())
        if (c.startsWith(Start))
            return true;
    return false;
}

} // namespace

// The root listing is in DOS format: a <DIR> entry whose name holds a space, and a size of
// 4294967295, which a signed 32-bit int cannot hold and must survive as a 64-bit value.
TEST(FtpHostile, PasvNamingAnotherHostStillConnectsToTheServerAndDosListingsParse)
{
    TScriptedFtp s;
    s.Listings[QStringLiteral("/")] = "01-15-24  03:04PM       <DIR>          My Folder\r\n"
                                      "01-15-24  11:00AM           4294967295 big.bin\r\n";
    s.Start();
    TWorkerProbe p;
    // With FAutoList set, the worker lists after connecting, so the Listing checked below comes
    // from Connect alone.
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
    // The server answers PWD with an overlong line; the connection must fail, and the error must
    // name the 65536-byte limit.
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
    // ConnectScripted would wait 30 s, so failing within 20 s shows the worker's own timeout ends
    // the wait first.
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_TRUE(p.LastError().contains(QStringLiteral("timed out"))) << p.LastError().toStdString();
}

TEST(FtpHostile, NamesThatLeaveTheTargetOrHoldLineBreaksFail)
{
    // Each name would either leave the target folder (../x, a/b, ..\x) or carry a carriage return
    // followed by a second command. Every name gets a fresh server and a fresh temporary folder.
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
        // Run still returns true: the download ends with a reported error rather than hanging.
        ASSERT_TRUE(p.Run([&] { p.W->GetFilesAndDirs({target}, {QStringLiteral("site")}); })) << r.name;
        EXPECT_TRUE(p.LastError().contains(QStringLiteral("unsafe name"))) << r.name << ": " << p.LastError().toStdString();
        // No RETR at all is sent, not even for ok.txt, so the folder is refused before any file in
        // it is fetched.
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
    // www points at its own folder, and /site/www is served the same listing as /site, so a walk
    // that followed links would loop. etc points outside the tree.
    s.Listings[QStringLiteral("/")] = "drwxr-xr-x 2 u g 4096 Jan 1 2020 site\r\n";
    s.Listings[QStringLiteral("/site")] = "lrwxrwxrwx 1 u g 1 Jan 1 2020 www -> .\r\n"
                                          "lrwxrwxrwx 1 u g 4 Jan 1 2020 etc -> /etc\r\n"
                                          "-rw-r--r-- 1 u g 3 Jan 1 2020 a.txt\r\n";
    s.Listings[QStringLiteral("/site/www")] = s.Listings[QStringLiteral("/site")];
    s.Start();
    TWorkerProbe p;
    ASSERT_TRUE(ConnectScripted(p, s));
    // A recursive chmod to 755 must reach a.txt and /site itself but send nothing through either
    // link.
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

TEST(FtpProxyLogins, EachCommandLevelProxySpeaksItsLogin)
{
    // Each proxy type and the exact login commands it must send, in order. pu and pp are the
    // proxy's credentials; u and p belong to the site.
    struct Row { TFtpProxyType type; QStringList expected; } rows[] = {
        {proxUserSite, {"USER pu", "PASS pp", "USER u@site.example", "PASS p"}},
        {proxSite, {"USER pu", "PASS pp", "SITE site.example", "USER u", "PASS p"}},
        {proxOpen, {"USER pu", "PASS pp", "OPEN site.example", "USER u", "PASS p"}},
        {proxUserPass, {"USER u@pu@site.example", "PASS p@pp"}},
        {proxTransparent, {"USER pu", "PASS pp", "USER u", "PASS p"}},
    };
    for (const Row &r : rows) {
        TScriptedFtp s;
        s.Listings[QStringLiteral("/")] = QByteArray();
        s.Start();
        TWorkerProbe p;
        TFtpConnectionData c;
        c.Server = QStringLiteral("site.example"); // only the proxy knows it
        c.Port = 21;
        c.Username = QStringLiteral("u");
        c.Password = QStringLiteral("p");
        p.W->SetConnection(c);
        TFtpConnectionSettings set;
        set.ProxyType = r.type;
        set.ProxyServer = QStringLiteral("127.0.0.1");
        // The worker dials the proxy address, which is the scripted server, so every login command
        // lands there.
        set.ProxyPort = s.Port();
        set.ProxyUsername = QStringLiteral("pu");
        set.ProxyPassword = QStringLiteral("pp");
        p.W->SetConnectionSettings(set);
        ASSERT_TRUE(p.Run([&] { p.W->Connect(); })) << int(r.type);
        EXPECT_TRUE(p.W->Connected()) << int(r.type) << " " << p.LastError().toStdString();
        QStringList login;
        // Only the USER, PASS, SITE and OPEN commands are kept, in the order sent, for the
        // comparison.
        for (const QString &cmd : s.Commands())
            if (cmd.startsWith(QStringLiteral("USER")) || cmd.startsWith(QStringLiteral("PASS")) || cmd.startsWith(QStringLiteral("SITE"))
                || cmd.startsWith(QStringLiteral("OPEN")))
                login << cmd;
        EXPECT_EQ(login, r.expected) << int(r.type);
    }
}

TEST(FtpWorkerSlot, OnlyTheLastPostedCommandRunsAndBusyCommandsWaitForTheBatch)
{
    TScriptedFtp s;
    s.Listings[QStringLiteral("/")] = "drwxr-xr-x 2 u g 4096 Jan 1 2020 www\r\n";
    s.Listings[QStringLiteral("/www")] = QByteArray();
    s.Start();
    TWorkerProbe p;
    ASSERT_TRUE(ConnectScripted(p, s));
    // While the worker waits in OnBusy, List then ChangeDir are posted: only
    // the change of folder runs.
    bool posted = false;
    // The hook runs while the worker is busy with the first List and posts two more commands.
    // posted keeps it from posting again when the worker turns busy for them.
    p.W->FOnBusy = [&](TFtpThread *T) {
        if (posted)
            return;
        posted = true;
        T->List();
        T->ChangeDir(QStringLiteral("www"));
    };
    // Counting from here leaves the connect's own LIST out of the comparison.
    const qsizetype before = s.Commands().size();
    ASSERT_TRUE(p.Run([&] { p.W->List(); }));
    ASSERT_TRUE(WaitUntil([&] { return p.W->CurrentDirectory() == QStringLiteral("/www"); }, 5000));
    // A condition that is never true turns WaitUntil into a 300 ms pause, giving stray commands
    // time to reach the server.
    WaitUntil([] { return false; }, 300);
    const QStringList after = s.Commands().mid(before);
    EXPECT_EQ(after.count(QStringLiteral("LIST -al")), 1) << after.join(u',').toStdString(); // the first List only
    EXPECT_TRUE(after.contains(QStringLiteral("CWD /www")));
    // GetFiles with lists of different lengths does nothing.
    const qsizetype events = p.Events.size();
    const qsizetype sent = s.Commands().size();
    // Two local paths but one remote name: the call must be ignored.
    p.W->GetFiles({QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")}, {QStringLiteral("a")});
    WaitUntil([] { return false; }, 300);
    QStringList later = p.Events.mid(events);
    // Busy and Ready may still arrive; any other event would mean the call did something.
    later.removeAll(QStringLiteral("Busy"));
    later.removeAll(QStringLiteral("Ready"));
    EXPECT_TRUE(later.isEmpty()) << later.join(u',').toStdString();
    EXPECT_EQ(s.Commands().size(), sent);
}

TEST(FtpWorkerSlot, NoEventArrivesAfterDetach)
{
    TScriptedFtp s;
    s.Listings[QStringLiteral("/")] = QByteArray();
    s.Start();
    // The probe lives on the heap so it can be deleted after Detach. List is posted and detached
    // at once, and for 500 ms afterwards no event may reach it.
    auto *probe = new TWorkerProbe;
    ASSERT_TRUE(ConnectScripted(*probe, s));
    const qsizetype events = probe->Events.size();
    probe->W->List();
    probe->W->Detach();
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(probe->Events.size(), events) << probe->Events.mid(events).join(u',').toStdString();
    delete probe;
}

TEST(FtpWorkerSlot, IdleConnectionIsKeptAliveAfterAboutThirtySeconds)
{
    TScriptedFtp s;
    s.Listings[QStringLiteral("/")] = QByteArray();
    s.Start();
    TWorkerProbe p;
    ASSERT_TRUE(ConnectScripted(p, s));
    QElapsedTimer t;
    t.start();
    const qsizetype before = s.Commands().size();
    // Waits up to 45 s for the first NOOP after connecting. It must come between 29 and 40 s, and
    // the connection must still be up.
    ASSERT_TRUE(WaitUntil([&] { return s.Commands().mid(before).contains(QStringLiteral("NOOP")); }, 45000));
    EXPECT_GE(t.elapsed(), 29000);
    EXPECT_LT(t.elapsed(), 40000);
    EXPECT_TRUE(p.W->Connected());
}

TEST(FtpSafeUpload, NoModeNoChmodAndTheLiveFileIsNeverDeletedFirst)
{
    // rntoFailures is how many RNTO commands onto /page.html the server refuses. ok says whether
    // the upload should end without errors.
    struct Row { int rntoFailures; bool ok; QStringList renames; } rows[] = {
        // RNTO over the old name works: one rename, nothing deleted first.
        {0, true, {"RNFR /page.html.tmp", "RNTO /page.html"}},
        // It does not: the old file moves aside, the new one takes its name,
        // the old one is deleted afterwards.
        {1, true, {"RNFR /page.html.tmp", "RNTO /page.html", "RNFR /page.html", "RNTO /page.html.old~", "RNFR /page.html.tmp", "RNTO /page.html"}},
        // The new one cannot take the name: the old one comes back.
        {2, false, {"RNFR /page.html.tmp", "RNTO /page.html", "RNFR /page.html", "RNTO /page.html.old~", "RNFR /page.html.tmp", "RNTO /page.html", "RNFR /page.html.old~", "RNTO /page.html"}},
    };
    for (const Row &r : rows) {
        TScriptedFtp s;
        // A listing without Unix permissions: the old mode is not known.
        s.Listings[QStringLiteral("/")] = "01-15-24  03:04PM                    9 page.html\r\n";
        s.Sizes[QStringLiteral("/page.html")] = 9;
        s.RntoFailures[QStringLiteral("/page.html")] = r.rntoFailures;
        s.Start();
        QTemporaryDir local;
        const QString page = local.filePath(QStringLiteral("page.html"));
        {
            QFile f(page);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("new page\n");
        }
        TWorkerProbe p;
        p.W->SetAsciiExts(QString());
        ASSERT_TRUE(ConnectScripted(p, s));
        // The true flag stores the upload under a temporary name first, as the STOR to
        // /page.html.tmp checked below shows.
        ASSERT_TRUE(p.Run([&] { p.W->PutFile(page, QStringLiteral("page.html"), true); }));
        QStringList renames, deletes;
        for (const QString &c : s.Commands()) {
            if (c.startsWith(QStringLiteral("RNFR")) || c.startsWith(QStringLiteral("RNTO")))
                renames << c;
            if (c.startsWith(QStringLiteral("DELE")))
                deletes << c;
        }
        EXPECT_EQ(renames, r.renames) << r.rntoFailures;
        EXPECT_FALSE(Sent(s, QStringLiteral("SITE CHMOD"))) << "no mode known, none sent";
        // The live page is never deleted, whichever way the rename goes.
        EXPECT_FALSE(deletes.contains(QStringLiteral("DELE /page.html"))) << r.rntoFailures;
        EXPECT_TRUE(Sent(s, QStringLiteral("STOR /page.html.tmp")));
        EXPECT_EQ(p.Errors.isEmpty(), r.ok) << p.Errors.join(u'\n').toStdString();
        // After one refusal, only the moved-aside old copy is deleted. After two, the old copy is
        // renamed back and the unused temporary copy is deleted instead.
        if (r.rntoFailures == 1) {
            EXPECT_EQ(deletes, QStringList{QStringLiteral("DELE /page.html.old~")});
        }
        if (r.rntoFailures == 2) {
            EXPECT_EQ(deletes, QStringList{QStringLiteral("DELE /page.html.tmp")});
        }
    }
}

TEST(FtpSafeUpload, TheKeptModeAndTheRenameGoOutTogether)
{
    // The old page's mode is known from a Unix listing: the new copy gets it
    // and takes the old name, the three commands sent in one go after the
    // upload was confirmed; a refused rename still brings the old page back.
    struct Row { int rntoFailures; bool ok; QStringList sequence; } rows[] = {
        {0, true, {"STOR /page.html.tmp", "SITE CHMOD 640 /page.html.tmp", "RNFR /page.html.tmp", "RNTO /page.html"}},
        {2, false, {"STOR /page.html.tmp", "SITE CHMOD 640 /page.html.tmp", "RNFR /page.html.tmp", "RNTO /page.html",
                    "RNFR /page.html", "RNTO /page.html.old~", "RNFR /page.html.tmp", "RNTO /page.html",
                    "RNFR /page.html.old~", "RNTO /page.html", "DELE /page.html.tmp"}},
    };
    for (const Row &r : rows) {
        TScriptedFtp s;
        // The Unix permissions rw-r----- give mode 640: rw- is 4+2=6, r-- is 4, --- is 0. That is
        // the mode expected on the temporary copy.
        s.Listings[QStringLiteral("/")] = "-rw-r-----   1 web  web         9 Jan 15  2024 page.html\r\n";
        s.Sizes[QStringLiteral("/page.html")] = 9;
        s.RntoFailures[QStringLiteral("/page.html")] = r.rntoFailures;
        s.Start();
        QTemporaryDir local;
        const QString page = local.filePath(QStringLiteral("page.html"));
        {
            QFile f(page);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("new page\n");
        }
        TWorkerProbe p;
        p.W->SetAsciiExts(QString());
        ASSERT_TRUE(ConnectScripted(p, s));
        ASSERT_TRUE(p.Run([&] { p.W->PutFile(page, QStringLiteral("page.html"), true); }));
        QStringList sequence;
        for (const QString &c : s.Commands())
            if (QRegularExpression(QStringLiteral("^(STOR|SITE|RNFR|RNTO|DELE) ")).match(c).hasMatch())
                sequence << c;
        EXPECT_EQ(sequence, r.sequence) << r.rntoFailures;
        EXPECT_EQ(s.Stored.value(QStringLiteral("/page.html.tmp")), QByteArray("new page\n"));
        EXPECT_EQ(p.Errors.isEmpty(), r.ok) << p.Errors.join(u'\n').toStdString();
        // RNFR and RNTO did not wait for the answer to the command before.
        const QStringList early = s.Early();
        EXPECT_TRUE(early.contains(QStringLiteral("RNFR /page.html.tmp"))) << early.join(u',').toStdString();
        EXPECT_TRUE(early.contains(QStringLiteral("RNTO /page.html"))) << early.join(u',').toStdString();
        EXPECT_FALSE(early.contains(QStringLiteral("SITE CHMOD 640 /page.html.tmp")))
            << "sent only after the upload was confirmed";
    }
}

TEST(FtpSafeUpload, ABatchAsksTheNextDataPortWithTheRename)
{
    // Three pages over older ones: after each rename the next upload's data
    // port is asked in the same go. A server that stops listening on a port
    // asked ahead, or refuses the transfer on it, is asked again; every page
    // arrives.
    for (const int drop : {0, 1, 2}) {
        TScriptedFtp s;
        // The PASV address is written in the comma form of a PASV reply. EarlyPassive is set to 0,
        // 1 or 2 to select normal behaviour or one of the two misbehaviours the comment above
        // describes.
        s.PasvHost = QStringLiteral("127,0,0,1");
        s.EarlyPassive = drop;
        QByteArray listing;
        for (const char *n : {"a.html", "b.html", "c.html"})
            listing += QByteArray("-rw-r--r--   1 web  web         3 Jan 15  2024 ") + n + "\r\n";
        s.Listings[QStringLiteral("/")] = listing;
        s.Start();
        QTemporaryDir local;
        QStringList locals, remotes;
        for (const QString n : {QStringLiteral("a.html"), QStringLiteral("b.html"), QStringLiteral("c.html")}) {
            QFile f(local.filePath(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("new " + n.toUtf8());
            locals << f.fileName();
            remotes << n;
        }
        TWorkerProbe p;
        p.W->SetAsciiExts(QString());
        // The probe answers the question about each existing file with overwrite.
        p.Answer = foaOverwrite;
        ASSERT_TRUE(ConnectScripted(p, s));
        ASSERT_TRUE(p.Run([&] { p.W->PutFilesAndDirs(locals, remotes, true); }));
        EXPECT_TRUE(p.Errors.isEmpty()) << drop << p.Errors.join(u'\n').toStdString();
        for (const QString &n : remotes)
            EXPECT_EQ(s.Stored.value(u'/' + n + QStringLiteral(".tmp")), "new " + n.toUtf8()) << drop;
        const QStringList commands = s.Commands();
        QStringList early;
        for (const QString &c : s.Early())
            if (c == u"PASV")
                early << c;
        // Asked ahead after the first and the second rename, not after the last.
        EXPECT_EQ(early.size(), 2) << drop;
        // The listing and the first upload ask for themselves; a dropped
        // port is asked again.
        EXPECT_EQ(commands.count(QStringLiteral("PASV")), drop ? 6 : 4) << commands.join(u',').toStdString();
        EXPECT_EQ(commands.count(QStringLiteral("STOR /b.html.tmp")), drop == 2 ? 2 : 1) << drop;
    }
}

TEST(FtpHostile, FallbackToClearDataAfterProtPRefusal)
{
    QTemporaryDir dir;
    // The test CA writes a certificate authority, a server certificate and a key. SSL_CERT_FILE
    // makes the TLS side trust them, which is why no certificate question is expected. It is unset
    // at the end.
    TTestCa ca;
    QString error;
    ASSERT_TRUE(ca.Make(dir.path(), &error)) << error.toStdString();
    qputenv("SSL_CERT_FILE", ca.CaFile.toLocal8Bit());
    TScriptedFtp s;
    s.TlsCert = ca.CertFile;
    s.TlsKey = ca.KeyFile;
    s.Listings[QStringLiteral("/")] = "-rw-r--r-- 1 u g 3 Jan 1 2020 clear.txt\r\n";
    s.Start();
    TWorkerProbe p;
    p.W->FAutoList = true;
    TFtpConnectionData c;
    c.Server = QStringLiteral("127.0.0.1");
    c.Port = s.Port();
    c.Username = QStringLiteral("u");
    c.Password = QStringLiteral("p");
    // With explicit FTPS and a refused PROT P, the worker must send PROT C and repeat the listing,
    // hence two LIST -al commands.
    c.ServerType = fstFTPSExplicit;
    p.W->SetConnection(c);
    TFtpConnectionSettings set;
    set.ListFilter = QStringLiteral("-al");
    p.W->SetConnectionSettings(set);
    ASSERT_TRUE(p.Run([&] { p.W->Connect(); }, 30000));
    EXPECT_TRUE(p.W->Connected()) << p.LastError().toStdString();
    ASSERT_EQ(p.Listing.size(), 1) << p.Errors.join(u'\n').toStdString();
    EXPECT_EQ(p.Listing[0].Name, QStringLiteral("clear.txt"));
    EXPECT_TRUE(Sent(s, QStringLiteral("PROT C")));
    EXPECT_EQ(s.Commands().count(QStringLiteral("LIST -al")), 2);
    EXPECT_TRUE(p.CertQuestions.isEmpty());
    qunsetenv("SSL_CERT_FILE");
}

TEST(FtpWorkerSlot, ProgramEndStopsEveryWorkerAtOnce)
{
    TScriptedFtp s;
    s.Silent = true; // the workers wait for a greeting that never comes
    s.Start();
    std::vector<TFtpThread *> workers;
    for (int i = 0; i < 3; ++i) {
        // Bare workers, never deleted here, all stuck waiting for a greeting.
        auto *w = new TFtpThread;
        TFtpConnectionData c;
        c.Server = QStringLiteral("127.0.0.1");
        c.Port = s.Port();
        w->SetConnection(c);
        w->Start();
        w->Connect();
        workers.push_back(w);
    }
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(RunningFtpThreadCount(), 3);
    QElapsedTimer t;
    t.start();
    // The 3000 ms limit is an upper bound, but all three workers must stop within 2 s, and none
    // may be left running.
    AbortAllFtpThreads(3000);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(RunningFtpThreadCount(), 0);
    QCoreApplication::processEvents(); // the workers free themselves
}
