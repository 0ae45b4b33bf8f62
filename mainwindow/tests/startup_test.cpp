// The main block: switches, the browser's switches, help requests, freeze
// reports, and the steps an import run leaves out.
#include "appfolders.h"
#include "constants.h"
#include "instancelock.h"
#include "pendingfiles.h"
#include "services.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

struct SwitchCase
{
    QStringList Params;
    bool Detection;
    int Seconds;
    bool Gpu, Library, Ftp;
};

// Each row pairs the parameters with the switches ReadCommandLineSwitches should read from them.
// Only the exact lower-case spellings count: "-DISABLE-GPU", "-FtpLog" and "-ftplog " with a
// trailing space change nothing, while a file name among the switches is passed over.
TEST(CommandLine, SwitchesAreExactAndLaterOnesWin)
{
    // Without switches, detection is on at 90 seconds. "-checkfreezes" shortens the time to 60
    // seconds, and a later "-nocheckfreezes" turns detection off but keeps the 60. Reversing the
    // two turns detection back on, so the switch read last decides.
    const SwitchCase cases[] = {
        {{}, true, 90, false, false, false},
        {{QStringLiteral("-checkfreezes")}, true, 60, false, false, false},
        {{QStringLiteral("-checkfreezes"), QStringLiteral("-nocheckfreezes")}, false, 60, false, false, false},
        {{QStringLiteral("-nocheckfreezes"), QStringLiteral("-checkfreezes")}, true, 60, false, false, false},
        {{QStringLiteral("a.html"), QStringLiteral("-disable-gpu"), QStringLiteral("-loglibrary")},
         true, 90, true, true, false},
        {{QStringLiteral("-DISABLE-GPU"), QStringLiteral("-FtpLog"), QStringLiteral("-ftplog ")},
         true, 90, false, false, false},
        {{QStringLiteral("-ftplog")}, true, 90, false, false, true},
    };
    for (const SwitchCase &c : cases) {
        const TCommandLineSwitches s = ReadCommandLineSwitches(c.Params);
        // The joined parameters name the failing row in gtest's output.
        SCOPED_TRACE(c.Params.join(u' ').toStdString());
        EXPECT_EQ(s.FreezeDetection, c.Detection);
        EXPECT_EQ(s.FreezeSeconds, c.Seconds);
        EXPECT_EQ(s.DisableGpu, c.Gpu);
        EXPECT_EQ(s.LogLibraryScan, c.Library);
        EXPECT_EQ(s.FtpLog, c.Ftp);
    }
    // Unlike the switches above, the safe-mode switch is found in any position and in any case. It
    // needs exactly one leading dash, so "--safe-mode" and a bare "safe-mode" do not count.
    EXPECT_TRUE(IsSafeMode({QStringLiteral("-safe-mode")}));
    EXPECT_TRUE(IsSafeMode({QStringLiteral("a.html"), QStringLiteral("-SAFE-MODE")}));
    EXPECT_FALSE(IsSafeMode({QStringLiteral("--safe-mode"), QStringLiteral("safe-mode")}));
    // "-cmd" followed by "winhelp" marks a help viewer start. "-cmd" with nothing after it, or
    // written in capitals, does not.
    EXPECT_TRUE(IsHelpViewerStart({QStringLiteral("-cmd"), QStringLiteral("winhelp")}));
    EXPECT_FALSE(IsHelpViewerStart({QStringLiteral("a.html"), QStringLiteral("-cmd")}));
    EXPECT_FALSE(IsHelpViewerStart({QStringLiteral("-CMD")}));
}

TEST(CommandLine, BrowserSwitches)
{
    // These two switches are always given; asking for no GPU appends three more after them.
    EXPECT_EQ(ChromiumSwitches(false),
              (QStringList{QStringLiteral("--no-proxy-server"), QStringLiteral("--disable-gpu-sandbox")}));
    EXPECT_EQ(ChromiumSwitches(true),
              (QStringList{QStringLiteral("--no-proxy-server"), QStringLiteral("--disable-gpu-sandbox"),
                           QStringLiteral("--disable-gpu"), QStringLiteral("--disable-software-rasterizer"),
                           QStringLiteral("--disable-gpu-compositing")}));
    // The variable is saved here and put back at the end, so later tests see it as they found it.
    const QByteArray old = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=de --no-proxy-server");
    // The switches are appended to the value already set, separated by spaces. One already
    // present, "--no-proxy-server", is not added twice, and the existing "--lang=de" stays first.
    ApplyChromiumSwitches(true);
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
              QByteArray("--lang=de --no-proxy-server --disable-gpu-sandbox --disable-gpu "
                         "--disable-software-rasterizer --disable-gpu-compositing"));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", old);
}

TEST(CommandLine, HelpRequestsNeedARunningInstance)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("run"));
    QStringList shown;
    // The hook collects every URL that would be opened. ResetServiceHooks at the end must run,
    // because the lambda refers to locals of this test.
    OpenUrlHook = [&](const QString &u) { shown << u; };
    const QStringList request{QStringLiteral("-cmd"), QStringLiteral("winhelp"), QStringLiteral("help.chm"),
                              QStringLiteral("Find")};
    // No instance lock is held in dir yet, so the request is refused before anything is opened.
    EXPECT_FALSE(RunHelpViewerHost(request, dir)); // no instance
    TInstanceLock instance;
    // Holding the "Quarnfold" lock in dir makes this process the running instance for
    // RunHelpViewerHost.
    ASSERT_EQ(instance.TryAcquire(dir, QStringLiteral("Quarnfold")), TInstanceLock::Acquired);
    // mid(0, 3) keeps "-cmd winhelp help.chm" and drops the keyword.
    EXPECT_FALSE(RunHelpViewerHost(request.mid(0, 3), dir));                     // no keyword
    EXPECT_FALSE(RunHelpViewerHost({QStringLiteral("-cmd"), QStringLiteral("help"), QStringLiteral("f"),
                                    QStringLiteral("k")}, dir));                  // not "winhelp"
    // None of the refused requests opened a URL.
    EXPECT_TRUE(shown.isEmpty());
    // With an instance, the full request opens exactly one URL, and that URL carries the keyword.
    EXPECT_TRUE(RunHelpViewerHost(request, dir));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(QStringLiteral("Find"))) << shown.first().toStdString();
    ResetServiceHooks();
}

TEST(FreezeWatchdog, ReportsAFrozenMainThreadOnceAndItsEnd)
{
    QTemporaryDir tmp;
    TFreezeWatchdog dog;
    dog.ReportFolder = tmp.path();
    // The freeze time is set before Start; a main thread silent for longer than 1000 ms counts as
    // frozen.
    dog.SetFreezeTimeMs(1000);
    dog.Start();
    // A responsive main thread: no report.
    QDeadlineTimer calm(1500);
    // Processing events every 20 ms keeps the main thread answering, so 1.5 s passes, longer than
    // the freeze time, without a report.
    while (!calm.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(dog.LastReport().isEmpty());
    // Sleeping blocks the event loop for 2.5 s, which is more than twice the freeze time.
    QThread::msleep(2500); // the main thread hangs
    const QString report = dog.LastReport();
    ASSERT_FALSE(report.isEmpty());
    // Only one file is written, so the hang is reported once and not once per freeze period that
    // passes.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1);
    QDeadlineTimer after(800);
    while (!after.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    dog.Stop();
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("has not answered"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("answered again after"))) << text.toStdString();
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1);

    // Stopped, a hang leaves no report.
    TFreezeWatchdog off;
    off.ReportFolder = tmp.path();
    off.SetFreezeTimeMs(50);
    // Stop right after Start: the 200 ms sleep is four times the 50 ms freeze time, yet nothing is
    // reported.
    off.Start();
    off.Stop();
    QThread::msleep(200);
    EXPECT_TRUE(off.LastReport().isEmpty());
}

class FirstShow : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }
    // ImportRun is a global, so it is cleared here; otherwise an import-run test would carry over
    // into the next test.
    void TearDown() override { ImportRun = false; }

    // Each hook records its name in m_steps, so a test can see which steps FinishFirstShow ran and
    // in what order.
    TFirstShowHooks Hooks()
    {
        TFirstShowHooks h;
        h.InstallWaitingPlugins = [this] { m_steps << QStringLiteral("plugins"); };
        h.RaiseReadySignal = [this] { m_steps << QStringLiteral("ready"); };
        h.AccountLogin = [this] { m_steps << QStringLiteral("login"); };
        return h;
    }

    QTemporaryDir m_tmp;
    QStringList m_steps;
};

TEST_F(FirstShow, NormalRunListensAndBecomesReady)
{
    const QString dir = m_tmp.filePath(QStringLiteral("run"));
    TProgramStart start({QStringLiteral("a.html"), QStringLiteral("-nocheckfreezes")}, dir);
    // Begin returns -1 when the start goes on. The help start below gets 0, and a failed start
    // gets 2.
    ASSERT_EQ(start.Begin(), -1);
    EXPECT_EQ(start.Role, TInstanceRole::Instance);
    // "-nocheckfreezes" leaves the watchdog stopped.
    EXPECT_FALSE(start.Watchdog.IsRunning());
    // Files holds only the file names; the switches are not included.
    EXPECT_EQ(start.Files(), QStringList{QStringLiteral("a.html")});
    TPendingFiles queue;
    EXPECT_TRUE(start.ListenForHandOvers(queue));
    // A hand-over reaches the queue.
    THandOverRequest r;
    r.Params = {QStringLiteral("b.css")};
    // Emitting Received by hand shows the connection that ListenForHandOvers makes: the request's
    // parameters arrive in queue.PendingFilesToOpen.
    emit start.Instance.Server().Received(r);
    EXPECT_EQ(queue.PendingFilesToOpen, QStringList{QStringLiteral("b.css")});
    // The Ready lock is not taken until FinishFirstShow.
    EXPECT_FALSE(TInstanceLock::IsHeldByAnyone(dir, QStringLiteral("Quarnfold_Ready")));
    start.FinishFirstShow(Hooks());
    // Plugins are installed first, then the ready signal is raised, then the account login runs.
    EXPECT_EQ(m_steps, (QStringList{QStringLiteral("plugins"), QStringLiteral("ready"), QStringLiteral("login")}));
    EXPECT_TRUE(TInstanceLock::IsHeldByAnyone(dir, QStringLiteral("Quarnfold_Ready")));
}

TEST_F(FirstShow, SafeModeInstallsNoPlugins)
{
    // The mixed-case spelling still means safe mode. With no freeze switch, the watchdog runs at
    // the 90-second default.
    TProgramStart start({QStringLiteral("-Safe-Mode")}, m_tmp.filePath(QStringLiteral("run")));
    ASSERT_EQ(start.Begin(), -1);
    EXPECT_TRUE(start.Watchdog.IsRunning());
    EXPECT_EQ(start.Watchdog.FreezeTimeMs(), 90000);
    start.FinishFirstShow(Hooks());
    // Safe mode leaves out only the plugin step; the ready signal and the login still run.
    EXPECT_EQ(m_steps, (QStringList{QStringLiteral("ready"), QStringLiteral("login")}));
}

TEST_F(FirstShow, AnImportRunNeitherListensNorBecomesReady)
{
    const QString dir = m_tmp.filePath(QStringLiteral("run"));
    TProgramStart start({QStringLiteral("-checkfreezes")}, dir);
    ASSERT_EQ(start.Begin(), -1);
    // "-checkfreezes" gives 60 seconds, that is 60000 ms.
    EXPECT_EQ(start.Watchdog.FreezeTimeMs(), 60000);
    // ImportRun is set after Begin; ListenForHandOvers and FinishFirstShow both read it.
    ImportRun = true;
    TPendingFiles queue;
    EXPECT_FALSE(start.ListenForHandOvers(queue));
    EXPECT_FALSE(start.Instance.Server().IsListening());
    start.FinishFirstShow(Hooks());
    // An import run skips all three hooks and takes no Ready lock.
    EXPECT_TRUE(m_steps.isEmpty());
    EXPECT_FALSE(TInstanceLock::IsHeldByAnyone(dir, QStringLiteral("Quarnfold_Ready")));
}

} // namespace

namespace {

TEST_F(FirstShow, TheInstanceDecisionTakenEarlyIsKept)
{
    const QString dir = m_tmp.filePath(QStringLiteral("run"));
    TProgramStart first({QStringLiteral("a.html")}, dir);
    // DecideInstance alone takes the instance lock, but it neither reads the freeze switches nor
    // starts the watchdog.
    first.DecideInstance();
    EXPECT_EQ(first.Role, TInstanceRole::Instance);
    EXPECT_TRUE(first.Instance.HoldsInstanceLock());
    // The freeze watchdog and the switches come with Begin.
    EXPECT_FALSE(first.Watchdog.IsRunning());
    ASSERT_EQ(first.Begin(), -1);
    EXPECT_EQ(first.Role, TInstanceRole::Instance);
    EXPECT_TRUE(first.Watchdog.IsRunning());

    // A second start finds an instance that never became ready: it runs as
    // a further instance, and keeps that role although the first has ended
    // by the time it goes on.
    TProgramStart second({QStringLiteral("b.html"), QStringLiteral("-nocheckfreezes")}, dir);
    // ReadyTries is cut to 2. The first start never ran FinishFirstShow, so it never becomes
    // ready, and the second start settles on FurtherInstance.
    second.Instance.ReadyTries = 2;
    second.DecideInstance();
    EXPECT_EQ(second.Role, TInstanceRole::FurtherInstance);
    // The first start's lock is released before second.Begin. The lock is now free, yet Begin does
    // not take it and does not redo the decision.
    first.Instance.Release();
    ASSERT_EQ(second.Begin(), -1);
    EXPECT_EQ(second.Role, TInstanceRole::FurtherInstance);
    EXPECT_FALSE(second.Instance.HoldsInstanceLock());
    EXPECT_FALSE(second.Watchdog.IsRunning());

    // Help requests are decided by Begin alone.
    TProgramStart help({QStringLiteral("-cmd"), QStringLiteral("winhelp")}, dir);
    // DecideInstance takes no lock for a help request; Begin then handles the request and returns
    // 0.
    help.DecideInstance();
    EXPECT_FALSE(help.Instance.HoldsInstanceLock());
    EXPECT_EQ(help.Begin(), 0);
}

// The launcher leaves its decision in the environment when an instance runs
// that did not take the files; the program takes it (and takes it away, so
// nothing it starts inherits it) instead of handing over to that instance
// again. Without a decision the start does hand over (the first row).
TEST_F(FirstShow, TheLaunchersDecisionIsTakenInsteadOfASecondHandOver)
{
    const QString dir = m_tmp.filePath(QStringLiteral("run"));
    TProgramStart first({QStringLiteral("a.html"), QStringLiteral("-nocheckfreezes")}, dir);
    ASSERT_EQ(first.Begin(), -1);
    TPendingFiles queue;
    ASSERT_TRUE(first.ListenForHandOvers(queue));
    // Empty hooks are enough to make the first start ready, which is what a second start checks
    // before handing over.
    first.FinishFirstShow({});
    ASSERT_TRUE(first.Instance.IsReady());
    QStringList received;
    QObject::connect(&first.Instance.Server(), &THandOverServer::Received,
                     [&](const THandOverRequest &R) { received << R.Params; });

    struct Case
    {
        // Value is the launcher's decision placed in the environment; nullptr leaves the variable
        // unset.
        const char *Value; // nullptr: none
        TInstanceRole Role;
        bool HandedOver;
    } cases[] = {
        {nullptr, TInstanceRole::FurtherInstance, true},
        {"further", TInstanceRole::FurtherInstance, false},
        {"failed:The running instance refused the files", TInstanceRole::Failed, false},
    };
    for (const Case &c : cases) {
        received.clear();
        // The variable is set only when the row has a value. DecideInstance removes it, so the
        // next row starts without one.
        if (c.Value)
            qputenv(wire::DecisionVariable, c.Value);
        TProgramStart second({QStringLiteral("b.html")}, dir);
        // The instance serves on this thread: a hand-over sent here is read
        // only after the sender gave up waiting for its answer.
        second.Instance.AnswerTimeoutMs = 200;
        second.DecideInstance();
        EXPECT_EQ(second.Role, c.Role) << c.Value;
        // The variable is gone after DecideInstance in every row, including the row that never set
        // it.
        EXPECT_FALSE(qEnvironmentVariableIsSet(wire::DecisionVariable));
        // Waiting 500 ms, longer than the 200 ms answer timeout, lets the first instance's server
        // on this thread read any hand-over the second start sent.
        QDeadlineTimer deadline(500);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(received.contains(QStringLiteral("b.html")), c.HandedOver) << c.Value;
        // A "failed:" decision makes Begin return 2.
        if (c.Role == TInstanceRole::Failed)
            EXPECT_EQ(second.Begin(), 2);
    }
    // A value the program does not know is dropped; the start decides itself.
    qputenv(wire::DecisionVariable, "sideways");
    // The unknown value is removed from the environment as well, so it cannot reach anything the
    // program starts.
    EXPECT_FALSE(TakeLauncherDecision().has_value());
    EXPECT_FALSE(qEnvironmentVariableIsSet(wire::DecisionVariable));
}

} // namespace
