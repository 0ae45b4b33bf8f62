// Programs run in a pseudo terminal: their size, exit codes, environment,
// input written without blocking, output handed over in order and dropped
// for a freed session, stopping the whole process group, and the reader's
// pause while its backlog is full.
#include "ptysession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>

namespace {

// Runs events in 10 ms slices with a 1 ms sleep between checks, and returns false as soon as the
// deadline passes with the condition still unmet.
template <class Cond> bool WaitUntil(Cond C, int Ms)
{
    QDeadlineTimer dl(Ms);
    while (!C()) {
        if (dl.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Gathers a session's output and exit code; Exits counts OnExit calls so a test can see that the
// exit is reported exactly once.
struct TRun
{
    TConPtySession Session;
    QByteArray Out;
    int Code = -1;
    int Exits = 0;
    TRun()
    {
        Session.OnData = [this](const QByteArray &B) { Out += B; };
        Session.OnExit = [this](int C) {
            Code = C;
            ++Exits;
        };
    }
    bool Sh(const QString &Script, int Cols = 100, int Rows = 30, const QStringList &Env = {},
            const QString &Dir = {})
    {
        // The arguments run in the order program, arguments, work folder, columns, rows, extra
        // environment.
        return Session.Start(QStringLiteral("sh"), {QStringLiteral("-c"), Script}, Dir, Cols, Rows, Env);
    }
    bool WaitExit(int Ms = 10000) { return WaitUntil([this] { return Exits > 0; }, Ms); }
    bool WaitOutput(const QByteArray &Text, int Ms = 10000)
    {
        return WaitUntil([&] { return Out.contains(Text); }, Ms);
    }
};

// Process ids whose command line contains Needle.
QStringList Pgrep(const QString &Needle)
{
    QProcess p;
    p.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), Needle});
    p.waitForFinished(5000);
    // pgrep -f matches whole command lines; the anchored needles keep the sh -c line, whose text
    // merely contains them, from matching.
    return QString::fromLatin1(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(PtySession, ProgramsSeeTheTerminalAndEndWithTheirCode)
{
    QTemporaryDir dir;
    struct Row
    {
        const char *Name;
        QString Script;
        int Cols, Rows;
        QStringList Env;
        QByteArray Output;
        // Signal deaths follow the shell rule of 128 plus the signal: 137 is 128 + 9 for kill -9.
        int Code;
    } rows[] = {
        {"size", QStringLiteral("stty size; exit 3"), 100, 30, {}, "30 100", 3},
        {"other size", QStringLiteral("stty size"), 80, 24, {}, "24 80", 0},
        {"killed", QStringLiteral("echo up; kill -9 $$"), 100, 30, {}, "up", 137},
        {"terminated", QStringLiteral("kill -TERM $$"), 100, 30, {}, "", 128 + SIGTERM},
        {"terminal variables", QStringLiteral("echo \"$TERM/$COLORTERM\""), 100, 30, {},
         "xterm-256color/truecolor", 0},
        {"profile variables", QStringLiteral("echo \"[$PTY_TEST_A][$HOME]\""), 100, 30,
         {QStringLiteral("PTY_TEST_A=one two"), QStringLiteral("HOME=/nowhere")}, "[one two][/nowhere]", 0},
        {"work folder", QStringLiteral("pwd"), 100, 30, {}, dir.path().toUtf8(), 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        TRun run;
        ASSERT_TRUE(run.Sh(r.Script, r.Cols, r.Rows, r.Env, dir.path()));
        EXPECT_TRUE(run.Session.Running());
        ASSERT_TRUE(run.WaitExit());
        EXPECT_EQ(run.Code, r.Code);
        EXPECT_TRUE(run.Out.contains(r.Output)) << run.Out.constData();
        EXPECT_FALSE(run.Session.Running());
        // Runs pending events once more, so that a second, queued exit report would show up in
        // Exits.
        QCoreApplication::processEvents();
        EXPECT_EQ(run.Exits, 1);
    }
    // The program's own environment never changed.
    EXPECT_FALSE(qEnvironmentVariableIsSet("PTY_TEST_A"));
    EXPECT_NE(qgetenv("HOME"), QByteArray("/nowhere"));
}

TEST(PtySession, ProgramsAreFoundOnTheChildsPath)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("only-here")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho found \"$@\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The missing first entry is skipped and the file in the second entry is found.
    EXPECT_EQ(FindProgramOnPath(QStringLiteral("only-here"), QStringLiteral("/nonexistent:") + dir.path(), {}),
              f.fileName());
    EXPECT_EQ(FindProgramOnPath(QStringLiteral("only-here"), QStringLiteral("/usr/bin"), {}), QString());
    // A name with a slash is resolved against the given work folder, not against PATH.
    EXPECT_EQ(FindProgramOnPath(QStringLiteral("./only-here"), {}, dir.path()), f.fileName());

    TRun run;
    // The program is only on the child's PATH, so Start has to search the environment it was
    // handed, not this process's.
    const QString path = QStringLiteral("PATH=") + dir.path() + QStringLiteral(":/usr/bin:/bin");
    ASSERT_TRUE(run.Session.Start(QStringLiteral("only-here"), {QStringLiteral("a b"), QStringLiteral("c")},
                                  dir.path(), 100, 30, {path}));
    ASSERT_TRUE(run.WaitExit());
    EXPECT_TRUE(run.Out.contains("found a b c")) << run.Out.constData();
}

TEST(PtySession, StartFailsWithoutAProcess)
{
    QTemporaryDir dir;
    QFile bad(dir.filePath(QStringLiteral("not-a-program")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Executable, but exec refuses it, so Start must fail even though a program file exists.
    bad.write("\x7f" "ELF garbage");
    bad.close();
    bad.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    struct Row
    {
        const char *Name;
        QString Program, Dir;
    } rows[] = {
        {"missing program", QStringLiteral("no-such-program-i62"), dir.path()},
        {"missing folder", QStringLiteral("sh"), dir.filePath(QStringLiteral("gone"))},
        {"exec refused", bad.fileName(), dir.path()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        TRun run;
        EXPECT_FALSE(run.Session.Start(r.Program, {}, r.Dir, 100, 30));
        EXPECT_FALSE(run.Session.Running());
        // No process means a pid of 0.
        EXPECT_EQ(run.Session.Pid(), 0);
        // Input and resizing do nothing.
        run.Session.WriteInput(QStringLiteral("x"));
        run.Session.Resize(10, 10);
        QCoreApplication::processEvents();
        EXPECT_EQ(run.Exits, 0);
    }
    // A second start of a running session answers false.
    TRun run;
    ASSERT_TRUE(run.Sh(QStringLiteral("sleep 5")));
    EXPECT_FALSE(run.Sh(QStringLiteral("echo second")));
    // Stops the sleep so that no process is left behind after the test.
    run.Session.Terminate();
}

// A megabyte of input reaches the program byte for byte, and the caller is
// never held up: a 20 ms timer keeps firing while the terminal takes it.
TEST(PtySession, LargeInputIsWrittenWithoutBlocking)
{
    QTemporaryDir dir;
    const int size = 1048576;
    QByteArray input;
    input.reserve(size);
    // A fixed seed keeps the input the same on every run; the words mix multi-byte UTF-8, tabs and
    // newlines.
    QRandomGenerator rng(62);
    const char *words[] = {"alpha ", "\xc3\xa9t\xc3\xa9 ", "\xe2\x82\xac ", "\n", "{x: 1};\t", "\xf0\x9f\x98\x80"};
    while (input.size() < size)
        input += words[rng.bounded(6)];
    // Cuts the last word at exactly 1 MiB, possibly inside a UTF-8 sequence, which is fine because
    // the bytes are compared raw.
    input.truncate(size);

    TRun run;
    // raw -echo stops the terminal from echoing or rewriting the bytes, so the file holds exactly
    // what was written; head -c exits once it has read size bytes.
    ASSERT_TRUE(run.Sh(QStringLiteral("stty raw -echo; echo READY; head -c %1 > f").arg(size), 100, 30, {},
                       dir.path()));
    ASSERT_TRUE(run.WaitOutput("READY"));
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
        ++ticks;
    });
    clock.start();
    timer.start();
    // The timer only ticks while events run, here inside WaitExit, so its gaps measure whether
    // writing the rest of the input ever stalls the event loop.
    run.Session.WriteBytes(input);
    const qint64 writeTook = clock.elapsed();
    EXPECT_GT(run.Session.PendingInput(), 0); // the terminal took only part of it at once
    ASSERT_TRUE(run.WaitExit(30000));
    timer.stop();
    EXPECT_EQ(run.Code, 0);
    // WriteBytes returns in under 100 ms and queues the rest of the input instead of blocking.
    EXPECT_LT(writeTook, 100);
    EXPECT_LT(longestGap, 250);
    EXPECT_GT(ticks, 0);
    // Once the program exits, every queued byte has reached the terminal.
    EXPECT_EQ(run.Session.PendingInput(), 0);
    QFile out(dir.filePath(QStringLiteral("f")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray got = out.readAll();
    ASSERT_EQ(got.size(), input.size());
    EXPECT_TRUE(got == input);
}

TEST(PtySession, OutputArrivesWholeAndBeforeTheExit)
{
    TRun run;
    QByteArray last;
    // Replaces TRun's handler to capture the output tail at the moment of exit, which proves that
    // all data is delivered before the exit is reported.
    run.Session.OnExit = [&](int C) {
        run.Code = C;
        ++run.Exits;
        last = run.Out.right(8);
    };
    ASSERT_TRUE(run.Sh(QStringLiteral("seq 1 100000")));
    ASSERT_TRUE(run.WaitExit(30000));
    QByteArray expected;
    for (int i = 1; i <= 100000; ++i)
        expected += QByteArray::number(i) + "\r\n";
    EXPECT_TRUE(run.Out == expected) << run.Out.size() << " " << expected.size();
    EXPECT_EQ(last, QByteArray("100000\r\n"));
}

TEST(PtySession, TerminateStopsTheWholeProcessGroup)
{
    struct Row
    {
        const char *Name;
        QString Script;
        QString Needle;
    } rows[] = {
        {"plain", QStringLiteral("sleep 987651 & echo R; wait"), QStringLiteral("^sleep 987651$")},
        {"ignoring hang-up", QStringLiteral("trap '' HUP; sleep 987652 & echo R; wait"), QStringLiteral("^sleep 987652$")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        TRun run;
        ASSERT_TRUE(run.Sh(r.Script));
        ASSERT_TRUE(run.WaitOutput("R"));
        ASSERT_EQ(Pgrep(r.Needle).size(), 1);
        run.Session.Terminate();
        EXPECT_FALSE(run.Session.Running());
        // Even the sleep that ignores SIGHUP is gone, so Terminate does not rely on the hang-up
        // alone.
        EXPECT_TRUE(WaitUntil([&] { return Pgrep(r.Needle).isEmpty(); }, 5000));
        QCoreApplication::processEvents();
        // A terminated session reports no exit.
        EXPECT_EQ(run.Exits, 0);
    }
    // Freeing a running session stops its program as well.
    {
        auto run = std::make_unique<TRun>();
        ASSERT_TRUE(run->Sh(QStringLiteral("trap '' HUP; sleep 987653 & echo R; wait")));
        ASSERT_TRUE(run->WaitOutput("R"));
        QElapsedTimer t;
        t.start();
        run.reset();
        // Freeing the session takes under 3.5 s even though the child ignores hang-ups.
        EXPECT_LT(t.elapsed(), 3500);
        EXPECT_TRUE(WaitUntil([] { return Pgrep(QStringLiteral("^sleep 987653$")).isEmpty(); }, 5000));
    }
}

TEST(PtySession, ChunksQueuedForAFreedSessionAreDropped)
{
    int delivered = 0, exits = 0;
    {
        TConPtySession s;
        s.OnData = [&](const QByteArray &) { ++delivered; };
        s.OnExit = [&](int) { ++exits; };
        ASSERT_TRUE(s.Start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("seq 1 50000")}, {}, 100,
                            30));
        // The reader queues chunks (and the exit) while no event runs.
        QThread::msleep(500);
    }
    QCoreApplication::processEvents();
    // A second pass runs events that the first pass may have posted; none of them may reach the
    // freed session's callbacks.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(exits, 0);
}

// Above the backlog limit the reader stops, so a program that writes
// without end blocks instead of filling memory; draining lets it go on.
TEST(PtySession, ReaderWaitsWhileTheBacklogIsFull)
{
    TRun run;
    const qint64 limit = 64 * 1024;
    // 64 KiB of undelivered output stops the reader; yes writes without end, so only that limit
    // bounds Out.
    run.Session.SetBacklogLimit(limit);
    ASSERT_TRUE(run.Sh(QStringLiteral("yes")));
    ASSERT_TRUE(WaitUntil([&] { return run.Out.size() >= limit; }, 5000));
    // Nothing is drained: the reader stops at the limit plus one read.
    for (int i = 0; i < 30; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    const qint64 held = run.Out.size();
    // The reader stops within one ReadSize of the limit, since it checks the limit between reads.
    EXPECT_LE(held, limit + TConPtySession::ReadSize);
    // The backlog counts every byte delivered but not yet reported as drained, here all of Out.
    EXPECT_EQ(run.Session.Backlog(), held);
    // Reporting the bytes as consumed brings the backlog to zero and lets the reader resume, so
    // another limit's worth must arrive.
    run.Session.Drained(held);
    EXPECT_TRUE(WaitUntil([&] { return run.Out.size() >= held + limit; }, 5000));
    run.Session.Terminate();
}

TEST(PtySession, ResizeReachesTheProgram)
{
    TRun run;
    // The WINCH trap prints the new size and exits with 5, so the exit proves that the signal
    // arrived.
    ASSERT_TRUE(run.Sh(QStringLiteral("trap 'stty size; exit 5' WINCH; echo R; while :; do sleep 0.05; done")));
    ASSERT_TRUE(run.WaitOutput("R"));
    run.Session.Resize(100, 30); // unchanged: no signal
    // Gives a wrongly sent signal time to arrive before checking that none did.
    QThread::msleep(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(run.Exits, 0);
    run.Session.Resize(80, 24);
    ASSERT_TRUE(run.WaitExit());
    EXPECT_EQ(run.Code, 5);
    // stty prints rows before columns, so 80 columns by 24 rows reads "24 80".
    EXPECT_TRUE(run.Out.contains("24 80")) << run.Out.constData();
}
