#pragma once
// The search_content tool: a searcher thread that lists the files under some
// folders (or takes given files) and finds a plain text or a regular
// expression in them, four files at a time on a private pool while the
// listing is still running; the result arrives on the main thread.
//
// UTF-8 and ASCII files are searched as bytes, and only the lines with hits
// are decoded for their line, column and position; files with a byte-order
// mark, other encodings and case-insensitive searches for non-ASCII text are
// decoded whole. Binary files (a NUL in the first 64 KiB without a UTF-16
// byte-order mark), files that are not regular (FIFOs, devices) and files
// above 64 MiB are skipped; the last are counted and reported.
//
// Lines, columns and positions of results are 1-based; a position counts
// UTF-16 units of the text with its line breaks made CR LF.
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct TSearchResult
{
    QString FileName;
    int Position = 0;
    int Length = 0;
    int LineNumber = 0;
    int ColumnNumber = 0;
    QString LineContent;
};
using TSearchResults = QList<TSearchResult>;

using TSearchProgressEvent = std::function<void(const QString &CurrentFile, int Processed, bool &Stop)>;
// Results, total found, processed, excluded, hit limit, not found, timed out;
// then the files skipped as too large and the failure that ended the search
// (empty when none).
using TSearchCompletedEvent =
    std::function<void(const TSearchResults &Results, int TotalFound, int Processed, int Excluded, bool HitLimit,
                       int NotFound, bool TimedOut, int SkippedLarge, const QString &Failure)>;
using TContentSearchCompletedCallback = std::function<void(const QString &Text, bool Success)>;

class TThreadedSearcher : public QThread
{
public:
    TThreadedSearcher();
    // Waits for the thread when it still runs.
    ~TThreadedSearcher() override;

    QString SearchText;
    bool IsRegex = false;
    bool CaseSensitive = false;
    bool WholeWordsOnly = false;
    QStringList Directories, FileTypes, SpecificFiles;
    int MaxResults = 200;
    bool RespectExcludes = true;
    bool Recursive = true;
    int MaxDepth = 5; // kept, not applied
    bool UseParallel = true;
    int MaxThreads = 4;
    quint32 TimeoutMs = 0;
    TSearchProgressEvent OnProgress;
    TSearchCompletedEvent OnCompleted;
    // The current project's root folder (with its "/") and exclude filters,
    // taken on the main thread when the search is made.
    QString ProjectRootFolder;
    QStringList ExcludeFilters;

    void RequestStop() { FStopRequested = true; }
    bool StopRequested() const { return FStopRequested; }

    // One file's matches (used by the thread; public for the tests): appends
    // at most Room results and answers false when the file was skipped.
    // Compiled: the expression compiled once for the whole search (made here
    // when not given).
    static bool SearchBytes(const QString &FileName, const QByteArray &Bytes, const QString &SearchText, bool IsRegex,
                            bool CaseSensitive, bool WholeWords, int Room, TSearchResults &Out,
                            const class TToolRegex *Compiled = nullptr);

protected:
    void run() override;

private:
    void Execute();
    void SearchFile(const QString &FileName);
    // Counts a searched file and tells OnProgress every tenth one.
    void FileSearched();
    // A file of a folder the walk has open: its name there and its full
    // path as the file system's bytes; the path is made a string only for
    // a file that may hold a hit.
    void SearchFileAt(int Folder, const char *Name, const std::string &Path);
    void WalkAndSearch(int Workers);
    bool CheckTimeout();
    bool ShouldStop() const;

    TSearchResults FResults;
    std::atomic<int> FTotalFound{0}, FProcessedFiles{0};
    std::atomic<int> FExcludedFiles{0};
    int FNotFoundFiles = 0;
    std::atomic<int> FSkippedLarge{0};
    std::recursive_mutex FLock;
    QString FCurrentFile;
    std::atomic<bool> FStopRequested{false}, FTimedOut{false};
    qint64 FStartTick = 0;
    QStringList FOrder; // the given files' order, for a stable result order
    std::unique_ptr<class TToolRegex> FRegex; // compiled once; null when bad
    bool FRegexBad = false;
    // The plain text as UTF-8 and lower-cased, and whether a file without it
    // in its bytes can be passed over before anything is decoded.
    QByteArray FNeedle, FFoldedNeedle;
    bool FQuickReject = false;
};

TThreadedSearcher *StartContentSearch(const QString &SearchText, bool IsRegex, bool CaseSensitive, int TimeoutSeconds,
                                      const QStringList &SpecificFiles, const TSearchCompletedEvent &OnCompleted,
                                      const TSearchProgressEvent &OnProgress, int MaxDepth, bool Recursive,
                                      bool RespectExcludes, int MaxResults, const QStringList &FileTypes,
                                      const QStringList &Directories, bool WholeWordsOnly);

void SearchContentAsync(const QString &SearchText, bool IsRegex, bool CaseSensitive, const QString &Key,
                        int MaxLineLength, const QStringList &Files, int MaxDepth, int TimeoutSeconds, int MaxResults,
                        const QStringList &FilenamePatterns, const QStringList &Directories,
                        const TContentSearchCompletedCallback &OnCompleted);

void FormatSearchResults(const TSearchResults &Results, int MaxShow, bool HitLimit, QString &Text, bool IsRegex,
                         const QString &SearchText, int MaxLineLength, int NotFoundCount);
void TruncateAroundMatch(const QString &Line, const QString &SearchText, int MaxLineLength, QString &Text, bool IsRegex);
