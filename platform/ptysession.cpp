/*
 * Runs a program on a pseudo-terminal and passes its output to the main thread. Start forks
 * through forkpty, and the child execs the program, reporting a failed chdir or exec through a
 * close-on-exec pipe. A ReadLoop thread then shares a TPtyReaderState with the session and posts
 * output chunks and the exit code to the application object, where PtyDeliverData and
 * PtyDeliverExit check the live token before touching the session. Input is queued and written
 * without blocking, resumed by a write notifier; output pauses while Backlog reaches Limit until
 * Drained lowers it. Terminate sends SIGHUP and sets a SIGKILL deadline, and Cleanup stops and
 * waits for the reader.
 */
#include "ptysession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace {

// A steady clock, so changes of the wall clock do not move kill deadlines.
qint64 NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Adds 1 to the eventfd counter, which makes the reader's poll return; a descriptor of -1 (eventfd
// failed) is ignored.
void Wake(int Fd)
{
    if (Fd < 0)
        return;
    const uint64_t one = 1;
    ssize_t r;
    do
        r = ::write(Fd, &one, sizeof one);
    while (r < 0 && errno == EINTR);
}

} // namespace

// What the reader thread shares with the session. Kept alive by both, so a
// reader that outlives the session's wait still finds its descriptors.
struct TPtyReaderState
{
    int Fd = -1;     // the terminal's master side
    int WakeFd = -1; // eventfd: stop, resume and new kill deadlines
    pid_t Pid = 0;
    // Set by Cleanup; the reader then ends and reports no exit.
    std::atomic<bool> Stop{false};
    // Bytes delivered to the main thread and not yet reported by Drained.
    std::atomic<qint64> Backlog{0};
    // Zero or less never pauses the reader.
    std::atomic<qint64> Limit{0};
    // Zero when no kill is due.
    std::atomic<qint64> KillAtMs{0};
    // Guards the signals sent to the process group against its reaping, so
    // that a signal never reaches a reused process id.
    std::mutex PidLock;
    // Guarded by PidLock, like every use of Pid for a signal.
    bool Reaped = false;
    // Set by the reader as its very last step; Cleanup waits on it.
    std::promise<void> Done;
    std::thread Thread;

    // Runs with the last owner, session or reader, so the descriptors stay open while the other
    // still uses them.
    ~TPtyReaderState()
    {
        if (Fd >= 0)
            ::close(Fd);
        if (WakeFd >= 0)
            ::close(WakeFd);
    }

    void Signal(int Sig)
    {
        std::lock_guard<std::mutex> lock(PidLock);
        // forkpty's child starts its own session, so its process id is also its group's id: -Pid
        // reaches the whole group, and Pid itself is signalled as well.
        if (Pid > 0 && !Reaped) {
            ::kill(-Pid, Sig);
            ::kill(Pid, Sig);
        }
    }

    // True once the program ended; Code then holds its exit code.
    bool TryReap(int &Code)
    {
        std::lock_guard<std::mutex> lock(PidLock);
        if (Reaped)
            return true;
        int status = 0;
        const pid_t r = ::waitpid(Pid, &status, WNOHANG);
        if (r == Pid) {
            Reaped = true;
            // A program killed by a signal gives 128 plus the signal: SIGKILL (9) gives 137.
            Code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            return true;
        }
        if (r < 0 && errno == ECHILD) {
            Reaped = true; // reaped elsewhere; its status is lost
            Code = 0;
            return true;
        }
        return false;
    }

    void KillWhenDue()
    {
        // The deadline is cleared before the signal, so SIGKILL goes out once per deadline.
        const qint64 at = KillAtMs.load();
        if (at > 0 && NowMs() >= at) {
            KillAtMs = 0;
            Signal(SIGKILL);
        }
    }
};

void PtyDeliverData(TConPtySession *Session, const TConPtyLiveToken &Live, const QByteArray &Chunk);
void PtyDeliverExit(TConPtySession *Session, const TConPtyLiveToken &Live, int Code);

namespace {

// Runs until Stop, a poll failure, or the terminal's end (EIO or zero bytes); then waits for the
// exit code and reports it.
void ReadLoop(std::shared_ptr<TPtyReaderState> S, TConPtySession *Session, TConPtyLiveToken Live)
{
    QObject *target = QCoreApplication::instance();
    char buf[TConPtySession::ReadSize];
    while (!S->Stop) {
        const qint64 limit = S->Limit;
        // With Limit 65536 and Backlog 70000 the reader pauses until Drained brings Backlog below
        // 65536 and wakes it.
        const bool paused = limit > 0 && S->Backlog >= limit;
        // While paused the terminal is left out (a hang-up would wake the
        // poll at once, again and again).
        pollfd fds[2] = {{S->WakeFd, POLLIN, 0}, {paused ? -1 : S->Fd, POLLIN, 0}};
        // Waits without end unless a kill is due, and then wakes at the deadline so KillWhenDue
        // can send it.
        int timeout = -1;
        if (const qint64 at = S->KillAtMs; at > 0)
            timeout = int(std::max<qint64>(0, at - NowMs()));
        const int r = ::poll(fds, 2, timeout);
        S->KillWhenDue();
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The wake counter is read to zero (the descriptor is non-blocking) and the loop starts
        // over, so Stop, Limit and the kill deadline are looked at again.
        if (fds[0].revents) {
            uint64_t v;
            while (::read(S->WakeFd, &v, sizeof v) > 0) {
            }
            continue;
        }
        // A hang-up or error also leads to a read, whose failure then ends the loop.
        if (!paused && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(S->Fd, buf, sizeof buf);
            if (n > 0) {
                // Backlog grows before the chunk is posted, so it counts data still waiting in the
                // event queue.
                S->Backlog += n;
                // Each chunk in its own array, handed over by itself.
                QByteArray chunk(buf, int(n));
                // Without an application object the chunk is dropped.
                if (target)
                    QMetaObject::invokeMethod(
                        target, [Session, Live, chunk] { PtyDeliverData(Session, Live, chunk); },
                        Qt::QueuedConnection);
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            break; // EIO: every holder of the terminal's other side has gone
        }
    }
    // The program's exit: up to 2 s, longer while a kill is due.
    int code = TConPtySession::StillActiveCode;
    qint64 deadline = NowMs() + 2000;
    // After Terminate the kill is due 1 s later, so the deadline becomes at least 2 s after that
    // moment, leaving 1 s for the killed program to be reaped.
    if (const qint64 at = S->KillAtMs; at > 0)
        deadline = std::max(deadline, at + 1000);
    for (;;) {
        int c = 0;
        if (S->TryReap(c)) {
            code = c;
            break;
        }
        S->KillWhenDue();
        if (NowMs() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After Cleanup has asked the reader to stop, no exit is reported.
    if (target && !S->Stop)
        QMetaObject::invokeMethod(
            target, [Session, Live, code] { PtyDeliverExit(Session, Live, code); }, Qt::QueuedConnection);
    // After this the thread uses nothing of the session, only its own shared copy of S.
    S->Done.set_value();
}

// Paths, arguments and environment entries go to the system in the local 8-bit encoding.
std::string Local(const QString &S) { return S.toLocal8Bit().toStdString(); }

} // namespace

void PtyDeliverData(TConPtySession *Session, const TConPtyLiveToken &Live, const QByteArray &Chunk)
{
    // The token turns false when the session is destroyed, so chunks still queued then are
    // dropped, as are those arriving after Terminate.
    if (!Live || !*Live || !Session->Running() || !Session->OnData)
        return;
    Session->OnData(Chunk);
}

void PtyDeliverExit(TConPtySession *Session, const TConPtyLiveToken &Live, int Code)
{
    if (!Live || !*Live || !Session->Running())
        return;
    // FRunning is cleared before OnExit runs, so the handler already sees the session as ended and
    // a second exit report is ignored.
    Session->FRunning = false;
    if (Session->OnExit)
        Session->OnExit(Code);
}

// A name with a slash is used as a path, relative ones resolved against WorkDir ("bin/tool" in
// /home/x gives /home/x/bin/tool); a bare name is searched along Path, where empty entries are
// skipped. Empty when nothing runnable is found.
QString FindProgramOnPath(const QString &Program, const QString &Path, const QString &WorkDir)
{
    if (Program.isEmpty())
        return {};
    auto runnable = [](const QString &File) {
        const QFileInfo fi(File);
        return fi.isFile() && fi.isExecutable();
    };
    if (Program.contains(u'/')) {
        const QString full = QDir::isAbsolutePath(Program) || WorkDir.isEmpty()
                                 ? Program
                                 : QDir(WorkDir).filePath(Program);
        return runnable(full) ? QFileInfo(full).absoluteFilePath() : QString();
    }
    for (const QString &dir : Path.split(u':', Qt::SkipEmptyParts)) {
        const QString full = QDir(dir).filePath(Program);
        if (runnable(full))
            return full;
    }
    return {};
}

TConPtySession::TConPtySession() = default;

TConPtySession::~TConPtySession()
{
    // The token is cleared first, so deliveries already queued for this object do nothing once it
    // is gone.
    if (FLive)
        *FLive = false;
    Terminate();
    Cleanup();
}

qint64 TConPtySession::Pid() const { return FState ? FState->Pid : 0; }

bool TConPtySession::Start(const QString &Program, const QStringList &Arguments, const QString &WorkDir, int Cols,
                           int Rows, const QStringList &Env)
{
    // FStarted stays set, so a session starts a program at most once.
    if (FRunning || FStarted)
        return false;
    if (!FLive)
        FLive = std::make_shared<std::atomic<bool>>(true);
    // Kept within 1..65535, the range of the unsigned short fields of winsize.
    FCols = std::clamp(Cols, 1, 0xFFFF);
    FRows = std::clamp(Rows, 1, 0xFFFF);

    // Everything the child needs is made before the fork: it allocates
    // nothing afterwards.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Entries are "NAME=value" and override the system environment; entries without "=" or with an
    // empty name are ignored.
    for (const QString &entry : Env) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    // Set after Env, so these two always win over the caller's values.
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    env.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    if (!WorkDir.isEmpty() && !QFileInfo(WorkDir).isDir())
        return false;
    // PATH comes from the merged environment, so a PATH given in Env is the one searched.
    const QString path = FindProgramOnPath(Program, env.value(QStringLiteral("PATH")), WorkDir);
    if (path.isEmpty())
        return false;
    std::vector<std::string> argStore{Local(path)};
    for (const QString &a : Arguments)
        argStore.push_back(Local(a));
    std::vector<std::string> envStore;
    for (const QString &e : env.toStringList())
        envStore.push_back(Local(e));
    // argv and envp point into argStore and envStore, which must stay unchanged until execve.
    std::vector<char *> argv, envp;
    for (std::string &s : argStore)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string &s : envStore)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string dir = Local(WorkDir);
    const std::string exe = argStore.front();
    sigset_t none;
    sigemptyset(&none);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;

    int errPipe[2];
    // The write end is close-on-exec: a successful exec closes it and the parent reads zero bytes,
    // while a failure writes the child's errno.
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return false;
    winsize ws = {};
    ws.ws_col = (unsigned short)FCols;
    ws.ws_row = (unsigned short)FRows;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        return false;
    }
    if (pid == 0) {
        // The child: only system calls from here on.
        for (int sig = 1; sig < NSIG; ++sig)
            ::sigaction(sig, &dfl, nullptr);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        int err = 0;
        if (!dir.empty() && ::chdir(dir.c_str()) != 0)
            err = errno;
        if (!err) {
            // Every other descriptor closes with the exec (the error pipe too).
            ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
            ::execve(exe.c_str(), argv.data(), envp.data());
            err = errno;
        }
        ssize_t w;
        do
            w = ::write(errPipe[1], &err, sizeof err);
        while (w < 0 && errno == EINTR);
        ::_exit(127);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::close(errPipe[1]);
    int childErr = 0;
    ssize_t got;
    do
        got = ::read(errPipe[0], &childErr, sizeof childErr);
    while (got < 0 && errno == EINTR);
    ::close(errPipe[0]);
    // A whole int arrived, so chdir or exec failed: the child is reaped, the terminal closed, and
    // Start fails.
    if (got == ssize_t(sizeof childErr)) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(master);
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    FState = std::make_shared<TPtyReaderState>();
    FState->Fd = master;
    FState->Pid = pid;
    // When eventfd fails this stays -1: Wake ignores it and poll skips a negative descriptor.
    FState->WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // A limit set before Start is taken over here.
    FState->Limit = FLimit;
    FStarted = true;
    FRunning = true;
    FWriteNotifier = new QSocketNotifier(master, QSocketNotifier::Write);
    // Enabled only after a write hits EAGAIN.
    FWriteNotifier->setEnabled(false);
    QObject::connect(FWriteNotifier, &QSocketNotifier::activated, FWriteNotifier, [this] { FlushInput(); });
    // The thread gets its own shared pointer to the state and the live token.
    FState->Thread = std::thread(ReadLoop, FState, this, FLive);
    return true;
}

void TConPtySession::WriteInput(const QString &S) { WriteBytes(S.toUtf8()); }

// New bytes go behind any that are still waiting, so input keeps its order.
void TConPtySession::WriteBytes(const QByteArray &Bytes)
{
    if (!FRunning || !FState || Bytes.isEmpty())
        return;
    FInQueue.append(Bytes);
    FlushInput();
}

void TConPtySession::FlushInput()
{
    while (!FInQueue.isEmpty() && FState) {
        // A partial write removes only what was written: of 10 queued bytes, a write of 4 leaves 6
        // for the next pass.
        const ssize_t n = ::write(FState->Fd, FInQueue.constData(), size_t(FInQueue.size()));
        if (n > 0) {
            FInQueue.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The terminal's input queue is full: go on when it takes more.
            if (FWriteNotifier)
                FWriteNotifier->setEnabled(true);
            return;
        }
        // Zero bytes or any other error: the queued input is dropped.
        FInQueue.clear(); // the terminal has gone
    }
    if (FWriteNotifier)
        FWriteNotifier->setEnabled(false);
}

void TConPtySession::Resize(int Cols, int Rows)
{
    if (!FState || FState->Fd < 0)
        return;
    Cols = std::clamp(Cols, 1, 0xFFFF);
    Rows = std::clamp(Rows, 1, 0xFFFF);
    // An unchanged size sends nothing to the terminal.
    if (Cols == FCols && Rows == FRows)
        return;
    FCols = Cols;
    FRows = Rows;
    winsize ws = {};
    ws.ws_col = (unsigned short)Cols;
    ws.ws_row = (unsigned short)Rows;
    ::ioctl(FState->Fd, TIOCSWINSZ, &ws);
}

void TConPtySession::Terminate()
{
    // Cleared at once, so output and exit still queued for this session are dropped by
    // PtyDeliverData and PtyDeliverExit.
    FRunning = false;
    FInQueue.clear();
    if (!FState)
        return;
    FState->Signal(SIGHUP);
    // An earlier deadline is kept; otherwise SIGKILL follows 1 s after SIGHUP.
    if (FState->KillAtMs == 0)
        FState->KillAtMs = NowMs() + 1000;
    // The reader is woken so its poll picks up the new deadline as a timeout.
    Wake(FState->WakeFd);
}

void TConPtySession::SetBacklogLimit(qint64 Limit)
{
    // Kept for a later Start, and passed on at once to a running reader, which is woken to look at
    // the limit again.
    FLimit = Limit;
    if (FState) {
        FState->Limit = Limit;
        Wake(FState->WakeFd);
    }
}

void TConPtySession::Drained(qint64 Bytes)
{
    if (!FState || Bytes <= 0)
        return;
    const qint64 before = FState->Backlog.fetch_sub(Bytes);
    const qint64 limit = FState->Limit;
    // Wakes only when Backlog crosses below the limit: with limit 100 and Backlog 120, draining 30
    // leaves 90 and wakes the reader, while draining 10 leaves 110 and it stays paused.
    if (limit > 0 && before >= limit && before - Bytes < limit)
        Wake(FState->WakeFd);
}

qint64 TConPtySession::Backlog() const { return FState ? FState->Backlog.load() : 0; }

void TConPtySession::Cleanup()
{
    // The notifier goes first, so it never fires on the terminal descriptor after the state is
    // released.
    delete FWriteNotifier;
    FWriteNotifier = nullptr;
    if (!FState)
        return;
    FState->Stop = true;
    Wake(FState->WakeFd);
    if (FState->Thread.joinable()) {
        // The reader ends at once; it waits for the program at most until
        // the kill is due and the program reaped: 3 s at most here.
        std::future<void> done = FState->Done.get_future();
        // Past 3 s the thread is detached; it keeps its own shared copy of the state, so its
        // descriptors stay open until it ends.
        if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready)
            FState->Thread.join();
        else
            FState->Thread.detach();
    }
    int code;
    if (!FState->TryReap(code)) {
        // When not yet reaped, SIGKILL is sent and reaping tried for up to about 200 ms (100
        // tries, 2 ms apart).
        FState->Signal(SIGKILL);
        for (int i = 0; i < 100 && !FState->TryReap(code); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    FState.reset();
}
