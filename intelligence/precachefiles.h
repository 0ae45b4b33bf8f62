#pragma once
// Lists a project's code files ahead of time: a short-lived thread that,
// after a 100 ms pause and at a priority below normal, asks the scanner for
// the project's file list (GetFilesList). The listing is cached by the
// scanner, so the next full scan of that project and the size of the
// project (FScannedFilesCount) are ready sooner.
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TLibraryScannerThread;

class TPreCacheFilesThread
{
public:
    TPreCacheFilesThread(TLibraryScannerThread &Scanner, const QString &ProjectName, const QStringList &Folders,
                         const QString &FileTypes, const QStringList &ExcludeFilters, const QString &RootFolder);
    // Terminates and waits for the thread.
    ~TPreCacheFilesThread();
    TPreCacheFilesThread(const TPreCacheFilesThread &) = delete;
    TPreCacheFilesThread &operator=(const TPreCacheFilesThread &) = delete;

    void Start();
    // Ends the pause at once: a thread still pausing lists nothing. A listing
    // under way ends with the scanner's AbortFlag.
    void Terminate();
    bool Finished() const { return FFinished; }
    // Waits for the end of the thread.
    void WaitFor();

private:
    void Execute();

    TLibraryScannerThread &FScanner;
    QString FProjectName, FFileTypes, FRootFolder;
    QStringList FFolders, FExcludeFilters;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FTerminated = false;
    std::atomic_bool FFinished{false};
    std::thread FThread;
};
