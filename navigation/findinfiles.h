#pragma once
// Find and replace in files: the search of one file, the safe rewrite of one
// file by Replace All, the to-do scan of one file, and a run over a folder on
// worker threads (one lister, a pool of readers) whose results reach the
// caller in list order.
//
// Offsets handed out are 1-based and refer to the file's text with every line
// break written CR LF, the way the editor counts its flat positions; they are
// computed from the text as read, which is never copied for that purpose.
// Lines and columns are 1-based.
#include "regexprocs.h"
#include "stringprocs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

enum class TSearchType { stFind = 0, stReplace = 1, stReplaceAll = 2 };

// True when every character of Text is a word character (IsWordChar), so
// that "Whole words" can apply to it; false for an empty text.
bool WholeWordEligible(const QString &Text);

// The options of one run.
struct TFifOptions
{
    QString Folder;          // without trailing "/"
    QString Masks;           // ";"-separated; empty means "*"
    bool Subfolders = true;
    QString Search, Replace;
    bool MatchCase = false;
    bool WholeWord = false;  // already the effective option (WholeWordEligible)
    bool PreserveCase = false;
    bool RegExpr = false;
    bool Detailed = true;    // match nodes with fragments
    TSearchType Type = TSearchType::stFind;
    // Project scope: listed files matching one of these relative to the base
    // are removed and counted as omitted.
    QStringList ExcludeFilters;
    QString ExcludeBase;
    // The to-do scan: Search is the pattern (always a case-sensitive regular
    // expression), the results are to-do items.
    bool Todo = false;
    // Called on the worker after a file was read: before it is searched, or
    // by Replace All before it is written (another program may change the
    // file in between).
    std::function<void(const QString &FileName)> AfterRead;
};

// One match of a file.
struct TFifMatch
{
    int Position = 0; // 1-based offset in the CR LF form of the text
    int Length = 0;   // length in the CR LF form
    int Row = 0;
    int Column = 0;
    QString Name;                        // the matched text (as read)
    QString FragmentStart, FragmentEnd;  // detailed results only
};

enum class TFifFileState {
    Searched,
    Unreadable,  // could not be opened or read
    NotRegular,  // a FIFO, a device, a socket: never opened for reading
    Binary,      // a NUL in the first 8 KB and no UTF-16 byte-order mark
    MatchLimit,  // the regular expression hit the engine's limits here
    BadPattern,  // the pattern does not compile (the run stops)
    // Replace All only:
    Written,
    NotWritten,  // replacements found but the file was left (Reason says why)
    Duplicate,   // the target of a link already handled in this run
};

struct TFifFileResult
{
    QString FileName;
    TFifFileState State = TFifFileState::Searched;
    int MatchCount = 0;
    QList<TFifMatch> Matches; // find: every match (fragments when detailed); to-do: every item
    int Replacements = 0;     // Replace All: replacements made (counted only when written)
    QString Reason;           // why a file was skipped or failed
};

// The folder of the last file a worker read, held open so that the next file
// of that folder is opened by its name alone.
class TFifOpenFolder
{
public:
    TFifOpenFolder() = default;
    ~TFifOpenFolder();
    TFifOpenFolder(const TFifOpenFolder &) = delete;
    TFifOpenFolder &operator=(const TFifOpenFolder &) = delete;
    // The folder's descriptor for FileName (-1 when it cannot be opened);
    // Name receives the bytes of the name within it.
    int For(const QString &FileName, QByteArray &Name);

private:
    QString FFolder;
    int FFd = -1;
};

// The compiled search of a run, shared by the workers.
class TFifMatcher
{
public:
    // Throws PcreRegexError for a bad regular expression.
    explicit TFifMatcher(const TFifOptions &Options);
    ~TFifMatcher();
    const TFifOptions &Options() const { return FOptions; }

    // Searches (or, for stReplaceAll, rewrites) one file.
    TFifFileResult Process(const QString &FileName) const;
    // The same, the file opened by its name in the folder Folder holds open
    // (a worker reading the files of one folder after another).
    TFifFileResult Process(const QString &FileName, TFifOpenFolder &Folder) const;

    // The matches of the text as read: (start, length) pairs, 0-based in
    // Text. Throws PcreRegexError on a matching error.
    QList<std::pair<qsizetype, qsizetype>> Find(const QString &Text) const;
    // The replaced text and the number of replacements; LineBreak is the
    // text's own line break, written for "\n" of a regular-expression
    // replacement. Throws PcreRegexError.
    QString ReplaceText(const QString &Text, const QString &LineBreak, int &Count) const;

    // False only when the search can find nothing in the UTF-8 bytes Bytes
    // (the text without any byte-order mark), so that the file need not be
    // decoded; true when it may (or when the bytes alone cannot tell).
    bool MayMatchUtf8(const char *Bytes, qsizetype Size) const;

private:
    TFifFileResult ProcessIn(const QString &FileName, TFifOpenFolder *Folder) const;

    struct TByteSearch;
    TFifOptions FOptions;
    std::unique_ptr<PcreRegex> FRegex;
    std::unique_ptr<const TByteSearch> FBytes;
};

// The quadruples (1-based CR LF offset, CR LF length, line, column) of the
// raw matches of Text, with the matched text; fragments when Detailed.
QList<TFifMatch> MatchesInCrlfForm(const QString &Text, const QList<std::pair<qsizetype, qsizetype>> &Raw,
                                   bool Detailed);

// The to-do items of one file's matches: the match text loses its last
// character only when that is a CR.
QString TodoItemText(const QString &Match);

// True for the bytes of a binary file: a NUL in the first 8 KB and no UTF-16
// byte-order mark at the start.
bool LooksBinary(const QByteArray &Head);

// The to-do pattern of the program's data folder ("todo.ini", section "Todo",
// key "Pattern"), or the default when the file is missing or the value empty.
QString DefaultTodoPattern();
QString ReadTodoPattern(const QString &DataFolder);

// A run over a folder on a pool of workers (the core count; four times that
// for Replace All, whose workers wait for the disk as they write). The
// workers share the folders still to be read and walk them together; a
// search reads the files a worker met, a batch at a time, while the walk
// goes on; Replace All reads once the whole list is known. Deliver is called
// on the thread that calls Poll, with the finished files in list order (the
// order of ListFiles, once the whole list is known). Cancel stops the walk
// and the reading; the files finished by then are still delivered, in list
// order. The destructor cancels and joins.
class TFindInFilesRun
{
public:
    TFindInFilesRun();
    ~TFindInFilesRun();
    TFindInFilesRun(const TFindInFilesRun &) = delete;
    TFindInFilesRun &operator=(const TFindInFilesRun &) = delete;

    // Throws PcreRegexError for a bad regular expression (nothing starts).
    void Start(const TFifOptions &Options, int Workers = 0);
    void Cancel();
    // Joins every worker.
    void Wait();
    bool Cancelled() const { return FStop.load(); }
    std::atomic<bool> &StopFlag() { return FStop; }

    // Hands over the files finished in list order since the last call; true
    // while the run is going (false once every file was delivered, after a
    // cancel when the workers have ended).
    bool Poll(const std::function<void(const TFifFileResult &)> &Deliver);
    // Waits at most TimeoutMs until Poll has something to hand over or the
    // workers have ended.
    void WaitForProgress(int TimeoutMs);

    // After listing: the number of files listed and omitted (masks, skip list,
    // exclude filters, binary files).
    int Listed() const { return FListed.load(); }
    int Omitted() const { return FOmitted.load(); }
    bool Listing() const { return !FListDone.load(); }

private:
    struct TState;
    std::shared_ptr<TState> F;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FListDone{false};
    std::atomic<int> FListed{0}, FOmitted{0};
};

// A whole run on the calling thread's behalf (waits for it); for tools and
// tests. Deliver as in Poll.
void RunFindInFiles(const TFifOptions &Options, const std::function<void(const TFifFileResult &)> &Deliver,
                    int *Omitted = nullptr);
