#pragma once
// The identity and age of a document's file, recorded at load, save and
// reload and compared later to notice changes made by other programs.
//
// An age is the file's device, inode, size and modification time in
// nanoseconds (of the file a symbolic link points to): a save by another
// program that replaces the file (new inode), changes its length, or touches
// it within the same second is noticed. The empty age (all zero) means "not
// checked": a window whose recorded age is empty is never asked about.
#include <QString>

#include <cstdint>
#include <functional>

struct TFileAge
{
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t MTimeNs = 0; // modification time, ns since the epoch

    bool IsEmpty() const { return Device == 0 && Inode == 0 && Size == 0 && MTimeNs == 0; }
    bool operator==(const TFileAge &) const = default;
};

// The age of a file by stat() (links followed); the empty age when the file
// does not exist or cannot be examined. Runs on the calling thread.
TFileAge GetFileAge(const QString &FileName);

// The watchdog's limit for one age query, in milliseconds.
inline constexpr int FileAgeQueryLimitMs = 1000;

// What the worker of QueryFileAge runs: GetFileAge when empty (tests put a
// file system that does not answer in its place).
extern std::function<TFileAge(const QString &FileName)> FileAgeQueryHook;

// Queries the age on a worker thread and waits at most LimitMs. True with
// Age set when the query answered in time (Age empty for a missing file);
// false when the file system did not answer within the limit (the query
// ends on its own later; its answer is dropped).
bool QueryFileAge(const QString &FileName, TFileAge &Age, int LimitMs = FileAgeQueryLimitMs);

// The outside-change test. True only when all hold: FileName is not empty,
// not remote ("FTP::"), not untitled (starting with "*"); RecordedAge is not
// empty; the file exists and its age now differs from RecordedAge; and Force
// is true or the setting OnChanged is below 2. The query runs on a worker
// with the 1000 ms limit: a query that times out counts as no change.
bool FileChangedOutside(const QString &FileName, const TFileAge &RecordedAge, bool Force);

// Whether Path names something that can be opened as a document: it exists
// and is a regular file (after following links). Folders, FIFOs, sockets and
// devices give false, without opening them (so a FIFO never blocks).
bool IsRegularFilePath(const QString &Path);
