/*
 * Runs the listing ahead of time on its own thread. Start launches Execute, Terminate sets
 * FTerminated under FLock and wakes the pause, and the destructor does both of those before
 * joining.
 */
#include "precachefiles.h"

#include "codeindexscanner.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

TPreCacheFilesThread::TPreCacheFilesThread(TLibraryScannerThread &Scanner, const QString &ProjectName,
                                           const QStringList &Folders, const QString &FileTypes,
                                           const QStringList &ExcludeFilters, const QString &RootFolder)
    : FScanner(Scanner), FProjectName(ProjectName), FFileTypes(FileTypes), FRootFolder(RootFolder),
      FFolders(Folders), FExcludeFilters(ExcludeFilters)
{
}

TPreCacheFilesThread::~TPreCacheFilesThread()
{
    Terminate();
    WaitFor();
}

void TPreCacheFilesThread::Start()
{
    // Once FFinished is set, Start does nothing, so a finished listing is never started again.
    if (!FThread.joinable() && !FFinished)
        FThread = std::thread([this] { Execute(); });
}

void TPreCacheFilesThread::Terminate()
{
    {
        std::lock_guard<std::mutex> G(FLock);
        FTerminated = true;
    }
    FWake.notify_all();
}

void TPreCacheFilesThread::WaitFor()
{
    if (FThread.joinable())
        FThread.join();
}

void TPreCacheFilesThread::Execute()
{
    // Below normal: the listing yields to the user's work.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 5);
    {
        std::unique_lock<std::mutex> L(FLock);
        // The predicate form returns true only if FTerminated is set within the 100 ms; a spurious
        // wakeup without it keeps waiting.
        if (FWake.wait_for(L, std::chrono::milliseconds(100), [this] { return FTerminated; })) {
            FFinished = true;
            return;
        }
    }
    FScanner.GetFilesList(FProjectName, FFileTypes, FFolders, FExcludeFilters, FRootFolder);
    // This is set even when the scanner's listing stopped early.
    FFinished = true;
}
