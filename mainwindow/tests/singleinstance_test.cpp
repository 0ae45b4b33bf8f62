// One instance per user: the pending-files queue, and real starts as
// separate processes (instanceprobe) handing their files over.
#include "handover.h"
#include "instancelock.h"
#include "pendingfiles.h"
#include "singleinstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <stdexcept>

namespace {

// Runs the event loop in 10 ms slices until Done holds or Ms ms have passed. The final call to
// Done counts a success that comes right at the deadline.
template <typename Pred> bool Spin(Pred Done, int Ms = 5000)
{
    QDeadlineTimer deadline(Ms);
    while (!Done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

TEST(PendingFiles, EachParameterNotBeginningWithADashIsOneFile)
{
    // Each parameter starting with a dash is dropped on its own, without taking the next one. The
    // others are trimmed, and blank ones vanish.
    const std::pair<QStringList, QStringList> cases[] = {
        {{}, {}},
        {{QStringLiteral("a.html"), QStringLiteral("b.html")}, {QStringLiteral("a.html"), QStringLiteral("b.html")}},
        {{QStringLiteral("-ftplog"), QStringLiteral("my file.css")}, {QStringLiteral("my file.css")}},
        {{QStringLiteral("-safe-mode"), QStringLiteral(" c.js\t"), QStringLiteral("  ")}, {QStringLiteral("c.js")}},
        {{QStringLiteral("-cmd"), QStringLiteral("x.flist")}, {QStringLiteral("x.flist")}},
    };
    for (const auto &[params, files] : cases)
        EXPECT_EQ(FileParams(params), files) << params.join(u' ').toStdString();
}

class PendingFilesTick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hooks are globals holding this fixture, so TearDown must clear them. "throws" and
        // "nested" test failing and re-entrant opens.
        OpenFileHook = [this](const QString &f) {
            m_opened << f;
            if (f == QLatin1String("throws"))
                throw std::runtime_error("cannot");
            if (f == QLatin1String("nested")) {
                // An open that runs an event loop (a dialog): no second open
                // starts inside it.
                m_queue.PendingFilesTimerEvent();
                Spin([] { return false; }, 120);
            }
        };
        OpenFileListHook = [this](const QString &f, bool restore) {
            // Lists open through their own hook, and the restore flag is written as "+untitled" so
            // the recorded text shows it.
            m_opened << QStringLiteral("list:") + f + (restore ? QStringLiteral("+untitled") : QString());
        };
        m_queue.RestoreAndRepaint = [this] { ++m_repaints; };
    }
    void TearDown() override
    {
        OpenFileHook = nullptr;
        OpenFileListHook = nullptr;
    }

    TPendingFiles m_queue;
    QStringList m_opened;
    int m_repaints = 0;
};

TEST_F(PendingFilesTick, OneEntryPerTickInArrivalOrder)
{
    EXPECT_FALSE(m_queue.PendingFilesTimer.isActive());
    // Nothing is queued yet, so the 50 ms timer is still stopped.
    EXPECT_EQ(m_queue.PendingFilesTimer.interval(), 50);
    THandOverRequest r;
    r.Params = {QStringLiteral("a.html")};
    QStringList tokens;
    m_queue.Activate = [&](const QString &t) { tokens << t; };
    // Every hand-over calls Activate with its token, even one that has no files.
    m_queue.HandOverReceived(r);
    r.Params = {QStringLiteral("-ftplog"), QStringLiteral("b.css"), QStringLiteral("Files.FLIST")};
    r.ActivationToken = QStringLiteral("tok");
    m_queue.HandOverReceived(r);
    r.Params = {};
    r.ActivationToken.clear();
    m_queue.HandOverReceived(r); // only raises
    EXPECT_EQ(tokens, (QStringList{QString(), QStringLiteral("tok"), QString()}));
    // The three entries are a.html, b.css and Files.FLIST. The dash parameter was dropped, and the
    // empty request added nothing.
    EXPECT_EQ(m_queue.PendingFilesToOpen.size(), 3);
    EXPECT_TRUE(m_queue.PendingFilesTimer.isActive());

    m_queue.PendingFilesTimerEvent();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("a.html")});
    m_queue.PendingFilesTimerEvent();
    m_queue.PendingFilesTimerEvent();
    EXPECT_EQ(m_opened, (QStringList{QStringLiteral("a.html"), QStringLiteral("b.css"),
                                     QStringLiteral("list:Files.FLIST")}));
    // Each opened entry repaints once.
    EXPECT_EQ(m_repaints, 3);
    EXPECT_TRUE(m_queue.PendingFilesTimer.isActive());
    m_queue.PendingFilesTimerEvent(); // finds the queue empty
    // The timer stops only on the tick that finds the queue empty, not on the tick that opens the
    // last file.
    EXPECT_FALSE(m_queue.PendingFilesTimer.isActive());
}

TEST_F(PendingFilesTick, AnOpenInProgressOrFailingNeverStallsTheQueue)
{
    // Add starts the timer, so Spin alone drives all three opens.
    m_queue.Add({QStringLiteral("nested"), QStringLiteral("throws"), QStringLiteral("last")});
    // The timer runs by itself now.
    ASSERT_TRUE(Spin([&] { return m_opened.size() == 3 && !m_queue.PendingFilesTimer.isActive(); }));
    EXPECT_EQ(m_opened, (QStringList{QStringLiteral("nested"), QStringLiteral("throws"), QStringLiteral("last")}));
    // FlagOpeningFile is cleared again, even after the open that threw.
    EXPECT_FALSE(m_queue.FlagOpeningFile);
}

// ---- Separate processes ----

class Starts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // The run folder is passed to every probe with --dir. The shared log file records what
        // each probe did.
        m_dir = m_tmp.filePath(QStringLiteral("run"));
        m_log = m_tmp.filePath(QStringLiteral("log.txt"));
    }
    void TearDown() override
    {
        // Each process is continued if it still has a pid, then killed and reaped. It is deleted
        // only after the wait.
        for (QProcess *p : m_running) {
            // processId() is 0 once a process ended: kill(0) would reach the
            // whole process group.
            if (p->processId() > 0)
                ::kill(pid_t(p->processId()), SIGCONT);
            p->kill();
            p->waitForFinished(3000);
            delete p;
        }
    }

    QStringList Args(const QStringList &Params, int AnswerTimeout = 10000) const
    {
        // The fixed options come first, then the caller's parameters, so the probe sees files
        // after its own flags.
        return QStringList{QStringLiteral("--dir"), m_dir, QStringLiteral("--log"), m_log,
                           QStringLiteral("--answer-timeout"), QString::number(AnswerTimeout)}
            + Params;
    }

    // Starts a process that stays (the instance).
    QProcess *StartInstance(const QStringList &Params = {})
    {
        auto *p = new QProcess;
        m_running << p;
        // Counting "ready" lines before the start means a line left by an earlier instance in the
        // same log cannot satisfy the wait.
        const qsizetype before = Log().count(QStringLiteral("ready"));
        p->start(QStringLiteral(INSTANCE_PROBE), Args(Params));
        EXPECT_TRUE(p->waitForStarted());
        EXPECT_TRUE(Spin([&] { return Log().count(QStringLiteral("ready")) > before; }, 10000));
        return p;
    }

    // Role is the probe's trimmed standard output, and Ms is the wall time from start to exit.
    struct Outcome
    {
        QString Role;
        int ExitCode = -1;
        qint64 Ms = 0;
    };
    // Runs a start to its end.
    Outcome Run(const QStringList &Params, int AnswerTimeout = 10000, bool Once = false)
    {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(INSTANCE_PROBE),
                Args((Once ? QStringList{QStringLiteral("--once")} : QStringList{}) + Params, AnswerTimeout));
        // The wait allows the whole answer time-out plus 15 s, so a start that sits out the
        // time-out still ends here.
        EXPECT_TRUE(p.waitForFinished(AnswerTimeout + 15000));
        Outcome o;
        o.Ms = t.elapsed();
        o.ExitCode = p.exitCode();
        o.Role = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return o;
    }

    QStringList Log() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Blank lines, including the one after the final newline, are removed.
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        lines.removeAll(QString());
        return lines;
    }
    // Only the open lines, in the order they were written.
    QStringList Opened() const { return Log().filter(QRegularExpression(QStringLiteral("^open:"))); }

    QTemporaryDir m_tmp;
    QString m_dir, m_log;
    QList<QProcess *> m_running;
};

TEST_F(Starts, SecondStartHandsOverAndEnds)
{
    StartInstance({QStringLiteral("first.html")});
    ASSERT_TRUE(Spin([&] { return Opened().size() == 1; }));
    // The instance opens both files after its own first.html, and the dash option is not opened.
    const Outcome o = Run({QStringLiteral("-ftplog"), QStringLiteral("c.js"), QStringLiteral("my page.html")});
    EXPECT_EQ(o.Role, QStringLiteral("role=handed-over"));
    EXPECT_EQ(o.ExitCode, 0);
    ASSERT_TRUE(Spin([&] { return Opened().size() == 3; }));
    EXPECT_EQ(Opened(), (QStringList{QStringLiteral("open:first.html"), QStringLiteral("open:c.js"),
                                     QStringLiteral("open:my page.html")}));
    // Without files the instance is only raised.
    const int activations = Log().filter(QStringLiteral("activate:")).size();
    EXPECT_EQ(Run({}).ExitCode, 0);
    ASSERT_TRUE(Spin([&] { return Log().filter(QStringLiteral("activate:")).size() == activations + 1; }));
    EXPECT_EQ(Opened().size(), 3);
}

TEST_F(Starts, QuickHandOversOpenInOrder)
{
    StartInstance();
    for (const char *f : {"one.html", "two.css", "three.js"})
        EXPECT_EQ(Run({QString::fromLatin1(f)}).ExitCode, 0);
    ASSERT_TRUE(Spin([&] { return Opened().size() == 3; }));
    EXPECT_EQ(Opened(), (QStringList{QStringLiteral("open:one.html"), QStringLiteral("open:two.css"),
                                     QStringLiteral("open:three.js")}));
}

TEST_F(Starts, BadFramesLeaveTheInstanceRunning)
{
    QProcess *instance = StartInstance();
    const QString path = m_dir + QStringLiteral("/TQuarnfold");
    // Three inputs the instance must refuse: plain text, a fixed twelve-byte sequence, and a real
    // encoded request cut to 15 bytes.
    for (const QByteArray &bytes : {QByteArray("no frame at all"), QByteArray("QFHO\0\0\0\0\0\0\0\x10", 12),
                                    EncodeHandOver(THandOverRequest{1, {QStringLiteral("cut.html")}, {}}).left(15)}) {
        QLocalSocket s;
        s.connectToServer(path);
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(bytes);
        s.flush();
        // This waits briefly for the instance to answer or hang up before the client disconnects.
        s.waitForReadyRead(500);
        s.disconnectFromServer();
    }
    ASSERT_TRUE(Spin([&] { return Log().filter(QStringLiteral("refused:")).size() == 3; }));
    EXPECT_EQ(instance->state(), QProcess::Running);
    // After three refusals the instance still accepts a normal hand-over, and only that file is
    // opened.
    EXPECT_EQ(Run({QStringLiteral("after.html")}).ExitCode, 0);
    ASSERT_TRUE(Spin([&] { return Opened() == QStringList{QStringLiteral("open:after.html")}; }));
}

// A stopped instance: the start runs on its own after the answer time-out.
TEST_F(Starts, StoppedInstanceLetsAStartRunAloneAfterTheTimeOut)
{
    QProcess *instance = StartInstance();
    ASSERT_GT(instance->processId(), 0);
    // SIGSTOP keeps the instance alive but unanswering, so the start can only wait for its 1500 ms
    // time-out.
    ASSERT_EQ(::kill(pid_t(instance->processId()), SIGSTOP), 0);
    const Outcome o = Run({QStringLiteral("late.html")}, 1500, true);
    EXPECT_EQ(o.Role, QStringLiteral("role=further")) << Log().join(u' ').toStdString() << " pid "
                                                       << instance->processId();
    EXPECT_EQ(o.ExitCode, 0);
    // The elapsed time shows the start waited the full answer time-out before running alone.
    EXPECT_GE(o.Ms, 1500);
    ASSERT_GT(instance->processId(), 0);
    ::kill(pid_t(instance->processId()), SIGCONT);
}

// An instance killed outright leaves its lock and socket file behind: the next
// start is the instance at once.
TEST_F(Starts, AfterAKillTheNextStartIsTheInstanceAtOnce)
{
    QProcess *instance = StartInstance();
    // SIGKILL gives no chance to clean up, so the socket file checked below stays.
    instance->kill(); // SIGKILL
    ASSERT_TRUE(instance->waitForFinished(3000));
    EXPECT_TRUE(QFile::exists(m_dir + QStringLiteral("/TQuarnfold")));
    const Outcome o = Run({QStringLiteral("x.html")}, 10000, true);
    EXPECT_EQ(o.Role, QStringLiteral("role=instance"));
    // The stale lock is taken at once, without the answer time-out a stopped instance needs.
    EXPECT_LT(o.Ms, 5000); // far below the 10 s a stopped instance costs
    // And it serves hand-overs from the stale socket's place.
    StartInstance();
    EXPECT_EQ(Run({QStringLiteral("y.html")}).ExitCode, 0);
    ASSERT_TRUE(Spin([&] { return Opened().contains(QStringLiteral("open:y.html")); }));
}

// A hand-over that fails after connecting is never silent: with the
// instance still holding its lock the start reports and ends non-zero; with
// the lock free it becomes the instance.
TEST_F(Starts, AHandOverFailingAfterConnectingIsNeverSilent)
{
    // The test holds both locks itself, so every probe finds an instance that seems to be running.
    TInstanceLock held;
    ASSERT_EQ(held.TryAcquire(m_dir, QStringLiteral("Quarnfold")), TInstanceLock::Acquired);
    TInstanceLock ready;
    ASSERT_EQ(ready.TryAcquire(m_dir, QStringLiteral("Quarnfold_Ready")), TInstanceLock::Acquired);
    QLocalServer rude; // accepts and hangs up
    // Any old socket file is removed first, so listen can bind the same path.
    QLocalServer::removeServer(m_dir + QStringLiteral("/TQuarnfold"));
    ASSERT_TRUE(rude.listen(m_dir + QStringLiteral("/TQuarnfold")));
    QObject::connect(&rude, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *s = rude.nextPendingConnection())
            s->abort();
    });
    auto runServed = [&](const QStringList &Params) {
        QProcess p;
        p.start(QStringLiteral(INSTANCE_PROBE), Args(QStringList{QStringLiteral("--once")} + Params));
        // Spin is used instead of waitForFinished. The test's event loop must keep running so the
        // server can accept and drop the probe's connection.
        EXPECT_TRUE(Spin([&] { return p.state() == QProcess::NotRunning; }, 15000));
        return std::make_pair(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), p.exitCode());
    };
    auto [role, code] = runServed({QStringLiteral("lost.html")});
    EXPECT_EQ(role, QStringLiteral("role=failed"));
    // With the main lock still held, the lost hand-over ends with role=failed and code 2, not
    // silently.
    EXPECT_EQ(code, 2);
    // Only the main lock is freed while the ready lock stays held, and that is enough for the next
    // start to become the instance.
    held.Release();
    std::tie(role, code) = runServed({QStringLiteral("kept.html")});
    EXPECT_EQ(role, QStringLiteral("role=instance"));
    EXPECT_EQ(code, 0);
}

} // namespace

namespace {

TEST_F(PendingFilesTick, DroppedFilesOpenAtOnceSkippingFolders)
{
    QTemporaryDir dir;
    auto touch = [&](const QString &n) {
        QFile f(dir.filePath(n));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return dir.filePath(n);
    };
    const QString a = touch(QStringLiteral("a.html")), list = touch(QStringLiteral("set.FList"));
    // The folder, the missing file and the empty path are all skipped. With nothing opened the
    // call returns false.
    EXPECT_FALSE(OpenDroppedFiles({dir.path(), dir.filePath(QStringLiteral("gone.css")), QString()}));
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_TRUE(OpenDroppedFiles({dir.path(), a, list}));
    // Dropped files open at once in their given order. The .FList goes to the list hook without
    // the restore flag.
    EXPECT_EQ(m_opened, (QStringList{a, QStringLiteral("list:") + list}));
    EXPECT_TRUE(m_queue.PendingFilesToOpen.isEmpty()); // the queue is bypassed
}

} // namespace
