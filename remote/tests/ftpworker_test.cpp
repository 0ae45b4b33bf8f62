// The worker against a real proftpd on 127.0.0.1: one table of operations
// over plain FTP, explicit FTPS (AUTH TLS) and implicit FTPS, then the trust
// questions of certificates.
#include "workerprobe.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {



// Missing parent folders are made first, and any existing file is truncated. A failed ASSERT here
// returns only from this helper, and the calling test goes on.
void WriteAll(const QString &Path, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
}




} // namespace

// One test parameter: a name used in test names and output, and the server type it selects.
struct TKind
{
    const char *Name;
    TFtpServerType Type;
};

// Lets googletest print a parameter by its name instead of its raw bytes.
void PrintTo(const TKind &K, std::ostream *Out)
{
    *Out << K.Name;
}

// Each test is skipped if the server cannot run. SSL_CERT_FILE is set to the server's CA so that
// both FTPS kinds trust the server without a certificate question.
class FtpWorker : public ::testing::TestWithParam<TKind>
{
protected:
    void SetUp() override
    {
        QString why;
        if (!m_server.Available(&why))
            GTEST_SKIP() << why.toStdString();
        QString error;
        ASSERT_TRUE(m_server.Start(&error)) << error.toStdString();
        qputenv("SSL_CERT_FILE", m_server.CaFile().toLocal8Bit());
    }
    TFtpConnectionData Site() const
    {
        TFtpConnectionData c;
        c.Server = QStringLiteral("127.0.0.1");
        c.Username = QStringLiteral("tester");
        c.Password = QStringLiteral("secret");
        c.ServerType = GetParam().Type;
        // Implicit FTPS listens on a port of its own, and both other kinds use the main port.
        c.Port = c.ServerType == fstFTPSImplicit ? m_server.ImplicitPort() : m_server.Port();
        c.Passive = true;
        return c;
    }
    // The connection settings are fixed to the "-al" list filter, and the initial directory is
    // empty unless one is given. The call succeeds only if Run succeeds and the worker reports
    // itself connected.
    bool Connect(TWorkerProbe &P, const QString &Initial = QString())
    {
        P.W->SetConnection(Site());
        TFtpConnectionSettings s;
        s.ListFilter = QStringLiteral("-al");
        P.W->SetConnectionSettings(s);
        P.W->SetInitialDirectory(Initial);
        return P.Run([&] { P.W->Connect(); }) && P.W->Connected();
    }
    TProftpd m_server;
    QTemporaryDir m_local;
};

TEST_P(FtpWorker, OperationsEndToEnd)
{
    const QString root = m_server.Root();
    // The content is 10 bytes in UTF-8 because "ñ" takes two bytes, which is the Size the listing
    // must report below.
    m_server.PutServerFile(QStringLiteral("start/ñandú.html"), "<p>ñ</p>\n");
    TWorkerProbe p;
    // With FAutoList set, the worker lists the folder after connecting and fills p.Listing. It is
    // switched off once the listing has been checked.
    p.W->FAutoList = true;
    ASSERT_TRUE(Connect(p, QStringLiteral("/start"))) << p.Errors.join(u'\n').toStdString();
    EXPECT_EQ(p.W->CurrentDirectory(), QStringLiteral("/start"));
    // The scheme is "ftps" only for implicit FTPS. Explicit FTPS still shows "ftp", and the URL
    // ends with "/".
    EXPECT_EQ(p.W->Url(), QStringLiteral("%1://127.0.0.1:%2/start/")
                              .arg(GetParam().Type == fstFTPSImplicit ? QStringLiteral("ftps") : QStringLiteral("ftp"))
                              .arg(Site().Port));
    // UTF-8 listing of the initial folder
    bool found = false;
    for (const TRemoteFileItem &it : std::as_const(p.Listing))
        found = found || (it.Name == QStringLiteral("ñandú.html") && it.Size == 10 && it.ItemType == ritFile);
    EXPECT_TRUE(found) << "the listing lacks ñandú.html";
    p.W->FAutoList = false;

    ASSERT_TRUE(p.Run([&] { p.W->MakeDir(QStringLiteral("made")); }));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/start/made")).isDir());

    // folders made for the uploads, then the uploads
    const QString la = m_local.filePath(QStringLiteral("a.html")), lb = m_local.filePath(QStringLiteral("b.png"));
    WriteAll(la, "<h1>a</h1>\n");
    WriteAll(lb, PatternBytes(300000, 1));
    ASSERT_TRUE(p.Run([&] {
        // Local files pair with remote names by position. The remote names are relative to /start,
        // and their missing folders "sub" and "sub/img" must be made.
        p.W->PutFilesAndDirs({la, lb}, {QStringLiteral("sub/a.html"), QStringLiteral("sub/img/b.png")}, false);
    }));
    EXPECT_EQ(FileBytes(root + QStringLiteral("/start/sub/a.html")), QByteArray("<h1>a</h1>\n"));
    EXPECT_EQ(FileBytes(root + QStringLiteral("/start/sub/img/b.png")), PatternBytes(300000, 1));

    // download
    const QString got = m_local.filePath(QStringLiteral("down/b.png"));
    ASSERT_TRUE(p.Run([&] { p.W->GetFile(got, QStringLiteral("sub/img/b.png")); }));
    EXPECT_EQ(FileBytes(got), PatternBytes(300000, 1));
    EXPECT_TRUE(p.Events.contains(QStringLiteral("FileReceived")));

    // rename, then move into another folder
    ASSERT_TRUE(p.Run([&] { p.W->Rename(QStringLiteral("sub/a.html"), QStringLiteral("sub/renamed.html")); }));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/start/sub/renamed.html")));
    ASSERT_TRUE(p.Run([&] {
        // The file "renamed.html" moves from /start/sub into /start/made. The list of folders to
        // move is empty.
        p.W->MoveFilesAndDirs({QStringLiteral("renamed.html")}, {}, QStringLiteral("/start/made/"), QStringLiteral("/start/sub"));
    }));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/start/made/renamed.html")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/start/sub/renamed.html")));
    // ".." gives /start, so the move left the worker in a folder directly under /start.
    ASSERT_TRUE(p.Run([&] { p.W->ChangeDir(QStringLiteral("..")); }));
    EXPECT_EQ(p.W->CurrentDirectory(), QStringLiteral("/start"));
    EXPECT_EQ(p.W->Url(), QStringLiteral("%1://127.0.0.1:%2/start/")
                              .arg(GetParam().Type == fstFTPSImplicit ? QStringLiteral("ftps") : QStringLiteral("ftp"))
                              .arg(Site().Port));

    // recursive permissions
    ASSERT_TRUE(p.Run([&] { p.W->Chmod(QStringLiteral("sub"), 750, true); }));
    EXPECT_EQ(FileModeOf(root + QStringLiteral("/start/sub")), 0750);
    EXPECT_EQ(FileModeOf(root + QStringLiteral("/start/sub/img")), 0750);
    EXPECT_EQ(FileModeOf(root + QStringLiteral("/start/sub/img/b.png")), 0750);

    // FEAT named UTF8 and MLST: UTF-8 is switched on and listings use MLSD.
    EXPECT_TRUE(m_server.CommandLog().contains(QStringLiteral("OPTS UTF8 ON")));
    EXPECT_TRUE(m_server.CommandLog().contains(QStringLiteral("\"MLSD\"")));
    // Listings ask only the facts they show.
    EXPECT_TRUE(m_server.CommandLog().contains(QStringLiteral("OPTS MLST type;size;modify;UNIX.mode;UNIX.ownername;UNIX.groupname;")));
    EXPECT_FALSE(m_server.CommandLog().contains(QStringLiteral("LIST -al")));
    // the tree removed
    ASSERT_TRUE(p.Run([&] { p.W->RemoveDir(QStringLiteral("sub")); }));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/start/sub")));
    EXPECT_TRUE(p.Errors.isEmpty()) << p.Errors.join(u'\n').toStdString();
}

TEST_P(FtpWorker, ResumesHalfDoneTransfersBothWays)
{
    // The local download target holds the first half less 999 bytes, and the server's upload
    // target holds the first half plus 12345 bytes. Both must end equal to the full 50 MiB.
    const qint64 size = 50 * 1024 * 1024;
    const QByteArray data = PatternBytes(size, 7);
    m_server.PutServerFile(QStringLiteral("down.bin"), data);
    m_server.PutServerFile(QStringLiteral("up.bin"), data.left(size / 2 + 12345));
    const QString localDown = m_local.filePath(QStringLiteral("down.bin")), localUp = m_local.filePath(QStringLiteral("up.bin"));
    WriteAll(localDown, data.left(size / 2 - 999));
    WriteAll(localUp, data);
    TWorkerProbe p;
    ASSERT_TRUE(Connect(p)) << p.LastError().toStdString();
    // Every overwrite question is answered with Resume.
    p.Answer = foaResume;
    ASSERT_TRUE(p.Run([&] { p.W->GetFile(localDown, QStringLiteral("down.bin")); }));
    EXPECT_TRUE(FileBytes(localDown) == data) << "download resumed wrongly";
    ASSERT_TRUE(p.Run([&] { p.W->PutFile(localUp, QStringLiteral("up.bin"), false); }));
    EXPECT_TRUE(FileBytes(m_server.Root() + QStringLiteral("/up.bin")) == data) << "upload resumed wrongly";
    // One question for each existing target: the download's and the upload's.
    EXPECT_EQ(p.Questions, 2);
    // Only the rest went over the wire: REST with the remote size.
    EXPECT_TRUE(m_server.CommandLog().contains(QStringLiteral("REST %1").arg(size / 2 + 12345))) << m_server.CommandLog().right(2000).toStdString();
    EXPECT_FALSE(m_server.CommandLog().contains(QStringLiteral("APPE")));
    EXPECT_TRUE(p.Errors.isEmpty()) << p.Errors.join(u'\n').toStdString();
}

TEST_P(FtpWorker, UnansweredOverwriteSkipsAndSafeUploadKeepsTheMode)
{
    m_server.PutServerFile(QStringLiteral("page.html"), "old page\n", 0640);
    // The set-user-ID bit is part of the stored mode, 04755.
    m_server.PutServerFile(QStringLiteral("setuid.cgi"), "old cgi\n", 04755);
    const QString local = m_local.filePath(QStringLiteral("page.html"));
    WriteAll(local, "new page\n");
    TWorkerProbe p;
    ASSERT_TRUE(Connect(p)) << p.LastError().toStdString();

    // No answer to the question: nothing is written, either way.
    p.Answer = foaNone;
    // The third argument true asks for a safe upload. The probe's answer is still None at this
    // point, so the server file must not change.
    ASSERT_TRUE(p.Run([&] { p.W->PutFile(local, QStringLiteral("page.html"), true); }));
    EXPECT_EQ(FileBytes(m_server.Root() + QStringLiteral("/page.html")), QByteArray("old page\n"));
    ASSERT_TRUE(p.Run([&] { p.W->GetFile(local, QStringLiteral("page.html")); }));
    EXPECT_EQ(FileBytes(local), QByteArray("new page\n"));
    EXPECT_TRUE(p.Events.contains(QStringLiteral("FileNotReceived")));

    // Safe upload over a 0640 file: the mode stays, no ".tmp" is left.
    p.Answer = foaOverwrite;
    ASSERT_TRUE(p.Run([&] { p.W->PutFile(local, QStringLiteral("page.html"), true); }));
    EXPECT_EQ(FileBytes(m_server.Root() + QStringLiteral("/page.html")), QByteArray("new page\n"));
    EXPECT_EQ(FileModeOf(m_server.Root() + QStringLiteral("/page.html")), 0640);
    EXPECT_FALSE(QFileInfo::exists(m_server.Root() + QStringLiteral("/page.html.tmp")));
    // The old file is replaced without a DELE of its name, and no ".tmp" file is left behind.
    EXPECT_FALSE(m_server.CommandLog().contains(QStringLiteral("DELE /page.html")));
    // A set-user-ID file: the listing's permission bits (MLSD unix.mode)
    // carry execute, so the new copy keeps 0755.
    const QString cgi = m_local.filePath(QStringLiteral("setuid.cgi"));
    WriteAll(cgi, "new cgi\n");
    ASSERT_TRUE(p.Run([&] { p.W->PutFile(cgi, QStringLiteral("setuid.cgi"), true); }));
    // Only the permission bits are compared: the new copy must keep 0755 from the listing,
    // whatever happens to the set-user-ID bit.
    EXPECT_EQ(FileModeOf(m_server.Root() + QStringLiteral("/setuid.cgi")) & 0777, 0755);
    EXPECT_TRUE(p.Errors.isEmpty()) << p.Errors.join(u'\n').toStdString();
}

TEST_P(FtpWorker, AbortStopsALargeTransferAtOnce)
{
    // 200 MB, sparse on the server's disk.
    const QString big = m_server.Root() + QStringLiteral("/big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing a new empty file makes a sparse 200 MiB file, which avoids writing 200 MiB to
        // disk.
        f.resize(200LL * 1024 * 1024);
    }
    m_server.ChownServer(big);
    TWorkerProbe p;
    ASSERT_TRUE(Connect(p)) << p.LastError().toStdString();
    p.AbortAtBytes = 8 * 1024 * 1024;
    const QString local = m_local.filePath(QStringLiteral("big.bin"));
    QElapsedTimer t;
    t.start();
    // GetFile is called without Run because an abort ends the connection. The test waits up to 30
    // s for Disconnected and requires the whole abort to take under 20 s.
    p.W->GetFile(local, QStringLiteral("big.bin"));
    ASSERT_TRUE(WaitUntil([&] { return p.Events.contains(QStringLiteral("Disconnected")); }, 30000)) << p.Events.join(u' ').toStdString();
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(p.LastError(), QStringLiteral("Failed to download file. Operation aborted."));
    // The local file is shorter than the remote one, so the download really stopped early.
    EXPECT_LT(QFileInfo(local).size(), 200LL * 1024 * 1024);
    EXPECT_FALSE(p.W->Connected());
    // The worker takes new commands after an abort.
    ASSERT_TRUE(Connect(p)) << p.LastError().toStdString();
    EXPECT_TRUE(p.W->Connected());
}

// Publishing over existing files: each folder of the batch is listed once
// (what exists, the overwrite question and the safe upload's mode), not
// once per file, and the transfer type is sent only when it changes.
TEST_P(FtpWorker, BatchListsEachFolderOnceAndSendsTheTypeOnce)
{
    // Twelve files in two folders, each already on the server with mode 0640, so every file raises
    // an overwrite question and goes through a safe upload.
    QStringList locals, remotes;
    for (const QString &dir : {QStringLiteral("a"), QStringLiteral("b")})
        for (int i = 0; i < 6; ++i) {
            const QString rel = dir + QStringLiteral("/f%1.bin").arg(i);
            m_server.PutServerFile(QStringLiteral("pub/") + rel, "old", 0640);
            const QString local = m_local.filePath(rel);
            QDir().mkpath(QFileInfo(local).absolutePath());
            QFile f(local);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(PatternBytes(100 + i, i));
            f.close();
            locals << local;
            remotes << rel;
        }
    TWorkerProbe p;
    ASSERT_TRUE(Connect(p, QStringLiteral("/pub")));
    // An empty ASCII extension list puts every file under one transfer type, so at most one TYPE
    // command is needed.
    p.W->SetAsciiExts(QString());
    // Counting starts from the current end of the log, so the commands sent while connecting are
    // not counted.
    const qsizetype logStart = m_server.CommandLog().size();
    ASSERT_TRUE(p.Run([&] { p.W->PutFilesAndDirs(locals, remotes, true); })) << qPrintable(p.LastError());
    // One question for each of the twelve existing files.
    EXPECT_EQ(p.Questions, 12);
    for (int i = 0; i < locals.size(); ++i) {
        // The contents repeat per folder, so the index within the folder, i % 6, picks the
        // pattern.
        EXPECT_EQ(FileBytes(m_server.Root() + QStringLiteral("/pub/") + remotes[i]), PatternBytes(100 + i % 6, i % 6));
        EXPECT_EQ(FileModeOf(m_server.Root() + QStringLiteral("/pub/") + remotes[i]), 0640);
    }
    const QStringList lines = m_server.CommandLog().mid(logStart).split(u'\n');
    const auto count = [&](const QString &Command) {
        // A command counts only where the log shows a quote directly before its name, which
        // excludes matches inside file names or arguments.
        return std::count_if(lines.begin(), lines.end(), [&](const QString &L) { return L.contains(u'"' + Command); });
    };
    // Two listings in total: one for each of the folders "a" and "b".
    EXPECT_EQ(count(QStringLiteral("MLSD")) + count(QStringLiteral("LIST")), 2) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(count(QStringLiteral("STOR")), 12);
    EXPECT_EQ(count(QStringLiteral("SIZE")), 0); // the listings tell what exists
    EXPECT_LE(count(QStringLiteral("TYPE")), 1);
}

// Progress and finished files are reported without waiting for the owner: a
// batch runs to its end while the owner's thread is busy, and the reports
// then arrive in order, each file before the batch's end.
TEST_P(FtpWorker, BatchGoesOnWhileTheOwnerIsBusy)
{
    QStringList locals, remotes;
    for (int i = 0; i < 8; ++i) {
        // Files alternate between d0 and d1, so both folders are made during one batch.
        const QString rel = QStringLiteral("d%1/p%2.html").arg(i % 2).arg(i);
        locals << m_local.filePath(rel);
        remotes << rel;
        WriteAll(locals.last(), PatternBytes(2700, i));
    }
    TWorkerProbe p;
    // Each finished upload is recorded as "Sent" followed by its remote name, in the order in
    // which the reports arrive.
    p.W->FOnItemDone = [&](TFtpThread *, const QString &Name, bool Upload) {
        p.Events << (Upload ? QStringLiteral("Sent ") : QStringLiteral("Got ")) + Name;
    };
    ASSERT_TRUE(Connect(p, QStringLiteral("/")));
    const qsizetype start = p.Events.size();
    // The batch is started without Run. The test must stop handling events itself once the worker
    // reports Busy.
    p.W->PutFilesAndDirs(locals, remotes, false);
    ASSERT_TRUE(WaitUntil([&] { return p.Events.mid(start).contains(QStringLiteral("Busy")); }, 20000));
    // The owner's thread takes no events now.
    const auto landed = [&] {
        for (int i = 0; i < remotes.size(); ++i)
            if (FileBytes(m_server.Root() + u'/' + remotes[i]) != PatternBytes(2700, i))
                return false;
        return true;
    };
    QElapsedTimer t;
    t.start();
    // Sleeping in a loop processes no events, so the owner stays busy. All files must still land
    // on the server within 20 s.
    while (!landed() && t.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_TRUE(landed()) << "the worker waited for the owner";
    // Waiting now lets the queued reports arrive, up to Ready.
    ASSERT_TRUE(WaitUntil([&] { return p.Events.mid(start).contains(QStringLiteral("Ready")); }, 20000));
    QStringList sent;
    for (const QString &e : p.Events.mid(start))
        if (e.startsWith(QStringLiteral("Sent ")))
            sent << e.mid(5);
    // The reports name every file once, in the order of the batch.
    EXPECT_EQ(sent, remotes);
    const QStringList events = p.Events.mid(start);
    // The last file's own report arrives before the batch's FileSent.
    EXPECT_LT(events.indexOf(QStringLiteral("Sent ") + remotes.last()), events.indexOf(QStringLiteral("FileSent")));
    EXPECT_GT(p.ProgressCount, 0);
    EXPECT_TRUE(p.Errors.isEmpty()) << qPrintable(p.Errors.join(u'|'));
}

// Absolute remote names get their missing folders made from the root.
TEST_P(FtpWorker, AbsoluteNamesGetTheirFolders)
{
    const QString local = m_local.filePath(QStringLiteral("x.bin"));
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    TWorkerProbe p;
    // Connect is given no initial folder; the absolute remote name creates "/new" and "/new/deep"
    // from the root.
    ASSERT_TRUE(Connect(p));
    ASSERT_TRUE(p.Run([&] { p.W->PutFilesAndDirs({local}, {QStringLiteral("/new/deep/x.bin")}, false); }))
        << qPrintable(p.LastError());
    EXPECT_TRUE(p.Errors.isEmpty()) << qPrintable(p.Errors.join(u'|'));
    EXPECT_EQ(FileBytes(m_server.Root() + QStringLiteral("/new/deep/x.bin")), QByteArray("abc"));
}

// Every test of the fixture runs for plain FTP, explicit FTPS and implicit FTPS. The name
// generator puts each kind's Name into the test names.
INSTANTIATE_TEST_SUITE_P(Kinds, FtpWorker,
                         ::testing::Values(TKind{"Ftp", fstFTP}, TKind{"Ftpes", fstFTPSExplicit}, TKind{"Ftps", fstFTPSImplicit}),
                         [](const ::testing::TestParamInfo<TKind> &I) { return std::string(I.param.Name); });

TEST_P(FtpWorker, ActiveModeListsAndTransfers)
{
    m_server.PutServerFile(QStringLiteral("a.txt"), "active\n");
    TWorkerProbe p;
    p.W->FAutoList = true;
    TFtpConnectionData c = Site();
    c.Passive = false;
    // The connection is set directly, so this test skips the helper's list filter and initial
    // folder.
    p.W->SetConnection(c);
    ASSERT_TRUE(p.Run([&] { p.W->Connect(); }) && p.W->Connected()) << p.LastError().toStdString();
    EXPECT_EQ(p.Listing.size(), 1);
    const QString local = m_local.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(p.Run([&] { p.W->GetFile(local, QStringLiteral("a.txt")); }));
    EXPECT_EQ(FileBytes(local), QByteArray("active\n"));
    // In active mode the client opens the data port and announces it with PORT or EPRT.
    EXPECT_TRUE(m_server.CommandLog().contains(QStringLiteral("PORT ")) || m_server.CommandLog().contains(QStringLiteral("EPRT ")));
    EXPECT_TRUE(p.Errors.isEmpty()) << p.Errors.join(u'\n').toStdString();
}

// A new worker uploads straight to the target name. After a safe PutFile, PutFiles keeps using the
// ".tmp" route, so a second store to "x.html.tmp" appears.
TEST_P(FtpWorker, PutFilesKeepsTheSafeModeOfTheLastPutFile)
{
    m_server.PutServerFile(QStringLiteral("x.html"), "old\n");
    const QString local = m_local.filePath(QStringLiteral("x.html"));
    WriteAll(local, "new\n");
    {
        TWorkerProbe fresh;
        ASSERT_TRUE(Connect(fresh));
        ASSERT_TRUE(fresh.Run([&] { fresh.W->PutFiles({local}, {QStringLiteral("x.html")}); }));
        // The first worker has never made a safe upload, so no ".tmp" name may appear in the log
        // yet.
        EXPECT_FALSE(m_server.CommandLog().contains(QStringLiteral("x.html.tmp"))) << "a new worker uploads directly";
    }
    TWorkerProbe p;
    ASSERT_TRUE(Connect(p));
    ASSERT_TRUE(p.Run([&] { p.W->PutFile(local, QStringLiteral("x.html"), true); }));
    const qsizetype tmpStores = m_server.CommandLog().count(QStringLiteral("STOR /x.html.tmp"));
    EXPECT_EQ(tmpStores, 1);
    ASSERT_TRUE(p.Run([&] { p.W->PutFiles({local}, {QStringLiteral("x.html")}); }));
    EXPECT_EQ(m_server.CommandLog().count(QStringLiteral("STOR /x.html.tmp")), 2);
}

TEST_P(FtpWorker, FileOfFourGigabytesLessOneKeepsItsSizeAndDownloads)
{
    const QString big = m_server.Root() + QStringLiteral("/4g.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4294967295 bytes is 2^32 - 1, the largest value that fits in an unsigned 32-bit number.
        // The file is sparse on disk.
        f.resize(4294967295LL); // sparse
    }
    m_server.ChownServer(big);
    TWorkerProbe p;
    ASSERT_TRUE(Connect(p)) << p.LastError().toStdString();
    // The download is aborted after 4 MiB. The 60 s wait below only has to see the connection end,
    // not the whole file transfer.
    p.AbortAtBytes = 4 * 1024 * 1024;
    p.W->GetFile(m_local.filePath(QStringLiteral("4g.bin")), QStringLiteral("4g.bin"));
    ASSERT_TRUE(WaitUntil([&] { return p.Events.contains(QStringLiteral("Disconnected")); }, 60000));
    // The total reported in progress must be the full size, which shows it was not cut to a
    // smaller integer type.
    EXPECT_EQ(p.LastTotal, 4294967295LL);
    EXPECT_GE(p.LastDone, 4 * 1024 * 1024);
    // An aborted download does not report FileNotReceived.
    EXPECT_FALSE(p.Events.contains(QStringLiteral("FileNotReceived")));
}

TEST_P(FtpWorker, RelativeInitialFolderBecomesAbsolute)
{
    m_server.PutServerFile(QStringLiteral("www/site/index.html"), "x\n");
    TWorkerProbe p;
    p.W->FAutoList = true;
    // The relative initial folder is resolved from the login folder, here the server root, and
    // becomes the absolute "/www/site".
    ASSERT_TRUE(Connect(p, QStringLiteral("www/site"))) << p.LastError().toStdString();
    EXPECT_EQ(p.W->CurrentDirectory(), QStringLiteral("/www/site"));
    ASSERT_EQ(p.Listing.size(), 1) << p.Errors.join(u'\n').toStdString();
    // ".." from the resolved folder gives "/www", so the current directory is a real absolute
    // path.
    ASSERT_TRUE(p.Run([&] { p.W->ChangeDir(QStringLiteral("..")); }));
    EXPECT_EQ(p.W->CurrentDirectory(), QStringLiteral("/www"));
    EXPECT_TRUE(p.Errors.isEmpty()) << p.Errors.join(u'\n').toStdString();
}
