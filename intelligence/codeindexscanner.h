#pragma once
// The code-index scanner: one background thread that keeps the project
// databases up to date. It runs two kinds of job: a full scan of a project
// (list its PHP, CSS and JavaScript files, drop the rows of changed and
// vanished files, parse the new and changed ones) and the scan of one saved
// file (replace its rows). Each job's deletes, file rows and items are
// committed together at its end. After a job that was not aborted the three
// reload flags are set for the item sources.
//
// One object is made at program start and lives for the whole run; its
// destructor aborts the running job (waiting up to 5000 ms) and joins the
// thread. The scanner thread lists a project's folders, with each file's
// time and size, with a few helpers while another thread opens the database
// and reads its file rows (through the connection that later stores the
// job); the files it then finds new or changed are parsed by up to four
// threads at the lowest priority. A saved file is parsed at once on the scanner thread. Files are
// parsed with CR LF breaks, so stored Starts are 1-based editor positions.
#include "codeindexdb.h"

#include "../foundation/paths.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Files larger than this get a files row and no items.
inline constexpr qint64 IndexFileSizeLimit = 16 * 1024 * 1024;

// The items of one PHP file as the index keeps them (declarations only, no
// "$this->" chains), each with FilePath = FileName. A file that cannot be
// read adds nothing.
void ParsePhpFile(const QString &FileName, TPhpItems &Items);
// The top-level JavaScript items of a file (moved into Items).
void ParseJsFile(const QString &FileName, TPArrJsItems &Items);
// Keeps the first item of every key (custom property: its name; class or id:
// context element, "." or "#", name; compared without regard to case).
void RemoveDuplicateCSSItems(TCSSItems &Items);

class TLibraryScannerThread
{
public:
    TLibraryScannerThread();
    ~TLibraryScannerThread();
    TLibraryScannerThread(const TLibraryScannerThread &) = delete;
    TLibraryScannerThread &operator=(const TLibraryScannerThread &) = delete;

    // Requests a full scan: the files of FileList plus the PHP, CSS and
    // JavaScript files under Folders (FileTypes: ";"-separated masks;
    // ExcludeFilters relative to RootFolder). With DontDeleteMissingFiles
    // only the rows of the listed files are replaced. False (and nothing
    // changes but the dropped listing cache) while a full scan runs or waits.
    bool StartScanning(const QString &ProjectName, const QString &FileTypes, const QStringList &FileList,
                       const QStringList &Folders, const QStringList &ExcludeFilters, const QString &RootFolder,
                       bool DontDeleteMissingFiles);
    // Queues one saved file (once per file and project, compared exactly).
    void AddQueueItem(const QString &ProjectName, const QString &FileName, const QString &FileTypes,
                      const QStringList &ExcludeFilters, const QString &RootFolder);
    void ResumeScanning();
    // Aborts the running job (and drops a full scan that waits to start) and
    // waits for its end up to about MaxTime ms. Until the next StartScanning
    // no job starts; queued files stay queued.
    void AbortScanningAndWait(int MaxTime);

    // The reload flags, read (and reset) under the lock.
    bool SafeIsbRefreshPhpItemsFromFiles();
    bool SafeIsbRefreshCSSItemsFromFiles();
    bool SafeIsbRefreshJsItemsFromFiles();
    void ResetRefreshFlags(bool Php, bool Css, bool Js);
    // Reads and clears one reload flag in one step (a pass that ends after
    // this sets it again).
    enum TRefreshKind { rkPhp, rkCss, rkJs };
    bool TakeRefreshFlag(TRefreshKind Kind);

    // The project's PHP, CSS and JavaScript files (sorted, no duplicates),
    // from the cached listing when it was made for the same project and masks.
    // A new listing also sets FScannedFilesCount. Any thread may call it.
    QStringList GetFilesList(const QString &ProjectName, const QString &FileTypes, const QStringList &Folders,
                             const QStringList &ExcludeFilters, const QString &RootFolder);

    bool IsScanning();
    int QueueLength();
    // Log file ("library.log"); empty: no log. Lines are UTF-8.
    void SetLogFileName(const QString &FileName);
    // Appends a time-stamped line to the log file when there is one; any
    // thread may call it.
    void WriteLog(const QString &Text);

    // Number of PHP, CSS and JavaScript files of the last full listing.
    std::atomic<int> FScannedFilesCount{0};
    std::atomic_bool AbortFlag{false};

    // For tests: called on the scanner thread after a job ended, before the
    // queue is checked. Default: none.
    std::function<void()> AfterJobHook;
    // For tests: called on the scanner thread before each file is read.
    std::function<void(const QString &File)> BeforeParseHook;

private:
    struct TJob
    {
        bool Full = false;
        QString Project, FileTypes, RootFolder;
        QStringList Files, Folders, ExcludeFilters;
        bool DontDeleteMissingFiles = false;
    };
    void Execute();
    void RunJob(const TJob &Job);
    // The listing with each file's status, sorted by path, each path once.
    // Meanwhile (when given) runs on a thread of its own while this one lists.
    std::vector<TListedFile> ListProjectFiles(const QStringList &Folders, const QString &FileTypes,
                                              const QStringList &Filters, const QString &RootFolder,
                                              const std::function<void()> &Meanwhile = {});
    void ClearCachedFileList();

    std::mutex FLock;
    std::condition_variable FEvent;      // wakes the thread
    std::condition_variable FAbortEvent; // a job ended
    bool FTerminated = false;
    bool FRunning = false;     // a job runs
    bool FFullPending = false; // a full job waits
    TJob FFullJob;
    std::deque<TJob> FFileQueue;
    bool FRefreshPhp = true, FRefreshCss = true, FRefreshJs = true;
    // The cached listing: a scan leaves its listing, made into the list when
    // GetFilesList first needs it.
    QStringList FCachedFileList;
    std::shared_ptr<const std::vector<TListedFile>> FCachedListing;
    QString FCachedProjectName, FCachedFileTypes;
    bool FFilesListCacheValid = false;
    QString FLogFileName;
    std::mutex FLogLock;
    std::thread FThread;
};

// The program's scanner (null until the program makes one; tests make their own).
extern TLibraryScannerThread *LibraryScanner;
