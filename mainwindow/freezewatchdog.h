#pragma once
// Freeze detection: a watcher thread notices when the main thread has not
// run its event loop for the freeze time (90 s by default, 60 s with
// "-checkfreezes") and writes a report into the logs folder; when the main
// thread answers again the report gets the length of the freeze.
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <functional>

// Lines put at the start of a freeze report (a running plug-in's line);
// called on the watcher thread, so it must be safe there. Default: none.
extern std::function<QString()> FreezeReportHeadHook;

class TFreezeWatchdog : public QObject
{
    Q_OBJECT

public:
    // Lives on the main thread (its heartbeat timer runs there).
    explicit TFreezeWatchdog(QObject *Parent = nullptr);
    ~TFreezeWatchdog() override;

    // Starts watching (again) with the current freeze time.
    void Start();
    void Stop();
    bool IsRunning() const { return FRunning; }

    void SetFreezeTimeMs(qint64 Ms) { FFreezeMs = Ms; }
    qint64 FreezeTimeMs() const { return FFreezeMs; }

    // Where reports go; empty: LogsFolder, else the temporary folder.
    QString ReportFolder;
    // The report of the last freeze; empty before the first.
    QString LastReport() const;

private:
    void Beat();
    void Watch();
    void WriteReport(qint64 SilentMs);
    void NoteResumed(qint64 FrozenMs);

    QTimer FHeartbeat;
    std::atomic<qint64> FLastBeat{0};
    std::atomic<qint64> FFreezeMs{90000};
    std::atomic<bool> FRunning{false};
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    mutable std::mutex FReportMutex;
    QString FLastReport;
};
