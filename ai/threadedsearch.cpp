/*
 * Searches file contents for plain text or a regular expression on a background thread and hands
 * the sorted hits to the main thread. Execute either feeds a given list of files to a small worker
 * pool through a queue, or walks folders with several workers that share a stack of folders and
 * read entries straight from the kernel. Each file that is searched goes through SearchFile or
 * SearchFileAt into SearchBytes. SearchBytes rejects most files by a raw byte scan, then finds
 * hits either on the bytes or on the fully decoded text, giving positions and columns in UTF-16
 * units. Hits are gathered in FResults under FLock up to MaxResults; run sorts them and posts
 * OnCompleted, while FileSearched posts progress every tenth file.
 */
#include "threadedsearch.h"

#include "aitoolround.h"
#include "aitools.h"
#include "myunicode.h"
#include "paths.h"
#include "qf_ai.h"
#include "regexprocs.h"
#include "searchutils.h"
#include "stringprocs.h"
#include "textfile.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Milliseconds since the first call in the process. The function-local static starts the timer
// once, even when several threads call at the same time, so the difference between two calls is
// what CheckTimeout measures.
qint64 Tick()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

// True when no byte has its top bit set, so an empty array also counts as ASCII.
bool IsAscii(const QByteArray &B)
{
    for (const char c : B)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Lower-cases only the ASCII letters A to Z; every other byte, including UTF-8 bytes, is returned
// as it is.
unsigned char Fold(unsigned char C) { return C >= 'A' && C <= 'Z' ? C + 32 : C; }

// The next occurrence of Needle at or after From, bytes as they are; -1 for
// none.
#if defined(__x86_64__)
// The candidates of 32 places at a time: where both the needle's first and
// last bytes stand at their distance, then the bytes between compared.
__attribute__((target("avx2"))) qsizetype FindExactAvx2(const char *Data, qsizetype Size, const char *Needle,
                                                        qsizetype N, qsizetype From)
{
    // N is at least 2 here, because FindExact sends one-byte needles to memchr. Bit j of the mask
    // is set where Data[i+j] equals the first byte and Data[i+j+N-1] the last. For "abc" that is
    // an 'a' with a 'c' two bytes later, and only byte 1 is then compared.
    const __m256i first = _mm256_set1_epi8(Needle[0]), last = _mm256_set1_epi8(Needle[N - 1]);
    qsizetype i = From;
    // The loop runs only while the second 32-byte load, which starts N-1 bytes further on, still
    // ends inside the data; memmem searches the rest from i.
    for (; i + N - 1 + 32 <= Size; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Data + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Data + i + N - 1));
        unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first),
                                                                       _mm256_cmpeq_epi8(b, last))));
        // Candidates are tried from the lowest bit up, so the earliest occurrence in the block is
        // returned; clearing the lowest bit moves on to the next candidate.
        while (mask) {
            const qsizetype at = i + __builtin_ctz(mask);
            if (N <= 2 || std::memcmp(Data + at + 1, Needle + 1, size_t(N - 2)) == 0)
                return at;
            mask &= mask - 1;
        }
    }
    const void *p = memmem(Data + i, size_t(Size - i), Needle, size_t(N));
    return p ? static_cast<const char *>(p) - Data : -1;
}

bool HasAvx2()
{
    // The CPU is asked only once; the static keeps the answer for every later call from any
    // thread.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

qsizetype FindExact(const char *Data, qsizetype Size, const QByteArray &Needle, qsizetype From)
{
    // From equal to Size is allowed and finds nothing, so callers can move past the last byte
    // without a check of their own.
    if (Needle.isEmpty() || From < 0 || From > Size)
        return -1;
    if (Needle.size() == 1) {
        const void *p = memchr(Data + From, Needle[0], size_t(Size - From));
        return p ? static_cast<const char *>(p) - Data : -1;
    }
#if defined(__x86_64__)
    // AVX2 is checked at run time, and the vector scan returns the same first occurrence that
    // memmem would.
    if (HasAvx2())
        return FindExactAvx2(Data, Size, Needle.constData(), Needle.size(), From);
#endif
    const void *p = memmem(Data + From, size_t(Size - From), Needle.constData(), size_t(Needle.size()));
    return p ? static_cast<const char *>(p) - Data : -1;
}

// The next occurrence of Needle (lower-cased ASCII) at or after From, ASCII
// letters matched regardless of case; -1 for none.
qsizetype FindFolded(const char *Data, qsizetype Size, const QByteArray &Needle, qsizetype From)
{
    // Needle must already be lower-case, because only the data bytes are folded; an upper-case
    // needle byte after the first one could never match.
    const qsizetype n = Needle.size();
    if (n == 0)
        return -1;
    const unsigned char first = static_cast<unsigned char>(Needle[0]);
    const bool letter = first >= 'a' && first <= 'z';
    const unsigned char upper = letter ? first - 32 : first;
    qsizetype at = From;
    // Each round finds the earliest place where the first byte stands in either case, over Size -
    // at - n + 1 starting places so that the needle always fits. For needle "ab" in "xAb" there is
    // no 'a' and an 'A' at 1, Fold('b') matches, and 1 is returned.
    while (at + n <= Size) {
        const void *a = memchr(Data + at, first, size_t(Size - at - n + 1));
        const void *b = letter ? memchr(Data + at, upper, size_t(Size - at - n + 1)) : nullptr;
        const char *p = static_cast<const char *>(!a ? b : !b ? a : std::min(a, b));
        if (!p)
            return -1;
        const qsizetype i = p - Data;
        qsizetype k = 1;
        while (k < n && Fold(static_cast<unsigned char>(Data[i + k])) == static_cast<unsigned char>(Needle[k]))
            ++k;
        if (k == n)
            return i;
        // A failed candidate moves the search on by one byte, so overlapping occurrences are still
        // found.
        at = i + 1;
    }
    return -1;
}

// The text's line breaks made CR LF as the whole-text reading does: a text
// with a CR LF stays; else LF, or when there is none CR, becomes CR LF. The
// converted text goes into the thread's own buffer, which keeps its memory
// from file to file.
const QByteArray &CrlfBytes(const QByteArray &B)
{
    // A text holding any CR LF is returned as it is, even if it also has lone LFs or CRs.
    if (B.contains("\r\n"))
        return B;
    // Only one kind of break is converted: when both LF and lone CR occur, the LFs become CR LF
    // and the CRs stay. For example, "a\nb" grows by one byte to "a\r\nb".
    const char br = B.contains('\n') ? '\n' : B.contains('\r') ? '\r' : 0;
    if (!br)
        return B;
    // The returned reference points at this buffer and stays valid only until the next call on the
    // same thread.
    thread_local QByteArray out;
    out.resize(B.size() + B.count(br));
    char *o = out.data();
    for (const char c : B) {
        if (c == br) {
            *o++ = '\r';
            *o++ = '\n';
        } else
            *o++ = c;
    }
    return out;
}

// UTF-16 units of UTF-8 bytes.
qsizetype Utf16Units(const char *Data, qsizetype Size)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < Size; ++i) {
        const unsigned char c = static_cast<unsigned char>(Data[i]);
        // Each byte that is not a continuation byte starts a character, and a four-byte lead (0xF0
        // and up) stands for a surrogate pair. So "é" (C3 A9) counts 1 and any four-byte character
        // counts 2.
        if ((c & 0xC0) != 0x80)
            n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

bool WordChar(QChar C) { return C.isLetterOrNumber() || C == u'_'; }

} // namespace

TThreadedSearcher::TThreadedSearcher() = default;

TThreadedSearcher::~TThreadedSearcher()
{
    // Deleting a running searcher asks it to stop and then blocks until run has returned.
    FStopRequested = true;
    wait();
}

bool TThreadedSearcher::CheckTimeout()
{
    // A TimeoutMs of zero means no limit. The first time the elapsed time reaches the limit, the
    // search is marked timed out and stopped; later calls only report the stop.
    if (TimeoutMs != 0 && !FTimedOut && quint64(Tick() - FStartTick) >= TimeoutMs) {
        FTimedOut = true;
        FStopRequested = true;
    }
    return FStopRequested;
}

bool TThreadedSearcher::ShouldStop() const
{
    // The result limit also stops the search, as soon as enough hits have been stored from any
    // files.
    return AIProgramClosing.load() || FStopRequested || FTotalFound.load() >= MaxResults;
}

bool TThreadedSearcher::SearchBytes(const QString &FileName, const QByteArray &Bytes, const QString &SearchText,
                                    bool IsRegex, bool CaseSensitive, bool WholeWords, int Room, TSearchResults &Out,
                                    const TToolRegex *Compiled)
{
    // Returns false only for a file whose head looks binary. No room or an empty search text finds
    // nothing but still counts as searched. Room is how many more hits this file may add.
    if (Room <= 0 || SearchText.isEmpty())
        return true;
    if (IsBinaryHead(Bytes))
        return false;
    const bool bom = Bytes.startsWith("\xEF\xBB\xBF") || Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF");
    const QByteArray needle = SearchText.toUtf8();
    const bool asciiNeedle = IsAscii(needle);
    // ASCII text without line breaks that the bytes do not hold is in no
    // reading of them (UTF-8 or a single-byte code page; a NUL-free file
    // without a byte-order mark is no UTF-16), so most files end here before
    // their bytes are checked as UTF-8.
    // A UTF-8 byte-order mark changes nothing of that; UTF-16 ones do.
    const bool utf16 = Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF");
    // A quick rejection by the first occurrence only. Regular expressions, UTF-16 files and
    // needles with line breaks skip it, because their bytes need not contain the needle as
    // written.
    if (!IsRegex && !utf16 && asciiNeedle && !needle.contains('\r') && !needle.contains('\n')) {
        const qsizetype first = CaseSensitive ? FindExact(Bytes.constData(), Bytes.size(), needle, 0)
                                              : FindFolded(Bytes.constData(), Bytes.size(), needle.toLower(), 0);
        if (first < 0)
            return true;
    }
    // The byte path needs valid UTF-8 without a byte-order mark, no whole-word test and no line
    // break in the needle. A case-insensitive plain search also needs an ASCII needle, because
    // FindFolded folds only ASCII letters.
    const bool byteWay = !bom && !WholeWords && QByteArrayView(Bytes).isValidUtf8() &&
                         (IsRegex || CaseSensitive || asciiNeedle) && !needle.contains('\r') && !needle.contains('\n');
    if (!byteWay) {
        // Decoded whole, as the editor's find reads it.
        const TEncoding *enc = nullptr;
        bool detected = false;
        QString text = DecodeBytesToText(Bytes, enc, detected);
        // Very long texts, of 25 million units or more, keep their own line breaks and avoid the
        // copy that a conversion would make.
        if (text.size() < 25000000)
            text = EnsureCRLFLineBreaks(text);
        TIntegerArray found;
        if (IsRegex) {
            bool failed = false;
            FindAllRegex(0, 0, 0, found, failed, 0, false, false, !CaseSensitive, SearchText, text);
        } else
            FindAllPlain(text, SearchText, WholeWords, found, 0, 0, false, false, !CaseSensitive);
        // The found array holds four integers per hit. They fill each result in the same field
        // order as the byte path's results, and the excerpt is taken at the first of them; a
        // partial group at the end is ignored.
        for (qsizetype i = 0; i + 3 < found.size() && Room > 0; i += 4, --Room)
            Out.append({FileName, found[i], found[i + 1], found[i + 2], found[i + 3], ExcerptLineAt(text, found[i])});
        return true;
    }
    // Bytes: plain text found on the file as it is (no hit, nothing more to
    // do); hits and regular expressions on the CR LF form.
    std::unique_ptr<TToolRegex> own;
    const TToolRegex *regex = nullptr;
    QByteArray folded = needle.toLower();
    // For plain text the raw bytes are tested again before the CR LF copy is made, so a file
    // without a hit costs no conversion.
    if (!IsRegex) {
        const qsizetype first = CaseSensitive ? FindExact(Bytes.constData(), Bytes.size(), needle, 0)
                                              : FindFolded(Bytes.constData(), Bytes.size(), folded, 0);
        if (first < 0)
            return true;
    } else if (Compiled)
        regex = Compiled;
    else {
        // Without an expression compiled by Execute, one is built for this call only and freed on
        // return.
        own = std::make_unique<TToolRegex>(SearchText, !CaseSensitive);
        regex = own.get();
    }
    // Hits are found on the CR LF form so that positions and columns agree with the decoded text
    // the editor uses. A needle without line breaks matches the same bytes in either form.
    const QByteArray &conv = CrlfBytes(Bytes);
    const char *d = conv.constData();
    const qsizetype size = conv.size();
    // A running line counter over the bytes.
    qsizetype linePos = 0, lineStart = 0, unitsBefore = 0, unitsPos = 0;
    int line = 1;
    // Moves the line counter forward to To. Starts only grow, so the whole file is scanned once.
    // An LF, or a CR not followed by an LF, ends a line, so CR LF counts once.
    const auto advance = [&](qsizetype To) {
        for (; linePos < To; ++linePos) {
            const char c = d[linePos];
            if (c == '\n' || (c == '\r' && !(linePos + 1 < size && d[linePos + 1] == '\n'))) {
                ++line;
                lineStart = linePos + 1;
            }
        }
    };
    qsizetype from = 0;
    // from may equal size, so an expression can still match empty at the very end.
    while (Room > 0 && from <= size) {
        qsizetype start = -1, length = 0;
        if (regex) {
            size_t s = 0, l = 0;
            // A negative result, meaning the match limit was exceeded, ends this file with an
            // exception that SearchFile and SearchFileAt catch, skipping the file; zero means no
            // further match.
            const int r = regex->Find(d, size_t(size), size_t(from), &s, &l);
            if (r < 0)
                throw std::runtime_error("the regular expression exceeded its match limit");
            if (r == 0)
                break;
            start = qsizetype(s);
            length = qsizetype(l);
        } else {
            start = CaseSensitive ? FindExact(d, size, needle, from) : FindFolded(d, size, folded, from);
            if (start < 0)
                break;
            length = needle.size();
        }
        advance(start);
        // UTF-16 units are summed only over the bytes since the previous hit, which keeps the
        // total work linear; Position is that running count plus one.
        unitsBefore += Utf16Units(d + unitsPos, start - unitsPos);
        unitsPos = start;
        qsizetype lineEnd = lineStart;
        while (lineEnd < size && d[lineEnd] != '\r' && d[lineEnd] != '\n')
            ++lineEnd;
        QString content = QString::fromUtf8(d + lineStart, lineEnd - lineStart);
        if (lineStart == 0)
            content.prepend(QStringLiteral("..."));
        if (lineEnd >= size)
            content += QStringLiteral("...");
        // Column is one-based in UTF-16 units from the line start, and the length is in UTF-16
        // units too. A hit right after "é=" stands at column 3, not at byte column 4.
        const int column = int(Utf16Units(d + lineStart, start - lineStart)) + 1;
        const int units = int(Utf16Units(d + start, length));
        Out.append({FileName, int(unitsBefore) + 1, units, line, column, content});
        --Room;
        // An empty match moves on by one byte so the loop cannot repeat the same place; other hits
        // never overlap.
        from = start + std::max<qsizetype>(length, 1);
    }
    return true;
}

void TThreadedSearcher::FileSearched()
{
    // Every file is counted, even one that SearchFile left early; only each tenth file posts
    // progress to the main thread.
    const int n = ++FProcessedFiles;
    if (!OnProgress || n % 10 != 0)
        return;
    QString cur;
    {
        std::lock_guard g(FLock);
        cur = FCurrentFile;
    }
    // The callback is copied so the posted call does not read the member later. The posted call
    // still reaches the searcher through this, to stop it when the callback sets Stop.
    const TSearchProgressEvent progress = OnProgress;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [progress, cur, n, this] {
            bool stop = false;
            progress(cur, n, stop);
            if (stop)
                RequestStop();
        },
        Qt::QueuedConnection);
}

void TThreadedSearcher::SearchFile(const QString &FileName)
{
    // Stopping is checked before the file is read, so a file queued after the limit or the timeout
    // is passed over.
    CheckTimeout();
    if (ShouldStop())
        return;
    {
        std::lock_guard g(FLock);
        FCurrentFile = FileName;
    }
    try {
        // The thread's own buffer keeps its memory from file to file.
        thread_local QByteArray bytes;
        // A negative read result is counted in FSkippedLarge, which the completion reports; any
        // result of zero or less leaves the file unsearched.
        const int r = ReadToolFile(FileName, AIMaxSearchFileSize, bytes);
        if (r < 0)
            ++FSkippedLarge;
        if (r <= 0)
            return;
        // With an expression that failed to compile, files are still read and counted but find
        // nothing.
        if (FRegexBad)
            return; // a bad expression finds nothing
        TSearchResults found;
        // Room is what is left of the limit when the file starts. Other workers may add hits in
        // the meantime, so the limit is checked again under the lock below.
        SearchBytes(FileName, bytes, SearchText, IsRegex, CaseSensitive, WholeWordsOnly,
                    MaxResults - FTotalFound.load(), found, FRegex.get());
        if (found.isEmpty())
            return;
        std::lock_guard g(FLock);
        for (const TSearchResult &r : found) {
            if (FTotalFound.load() >= MaxResults)
                break;
            FResults.append(r);
            ++FTotalFound;
        }
    } catch (...) {
        // unreadable or unsearchable: skipped, still counted
    }
}

void TThreadedSearcher::run()
{
    QString failure;
    try {
        Execute();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    // An interruption request drops the completion entirely, so no callback runs for this search.
    if (!OnCompleted || isInterruptionRequested())
        return;
    // Sorted as listed, each file's hits in order, so the answer is the same
    // every time.
    QHash<QString, int> order;
    // Each given file's index in the order it was queued; results for names not in the list sort
    // last.
    for (int i = 0; i < FOrder.size(); ++i)
        order.insert(FOrder[i], i);
    const bool byList = !SpecificFiles.isEmpty();
    TSearchResults results;
    {
        std::lock_guard g(FLock);
        results = FResults;
    }
    // Listed files keep their listed order. Walked files sort by name ignoring case, with a
    // case-sensitive compare breaking ties so that names differing only in case never mix. Inside
    // a file, hits keep their position order.
    std::stable_sort(results.begin(), results.end(), [&order, byList](const TSearchResult &A, const TSearchResult &B) {
        if (byList) {
            const int a = order.value(A.FileName, INT_MAX), b = order.value(B.FileName, INT_MAX);
            if (a != b)
                return a < b;
        } else if (A.FileName != B.FileName) {
            const int c = QString::compare(A.FileName, B.FileName, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : A.FileName < B.FileName;
        }
        return A.Position < B.Position;
    });
    const int total = FTotalFound, processed = FProcessedFiles, excluded = FExcludedFiles, notFound = FNotFoundFiles,
              large = FSkippedLarge;
    const bool hit = total >= MaxResults, timedOut = FTimedOut;
    const TSearchCompletedEvent done = OnCompleted;
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is nothing to receive the queued call, so the results
    // are dropped.
    if (!app)
        return;
    // The completion runs on the main thread with copies of every value it needs.
    QMetaObject::invokeMethod(
        app, [=] { done(results, total, processed, excluded, hit, notFound, timedOut, large, failure); },
        Qt::QueuedConnection);
}

void TThreadedSearcher::Execute()
{
    // Counters are reset here on the search thread, before the timeout clock starts.
    FResults.clear();
    FTotalFound = 0;
    FProcessedFiles = 0;
    FExcludedFiles = 0;
    FNotFoundFiles = 0;
    FStartTick = Tick();
    // A stop before any work still reaches run's completion, with zero counts.
    if (AIProgramClosing.load() || FStopRequested)
        return; // answered as stopped by the completion
    if (IsRegex) {
        try {
            // The expression is compiled once and passed to every file's search. A compile failure
            // is not a failure of the search; it only sets FRegexBad.
            FRegex = std::make_unique<TToolRegex>(SearchText, !CaseSensitive);
        } catch (const std::exception &) {
            FRegexBad = true;
        }
    }
    FNeedle = SearchText.toUtf8();
    FFoldedNeedle = FNeedle.toLower();
    // FQuickReject marks a plain ASCII needle without line breaks. Only in that case does
    // SearchFileAt drop a file by its raw bytes before building its path.
    FQuickReject = !IsRegex && !SearchText.isEmpty() && IsAscii(FNeedle) && !FNeedle.contains('\r') &&
                   !FNeedle.contains('\n');
    if (SpecificFiles.isEmpty()) {
        // Both paths use MaxThreads capped at four, or one thread when parallel search is off.
        WalkAndSearch(UseParallel ? std::max(1, std::min(MaxThreads, 4)) : 1);
        return;
    }

    // Given files: the private pool of up to MaxThreads workers takes them
    // in their order.
    std::mutex qLock;
    std::condition_variable qWake;
    std::deque<QString> queue;
    bool listingDone = false;
    const int workers = UseParallel ? std::max(1, std::min(MaxThreads, 4)) : 1;
    std::vector<std::thread> pool;
    const auto work = [&] {
        for (;;) {
            QString file;
            {
                std::unique_lock l(qLock);
                // Workers sleep until a file is queued or the listing is over. They leave only
                // once the queue is empty and the listing is done, so every queued file is taken.
                qWake.wait(l, [&] { return !queue.empty() || listingDone; });
                if (queue.empty())
                    return;
                file = std::move(queue.front());
                queue.pop_front();
            }
            // After a stop the remaining files are still taken off the queue, unsearched and
            // uncounted, so that the workers reach their exit condition.
            if (ShouldStop())
                continue; // drained without work
            SearchFile(file);
            FileSearched();
        }
    };
    for (int i = 0; i < workers; ++i)
        pool.emplace_back(work);
    // notify_one is enough here, because each queued file needs only one worker.
    const auto push = [&](const QString &File) {
        {
            std::lock_guard l(qLock);
            queue.push_back(File);
        }
        qWake.notify_one();
    };
    // Marks the listing done, wakes every worker and joins them all. It must run on every exit,
    // because a joinable std::thread destroyed at the end of its scope terminates the program.
    const auto finishPool = [&] {
        {
            std::lock_guard l(qLock);
            listingDone = true;
        }
        qWake.notify_all();
        for (std::thread &t : pool)
            t.join();
    };
    try {
        for (const QString &name : SpecificFiles) {
            if (ShouldStop())
                break;
            // Empty names and names that are not regular files count as not found. Only accepted
            // names enter FOrder, which run uses for sorting.
            if (!name.isEmpty() && IsRegularToolFile(name)) {
                FOrder << name;
                push(name);
            } else
                ++FNotFoundFiles;
        }
    } catch (...) {
        // On an exception the workers are joined before it goes on to run.
        finishPool();
        throw;
    }
    finishPool();
}

namespace {

// The record layout that getdents64 writes: d_reclen gives the distance to the next record, and
// d_name is a NUL-terminated name of variable length.
struct TDirent64
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

} // namespace

void TThreadedSearcher::SearchFileAt(int Folder, const char *Name, const std::string &Path)
{
    // The path is made into a QString only when it is needed, for progress or after the quick
    // test, since most files are dropped before that.
    const auto pathText = [&Path] { return QFile::decodeName(QByteArray::fromRawData(Path.data(), qsizetype(Path.size()))); };
    if (OnProgress) {
        const QString name = pathText();
        std::lock_guard g(FLock);
        FCurrentFile = name;
    }
    try {
        // The thread's own buffer keeps its memory from file to file.
        thread_local QByteArray bytes;
        // The file is opened by its name relative to the open folder Folder, not by its full path.
        const int r = ReadToolFileAt(Folder, Name, AIMaxSearchFileSize, bytes);
        if (r < 0)
            ++FSkippedLarge;
        if (r <= 0 || FRegexBad)
            return; // a bad expression finds nothing
        // Most files do not hold a plain ASCII text: those end here, before
        // their path is made a string (the same test SearchBytes starts with).
        if (FQuickReject && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
            const qsizetype first = CaseSensitive ? FindExact(bytes.constData(), bytes.size(), FNeedle, 0)
                                                  : FindFolded(bytes.constData(), bytes.size(), FFoldedNeedle, 0);
            if (first < 0)
                return;
        }
        TSearchResults found;
        SearchBytes(pathText(), bytes, SearchText, IsRegex, CaseSensitive, WholeWordsOnly,
                    MaxResults - FTotalFound.load(), found, FRegex.get());
        if (found.isEmpty())
            return;
        std::lock_guard g(FLock);
        for (const TSearchResult &r : found) {
            if (FTotalFound.load() >= MaxResults)
                break;
            FResults.append(r);
            ++FTotalFound;
        }
    } catch (...) {
        // unreadable or unsearchable: skipped, still counted
    }
}

// The folders are read by the workers of the private pool, which search the
// files of a folder while it is open (links to folders are not entered, so a
// loop of links cannot trap the walk); only folders pass between them.
void TThreadedSearcher::WalkAndSearch(int Workers)
{
    // No file types, or a single "*.*" or "*", means every file; in that case no path string is
    // built for a mask test.
    const QString masks = FileTypes.isEmpty() ? QStringLiteral("*.*") : FileTypes.join(u';');
    const bool all = masks == u"*.*" || masks == u"*";
    const QStringList filters = RespectExcludes ? ExcludeFilters : QStringList();
    const QString root = ProjectRootFolder;
    const QString rootNoSlash = ExcludeTrailingSlash(root);

    // Sub-folders are opened from their open parent folder while a few are
    // kept open, else by their path.
    std::atomic<int> keptOpen{0};
    // A folder waiting on the shared stack. A Parent that is still open lets it be opened by name
    // with openat; NameAt is the offset of its own name inside Path.
    struct TFolder
    {
        std::string Path; // without a trailing "/" ("" the file system's root)
        bool Filter = false; // the project's exclude filters apply
        std::shared_ptr<TToolOpenFolder> Parent; // open, with the name at NameAt
        size_t NameAt = 0;
    };
    std::mutex qLock;
    std::condition_variable qWake;
    std::vector<TFolder> folders;
    // Pushed in reverse, so the back of the stack, which workers take first, is the first listed
    // directory.
    for (auto it = Directories.crbegin(); it != Directories.crend(); ++it) {
        const QString folder = ExcludeTrailingSlash(*it);
        const QByteArray bytes = QFile::encodeName(folder);
        // Exclude filters apply only when they are asked for and only to folders under the project
        // root, tested as a prefix of the folder with a trailing slash.
        const bool filter = !filters.isEmpty() && !root.isEmpty() && IncludeTrailingSlash(folder).startsWith(root);
        folders.push_back({std::string(bytes.constData(), size_t(bytes.size())), filter});
    }
    // busy counts the workers holding a folder. An empty stack with busy at zero means no more
    // folders can appear, and that ends the walk.
    int busy = 0;
    bool quit = false;
    const auto work = [&] {
        // Buffers owned by each worker: 64 KiB for directory records, the sub-folders of the
        // current folder and a reused path string.
        std::vector<char> buffer(64 * 1024);
        std::vector<TFolder> found;
        std::string path;
        int seen = 0;
        for (;;) {
            TFolder folder;
            {
                std::unique_lock l(qLock);
                // A worker waits while the stack is empty but another worker is still listing a
                // folder that may push sub-folders.
                qWake.wait(l, [&] { return !folders.empty() || busy == 0 || quit; });
                if (folders.empty() || quit)
                    return;
                folder = std::move(folders.back());
                folders.pop_back();
                ++busy;
            }
            found.clear();
            bool stop = false;
            // The folder is opened relative to its kept parent when there is one, else by its full
            // path, with the empty path standing for the root "/". A folder that fails to open is
            // skipped.
            const int fd = folder.Parent ? openat(folder.Parent->Fd(), folder.Path.c_str() + folder.NameAt,
                                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                         : open(folder.Path.empty() ? "/" : folder.Path.c_str(),
                                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The parent reference is dropped right after opening, so the parent folder can close
            // once its last waiting child has been opened.
            folder.Parent.reset();
            std::shared_ptr<TToolOpenFolder> self;
            bool keep = fd >= 0;
            while (fd >= 0 && !stop) {
                // Records are read in batches until getdents64 returns zero at the end, or a
                // negative value on an error; either one ends the folder.
                const long got = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
                if (got <= 0)
                    break;
                for (long off = 0; off < got && !stop;) {
                    const auto *e = reinterpret_cast<const TDirent64 *>(buffer.data() + off);
                    off += e->d_reclen;
                    const char *n = e->d_name;
                    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                        continue;
                    path.assign(folder.Path);
                    path += '/';
                    path += n;
                    const unsigned char type = ToolEntryKind(fd, n, e->d_type);
                    if (!type)
                        continue;
                    if (type == DT_DIR) {
                        if (Recursive) {
                            // The current folder is shared at its first sub-folder. When Keep
                            // gives null, for example because enough folders are already kept
                            // open, this folder's sub-folders are opened by path and no further
                            // attempt is made.
                            if (keep && !self) {
                                self = TToolOpenFolder::Keep(fd, keptOpen);
                                keep = self != nullptr;
                            }
                            // Each sub-folder inherits the filter flag, and its name starts one
                            // byte after the parent path, past the '/'.
                            found.push_back({path, folder.Filter, self, folder.Path.size() + 1});
                        }
                        continue;
                    }
                    // The clock is read only on every sixteenth file, to keep the cost low; the
                    // result limit and the stop request are checked for every file.
                    if ((++seen & 15) == 0)
                        CheckTimeout();
                    if (ShouldStop()) {
                        stop = true;
                        break;
                    }
                    // A QString path is built only when a mask or the exclude filters must test
                    // it; excluded files are counted and not searched.
                    if (!all || folder.Filter) {
                        const QString p =
                            QFile::decodeName(QByteArray::fromRawData(path.data(), qsizetype(path.size())));
                        if (!all && !MatchesMaskList(p, masks, true))
                            continue;
                        if (folder.Filter && MatchesAnyFilter(p, filters, rootNoSlash)) {
                            ++FExcludedFiles;
                            continue;
                        }
                    }
                    SearchFileAt(fd, n, path);
                    FileSearched();
                }
            }
            // A folder shared as self stays open for its sub-folders; any other folder is closed
            // here.
            if (fd >= 0 && !self)
                close(fd);
            self.reset(); // closed by the last sub-folder opened from it
            std::lock_guard l(qLock);
            // Depth first, each folder's sub-folders in the order found.
            for (auto it = found.rbegin(); it != found.rend(); ++it)
                folders.push_back(std::move(*it));
            // Sub-folders are pushed under the same lock before busy drops, so a waiting worker
            // never sees an empty stack with busy at zero too early. A stop by any worker ends all
            // workers at their next take.
            --busy;
            if (stop || ShouldStop())
                quit = true;
            // Every waiter is woken, because new folders and the end condition may both have
            // arrived.
            qWake.notify_all();
        }
    };
    std::vector<std::thread> pool;
    // The calling thread works too, so Workers threads search in all, and all are joined before
    // return.
    for (int i = 1; i < Workers; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();
}

TThreadedSearcher *StartContentSearch(const QString &SearchText, bool IsRegex, bool CaseSensitive, int TimeoutSeconds,
                                      const QStringList &SpecificFiles, const TSearchCompletedEvent &OnCompleted,
                                      const TSearchProgressEvent &OnProgress, int MaxDepth, bool Recursive,
                                      bool RespectExcludes, int MaxResults, const QStringList &FileTypes,
                                      const QStringList &Directories, bool WholeWordsOnly)
{
    // The caller gets the running searcher and owns it, and deleting it waits for the search to
    // end. A negative timeout becomes zero, which means no limit.
    auto *s = new TThreadedSearcher;
    s->SearchText = SearchText;
    s->IsRegex = IsRegex;
    s->CaseSensitive = CaseSensitive;
    s->TimeoutMs = quint32(std::max(TimeoutSeconds, 0)) * 1000u;
    s->SpecificFiles = SpecificFiles;
    s->OnCompleted = OnCompleted;
    s->OnProgress = OnProgress;
    s->MaxDepth = MaxDepth;
    s->Recursive = Recursive;
    s->RespectExcludes = RespectExcludes;
    s->MaxResults = MaxResults;
    s->FileTypes = FileTypes;
    s->Directories = Directories;
    s->WholeWordsOnly = WholeWordsOnly;
    s->start();
    return s;
}

void TruncateAroundMatch(const QString &Line, const QString &SearchText, int MaxLineLength, QString &Text, bool IsRegex)
{
    // Text may be the same string as Line, since FormatSearchResults passes it that way; each
    // branch builds its value before assigning it.
    const int L = int(Line.size()), M = MaxLineLength;
    if (M >= L) {
        Text = Line;
        return;
    }
    // P is the one-based start of the match in Line, or zero when there is none; len falls back to
    // the length of the search text.
    int P = 0, len = int(SearchText.size());
    bool plain = !IsRegex;
    if (IsRegex) {
        try {
            TArrayOfArrayOfInteger offsets;
            TArrayOfArrayOfString matches;
            // The expression's first offset is taken as P and its first match text gives the
            // length. If the call throws, a plain search is used instead.
            RegexAllMatches(Line, SearchText, true, offsets, matches);
            if (!offsets.isEmpty() && !offsets[0].isEmpty()) {
                P = offsets[0][0];
                len = int(matches[0].value(0).size());
            }
        } catch (...) {
            plain = true;
        }
    }
    if (plain)
        P = int(Line.indexOf(SearchText)) + 1;
    const QString suffix = QStringLiteral(" [truncated from %1 chars]").arg(L);
    const int S = int(suffix.size());
    // Without a match the head of the line is kept, cut so that it and the suffix together fit
    // MaxLineLength.
    if (P <= 0) {
        Text = Line.left(std::max(M - S, 0)) + suffix;
        return;
    }
    // Otherwise a window of half the remaining room is kept on each side of the match. For L 300,
    // M 100, a 27-char suffix and a 6-char match at 150: half is 33, from 117, to 188, and 72
    // chars plus the suffix makes 99.
    const int half = (M - S - len) / 2;
    const int from = std::max(P - half, 1);
    int to = std::min(P + len + half - 1, L);
    // A window that still exceeds the room is cut on the right.
    if (S + (to - from + 1) > M)
        to = from + M - S - 1;
    Text = (from > 1 ? QStringLiteral("...") : QString()) + Line.mid(from - 1, std::max(to - from + 1, 0)) +
           (to < L ? QStringLiteral("...") : QString()) + suffix;
}

void FormatSearchResults(const TSearchResults &Results, int MaxShow, bool HitLimit, QString &Text, bool IsRegex,
                         const QString &SearchText, int MaxLineLength, int NotFoundCount)
{
    if (Results.isEmpty()) {
        Text = QStringLiteral("No matches found.");
        return;
    }
    QString t;
    const int n = std::min(int(Results.size()), MaxShow);
    for (int i = 0; i < n; ++i) {
        const TSearchResult &r = Results[i];
        // Lines are trimmed before truncation, so leading indentation does not use up
        // MaxLineLength.
        QString content = r.LineContent.trimmed();
        if (!SearchText.isEmpty())
            TruncateAroundMatch(content, SearchText, MaxLineLength, content, IsRegex);
        t += QStringLiteral("File: %1").arg(r.FileName) + CRLF +
             QStringLiteral("Line: %1, Column: %2").arg(r.LineNumber).arg(r.ColumnNumber) + CRLF + content + CRLF + CRLF;
    }
    if (MaxShow < Results.size())
        t += QStringLiteral("Showing %1 of %2 total matches. Refine your search for more specific results.")
                 .arg(n)
                 .arg(Results.size()) +
             CRLF;
    if (HitLimit)
        t += QStringLiteral("Note: Search stopped after reaching the maximum result limit. Consider using a more specific search query.") +
             CRLF;
    if (NotFoundCount > 0)
        t += CRLF + (NotFoundCount == 1 ? QStringLiteral("1 file was not found.")
                                        : QStringLiteral("%1 files were not found.").arg(NotFoundCount)) +
             CRLF;
    Text = t;
}

void SearchContentAsync(const QString &SearchText, bool IsRegex, bool CaseSensitive, const QString &Key,
                        int MaxLineLength, const QStringList &Files, int MaxDepth, int TimeoutSeconds, int MaxResults,
                        const QStringList &FilenamePatterns, const QStringList &Directories,
                        const TContentSearchCompletedCallback &OnCompleted)
{
    const QString head = QStringLiteral("# Content Search Results") + CRLF;
    // An empty search text is reported as a failed call, before any path is resolved.
    if (SearchText.isEmpty()) {
        OnCompleted(head + QStringLiteral("Empty search text provided. Please specify a search term.") + CRLF, false);
        return;
    }
    const QString base = AIToolBaseFolder();
    bool noBase = false;
    QStringList files, folders;
    QString missing;
    for (const QString &f : Files) {
        // Blank entries keep their place as empty names, which the searcher counts as not found.
        if (f.trimmed().isEmpty()) {
            files << QString();
            continue;
        }
        // Refused paths become empty without setting noBase. Any other path that does not resolve
        // sets noBase, which selects the no-project message below.
        const QString r = IsRefusedToolPath(f) ? QString() : ResolveAIToolPath(f, base);
        if (r.isEmpty() && !IsRefusedToolPath(f))
            noBase = true;
        files << (r.isEmpty() ? QString() : NormalizeLocalPath(r));
    }
    // Folders are searched only when no files are given. No directories means one empty entry,
    // which is passed to ResolveAIToolFolder together with the base folder.
    if (Files.isEmpty()) {
        const QStringList dirs = Directories.isEmpty() ? QStringList{QString()} : Directories;
        for (const QString &d : dirs) {
            const QString r = IsRefusedToolPath(d) ? QString() : ResolveAIToolFolder(d, base);
            if (r.isEmpty() && !IsRefusedToolPath(d)) {
                noBase = true;
                continue;
            }
            const QString full = r.isEmpty() ? r : IncludeTrailingSlash(NormalizeLocalPath(r));
            // Names that do not resolve to an existing folder are collected in missing, quoted as
            // the caller gave them, or as resolved when the caller's name was blank.
            if (!full.isEmpty() && QFileInfo(full).isDir())
                folders << full;
            else
                missing += (missing.isEmpty() ? QString() : QStringLiteral(", ")) + u'"' +
                           (d.trimmed().isEmpty() ? full : d) + u'"';
        }
    }
    bool anyFile = false;
    for (const QString &f : files)
        anyFile = anyFile || !f.isEmpty();
    // With nothing to search, the answer still counts as a success. It gives the no-project
    // message when a path could not resolve, and the missing folders otherwise.
    if (folders.isEmpty() && !anyFile) {
        OnCompleted(head + (noBase ? QStringLiteral("No project is open and no file is currently active. Open a project or file first.")
                                   : QStringLiteral("Directory not found: ") + missing) +
                        CRLF,
                    true);
        return;
    }
    if (!missing.isEmpty())
        missing.prepend(QStringLiteral("Directory not found (skipped): "));
    // The completion owns nothing of the searcher but its address; the
    // registry frees it after the callback has run.
    auto searcher = std::make_shared<TThreadedSearcher *>(nullptr);
    // The completion is built before the searcher exists, so it reads the searcher's address from
    // a shared slot that is filled in just below.
    const TSearchCompletedEvent done = [=](const TSearchResults &Results, int Total, int Processed, int, bool HitLimit,
                                           int NotFound, bool TimedOut, int SkippedLarge, const QString &Failure) {
        TThreadedSearcher *s = *searcher;
        // When the program is closing, the searcher is only released and no answer is given.
        if (AIProgramClosing.load()) {
            ReleaseContentSearch(s);
            return;
        }
        QString text;
        bool ok = true;
        // A failure from run outranks a timeout, and a timeout outranks results. The size and
        // missing-folder notes are added only to answers marked as success.
        if (!Failure.isEmpty()) {
            text = QStringLiteral("Error: Tool call failed: ") + Failure +
                   QStringLiteral(". Check the parameter values/types and retry.");
            ok = false;
        } else if (TimedOut)
            text = head + QStringLiteral("Search timed out after %1 seconds. Please try a more specific search.").arg(TimeoutSeconds) + CRLF;
        else if (Total >= 1 && !Results.isEmpty())
            FormatSearchResults(Results, MaxResults, HitLimit, text, IsRegex, SearchText, MaxLineLength, NotFound);
        else {
            text = head + QStringLiteral("No matches found for \"") + SearchText + u'"' + CRLF;
            if (Processed > 0)
                text += QStringLiteral("Searched %1 files.").arg(Processed) + CRLF;
            if (NotFound > 0)
                text += CRLF + (NotFound == 1 ? QStringLiteral("1 file was not found.")
                                              : QStringLiteral("%1 files were not found.").arg(NotFound)) +
                        CRLF;
        }
        if (ok && SkippedLarge > 0)
            text += QStringLiteral("Skipped %1 file(s) larger than 64 MiB.").arg(SkippedLarge) + CRLF;
        if (ok && !missing.isEmpty())
            text += CRLF + missing + CRLF;
        OnCompleted(text, ok);
        ReleaseContentSearch(s);
    };
    TThreadedSearcher *s = new TThreadedSearcher;
    *searcher = s;
    s->SearchText = SearchText;
    s->IsRegex = IsRegex;
    s->CaseSensitive = CaseSensitive;
    s->TimeoutMs = quint32(std::max(TimeoutSeconds, 0)) * 1000u;
    // The file list is used only when it names at least one file; otherwise the resolved folders
    // are walked.
    s->SpecificFiles = anyFile ? files : QStringList();
    s->OnCompleted = done;
    s->MaxDepth = MaxDepth;
    // Recursion and exclude filters are always on for this tool. Filters apply only under the
    // project root taken from the hooks, which gets a trailing slash to fit the prefix test in
    // WalkAndSearch.
    s->Recursive = true;
    s->RespectExcludes = true;
    s->MaxResults = MaxResults;
    s->FileTypes = FilenamePatterns;
    s->Directories = folders;
    s->ProjectRootFolder = AIToolRoundHooks.ProjectRoot ? AIToolRoundHooks.ProjectRoot() : QString();
    if (!s->ProjectRootFolder.isEmpty())
        s->ProjectRootFolder = IncludeTrailingSlash(s->ProjectRootFolder);
    s->ExcludeFilters = AIToolExcludeFilters();
    // The searcher is registered under Key before it starts, so the registry already holds it by
    // the time its completion can run.
    RegisterContentSearch(s, Key);
    s->start();
}
