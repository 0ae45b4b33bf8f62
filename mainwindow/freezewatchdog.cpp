/*
 * Detects main-thread hangs by pairing a heartbeat timer on the main thread with a watcher thread.
 * Beat stores the steady-clock time in the atomic FLastBeat. Watch runs on FThread and wakes
 * several times per freeze time: once the silence exceeds the freeze time it writes one report,
 * and once a newer beat arrives it appends the freeze length to that report. Start must run on the
 * main thread. Stop sets FStop under FMutex, wakes the watcher and joins it before stopping the
 * timer.
 */
#include "freezewatchdog.h"

#include "constants.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <chrono>
#include <unistd.h>

namespace {

// The steady clock is used by both the heartbeat and the watcher, so changes to the wall clock can
// neither fake a freeze nor hide one.
qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TFreezeWatchdog::TFreezeWatchdog(QObject *Parent) : QObject(Parent)
{
    FHeartbeat.setInterval(250);
    connect(&FHeartbeat, &QTimer::timeout, this, &TFreezeWatchdog::Beat);
}

TFreezeWatchdog::~TFreezeWatchdog() { Stop(); }

void TFreezeWatchdog::Start()
{
    // Stopping first lets Start be called again: assigning to a still-joinable std::thread would
    // call std::terminate.
    Stop();
    // Seeding the beat before the thread starts keeps the first check from measuring silence from
    // zero or from an earlier run.
    FLastBeat = NowMs();
    FStop = false;
    FRunning = true;
    // Beats well inside the freeze time, so only a real hang goes unanswered.
    FHeartbeat.setInterval(int(qBound(qint64(10), qint64(FFreezeMs) / 4, qint64(1000))));
    // The interval is a quarter of the freeze time, clamped to 10–1000 ms. For example, 90000 ms
    // gives 1000 ms and a freeze time of 20 ms gives 10 ms.
    FHeartbeat.start();
    // The thread uses this object, so it must be joined before destruction; the destructor does
    // this through Stop.
    FThread = std::thread([this] { Watch(); });
}

void TFreezeWatchdog::Stop()
{
    if (!FRunning)
        return;
    {
        // FStop is set under the mutex so the watcher cannot miss the wake-up between its check of
        // FStop and its wait.
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
    FHeartbeat.stop();
    FRunning = false;
}

QString TFreezeWatchdog::LastReport() const
{
    std::lock_guard<std::mutex> lock(FReportMutex);
    return FLastReport;
}

// Runs only when the main event loop processes timers, which is why a missing beat means a hang.
void TFreezeWatchdog::Beat() { FLastBeat = NowMs(); }

void TFreezeWatchdog::Watch()
{
    bool frozen = false;
    qint64 frozenSince = 0;
    std::unique_lock<std::mutex> lock(FMutex);
    while (!FStop) {
        const qint64 freeze = FFreezeMs;
        // Waits the same clamped quarter of the freeze time; notify_all from Stop ends the wait
        // early.
        FWake.wait_for(lock, std::chrono::milliseconds(qBound(qint64(10), qint64(freeze / 4), qint64(1000))));
        if (FStop)
            break;
        const qint64 last = FLastBeat;
        const qint64 silent = NowMs() - last;
        // With a freeze time of 90000 and the last beat at 1000, a check at 92000 sees 91000 of
        // silence and reports. frozen then blocks any further report until a beat arrives.
        if (!frozen && silent > freeze) {
            frozen = true;
            frozenSince = last;
            WriteReport(silent);
        } else if (frozen && last > frozenSince) {
            frozen = false;
            NoteResumed(last - frozenSince);
        }
    }
}

std::function<QString()> FreezeReportHeadHook;

void TFreezeWatchdog::WriteReport(qint64 SilentMs)
{
    // Uses ReportFolder, else LogsFolder, else the temporary folder.
    QString folder = ReportFolder.isEmpty() ? LogsFolder : ReportFolder;
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    const QDateTime now = QDateTime::currentDateTime();
    // The file name holds the time to the second and the process id.
    const QString file = QDir(folder).filePath(QStringLiteral("freeze-%1-%2.txt")
                                                   .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                                                   .arg(::getpid()));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The hook is called on the watcher thread while FMutex is held.
        const QString head = FreezeReportHeadHook ? FreezeReportHeadHook() : QString();
        const QString text = (head.isEmpty() ? QString() : head + u'\n') +
            QStringLiteral("Freeze report\nProgram: %1 %2\nProcess: %3\nTime: %4\n"
                           "The main thread has not answered for %5 ms (freeze time %6 ms).\n")
                .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion())
                .arg(::getpid())
                .arg(now.toString(Qt::ISODate))
                .arg(SilentMs)
                .arg(qint64(FFreezeMs));
        f.write(text.toUtf8());
        f.close();
    }
    std::lock_guard<std::mutex> lock(FReportMutex);
    FLastReport = file;
}

void TFreezeWatchdog::NoteResumed(qint64 FrozenMs)
{
    // Appends to the most recent report path.
    const QString file = LastReport();
    QFile f(file);
    if (f.open(QIODevice::Append))
        f.write(QStringLiteral("The main thread answered again after %1 ms.\n").arg(FrozenMs).toUtf8());
}
