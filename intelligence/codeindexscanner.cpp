#include "codeindexscanner.h"

#include "jsparser.h"
#include "phpmembers.h"
#include "phpparser.h"
#include "sqlitedb.h"

#include "../foundation/constants.h"
#include "../foundation/filetypes.h"
#include "../foundation/paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

TLibraryScannerThread *LibraryScanner = nullptr;

namespace {

// The extensions of the last file type with the document type code.
QString ExtensionsOf(int DocType)
{
    QString Result;
    for (const TSupportedFileType &Type : SupportedFileTypes)
        if (Type.DocType == DocType)
            Result = Type.Extensions;
    return Result;
}

// The extensions of one document type, taken apart once: a scan tests every
// listed file against them (as MatchesExtensionList does).
class TExtensionSet
{
public:
    explicit TExtensionSet(const QString &Extensions)
    {
        FNone = Extensions.contains(QLatin1String("<none>"));
        for (const QString &Entry : Extensions.split(u','))
            if (const QString E = Entry.trimmed(); !E.isEmpty())
                FEntries.append(u'.' + E.toLower());
    }
    bool Matches(const QString &LowerExt) const
    {
        return LowerExt.isEmpty() ? FNone : FEntries.contains(LowerExt);
    }

private:
    QStringList FEntries;
    bool FNone = false;
};

struct TKinds
{
    TExtensionSet Php{ExtensionsOf(dtPHP)};
    TExtensionSet Css{ExtensionsOf(dtCSS)};
    TExtensionSet Js{ExtensionsOf(dtJavaScript)};
    // The extension of the file name ("" when it has none), lower case.
    static QString Ext(const QString &F)
    {
        const qsizetype Dot = F.lastIndexOf(u'.');
        if (Dot < 0 || Dot < F.lastIndexOf(u'/'))
            return QString();
        return F.mid(Dot).toLower().trimmed();
    }
    bool IsPhp(const QString &F) const { return Php.Matches(Ext(F)); }
    bool IsCss(const QString &F) const { return Css.Matches(Ext(F)); }
    bool IsJs(const QString &F) const { return Js.Matches(Ext(F)); }
    bool IsCode(const QString &F) const
    {
        const QString E = Ext(F);
        return Php.Matches(E) || Css.Matches(E) || Js.Matches(E);
    }
};

} // namespace

void ParsePhpFile(const QString &FileName, TPhpItems &Items)
{
    const QString Text = ReadPhpIncludedFile(FileName);
    if (Text.isEmpty())
        return;
    TPhpItems Parsed;
    QString FoundType;
    ParsePhpSource(Text + QStringLiteral("\r\n"), true, false, true, false, false, 1, QString(), FoundType, 0, Parsed);
    for (TPhpItem &Item : Parsed) {
        if (Item.ItemType <= pitRequire || Item.Name.toLower().startsWith(QLatin1String("$this->")))
            continue;
        Item.FilePath = FileName;
        Items.append(std::move(Item));
    }
}

void ParseJsFile(const QString &FileName, TPArrJsItems &Items)
{
    const QString Text = ReadPhpIncludedFile(FileName); // CR LF breaks, regular files under 16 MB
    if (Text.isEmpty())
        return;
    TPArrJsItems Parsed;
    int CaretLevel = 0;
    ParseJavaScriptItems(Text, false, CaretLevel, false, FileName, true, Parsed);
    for (auto &Item : Parsed)
        Items.push_back(std::move(Item));
}

void RemoveDuplicateCSSItems(TCSSItems &Items)
{
    QSet<QString> Seen;
    TCSSItems Out;
    Out.reserve(Items.size());
    for (const TCSSItem &Item : Items) {
        QString Key;
        if (Item.ItemType == TCSSItemType::citCssVar)
            Key = Item.Name;
        else
            Key = Item.ContextElement + (Item.ItemType == TCSSItemType::citCSSClass ? QStringLiteral(".")
                                                                                    : QStringLiteral("#")) +
                  Item.Name;
        Key = Key.toLower();
        if (Seen.contains(Key))
            continue;
        Seen.insert(Key);
        Out.append(Item);
    }
    Items = std::move(Out);
}

TLibraryScannerThread::TLibraryScannerThread()
{
    FThread = std::thread([this] { Execute(); });
}

TLibraryScannerThread::~TLibraryScannerThread()
{
    AbortScanningAndWait(5000);
    {
        std::lock_guard<std::mutex> G(FLock);
        FTerminated = true;
    }
    FEvent.notify_all();
    FThread.join();
}

bool TLibraryScannerThread::StartScanning(const QString &ProjectName, const QString &FileTypes,
                                          const QStringList &FileList, const QStringList &Folders,
                                          const QStringList &ExcludeFilters, const QString &RootFolder,
                                          bool DontDeleteMissingFiles)
{
    std::lock_guard<std::mutex> G(FLock);
    if (!DontDeleteMissingFiles)
        ClearCachedFileList();
    if (FFullPending || (FRunning && !AbortFlag.load()))
        return false;
    TJob Job;
    Job.Full = true;
    Job.Project = ProjectName;
    Job.FileTypes = FileTypes;
    Job.Files = FileList;
    Job.Folders = Folders;
    Job.ExcludeFilters = ExcludeFilters;
    Job.RootFolder = RootFolder;
    Job.DontDeleteMissingFiles = DontDeleteMissingFiles;
    FFullJob = std::move(Job);
    FFullPending = true;
    AbortFlag = false;
    FEvent.notify_all();
    return true;
}

void TLibraryScannerThread::AddQueueItem(const QString &ProjectName, const QString &FileName, const QString &FileTypes,
                                         const QStringList &ExcludeFilters, const QString &RootFolder)
{
    std::lock_guard<std::mutex> G(FLock);
    for (const TJob &Queued : FFileQueue)
        if (Queued.Files.value(0) == FileName && Queued.Project == ProjectName)
            return;
    TJob Job;
    Job.Project = ProjectName;
    Job.Files = {FileName};
    Job.FileTypes = FileTypes;
    Job.ExcludeFilters = ExcludeFilters;
    Job.RootFolder = RootFolder;
    Job.DontDeleteMissingFiles = true;
    FFileQueue.push_back(std::move(Job));
    FEvent.notify_all();
}

void TLibraryScannerThread::ResumeScanning() { FEvent.notify_all(); }

void TLibraryScannerThread::AbortScanningAndWait(int MaxTime)
{
    std::unique_lock<std::mutex> L(FLock);
    // A full scan that waits to start is dropped too: the next request
    // supersedes it.
    FFullPending = false;
    if (FRunning) {
        AbortFlag = true;
        FAbortEvent.wait_for(L, std::chrono::milliseconds(qMax(0, MaxTime)), [this] { return !FRunning; });
    }
    ClearCachedFileList();
}

bool TLibraryScannerThread::SafeIsbRefreshPhpItemsFromFiles()
{
    std::lock_guard<std::mutex> G(FLock);
    return FRefreshPhp;
}

bool TLibraryScannerThread::SafeIsbRefreshCSSItemsFromFiles()
{
    std::lock_guard<std::mutex> G(FLock);
    return FRefreshCss;
}

bool TLibraryScannerThread::SafeIsbRefreshJsItemsFromFiles()
{
    std::lock_guard<std::mutex> G(FLock);
    return FRefreshJs;
}

void TLibraryScannerThread::ResetRefreshFlags(bool Php, bool Css, bool Js)
{
    std::lock_guard<std::mutex> G(FLock);
    if (Php)
        FRefreshPhp = false;
    if (Css)
        FRefreshCss = false;
    if (Js)
        FRefreshJs = false;
}

bool TLibraryScannerThread::TakeRefreshFlag(TRefreshKind Kind)
{
    std::lock_guard<std::mutex> G(FLock);
    bool &Flag = Kind == rkPhp ? FRefreshPhp : (Kind == rkCss ? FRefreshCss : FRefreshJs);
    const bool Value = Flag;
    Flag = false;
    return Value;
}

bool TLibraryScannerThread::IsScanning()
{
    std::lock_guard<std::mutex> G(FLock);
    return FRunning || FFullPending || !FFileQueue.empty();
}

int TLibraryScannerThread::QueueLength()
{
    std::lock_guard<std::mutex> G(FLock);
    return int(FFileQueue.size());
}

void TLibraryScannerThread::SetLogFileName(const QString &FileName)
{
    std::lock_guard<std::mutex> G(FLogLock);
    FLogFileName = FileName;
}

void TLibraryScannerThread::WriteLog(const QString &Text)
{
    std::lock_guard<std::mutex> G(FLogLock);
    if (FLogFileName.isEmpty())
        return;
    QFile F(FLogFileName);
    if (!F.open(QIODevice::Append | QIODevice::Text))
        return;
    F.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
             QStringLiteral(": ") + Text + QLatin1Char('\n'))
                .toUtf8());
}

void TLibraryScannerThread::ClearCachedFileList()
{
    FCachedFileList.clear();
    FCachedListing.reset();
    FCachedProjectName.clear();
    FCachedFileTypes.clear();
    FFilesListCacheValid = false;
}

namespace {
// In the order of the paths (with their case), each file once.
void SortListedFiles(std::vector<TListedFile> &Files)
{
    std::sort(Files.begin(), Files.end(), [](const TListedFile &A, const TListedFile &B) { return A.Path < B.Path; });
    Files.erase(std::unique(Files.begin(), Files.end(),
                            [](const TListedFile &A, const TListedFile &B) { return A.Path == B.Path; }),
                Files.end());
}

QStringList PathsOf(const std::vector<TListedFile> &Files)
{
    QStringList Paths;
    Paths.reserve(qsizetype(Files.size()));
    for (const TListedFile &File : Files)
        Paths.append(File.Path);
    return Paths;
}
} // namespace

std::vector<TListedFile> TLibraryScannerThread::ListProjectFiles(const QStringList &Folders, const QString &FileTypes,
                                                                const QStringList &Filters, const QString &RootFolder,
                                                                const std::function<void()> &Meanwhile)
{
    const TKinds Kinds;
    const std::function<bool(const QString &)> IsCode = [&Kinds](const QString &File) { return Kinds.IsCode(File); };
    // A project's folders are listed on a few threads (reading folders and
    // file states is mostly waiting for the system) from one queue of
    // folders: a thread takes a folder, lists its files with their states
    // and queues its sub-folders, until no folder is left and none is being
    // listed. Together the threads list what one walk of the folders lists;
    // the result is sorted below, so their order does not matter.
    // At most three threads (four once Meanwhile is done): on a
    // busy machine more threads cost more to start and to schedule than they
    // save.
    const int Workers = std::clamp(int(std::thread::hardware_concurrency()) * 3 / 8, 1, 3);
    std::mutex QueueLock;
    std::condition_variable QueueChanged;
    std::deque<QString> Queue;
    int Busy = 0;
    for (QString Folder : Folders) {
        while (Folder.size() > 1 && Folder.endsWith(QLatin1Char('/')))
            Folder.chop(1);
        Queue.push_back(Folder);
    }
    // One list for each thread (Meanwhile's thread's last).
    std::vector<std::vector<TListedFile>> Found(static_cast<size_t>(Workers) + 1);
    std::atomic_bool Failed{false};
    // Takes the next folder (the lock held), lists it and queues its sub-folders.
    auto ListNext = [&](std::unique_lock<std::mutex> &L, std::vector<TListedFile> &Out) {
        const QString Folder = std::move(Queue.front());
        Queue.pop_front();
        ++Busy;
        L.unlock();
        QStringList Subs;
        try {
            ListFilesWithStatus(Folder, FileTypes, false, IsCode, Out, &AbortFlag, &Subs);
        } catch (...) {
            Failed = true;
        }
        L.lock();
        try {
            for (QString &Sub : Subs)
                Queue.push_back(std::move(Sub));
        } catch (...) {
            Failed = true;
        }
        --Busy; // always: the others wait for it
        QueueChanged.notify_all();
    };
    auto Work = [&](int Index) {
        std::unique_lock<std::mutex> L(QueueLock);
        while (true) {
            QueueChanged.wait(L, [&] { return !Queue.empty() || Busy == 0 || AbortFlag; });
            if (Queue.empty() || AbortFlag)
                break;
            ListNext(L, Found[size_t(Index)]);
        }
    };
    // The calling thread starts the others once there are folders enough to
    // share. Meanwhile runs on a thread of its own from the start (the
    // listing starts at once) and that thread joins in when done.
    auto Lead = [&] {
        std::vector<std::thread> Pool;
        {
            std::unique_lock<std::mutex> L(QueueLock);
            while (Workers > 1 && !Queue.empty() && Queue.size() < size_t(Workers) + 1 && !AbortFlag)
                ListNext(L, Found[0]);
            if (Queue.size() >= size_t(Workers) + 1) {
                for (int t = 1; t < Workers; ++t) {
                    try {
                        Pool.emplace_back(Work, t);
                    } catch (...) {
                        break; // fewer threads list the same files
                    }
                }
            }
        }
        Work(0);
        for (std::thread &T : Pool)
            T.join();
    };
    std::thread Side;
    if (Meanwhile)
        Side = std::thread([&] {
            Meanwhile();
            Work(Workers); // then it lists what is left with the others
        });
    struct TJoin
    {
        std::thread &T;
        ~TJoin()
        {
            if (T.joinable())
                T.join();
        }
    } JoinSide{Side};
    Lead();
    if (Failed) // a listing with a part missing would drop that part's rows
        throw std::runtime_error("the project folders could not be listed");
    std::vector<TListedFile> Result;
    if (AbortFlag)
        return Result;
    size_t Count = 0;
    for (const std::vector<TListedFile> &Files : Found)
        Count += Files.size();
    Result.reserve(Count);
    const bool Filtered = !RootFolder.isEmpty() && !Filters.isEmpty();
    for (std::vector<TListedFile> &Files : Found)
        for (TListedFile &File : Files)
            if (!Filtered || !MatchesAnyFilter(File.Path, Filters, RootFolder))
                Result.push_back(std::move(File));
    SortListedFiles(Result);
    return Result;
}

QStringList TLibraryScannerThread::GetFilesList(const QString &ProjectName, const QString &FileTypes,
                                                const QStringList &Folders, const QStringList &ExcludeFilters,
                                                const QString &RootFolder)
{
    std::shared_ptr<const std::vector<TListedFile>> Cached;
    {
        std::lock_guard<std::mutex> G(FLock);
        if (FFilesListCacheValid && FCachedProjectName == ProjectName && FCachedFileTypes == FileTypes) {
            if (!FCachedListing)
                return FCachedFileList;
            Cached = FCachedListing;
        }
    }
    if (Cached) {
        // A scan's listing, made into the list when first asked for.
        const QStringList Paths = PathsOf(*Cached);
        std::lock_guard<std::mutex> G(FLock);
        if (FCachedListing == Cached) {
            FCachedFileList = Paths;
            FCachedListing.reset();
        }
        return Paths;
    }
    const QStringList Listing = PathsOf(ListProjectFiles(Folders, FileTypes, ExcludeFilters, RootFolder));
    std::lock_guard<std::mutex> G(FLock);
    if (!AbortFlag) {
        FCachedFileList = Listing;
        FCachedListing.reset();
        FCachedProjectName = ProjectName;
        FCachedFileTypes = FileTypes;
        FFilesListCacheValid = true;
        // a full listing of the project: its size
        FScannedFilesCount = int(Listing.size());
    }
    return Listing;
}

void TLibraryScannerThread::Execute()
{
    std::unique_lock<std::mutex> L(FLock);
    while (true) {
        // An aborted job leaves AbortFlag set: wait (never spin) until a new
        // full scan clears it; queued files stay queued meanwhile.
        FEvent.wait(L, [this] { return FTerminated || (!AbortFlag && (FFullPending || !FFileQueue.empty())); });
        if (FTerminated)
            break;
        TJob Job;
        if (!FFileQueue.empty()) {
            Job = std::move(FFileQueue.front());
            FFileQueue.pop_front();
        } else {
            Job = std::move(FFullJob);
            FFullPending = false;
        }
        FRunning = true;
        L.unlock();
        try {
            RunJob(Job);
        } catch (...) {
            // a job always reaches its end
        }
        L.lock();
        FRunning = false;
        if (!AbortFlag) {
            FRefreshPhp = FRefreshCss = FRefreshJs = true;
        }
        FAbortEvent.notify_all();
        if (AfterJobHook) {
            L.unlock();
            AfterJobHook();
            L.lock();
        }
    }
}

void TLibraryScannerThread::RunJob(const TJob &Job)
{
    const TKinds Kinds;
    TIndexJobData Data;
    QStringList ToParse;
    // A scan keeps the connection it reads the file rows through for storing
    // its work; a saved file's job opens one when it stores.
    TSqlDatabase Db;
    if (Job.Full) {
        // The database first (a damaged one is made anew, and then every
        // file is parsed), then its file rows as stored: both on a thread of
        // their own while this one lists the folders with each file's status.
        // The connection comes back to this thread to store the job.
        bool DbReady = false, RowsRead = false;
        TIndexedFileRows Rows;
        const std::function<void()> ReadDatabase = [&] {
            try {
                DbReady = OpenProjectDatabaseForWrite(Job.Project, Db);
                if (DbReady && !Job.DontDeleteMissingFiles)
                    RowsRead = ReadIndexedFiles(Db, Rows, &AbortFlag);
            } catch (...) {
                DbReady = false;
            }
        };
        std::vector<TListedFile> Found =
            ListProjectFiles(Job.Folders, Job.FileTypes, Job.ExcludeFilters, Job.RootFolder, ReadDatabase);
        if (!DbReady) {
            WriteLog(QStringLiteral("Index database not available: ") + Job.Project);
            return;
        }
        if (AbortFlag)
            return;
        FScannedFilesCount = int(Found.size());
        // The files named by the request join the listing with their own status.
        std::vector<TListedFile> Joined;
        if (!Job.Files.isEmpty()) {
            Joined = Found;
            for (const QString &File : Job.Files) {
                const TFileStamp Stamp = GetFileStamp(File);
                Joined.push_back({File, Stamp.Found, Stamp.Regular, Stamp.Age, Stamp.Size});
            }
            SortListedFiles(Joined);
        }
        const std::vector<TListedFile> &Listing = Job.Files.isEmpty() ? Found : Joined;
        if (Job.DontDeleteMissingFiles) {
            Data.DeletePaths = PathsOf(Listing);
            ToParse = Data.DeletePaths;
        } else {
            if (!RowsRead)
                return;
            CompareIndexedFileRows(Rows, Listing, Data.DeleteIds, ToParse);
        }
        if (!Job.DontDeleteMissingFiles) {
            std::lock_guard<std::mutex> G(FLock);
            if (!AbortFlag) {
                FCachedFileList.clear();
                FCachedListing = std::make_shared<const std::vector<TListedFile>>(std::move(Found));
                FCachedProjectName = Job.Project;
                FCachedFileTypes = Job.FileTypes;
                FFilesListCacheValid = true;
            }
        }
    } else {
        // One saved file: the database is opened (and made anew when
        // damaged) once, where the job is stored.
        Data.DeletePaths = Job.Files;
        ToParse = Job.Files;
    }

    // A job of many files (a scan) is parsed by up to four threads at the
    // lowest priority, so it yields to everything else on the machine; this
    // thread only waits for them. A job of a few files (a saved file) is
    // parsed here at normal priority, so it ends at once even on a busy
    // machine. Results are taken in list order: the stored rows do not
    // depend on which thread was quicker.
    struct TParsed
    {
        bool Found = false;
        TIndexedFileEntry Entry;
        TPhpItems Php;
        TPArrJsItems Js;
        TCSSItems Css;
    };
    std::vector<TParsed> Results(size_t(ToParse.size()));
    std::atomic<qsizetype> Next{0};
    auto Work = [&](bool Worker) {
        if (Worker)
            setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
        while (!AbortFlag) {
            const qsizetype i = Next++;
            if (i >= ToParse.size())
                break;
            const QString &File = ToParse[i];
            TParsed &R = Results[size_t(i)];
            if (BeforeParseHook)
                BeforeParseHook(File);
            WriteLog(QStringLiteral("Started: ") + File);
            // Time and size before reading: a save during the read is seen next time.
            const TFileStamp Stamp = GetFileStamp(File);
            if (Stamp.Found) {
                R.Found = true;
                R.Entry = {File, Stamp.Age, Stamp.Size};
                if (Stamp.Regular && Stamp.Size <= IndexFileSizeLimit) {
                    try {
                        if (Kinds.IsPhp(File))
                            ParsePhpFile(File, R.Php);
                        if (Kinds.IsCss(File))
                            ExtractCSSItems(File, R.Css, true);
                        if (Kinds.IsJs(File))
                            ParseJsFile(File, R.Js);
                        // Each file's duplicates go here, on the parsing
                        // thread; the job's filters below keep the same
                        // first items over far shorter lists.
                        RemoveDuplicatePhpItems(R.Php);
                        RemoveDuplicateCSSItems(R.Css);
                    } catch (...) {
                    }
                }
            }
            WriteLog(QStringLiteral("Finished: ") + File);
        }
    };
    const int Cores = int(std::thread::hardware_concurrency());
    const int Workers = ToParse.size() < 16 ? 0 : std::clamp(Cores / 2, 1, 4);
    std::vector<std::thread> Pool;
    for (int w = 0; w < Workers; ++w)
        Pool.emplace_back(Work, true);
    if (Workers == 0)
        Work(false);
    for (std::thread &T : Pool)
        T.join();
    if (AbortFlag)
        return;
    qsizetype PhpCount = 0, CssCount = 0;
    size_t JsCount = 0;
    for (const TParsed &R : Results) {
        PhpCount += R.Php.size();
        CssCount += R.Css.size();
        JsCount += R.Js.size();
    }
    Data.Files.reserve(Data.Files.size() + ToParse.size());
    Data.PhpItems.reserve(Data.PhpItems.size() + PhpCount);
    Data.CssItems.reserve(Data.CssItems.size() + CssCount);
    Data.JsItems.reserve(Data.JsItems.size() + JsCount);
    for (TParsed &R : Results) {
        if (!R.Found)
            continue;
        Data.Files.append(R.Entry);
        for (TPhpItem &Item : R.Php)
            Data.PhpItems.append(std::move(Item));
        for (TCSSItem &Item : R.Css)
            Data.CssItems.append(std::move(Item));
        for (auto &Item : R.Js)
            Data.JsItems.push_back(std::move(Item));
    }
    RemoveDuplicatePhpItems(Data.PhpItems);
    RemoveDuplicateCSSItems(Data.CssItems);
    if (AbortFlag)
        return;
    WriteLog(QStringLiteral("Saving project: ") + Job.Project);
    QString Error;
    if (!(Db.IsOpen() ? CommitIndexJob(Db, Job.Project, Data, &Error) : CommitIndexJob(Job.Project, Data, &Error)))
        WriteLog(QStringLiteral("Saving failed: ") + Error);
    WriteLog(QStringLiteral("Finished saving project: ") + Job.Project);
}
