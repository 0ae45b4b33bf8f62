#include "easystrings.h"

#include "cp1252.h"
#include "easyutils.h"
#include "easywrap.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include <sys/mman.h>
#include <cstring>

namespace {

// The windows-1252 byte of C, or -1 when it has none.
int AnsiByte(char16_t c)
{
    return Cp1252::FromUnicode(c);
}

bool IsAsciiUnits(const char16_t *s, qsizetype n)
{
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= s[i];
    return any < 0x80;
}

bool IsAscii(const uchar *s, qsizetype n)
{
    uchar any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= s[i];
    return any < 0x80;
}

// Whether [S, S + N) is well-formed UTF-8: no overlong form, no encoded
// surrogate, nothing above U+10FFFF, no sequence cut short.
bool IsWellFormedUtf8(const uchar *s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        // ASCII eight bytes at a time.
        for (uint64_t w; i + 8 <= n; i += 8) {
            std::memcpy(&w, s + i, 8);
            if (w & 0x8080808080808080ull)
                break;
        }
        if (i >= n)
            break;
        const uchar c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if ((c & 0xF0) == 0xE0)
            len = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4;
        else
            return false;
        if (n - i < len)
            return false;
        uint32_t cp = c & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            const uchar d = s[i + k];
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            return false;
        if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            return false;
        i += len;
    }
    return true;
}

// UTF-16 units of well-formed UTF-8: one per sequence, two for four bytes.
qsizetype Utf16Length(const uchar *s, qsizetype n)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < n; ++i)
        units += ((s[i] & 0xC0) != 0x80) + (s[i] >= 0xF0);
    return units;
}

// Decodes a line of windows-1252 bytes or of well-formed UTF-8 (Utf8) into
// Out, which has room for it.
void DecodeBytesLine(const uchar *s, qsizetype n, bool utf8, char16_t *out)
{
    if (!utf8) {
        uchar any = 0;
        for (qsizetype i = 0; i < n; ++i) {
            out[i] = s[i];
            any |= s[i];
        }
        if (any >= 0x80)
            for (qsizetype i = 0; i < n; ++i)
                if (s[i] >= 0x80 && s[i] < 0xA0)
                    out[i] = Cp1252::High[s[i] - 0x80];
        return;
    }
    for (qsizetype i = 0; i < n;) {
        const uchar c = s[i];
        if (c < 0x80) {
            *out++ = c;
            ++i;
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (c < 0xF0) {
            *out++ = char16_t(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        } else {
            const uint32_t cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6)
                                | (s[i + 3] & 0x3F);
            *out++ = char16_t(0xD7C0 + (cp >> 10));
            *out++ = char16_t(0xDC00 | (cp & 0x3FF));
            i += 4;
        }
    }
}

// The index of the first surrogate without its partner, or -1.
qsizetype LoneSurrogateAt(const char16_t *s, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// Writes S as UTF-8 to Out (room for three bytes a unit); the bytes
// written, or -1 at a lone surrogate.
qsizetype EncodeUtf8(const char16_t *s, qsizetype n, char *out)
{
    char *q = out;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            *q++ = char(c);
        } else if (c < 0x800) {
            *q++ = char(0xC0 | (c >> 6));
            *q++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *q++ = char(0xE0 | (c >> 12));
            *q++ = char(0x80 | ((c >> 6) & 0x3F));
            *q++ = char(0x80 | (c & 0x3F));
        } else if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            const uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
            *q++ = char(0xF0 | (cp >> 18));
            *q++ = char(0x80 | ((cp >> 12) & 0x3F));
            *q++ = char(0x80 | ((cp >> 6) & 0x3F));
            *q++ = char(0x80 | (cp & 0x3F));
            ++i;
        } else {
            return -1;
        }
    }
    return q - out;
}

// Whether a text of Size bytes that starts with Head is UTF-16: little- or
// big-endian by its byte-order mark (MarkBytes 2), or little-endian without
// one when Head leaves no doubt (MarkBytes 0). Either way the size is even.
bool IsUtf16Text(QByteArrayView head, qint64 size, TEasyTextEncoding &encoding, qsizetype &markBytes)
{
    if (size < 0 || size % 2 != 0)
        return false;
    const auto *h = reinterpret_cast<const uchar *>(head.data());
    markBytes = 2;
    if (head.size() >= 2 && h[0] == 0xFF && h[1] == 0xFE) {
        encoding = TEasyTextEncoding::teUtf16LE;
        return true;
    }
    if (head.size() >= 2 && h[0] == 0xFE && h[1] == 0xFF) {
        encoding = TEasyTextEncoding::teUtf16BE;
        return true;
    }
    markBytes = 0;
    encoding = TEasyTextEncoding::teUtf16LE;
    return IsUnicodeText(QByteArray::fromRawData(head.data(), std::min<qsizetype>(head.size(), 256)));
}

QString DecodeUtf16(const char *bytes, qsizetype n, bool bigEndian)
{
    QString s(n / 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = 0; i + 1 < n; i += 2) {
        const uchar a = uchar(bytes[i]), b = uchar(bytes[i + 1]);
        out[i / 2] = bigEndian ? char16_t((a << 8) | b) : char16_t(a | (b << 8));
    }
    return s;
}

const char *BreakChars(TEasyLineBreak lb)
{
    switch (lb) {
    case TEasyLineBreak::lbCR:
        return "\r";
    case TEasyLineBreak::lbLF:
        return "\n";
    case TEasyLineBreak::lbCRLF:
        break;
    }
    return "\r\n";
}

// Calls f(begin, end, break kind or -1) for each line of Text; returns
// whether the text ends with a break and the kind of the first break (or -1).
template <typename F>
bool SplitLines(const QString &text, int &firstBreak, F f)
{
    firstBreak = -1;
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    bool endsWithBreak = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        const qsizetype end = i;
        int kind = c == u'\n' ? int(TEasyLineBreak::lbLF) : int(TEasyLineBreak::lbCR);
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') {
            ++i;
            kind = int(TEasyLineBreak::lbCRLF);
        }
        f(start, end, kind);
        if (firstBreak < 0)
            firstBreak = kind;
        start = i + 1;
        endsWithBreak = start == n;
    }
    if (start < n)
        f(start, n, -1);
    return endsWithBreak;
}

// The kind of the text's first line break, or -1.
int FirstBreakKind(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return int(TEasyLineBreak::lbLF);
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? int(TEasyLineBreak::lbCRLF) : int(TEasyLineBreak::lbCR);
    }
    return -1;
}

} // namespace

// A line costs this much besides its text and codes; keep it small.
static_assert(sizeof(TEasyStringItem) <= 24);

// ----------------------------------------------------------------- cell pool

namespace {

// Short line blocks live in cells of 64 KiB slabs, one cell size (a multiple
// of 4 bytes) per slab, with no per-cell header: a cell's slab, and so its
// size, follows from its address because slabs are aligned to their size.
// Slabs come from 16 MiB regions of huge pages mapped once; a slab whose
// cells are all free gives its pages back to the system and waits for
// reuse. Blocks of text without codes and blocks with codes take slabs of
// their own: highlighting moves every line from the first kind to the
// second in line order, which empties the first kind's slabs one after the
// other instead of leaving holes all over slabs that the second kind shares.
constexpr size_t kSlabBytes = size_t(64) * 1024;
constexpr size_t kSlabHeader = 64;
constexpr size_t kCellGrain = 4;
constexpr size_t kMinCell = 8;  // room for the free-list link
constexpr size_t kMaxCell = 1024;
constexpr size_t kRegionSlabs = 256;  // 16 MiB regions
constexpr size_t kGiveBackBatch = 64;  // empty slabs given back together
constexpr size_t kResidentSpares = 32;

struct Slab {
    Slab *prev = nullptr;  // neighbours in the list of slabs of this size
    Slab *next = nullptr;  // that have a free cell
    char *freeCells = nullptr;
    uint32_t cellSize = 0;
    uint32_t live = 0;
    uint32_t bump = 0;  // offset of the first cell never handed out
    bool listed = false;
    bool coded = false;  // for blocks with codes
    bool emptied = false;  // retired by a release of many cells
    bool leased = false;  // handing out cells to one thread without the lock
};
static_assert(sizeof(Slab) <= kSlabHeader);

class CellPool
{
public:
    // Never destroyed: lines of static objects may outlive every other static.
    static CellPool &Instance()
    {
        static CellPool *pool = new CellPool;
        return *pool;
    }
    static size_t CellSize(const void *cell) { return SlabOf(cell)->cellSize; }
    static size_t CellSizeFor(size_t bytes)
    {
        return std::max(kMinCell, (bytes + kCellGrain - 1) / kCellGrain * kCellGrain);
    }

    // A thread that makes many lines at once (a part of a text loading)
    // takes slabs of its own while the lease lasts: it hands out their
    // cells without the lock, so that loading threads do not queue at it.
    // The cells of leased slabs go only to lines of that thread's load;
    // one freed meanwhile (a load failing) waits in its slab's free list
    // until the lease ends and the slab is shared again.
    struct TLease
    {
        Slab *Slabs[2][kMaxCell / kCellGrain + 1] = {};
    };
    static TLease *&CurrentLease()
    {
        static thread_local TLease *lease = nullptr;
        return lease;
    }
    void EndLease(TLease &lease)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        for (auto &slabs : lease.Slabs)
            for (Slab *&s : slabs) {
                if (!s)
                    continue;
                s->leased = false;
                if (s->live == 0)
                    Retire(s);
                else if (s->freeCells || kSlabHeader + s->bump + s->cellSize <= kSlabBytes)
                    Link(s);
                s = nullptr;
            }
    }

    void *Allocate(size_t cellSize, bool coded)
    {
        if (TLease *lease = CurrentLease()) {
            Slab *&s = lease->Slabs[coded][cellSize / kCellGrain];
            if (!s || kSlabHeader + s->bump + s->cellSize > kSlabBytes) {
                // The full slab stays unlisted, as a full shared one does;
                // its cells freed later list it again.
                std::lock_guard<std::mutex> lock(FMutex);
                if (s) {
                    s->leased = false;
                    if (s->live == 0)
                        Retire(s);
                    else if (s->freeCells)
                        Link(s);
                }
                s = NewSlab(uint32_t(cellSize), coded);
                s->leased = true;
            }
            char *cell = reinterpret_cast<char *>(s) + kSlabHeader + s->bump;
            s->bump += s->cellSize;
            ++s->live;
            return cell;
        }
        std::lock_guard<std::mutex> lock(FMutex);
        Slab *&head = Head(cellSize, coded);
        if (!head)
            Link(NewSlab(uint32_t(cellSize), coded));
        Slab *s = head;
        char *cell;
        if (s->freeCells) {
            cell = s->freeCells;
            std::memcpy(&s->freeCells, cell, sizeof(char *));
        } else {
            cell = reinterpret_cast<char *>(s) + kSlabHeader + s->bump;
            s->bump += s->cellSize;
        }
        ++s->live;
        if (!s->freeCells && kSlabHeader + s->bump + s->cellSize > kSlabBytes)
            Unlink(s);
        return cell;
    }

    void Release(void *p)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        ReleaseLocked(p);
    }

    // Many cells under one lock (a document closing). The slabs count
    // their cells first: a slab that empties goes whole, without a link
    // written into each of its cells.
    void ReleaseMany(void *const *cells, size_t n)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // No pages go back before the whole batch is through: a slab given
        // back reads as zeros, and a later cell of that slab in this batch
        // would then retire it a second time (two stores sharing its cells).
        FInBatch = true;
        for (size_t i = 0; i < n; ++i)
            --SlabOf(cells[i])->live;
        for (size_t i = 0; i < n; ++i) {
            char *cell = static_cast<char *>(cells[i]);
            Slab *s = SlabOf(cell);
            if (s->live > 0 || s->leased) {
                std::memcpy(cell, &s->freeCells, sizeof(char *));
                s->freeCells = cell;
                if (!s->listed && !s->leased)
                    Link(s);
            } else if (!s->emptied) {
                s->emptied = true;
                Retire(s);
            }
        }
        FInBatch = false;
        if (FPendingGiveBack.size() >= kGiveBackBatch)
            GiveBackPending();
    }

private:
    void ReleaseLocked(void *p)
    {
        char *cell = static_cast<char *>(p);
        Slab *s = SlabOf(cell);
        std::memcpy(cell, &s->freeCells, sizeof(char *));
        s->freeCells = cell;
        if (s->leased) {
            --s->live;  // the lease's end lists or retires the slab
            return;
        }
        if (!s->listed)
            Link(s);
        if (--s->live > 0)
            return;
        Retire(s);
    }

    // All free: the slab goes to the spares. A few spares keep their pages
    // for quick reuse; the others give them back to the system.
    void Retire(Slab *s)
    {
        if (s->listed)
            Unlink(s);
        if (FSpare.size() < kResidentSpares) {
            FSpare.push_back(s);
        } else {
            // Pages go back a batch of slabs at a time, neighbours in one
            // call: closing a large document then costs a few calls, not
            // one (and one flush of the address cache) per slab.
            FPendingGiveBack.push_back(s);
            if (FPendingGiveBack.size() >= kGiveBackBatch && !FInBatch)
                GiveBackPending();
        }
    }

    static Slab *SlabOf(const void *p)
    {
        return reinterpret_cast<Slab *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kSlabBytes - 1));
    }

    Slab *&Head(size_t cellSize, bool coded) { return FHeads[coded][cellSize / kCellGrain]; }

    void GiveBackPending()
    {
        std::vector<Slab *> &p = FPendingGiveBack;
        std::sort(p.begin(), p.end());
        for (size_t i = 0; i < p.size();) {
            size_t j = i + 1;
            while (j < p.size() && reinterpret_cast<char *>(p[j]) == reinterpret_cast<char *>(p[j - 1]) + kSlabBytes)
                ++j;
            madvise(p[i], (j - i) * kSlabBytes, MADV_DONTNEED);
            i = j;
        }
        FSpareGivenBack.insert(FSpareGivenBack.end(), p.begin(), p.end());
        p.clear();
    }

    Slab *NewSlab(uint32_t cellSize, bool coded)
    {
        if (FSpare.empty() && FPendingGiveBack.empty() && FSpareGivenBack.empty()) {
            // A region of huge pages: filling a large document then costs a
            // page fault per 2 MiB instead of one per 4 KiB page.
            const size_t bytes = kRegionSlabs * kSlabBytes;
            const uintptr_t start = reinterpret_cast<uintptr_t>(LargeMemory::MapHuge(bytes));
            for (size_t k = kRegionSlabs; k-- > 0;)
                FSpareGivenBack.push_back(reinterpret_cast<Slab *>(start + k * kSlabBytes));
        }
        std::vector<Slab *> &from = !FSpare.empty()            ? FSpare
                                    : !FPendingGiveBack.empty() ? FPendingGiveBack
                                                                : FSpareGivenBack;
        Slab *s = from.back();
        from.pop_back();
        new (s) Slab;
        s->cellSize = cellSize;
        s->coded = coded;
        return s;
    }

    void Link(Slab *s)
    {
        Slab *&head = Head(s->cellSize, s->coded);
        s->prev = nullptr;
        s->next = head;
        if (head)
            head->prev = s;
        head = s;
        s->listed = true;
    }

    void Unlink(Slab *s)
    {
        Slab *&head = Head(s->cellSize, s->coded);
        if (s->prev)
            s->prev->next = s->next;
        else
            head = s->next;
        if (s->next)
            s->next->prev = s->prev;
        s->prev = s->next = nullptr;
        s->listed = false;
    }

    std::mutex FMutex;
    bool FInBatch = false;  // ReleaseMany runs: pages go back at its end
    Slab *FHeads[2][kMaxCell / kCellGrain + 1] = {};
    std::vector<Slab *> FSpare;           // empty, pages still in memory
    std::vector<Slab *> FPendingGiveBack; // empty, pages to go back with the next batch
    std::vector<Slab *> FSpareGivenBack;  // empty, pages given back or never used
};

// Cells for the lines this thread makes, from slabs of its own while it
// lives (see CellPool::TLease); nested leases use the outer one.
class TCellLease
{
public:
    TCellLease()
    {
        if (!CellPool::CurrentLease())
            CellPool::CurrentLease() = &FLease;
    }
    ~TCellLease()
    {
        if (CellPool::CurrentLease() != &FLease)
            return;
        CellPool::CurrentLease() = nullptr;
        CellPool::Instance().EndLease(FLease);
    }
    TCellLease(const TCellLease &) = delete;
    TCellLease &operator=(const TCellLease &) = delete;

private:
    CellPool::TLease FLease;
};

// Block layouts: short = [text u16][codes u16][units], in a pool cell;
// long = [0xFFFF][0][text u32][codes u32][text at u32][codes at u32]
// [room u32][units], allocated alone (see TEasyLineBlock::HeaderUnits).
constexpr size_t kShortHeader = 4;
constexpr size_t kLongHeader = 24;
constexpr size_t kLongHeaderUnits = kLongHeader / 2;

// The long header's offsets, rooms and sizes, in units after the header.
size_t LongField(const uint16_t *b, int at)
{
    uint32_t v;
    std::memcpy(&v, b + at, sizeof v);
    return v;
}

void SetLongField(uint16_t *b, int at, size_t value)
{
    if (value > std::numeric_limits<uint32_t>::max())
        throw std::length_error("line too long");
    const uint32_t v = uint32_t(value);
    std::memcpy(b + at, &v, sizeof v);
}

constexpr int kTextAt = 6, kCodesAt = 8, kRoom = 10;

// The room kept on each side of a very long line's text and codes: a
// sixty-fourth of it, up to a megabyte; shorter lines keep none until an
// edit lays them out anew.
constexpr size_t kRoomFrom = 65536;
size_t LongRoom(size_t text)
{
    return text < kRoomFrom ? 0 : std::min<size_t>(text / 64, size_t(1) << 19);
}

size_t ShortBytes(size_t units)
{
    return kShortHeader + units * 2;
}

bool IsLong(const uint16_t *b)
{
    return b[0] == 0xFFFF;
}

void SetLengths(uint16_t *b, int text, int codes)
{
    if (IsLong(b)) {
        const uint32_t t = uint32_t(text), c = uint32_t(codes);
        std::memcpy(b + 2, &t, sizeof t);
        std::memcpy(b + 4, &c, sizeof c);
    } else {
        b[0] = uint16_t(text);
        b[1] = uint16_t(codes);
    }
}

// A block for Text units of text and Codes codes, contents unset.
// With Reserve, a short block has room for that many codes.
uint16_t *NewBlock(int text, int codes, int reserve = 0)
{
    const size_t units = size_t(text) + size_t(codes);
    const size_t room = size_t(text) + size_t(std::max(codes, reserve));
    uint16_t *b;
    if (ShortBytes(units) <= kMaxCell) {
        const size_t bytes = ShortBytes(ShortBytes(room) <= kMaxCell ? room : units);
        b = static_cast<uint16_t *>(CellPool::Instance().Allocate(CellPool::CellSizeFor(bytes), bytes > ShortBytes(text)));
        b[0] = 0;
    } else {
        const size_t room = LongRoom(size_t(text));
        const size_t all = units + 3 * room;
        b = static_cast<uint16_t *>(std::malloc(kLongHeader + all * 2));
        if (!b)
            throw std::bad_alloc();
        // A line of megabytes (a minified file) is written once, in huge pages.
        LargeMemory::AdviseHuge(b, kLongHeader + all * 2);
        b[0] = 0xFFFF;
        b[1] = 0;
        SetLongField(b, kTextAt, room);
        SetLongField(b, kCodesAt, room + size_t(text) + room);
        SetLongField(b, kRoom, all);
    }
    SetLengths(b, text, codes);
    return b;
}

void FreeBlock(uint16_t *b)
{
    if (!b)
        return;
    if (IsLong(b))
        std::free(b);
    else
        CellPool::Instance().Release(b);
}

} // namespace

struct TEasyBlockLease::TImpl
{
    TCellLease Lease;
};

TEasyBlockLease::TEasyBlockLease() : FLease(std::make_unique<TImpl>()) {}

TEasyBlockLease::~TEasyBlockLease() = default;

// ---------------------------------------------------------------- line block

TEasyLineBlock::TEasyLineBlock(const TEasyLineBlock &other)
{
    Reshape(QStringView(other.TextData(), other.TextLength()), other.Data(), other.DataLength());
}

TEasyLineBlock &TEasyLineBlock::operator=(const TEasyLineBlock &other)
{
    if (this != &other)
        Reshape(QStringView(other.TextData(), other.TextLength()), other.Data(), other.DataLength());
    return *this;
}

TEasyLineBlock::TEasyLineBlock(TEasyLineBlock &&other) noexcept
{
    SetBlock(other.Block());
    other.SetBlock(nullptr);
}

TEasyLineBlock &TEasyLineBlock::operator=(TEasyLineBlock &&other) noexcept
{
    if (this != &other) {
        uint16_t *b = other.Block();
        other.SetBlock(nullptr);
        FreeBlock(Block());
        SetBlock(b);
    }
    return *this;
}

TEasyLineBlock::~TEasyLineBlock()
{
    // A line unboxes its extra fields before its block goes.
    FreeBlock(Block());
}

void TEasyLineBlock::swap(TEasyLineBlock &other) noexcept
{
    uint16_t *mine = Block();
    SetBlock(other.Block());
    other.SetBlock(mine);
}

void TEasyLineBlock::Reshape(QStringView text, const uint16_t *codes, int codeCount, int reserveCodes)
{
    uint16_t *old = Block();
    if (text.isEmpty() && codeCount <= 0) {
        FreeBlock(old);
        SetBlock(nullptr);
        return;
    }
    codeCount = std::max(codeCount, 0);
    uint16_t *b = NewBlock(int(text.size()), codeCount, reserveCodes);
    uint16_t *out = b + HeaderUnits(b) + TextAt(b);
    uint16_t *outCodes = b + HeaderUnits(b) + CodesAt(b);
    if (!text.isEmpty())
        std::memcpy(out, text.data(), size_t(text.size()) * 2);
    if (codeCount > 0 && codes)
        std::memcpy(outCodes, codes, size_t(codeCount) * 2);
    else if (codeCount > 0)
        std::memset(outCodes, 0, size_t(codeCount) * 2);
    // The old block goes last: Text or Codes may lie in it.
    FreeBlock(old);
    SetBlock(b);
}

QChar *TEasyLineBlock::NewText(int length, int reserveCodes)
{
    FreeBlock(Block());
    SetBlock(nullptr);
    if (length <= 0)
        return nullptr;
    uint16_t *b = NewBlock(length, 0, reserveCodes);
    SetBlock(b);
    return reinterpret_cast<QChar *>(b + HeaderUnits(b) + TextAt(b));
}

void TEasyLineBlock::SetText(QStringView text, int reserveCodes)
{
    Reshape(text, Data(), DataLength(), reserveCodes);
}

namespace {
std::atomic<quint64> UnitsMovedByEdits{0};
} // namespace

quint64 TEasyLineBlock::UnitsMoved()
{
    return UnitsMovedByEdits.load(std::memory_order_relaxed);
}

void TEasyLineBlock::ReplaceText(int pos, int removed, QStringView text)
{
    uint16_t *b = Block();
    const int len = TextLength(), codes = DataLength();
    pos = std::clamp(pos, 0, len);
    removed = std::clamp(removed, 0, len - pos);
    const int n = int(text.size());
    const qint64 grown = qint64(len) - removed + n;
    if (grown > std::numeric_limits<int>::max())
        throw std::length_error("line too long");
    const int newLen = int(grown);
    // The codes follow their characters where they reach past the edit;
    // otherwise those before the edit stay.
    const bool follow = codes > 0 && codes >= pos + removed;
    const int head = std::min(codes, pos);
    const int tail = follow ? codes - pos - removed : 0;
    const int added = follow ? n : 0;
    const int newCodes = head + added + tail;
    const uint16_t *oldCodes = Data();
    const uint16_t fill = !follow ? 0 : pos > 0 ? oldCodes[pos - 1] : tail > 0 ? oldCodes[removed] : 0;
    // Lines kept in pool cells are small: built anew.
    if (!b || !IsLong(b) || ShortBytes(size_t(newLen) + size_t(newCodes)) <= kMaxCell) {
        QString s(newLen, Qt::Uninitialized);
        const QChar *old = TextData();
        QChar *out = s.data();
        std::copy(old, old + pos, out);
        std::copy(text.begin(), text.end(), out + pos);
        std::copy(old + pos + removed, old + len, out + pos + n);
        std::vector<uint16_t> c(static_cast<size_t>(newCodes));
        std::copy(oldCodes, oldCodes + head, c.begin());
        std::fill_n(c.begin() + head, added, fill);
        if (tail > 0)
            std::copy(oldCodes + pos + removed, oldCodes + codes, c.begin() + head + added);
        Reshape(s, c.data(), newCodes);
        UnitsMovedByEdits.fetch_add(2 * (quint64(newLen) + quint64(newCodes)), std::memory_order_relaxed);
        return;
    }
    // A long line's block is changed in place where it has room: the text
    // and then the codes each move their shorter part (before or after the
    // edit) into the room before or after them. Without room the block is
    // laid out anew, with room on each side.
    const size_t textAt = TextAt(b), codesAt = CodesAt(b), room = LongField(b, kRoom);
    const qint64 d = qint64(newLen) - len;
    const int textTail = len - pos - removed;
    // 0: nothing moves; 1: the part before the edit; 2: the part after it;
    // -1: no room.
    const auto side = [](qint64 grow, qint64 before, qint64 after, qint64 roomBefore, qint64 roomAfter) {
        if (grow == 0)
            return 0;
        if (grow < 0)
            return before <= after ? 1 : 2;
        const bool head = roomBefore >= grow, back = roomAfter >= grow;
        if (head && (before <= after || !back))
            return 1;
        return back ? 2 : -1;
    };
    const int textSide = side(d, pos, textTail, qint64(textAt), qint64(codesAt) - qint64(textAt) - len);
    const qint64 newTextAt = textSide == 1 ? qint64(textAt) - d : qint64(textAt);
    const qint64 textEnd = textSide == 2 ? qint64(textAt) + newLen : qint64(textAt) + len;
    const qint64 dc = qint64(newCodes) - codes;
    const int codesSide =
        follow ? side(dc, head, tail, qint64(codesAt) - textEnd, qint64(room) - qint64(codesAt) - codes) : 0;
    if (textSide < 0 || codesSide < 0) {
        const size_t more = std::max<size_t>(LongRoom(size_t(newLen)), std::max<size_t>(size_t(n), 64));
        const size_t newTextStart = more, newCodesStart = more + size_t(newLen) + more;
        const size_t all = newCodesStart + size_t(newCodes) + more;
        uint16_t *nb = static_cast<uint16_t *>(std::malloc(kLongHeader + all * 2));
        if (!nb)
            throw std::bad_alloc();
        LargeMemory::AdviseHuge(nb, kLongHeader + all * 2);
        nb[0] = LongMark;
        nb[1] = 0;
        SetLongField(nb, kTextAt, newTextStart);
        SetLongField(nb, kCodesAt, newCodesStart);
        SetLongField(nb, kRoom, all);
        const uint16_t *oldText = b + kLongHeaderUnits + textAt;
        uint16_t *t = nb + kLongHeaderUnits + newTextStart;
        std::memcpy(t, oldText, size_t(pos) * 2);
        std::memcpy(t + pos, text.data(), size_t(n) * 2);
        std::memcpy(t + pos + n, oldText + pos + removed, size_t(textTail) * 2);
        uint16_t *c = nb + kLongHeaderUnits + newCodesStart;
        std::memcpy(c, oldCodes, size_t(head) * 2);
        std::fill_n(c + head, added, fill);
        if (tail > 0)
            std::memcpy(c + head + added, oldCodes + pos + removed, size_t(tail) * 2);
        SetLengths(nb, newLen, newCodes);
        std::free(b);
        SetBlock(nb);
        UnitsMovedByEdits.fetch_add(quint64(newLen) + quint64(newCodes), std::memory_order_relaxed);
        return;
    }
    uint16_t *base = b + kLongHeaderUnits;
    uint16_t *t = base + textAt;
    if (textSide == 1)
        std::memmove(base + newTextAt, t, size_t(pos) * 2);
    else if (textSide == 2)
        std::memmove(t + pos + n, t + pos + removed, size_t(textTail) * 2);
    std::memcpy(base + newTextAt + pos, text.data(), size_t(n) * 2);
    qint64 newCodesAt = qint64(codesAt);
    if (follow) {
        uint16_t *c = base + codesAt;
        if (codesSide == 1)
            newCodesAt -= dc;
        if (codesSide == 1)
            std::memmove(base + newCodesAt, c, size_t(head) * 2);
        else if (codesSide == 2 && tail > 0)
            std::memmove(c + head + added, c + pos + removed, size_t(tail) * 2);
        std::fill_n(base + newCodesAt + head, added, fill);
    }
    SetLongField(b, kTextAt, size_t(newTextAt));
    SetLongField(b, kCodesAt, size_t(newCodesAt));
    SetLengths(b, newLen, newCodes);
    const quint64 textMoved = textSide == 1 ? quint64(pos) : textSide == 2 ? quint64(textTail) : 0;
    const quint64 codesMoved = codesSide == 1 ? quint64(head) : codesSide == 2 ? quint64(tail) : 0;
    UnitsMovedByEdits.fetch_add(textMoved + codesMoved + quint64(n) + quint64(added), std::memory_order_relaxed);
}

void TEasyLineBlock::ResizeData(int n)
{
    n = std::max(n, 0);
    const int old = DataLength();
    if (n == old)
        return;
    uint16_t *b = Block();
    const int text = TextLength();
    if (n < old) {
        // Shrinking keeps the block; only the count changes.
        if (n == 0 && text == 0) {
            FreeBlock(b);
            SetBlock(nullptr);
        } else {
            SetLengths(b, text, n);
        }
        return;
    }
    const size_t units = size_t(text) + size_t(n);
    if (b && IsLong(b)) {
        const size_t need = CodesAt(b) + size_t(n);
        if (need > LongField(b, kRoom)) {
            const size_t all = need + LongRoom(size_t(text));
            b = static_cast<uint16_t *>(std::realloc(b, kLongHeader + all * 2));
            if (!b)
                throw std::bad_alloc();
            SetLongField(b, kRoom, all);
            SetBlock(b);
        }
    } else if (!b || ShortBytes(units) > CellPool::CellSize(b)) {
        uint16_t *grown = NewBlock(text, n);
        if (b)
            std::memcpy(grown + HeaderUnits(grown), b + HeaderUnits(b), (size_t(text) + size_t(old)) * 2);
        FreeBlock(b);
        SetBlock(grown);
        b = grown;
    }
    SetLengths(b, text, n);
    std::memset(Data() + old, 0, size_t(n - old) * 2);
}

QString TEasyLineBlock::DataString() const
{
    return DataLength() ? QString(reinterpret_cast<const QChar *>(Data()), DataLength()) : QString();
}

// ----------------------------------------------------------------- line item

void *TEasyLineBlock::TExtraBox::operator new(size_t size)
{
    static_assert(sizeof(TExtraBox) <= kMaxCell);
    return CellPool::Instance().Allocate(CellPool::CellSizeFor(size), true);
}

void TEasyLineBlock::TExtraBox::operator delete(void *p)
{
    if (p)
        CellPool::Instance().Release(p);
}

TEasyStringItemExtra &TEasyStringItem::Extra()
{
    if (!FText.Boxed()) {
        auto *box = new TEasyLineBlock::TExtraBox;
        box->FBlock = FText.Block();
        FText.FWord = (FText.FWord & ~TEasyLineBlock::AddressMask) | reinterpret_cast<uintptr_t>(box)
                      | TEasyLineBlock::BoxTag;
    }
    return FText.Box()->FExtra;
}

void TEasyStringItem::Unbox() noexcept
{
    TEasyLineBlock::TExtraBox *box = FText.Box();
    FText.FWord &= ~TEasyLineBlock::AddressMask;
    FText.SetBlock(box->FBlock);
    delete box;
}

void TEasyStringItem::Release() noexcept
{
    if (FText.ContextId())
        DropContext();
    if (FText.Boxed())
        Unbox();
    FreeBlock(FText.Block());
    FText.FWord = 0;
}

void TEasyStringItem::SetObject(void *object)
{
    if (object || ExtraData())
        Extra().FObject = object;
}

namespace {

size_t ContextHash(const TEasyLineContext &c) noexcept
{
    uint64_t h = uint64_t(uint32_t(c.FPrevSaveState)) * 0x9E3779B97F4A7C15ull;
    h = (h ^ c.FSaveStateStack.Hash()) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ (c.FPrevSaveStateStack.Hash() + 0x5bd1e995)) * 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (h >> 29));
}

// The distinct contexts of all lines, each with the number of lines that
// use it; index 0 is the default context and never stored. An index is
// freed with its last line. Readers on other threads look entries up without
// the lock: an entry a line uses stays where it is while the line uses it.
// The entries live in fixed chunks and are found through an open-addressing
// table of indexes, so that a new context (every line of a deeply nested
// text has one) costs no allocation of its own.
class ContextTable
{
public:
    static constexpr uint32_t MaxId = 65535;
    static constexpr uint32_t Full = 0xFFFFFFFF;

    static ContextTable &Instance()
    {
        static ContextTable *table = new ContextTable;
        return *table;
    }

    const TEasyLineContext &Get(uint32_t id) const { return *FEntries[id]; }

    // The index of Context with one more user; Full when every index is taken.
    uint32_t Acquire(const TEasyLineContext &context)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FLast && *FEntries[FLast] == context) {
            ++FUsers[FLast];
            return FLast;
        }
        const size_t hash = ContextHash(context);
        size_t i = hash & FMask;
        for (; FSlots[i].Id; i = (i + 1) & FMask) {
            if (FSlots[i].Hash == hash && *FEntries[FSlots[i].Id] == context) {
                FLast = FSlots[i].Id;
                ++FUsers[FLast];
                return FLast;
            }
        }
        uint32_t id;
        if (!FFree.empty()) {
            id = FFree.back();
            FFree.pop_back();
        } else if (FNext <= MaxId) {
            id = FNext++;
        } else {
            return Full;
        }
        TEasyLineContext *entry = Slot(id);
        *entry = context;
        FEntries[id] = entry;
        FUsers[id] = 1;
        FSlots[i] = {id, hash};
        if (++FCount * 10 > FSlots.size() * 7)
            Grow();
        FLast = id;
        return id;
    }

    void Release(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (--FUsers[id] > 0)
            return;
        Erase(id);
        // The entry's stacks go now; its storage waits for the index's reuse.
        *Slot(id) = TEasyLineContext();
        FEntries[id] = nullptr;
        FFree.push_back(id);
        if (FLast == id)
            FLast = 0;
    }

private:
    static constexpr uint32_t ChunkSize = 1024;
    struct SlotEntry {
        uint32_t Id = 0;  // 0: empty
        size_t Hash = 0;
    };

    ContextTable() : FEntries(MaxId + 1, nullptr), FUsers(MaxId + 1, 0), FSlots(1024), FMask(1023)
    {
        // Every chunk pointer exists from the start, so that lock-free
        // readers never see an array move.
        FChunks.resize((MaxId + 1) / ChunkSize + 1);
    }

    TEasyLineContext *Slot(uint32_t id)
    {
        TEasyLineContext *&chunk = FChunks[id / ChunkSize];
        if (!chunk) {
            chunk = static_cast<TEasyLineContext *>(LargeMemory::AllocateChunk(ChunkBytes));
            std::uninitialized_default_construct_n(chunk, ChunkSize);
        }
        return &chunk[id % ChunkSize];
    }
    static constexpr size_t ChunkBytes = LargeMemory::ChunkSizeFor(ChunkSize * sizeof(TEasyLineContext));

    void Grow()
    {
        Slots old(FSlots.size() * 2);
        old.swap(FSlots);
        FMask = FSlots.size() - 1;
        for (const SlotEntry &e : old) {
            if (!e.Id)
                continue;
            size_t i = e.Hash & FMask;
            while (FSlots[i].Id)
                i = (i + 1) & FMask;
            FSlots[i] = e;
        }
    }

    // Removes the slot of Id; later entries of its run move back.
    void Erase(uint32_t id)
    {
        size_t i = ContextHash(*FEntries[id]) & FMask;
        while (FSlots[i].Id != id)
            i = (i + 1) & FMask;
        FSlots[i] = SlotEntry();
        --FCount;
        for (size_t j = (i + 1) & FMask; FSlots[j].Id; j = (j + 1) & FMask) {
            const size_t home = FSlots[j].Hash & FMask;
            const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!stays) {
                FSlots[i] = FSlots[j];
                FSlots[j] = SlotEntry();
                i = j;
            }
        }
    }

    std::mutex FMutex;
    // Tables and entry chunks come from huge-page regions: every line of a
    // deeply nested text adds an entry, and fresh small pages cost a fault
    // each.
    using Slots = std::vector<SlotEntry, TLargeChunkAllocator<SlotEntry>>;
    std::vector<const TEasyLineContext *, TLargeChunkAllocator<const TEasyLineContext *>> FEntries;
    std::vector<uint32_t, TLargeChunkAllocator<uint32_t>> FUsers;
    Slots FSlots;
    size_t FMask;
    size_t FCount = 0;
    uint32_t FNext = 1;
    std::vector<TEasyLineContext *> FChunks;  // never freed: the table lives as long as the process
    std::vector<uint32_t> FFree;
    uint32_t FLast = 0;  // the index handed out last: lines in a row mostly share one
};

} // namespace

const TEasyLineContext &TEasyStringItem::Context() const
{
    static const TEasyLineContext none;
    if (const uint32_t id = FText.ContextId())
        return ContextTable::Instance().Get(id);
    if (const TEasyStringItemExtra *x = ExtraData(); x && x->FContext)
        return *x->FContext;
    return none;
}

void TEasyStringItem::DropContext() noexcept
{
    ContextTable::Instance().Release(FText.ContextId());
    FText.SetContextId(0);
}

void TEasyStringItem::SetContext(const TEasyLineContext &context)
{
    const uint32_t old = FText.ContextId();
    if (old && ContextTable::Instance().Get(old) == context)
        return;
    uint32_t id = 0;
    if (!context.IsDefault())
        id = ContextTable::Instance().Acquire(context);
    if (old)
        DropContext();
    if (id == ContextTable::Full) {
        // Every index is taken: this line keeps its own copy.
        Extra().FContext = std::make_unique<TEasyLineContext>(context);
        return;
    }
    FText.SetContextId(id);
    if (FText.Boxed() && FText.Box()->FExtra.FContext)
        FText.Box()->FExtra.FContext.reset();
}

void TEasyStringItem::SetSaveStateStack(const TEasyStateStack &stack)
{
    if (stack == SaveStateStack())
        return;
    TEasyLineContext c = Context();
    c.FSaveStateStack = stack;
    SetContext(c);
}

void TEasyStringItem::SetHiddenMark(const QString &mark)
{
    if (!mark.isEmpty() || ExtraData())
        Extra().FHiddenMark = mark;
}

// ------------------------------------------------------------- line blocks

TEasyLineArray::TEasyLineArray(int blockSize) : FBlockSize(std::max(blockSize, 4)) {}

quint64 TEasyLineArray::NewStamp()
{
    static std::atomic<quint64> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

int TEasyLineArray::FindSlow(int i) const
{
    const size_t last = size_t(FLastBlock.load(std::memory_order_relaxed));
    size_t b;
    // Reading on from the end of the last block is the common case.
    if (last + 1 < FStarts.size() && i >= FStarts[last + 1] && i - FStarts[last + 1] < int(FBlocks[last + 1].size()))
        b = last + 1;
    else
        b = size_t(std::upper_bound(FStarts.begin(), FStarts.end(), i) - FStarts.begin()) - 1;
    FLastBlock.store(int(b), std::memory_order_relaxed);
    return int(b);
}

void TEasyLineArray::ShiftStarts(size_t fromBlock, int delta)
{
    for (size_t b = fromBlock; b < FStarts.size(); ++b)
        FStarts[b] += delta;
}

void TEasyLineArray::Insert(int index, TEasyStringItem &&item)
{
    ++FVersion;
    size_t b;
    if (FBlocks.empty()) {
        FBlocks.emplace_back().reserve(size_t(FBlockSize));
        FStarts.push_back(0);
        FUnits.PushBack(0);
        b = 0;
    } else if (index == FCount) {
        b = FBlocks.size() - 1;  // appending: fill the last block
    } else {
        b = size_t(Find(index));
    }
    if (int(FBlocks[b].size()) >= FBlockSize) {
        if (index == FCount) {
            // Appending to a full last block opens a new one, so that loading
            // a text leaves every block full.
            FBlocks.emplace_back().reserve(size_t(FBlockSize));
            FStarts.push_back(FCount);
            FUnits.PushBack(0);
            ++b;
        } else {
            // Split the full block in halves and insert into the right one.
            TBlock &full = FBlocks[b];
            const size_t half = full.size() / 2;
            TBlock upper;
            upper.reserve(size_t(FBlockSize));
            std::move(full.begin() + qsizetype(half), full.end(), std::back_inserter(upper));
            full.erase(full.begin() + qsizetype(half), full.end());
            const int upperStart = FStarts[b] + int(half);
            const qint64 upperUnits = CountUnits(upper);
            FBlocks.insert(FBlocks.begin() + qsizetype(b + 1), std::move(upper));
            FStarts.insert(FStarts.begin() + qsizetype(b + 1), upperStart);
            FUnits.Add(b, -upperUnits);
            FUnits.Insert(b + 1, 1, upperUnits);
            if (index >= upperStart)
                ++b;
        }
    }
    TBlock &block = FBlocks[b];
    FUnits.Add(b, item.FText.TextLength());
    block.insert(block.begin() + (index - FStarts[b]), std::move(item));
    ShiftStarts(b + 1, 1);
    ++FCount;
    FLastBlock.store(int(b), std::memory_order_relaxed);
}

void TEasyLineArray::Erase(int index)
{
    ++FVersion;
    size_t b = size_t(Find(index));
    TBlock &block = FBlocks[b];
    FUnits.Add(b, -block[size_t(index - FStarts[b])].FText.TextLength());
    block.erase(block.begin() + (index - FStarts[b]));
    ShiftStarts(b + 1, -1);
    --FCount;
    // An emptied block goes; a small one joins a neighbour when both fit in
    // half a block, so that the number of blocks stays near Count / BlockSize.
    if (block.empty()) {
        FBlocks.erase(FBlocks.begin() + qsizetype(b));
        FStarts.erase(FStarts.begin() + qsizetype(b));
        FUnits.Erase(b, b + 1);
    } else if (int(block.size()) < FBlockSize / 4) {
        const auto fits = [&](size_t other) {
            return other < FBlocks.size() && int(FBlocks[other].size() + block.size()) <= FBlockSize / 2;
        };
        const size_t from = fits(b + 1) ? b + 1 : (b > 0 && fits(b - 1)) ? b : FBlocks.size();
        if (from < FBlocks.size()) {
            TBlock &into = FBlocks[from - 1];
            std::move(FBlocks[from].begin(), FBlocks[from].end(), std::back_inserter(into));
            FBlocks.erase(FBlocks.begin() + qsizetype(from));
            FStarts.erase(FStarts.begin() + qsizetype(from));
            FUnits.Add(from - 1, FUnits[from].Units);
            FUnits.Erase(from, from + 1);
        }
    }
    FLastBlock.store(0, std::memory_order_relaxed);
}

void TEasyLineArray::RecomputeStarts(size_t fromBlock)
{
    FStarts.resize(FBlocks.size());
    for (size_t b = std::max<size_t>(fromBlock, 1); b < FBlocks.size(); ++b)
        FStarts[b] = FStarts[b - 1] + int(FBlocks[b - 1].size());
    if (!FStarts.empty())
        FStarts[0] = 0;
}

void TEasyLineArray::InsertRange(int index, std::vector<TEasyStringItem> &&items)
{
    ++FVersion;
    if (items.empty())
        return;
    if (FBlocks.empty()) {
        FBlocks.emplace_back().reserve(size_t(FBlockSize));
        FStarts.push_back(0);
        FUnits.PushBack(0);
    }
    const size_t b = index == FCount ? FBlocks.size() - 1 : size_t(Find(index));
    TBlock &first = FBlocks[b];
    const size_t at = size_t(index - FStarts[b]);
    // The records behind the insertion point go after the new ones.
    TBlock tail(std::make_move_iterator(first.begin() + qsizetype(at)),
                                      std::make_move_iterator(first.end()));
    first.erase(first.begin() + qsizetype(at), first.end());
    std::vector<TBlock> added;
    TBlock *into = &first;
    auto put = [&](TEasyStringItem &item) {
        if (int(into->size()) >= FBlockSize) {
            added.emplace_back().reserve(size_t(FBlockSize));
            into = &added.back();
        }
        into->push_back(std::move(item));
    };
    // Reserving keeps Into valid while blocks are added.
    added.reserve((items.size() + tail.size()) / size_t(FBlockSize) + 2);
    for (TEasyStringItem &item : items)
        put(item);
    for (TEasyStringItem &item : tail)
        put(item);
    FCount += int(items.size());
    FBlocks.insert(FBlocks.begin() + qsizetype(b + 1), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
    FUnits.Insert(b + 1, added.size(), 0);
    RecountUnits(b, b + 1 + added.size());
    RecomputeStarts(b + 1);
    FLastBlock.store(int(b), std::memory_order_relaxed);
}

void TEasyLineArray::EraseRange(int index, int count)
{
    ++FVersion;
    if (count <= 0)
        return;
    if (count < 4) {
        while (count-- > 0)
            Erase(index);
        return;
    }
    const size_t b0 = size_t(Find(index)), b1 = size_t(Find(index + count - 1));
    const size_t from = size_t(index - FStarts[b0]), to = size_t(index + count - FStarts[b1]);
    if (b0 == b1) {
        FBlocks[b0].erase(FBlocks[b0].begin() + qsizetype(from), FBlocks[b0].begin() + qsizetype(to));
    } else {
        FBlocks[b0].erase(FBlocks[b0].begin() + qsizetype(from), FBlocks[b0].end());
        FBlocks[b1].erase(FBlocks[b1].begin(), FBlocks[b1].begin() + qsizetype(to));
        FBlocks.erase(FBlocks.begin() + qsizetype(b0 + 1), FBlocks.begin() + qsizetype(b1));
        FUnits.Erase(b0 + 1, b1);
    }
    FCount -= count;
    // Emptied blocks go; the blocks left on both sides of the gap join when
    // they fit in one, so that the number of blocks stays near Count / BlockSize.
    for (size_t j = b0 + 2; j-- > b0;)
        if (j < FBlocks.size() && FBlocks[j].empty()) {
            FBlocks.erase(FBlocks.begin() + qsizetype(j));
            FUnits.Erase(j, j + 1);
        }
    size_t k = b0 > 0 ? b0 - 1 : 0;
    for (int tries = 0; tries < 2 && k + 1 < FBlocks.size(); ++tries) {
        if (int(FBlocks[k].size() + FBlocks[k + 1].size()) <= FBlockSize) {
            std::move(FBlocks[k + 1].begin(), FBlocks[k + 1].end(), std::back_inserter(FBlocks[k]));
            FBlocks.erase(FBlocks.begin() + qsizetype(k + 1));
            FUnits.Erase(k + 1, k + 2);
        } else {
            ++k;
        }
    }
    // The blocks trimmed or joined are the ones around the gap.
    RecountUnits(b0 > 0 ? b0 - 1 : 0, b0 + 2);
    RecomputeStarts(b0 > 0 ? b0 - 1 : 0);
    FLastBlock.store(0, std::memory_order_relaxed);
}

void TEasyLineArray::Reserve(int capacity)
{
    FReserved = std::max(FReserved, capacity);
    FBlocks.reserve(size_t(capacity / FBlockSize + 1));
    FStarts.reserve(size_t(capacity / FBlockSize + 1));
    FUnits.Reserve(size_t(capacity / FBlockSize + 1));
}

void TEasyLineArray::Swap(TEasyLineArray &other) noexcept
{
    ++FVersion;
    ++other.FVersion;
    FBlocks.swap(other.FBlocks);
    FStarts.swap(other.FStarts);
    FUnits.Swap(other.FUnits);
    std::swap(FCount, other.FCount);
    std::swap(FReserved, other.FReserved);
    std::swap(FBlockSize, other.FBlockSize);
    FLastBlock.store(0, std::memory_order_relaxed);
    other.FLastBlock.store(0, std::memory_order_relaxed);
}

void TEasyLineArray::Append(TEasyLineArray &other)
{
    ++FVersion;
    ++other.FVersion;
    for (size_t b = 0; b < other.FBlocks.size(); ++b) {
        if (other.FBlocks[b].empty())
            continue;
        FStarts.push_back(FCount);
        FUnits.PushBack(other.FUnits[b].Units);
        FCount += int(other.FBlocks[b].size());
        FBlocks.push_back(std::move(other.FBlocks[b]));
    }
    other.FBlocks.clear();
    other.FStarts.clear();
    other.FUnits.Clear();
    other.FCount = 0;
    other.FLastBlock.store(0, std::memory_order_relaxed);
}

qint64 TEasyLineArray::TBlockTotals::Before(size_t b, size_t &reads) const
{
    qint64 n = 0;
    for (size_t i = std::min(b, FTree.size()); i > 0; i &= i - 1) {
        n += FTree[i - 1];
        ++reads;
    }
    return n;
}

void TEasyLineArray::TBlockTotals::Add(size_t b, qint64 delta)
{
    FItems[b] += delta;  // a new stamp, also for a delta of 0
    FTotal += delta;
    if (delta != 0)
        for (size_t i = b + 1; i <= FTree.size(); i += i & (~i + 1))
            FTree[i - 1] += delta;
}

void TEasyLineArray::TBlockTotals::Rebuild()
{
    const size_t n = FItems.size();
    FTree.assign(n, 0);
    FTotal = 0;
    for (size_t i = 1; i <= n; ++i) {
        FTree[i - 1] += FItems[i - 1].Units;
        FTotal += FItems[i - 1].Units;
        if (const size_t up = i + (i & (~i + 1)); up <= n)
            FTree[up - 1] += FTree[i - 1];
    }
}

void TEasyLineArray::TBlockTotals::PushBack(qint64 units)
{
    FItems.emplace_back(units);
    const size_t i = FItems.size();
    const size_t low = i & (~i + 1);
    qint64 node = units;
    // The nodes under the new one cover (i - lowbit(i), i - 1].
    for (size_t j = i - 1; j > i - low; j &= j - 1)
        node += FTree[j - 1];
    FTree.push_back(node);
    FTotal += units;
}

void TEasyLineArray::TBlockTotals::Insert(size_t at, size_t n, qint64 units)
{
    if (at >= FItems.size()) {
        for (size_t k = 0; k < n; ++k)
            PushBack(units);
        return;
    }
    FItems.insert(FItems.begin() + qsizetype(at), n, TBlockTotal(units));
    // A stamp of its own for each.
    for (size_t k = at; k < at + n; ++k)
        FItems[k] = units;
    Rebuild();
}

void TEasyLineArray::TBlockTotals::Erase(size_t from, size_t to)
{
    to = std::min(to, FItems.size());
    if (from >= to)
        return;
    if (to == FItems.size()) {
        // No node of the blocks before From covers one after it.
        for (size_t b = from; b < to; ++b)
            FTotal -= FItems[b].Units;
        FItems.erase(FItems.begin() + qsizetype(from), FItems.end());
        FTree.resize(from);
        return;
    }
    FItems.erase(FItems.begin() + qsizetype(from), FItems.begin() + qsizetype(to));
    Rebuild();
}

void TEasyLineArray::TBlockTotals::Reserve(size_t n)
{
    FItems.reserve(n);
    FTree.reserve(n);
}

void TEasyLineArray::TBlockTotals::Clear()
{
    std::vector<TBlockTotal>().swap(FItems);
    std::vector<qint64>().swap(FTree);
    FTotal = 0;
}

void TEasyLineArray::TBlockTotals::Swap(TBlockTotals &other) noexcept
{
    FItems.swap(other.FItems);
    FTree.swap(other.FTree);
    std::swap(FTotal, other.FTotal);
}

qint64 TEasyLineArray::CountUnits(const TBlock &block)
{
    qint64 n = 0;
    for (const TEasyStringItem &item : block)
        n += item.FText.TextLength();
    return n;
}

void TEasyLineArray::RecountUnits(size_t fromBlock, size_t toBlock)
{
    for (size_t b = fromBlock; b < std::min(toBlock, FBlocks.size()); ++b)
        FUnits.Set(b, CountUnits(FBlocks[b]));
}

void TEasyLineArray::SetText(int index, QStringView text, int reserveCodes)
{
    ++FVersion;
    const int b = Find(index);
    TEasyLineBlock &line = FBlocks[size_t(b)][size_t(index - FStarts[size_t(b)])].FText;
    FUnits.Add(size_t(b), qint64(text.size()) - line.TextLength());
    line.SetText(text, reserveCodes);
}

void TEasyLineArray::ReplaceText(int index, int pos, int removed, QStringView text)
{
    ++FVersion;
    const int b = Find(index);
    TEasyLineBlock &line = FBlocks[size_t(b)][size_t(index - FStarts[size_t(b)])].FText;
    const int before = line.TextLength();
    line.ReplaceText(pos, removed, text);
    FUnits.Add(size_t(b), qint64(line.TextLength()) - before);
}

void TEasyLineArray::SwapText(int index1, int index2)
{
    ++FVersion;
    TEasyLineBlock &a = (*this)[index1].FText;
    TEasyLineBlock &b = (*this)[index2].FText;
    const qint64 delta = qint64(b.TextLength()) - a.TextLength();
    FUnits.Add(size_t(Find(index1)), delta);
    FUnits.Add(size_t(Find(index2)), -delta);
    a.swap(b);
}

void TEasyLineArray::ExchangeTexts(const std::vector<int> &lines, std::vector<TEasyLineBlock> &blocks,
                                   TEasyItemStates clearStates)
{
    ++FVersion;
    const size_t n = std::min(lines.size(), blocks.size());
    if (n == 0)
        return;
    const bool ascending = std::is_sorted(lines.begin(), lines.begin() + qsizetype(n));
    if (!ascending) {
        for (size_t k = 0; k < n; ++k) {
            const int b = Find(lines[k]);
            TEasyStringItem &item = FBlocks[size_t(b)][size_t(lines[k] - FStarts[size_t(b)])];
            FUnits.Add(size_t(b), qint64(blocks[k].TextLength()) - item.FText.TextLength());
            item.FText.swap(blocks[k]);
            item.FItemState &= ~clearStates;
        }
        return;
    }
    auto blockOf = [this](int line) {
        return size_t(std::upper_bound(FStarts.begin(), FStarts.end(), line) - FStarts.begin()) - 1;
    };
    // Lines[From, To) with the blocks walked forward; on several threads
    // the totals are summed again after all parts.
    bool apart = false;
    auto exchange = [&](size_t from, size_t to) {
        if (from >= to)
            return;
        size_t b = blockOf(lines[from]);
        for (size_t k = from; k < to; ++k) {
            while (lines[k] - FStarts[b] >= int(FBlocks[b].size()))
                ++b;
            TEasyStringItem &item = FBlocks[b][size_t(lines[k] - FStarts[b])];
            const qint64 delta = qint64(blocks[k].TextLength()) - item.FText.TextLength();
            if (apart)
                FUnits.Unsummed(b) += delta;
            else
                FUnits.Add(b, delta);
            item.FText.swap(blocks[k]);
            item.FItemState &= ~clearStates;
        }
    };
    constexpr size_t kPartLines = 50000;
    const int parts = int(std::clamp<size_t>(n / kPartLines, 1, std::min(4u, std::max(1u, std::thread::hardware_concurrency()))));
    if (parts == 1) {
        exchange(0, n);
        return;
    }
    // Each part begins at a line of a block the part before has not
    // touched, so that no block's total is written by two threads.
    std::vector<size_t> cuts{0};
    for (int p = 1; p < parts; ++p) {
        size_t at = std::max(cuts.back(), n * size_t(p) / size_t(parts));
        while (at > 0 && at < n && blockOf(lines[at]) == blockOf(lines[at - 1]))
            ++at;
        cuts.push_back(at);
    }
    cuts.push_back(n);
    apart = true;
    EasyRunParts(parts, [&](int p) { exchange(cuts[size_t(p)], cuts[size_t(p) + 1]); });
    FUnits.Rebuild();
}

namespace {
std::atomic<quint64> BlockTotalsReadCount{0};
void CountBlockTotalsRead(size_t n)
{
    BlockTotalsReadCount.fetch_add(n, std::memory_order_relaxed);
}
} // namespace

quint64 TEasyLineArray::BlockTotalsRead()
{
    return BlockTotalsReadCount.load(std::memory_order_relaxed);
}

qint64 TEasyLineArray::TextUnits() const
{
    return FUnits.Total();
}

qint64 TEasyLineArray::TextUnitsBefore(int line) const
{
    if (line <= 0 || FBlocks.empty())
        return 0;
    if (line >= FCount)
        return TextUnits();
    const size_t b = size_t(Find(line));
    size_t reads = 0;
    qint64 n = FUnits.Before(b, reads);
    CountBlockTotalsRead(reads);
    // From the nearer end of the line's block.
    const TBlock &block = FBlocks[b];
    const size_t at = size_t(line - FStarts[b]);
    if (at <= block.size() / 2) {
        for (size_t k = 0; k < at; ++k)
            n += block[k].FText.TextLength();
    } else {
        n += FUnits[b];
        for (size_t k = at; k < block.size(); ++k)
            n -= block[k].FText.TextLength();
    }
    return n;
}

int TEasyLineArray::LineAtOffset(qint64 offset, int breakLength, qint64 &lineStart) const
{
    const qint64 end = FUnits.Total() + qint64(FCount) * breakLength;
    if (FBlocks.empty() || offset >= end) {
        lineStart = end;
        return FCount;
    }
    // The last block that starts at or before Offset (the first starts at 0).
    size_t reads = 0;
    const auto startOf = [&](size_t b) { return FUnits.Before(b, reads) + qint64(FStarts[b]) * breakLength; };
    size_t b = 0, hi = FBlocks.size() - 1;
    while (b < hi) {
        const size_t mid = (b + hi + 1) / 2;
        if (startOf(mid) <= offset)
            b = mid;
        else
            hi = mid - 1;
    }
    qint64 start = startOf(b);
    CountBlockTotalsRead(reads);
    const TBlock &block = FBlocks[b];
    for (size_t k = 0; k < block.size(); ++k) {
        const qint64 size = qint64(block[k].FText.TextLength()) + breakLength;
        if (offset < start + size) {
            lineStart = start;
            return FStarts[b] + int(k);
        }
        start += size;
    }
    lineStart = start;  // not reached: the block's total holds Offset
    return FStarts[b] + int(block.size());
}

TEasyLineArray::~TEasyLineArray()
{
    Clear();
}

void TEasyLineArray::Clear()
{
    ++FVersion;
    // Plain lines (no rare fields, no shared context) give their blocks back
    // in batches; the others go through their own destructor.
    void *batch[4096];
    size_t n = 0;
    for (TBlock &block : FBlocks)
        for (TEasyStringItem &item : block) {
            TEasyLineBlock &text = item.FText;
            if (!text.FWord || text.Boxed() || text.ContextId())
                continue;
            uint16_t *b = text.Block();
            const bool isLong = text.LongUnboxed();
            text.FWord = 0;
            if (isLong) {
                std::free(b);
                continue;
            }
            batch[n++] = b;
            if (n == std::size(batch)) {
                CellPool::Instance().ReleaseMany(batch, n);
                n = 0;
            }
        }
    if (n)
        CellPool::Instance().ReleaseMany(batch, n);
    std::vector<TBlock>().swap(FBlocks);
    std::vector<int>().swap(FStarts);
    FUnits.Clear();
    FCount = 0;
    FReserved = 0;
    FLastBlock.store(0, std::memory_order_relaxed);
}

// ------------------------------------------------------- hidden-lines list

qint64 TEasyVisibleLinesList::Compare(int item1, int item2) const
{
    if (!FUseIndex)
        return qint64(item1) - item2;
    const int p = NearIndex();
    const qint64 d = qint64(item1 - p) - item2;
    // Within a run of consecutive hidden lines, go on to the run's last line.
    if (d == 0 && p < Count() - 1 && Items()[size_t(p + 1)] == p + item2 + 1)
        return -1;
    return d;
}

int TEasyVisibleLinesList::FindNear(int item, bool useIndex, bool exact)
{
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FUseIndex};
    FUseIndex = useIndex;
    int index = -1;
    FindNearest(item, index);
    if (index >= 0 && index < Count() - 1)
        ++index;
    while (index >= 0 && index < Count()) {
        const qint64 v = qint64(Items()[size_t(index)]) - (useIndex ? index : 0);
        if ((exact && v < item) || (!exact && v <= item))
            break;
        --index;
    }
    return index < Count() ? index : -1;
}

int TEasyVisibleLinesList::FindNearWrapped(int item, bool useIndex, bool exact, TEasyWrapList *)
{
    return FindNear(item, useIndex, exact);
}

void TEasyVisibleLinesList::LineChanged(int line, int delta)
{
    auto &items = MutableItems();
    for (size_t i = size_t(std::max(FindNear(line, false, false), 0)); i < items.size(); ++i)
        if (items[i] > line || (delta > 0 && items[i] == line))
            items[i] += delta;
}

// ------------------------------------------------------ navigate-back marks

TEasyNavigateBackLinesList::~TEasyNavigateBackLinesList()
{
    Clear();
}

qint64 TEasyNavigateBackLinesList::Compare(TEasyNavigateBackLine *a, TEasyNavigateBackLine *b) const
{
    return qint64(a->Line) - b->Line;
}

qint64 TEasyNavigateBackLinesList::CompareByKey(TEasyNavigateBackLine *item, qint64 key) const
{
    return qint64(item->Line) - key;
}

int TEasyNavigateBackLinesList::FindByLine(int line) const
{
    int index = -1;
    return FindByKey(line, index) ? index : -1;
}

void TEasyNavigateBackLinesList::AddItem(int line, int chr)
{
    if (FAddingLocked || FindByLine(line) >= 0)
        return;
    RemoveItems(Count() - AllowedListLength + 1);
    ++FIDCounter;
    auto *mark = new TEasyNavigateBackLine{chr, line, 0};
    uint32_t idx = 0;
    if (OnBeforeNavItemAdded)
        OnBeforeNavItemAdded(this, idx);
    if (idx != 0)
        FIDCounter = idx;
    mark->IDx = FIDCounter;
    CurPos = Add(mark);
}

std::vector<int> TEasyNavigateBackLinesList::QuickSortByIdx() const
{
    std::vector<int> order(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(),
              [this](int a, int b) { return Items()[size_t(a)]->IDx < Items()[size_t(b)]->IDx; });
    return order;
}

void TEasyNavigateBackLinesList::RemoveItems(int n)
{
    if (Count() <= 0 || n <= 0)
        return;
    std::vector<int> order = QuickSortByIdx();
    order.resize(size_t(std::min(n, Count())));
    std::sort(order.begin(), order.end(), std::greater<int>());
    for (int index : order)
        Delete(index);
}

void TEasyNavigateBackLinesList::LineChanged(int line, int delta)
{
    int s = 0;
    FindByKey(line, s);
    const auto &items = Items();
    for (size_t i = size_t(s); i < items.size(); ++i)
        if (items[i]->Line >= line)
            items[i]->Line += delta;
    if (s > 0 && s < Count() && items[size_t(s)]->Line == items[size_t(s - 1)]->Line)
        Delete(s);
}

void TEasyNavigateBackLinesList::NavigateBack(bool moveUp, int &pLine, int &pChar)
{
    pLine = -1;
    pChar = -1;
    if (Count() == 0)
        return;
    const std::vector<int> order = QuickSortByIdx();
    const int n = int(order.size());
    int i = n;
    for (int k = 0; k < n; ++k)
        if (order[size_t(k)] == CurPos) {
            i = k;
            break;
        }
    int target = moveUp ? i - 1 : i + 1;
    if (target < 0 || target >= n)
        target = moveUp ? n - 1 : 0;
    CurPos = order[size_t(target)];
    const uint32_t id = Items()[size_t(CurPos)]->IDx;
    for (TEasyNavigateBackLine *mark : Items())
        if (mark->IDx == id) {
            pLine = mark->Line;
            pChar = mark->Char;
            break;
        }
}

void TEasyNavigateBackLinesList::PlaceNavigateBackMark(int line, int chr, QPoint oldPos, bool forced)
{
    if (!forced && std::abs(qint64(oldPos.y()) - line) <= 10)
        return;
    AddItem(line, chr);
}

void TEasyNavigateBackLinesList::RemoveNavigateBackMark(int line)
{
    const int index = FindByLine(line);
    if (index >= 0)
        Delete(index);
}

void TEasyNavigateBackLinesList::SetAllowedLength(int i)
{
    AllowedListLength = i;
    if (Count() > i)
        RemoveItems(Count() - i);
}

// ---------------------------------------------------------------- line store

TEasyStrings::TEasyStrings()
{
    FNavigateBackLines.OnBeforeNavItemAdded = [this](void *, uint32_t &idx) {
        if (OnNavMarkAdded)
            OnNavMarkAdded(this, idx);
    };
}

TEasyStrings::~TEasyStrings()
{
    OnChange = nullptr;
    OnChanging = nullptr;
    OnNavMarkAdded = nullptr;
}

void TEasyStrings::ExtendChangedRange(int from, int to)
{
    FFirstChangedLine = FFirstChangedLine == -1 ? from : std::min(FFirstChangedLine, from);
    FLastChangedLine = std::max(FLastChangedLine, to);
}

quint64 TEasyStrings::NextChangeStamp()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

void TEasyStrings::Changed()
{
    FChangeStamp = NextChangeStamp();
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

void TEasyStrings::Changing()
{
    FChangeStamp = NextChangeStamp();
    if (FUpdateCount == 0 && OnChanging)
        OnChanging(this);
}

void TEasyStrings::SetUpdateState(bool updating)
{
    if (updating) {
        FUpdateCount = 1;
        ResetChangedLines();
        Changing();
    } else {
        FUpdateCount = 0;
        Changed();
    }
}

void TEasyStrings::BeginUpdate()
{
    if (FUpdateDepth++ == 0)
        SetUpdateState(true);
}

void TEasyStrings::EndUpdate()
{
    if (FUpdateDepth > 0 && --FUpdateDepth == 0)
        SetUpdateState(false);
}

void TEasyStrings::SetCapacity(int value)
{
    FList.Reserve(std::max(value, Count()));
    RebuildInVisibleLines();
}

QString TEasyStrings::Get(int index) const
{
    if (!InRange(index))
        return QString();
    QString s = FList[index].FText.Text();
    FCopiedUnits += quint64(s.size());
    if (OnGet)
        OnGet(const_cast<TEasyStrings *>(this), s, false);
    return s;
}

QStringView TEasyStrings::GetView(int index, QString &holder) const
{
    if (!InRange(index))
        return QStringView();
    const TEasyLineBlock &b = FList[index].FText;
    const QStringView raw(b.TextData(), b.TextLength());
    if (!OnGet || (OnGetChangesTabsOnly && LineHasNoTab(index)))
        return raw;
    holder = Get(index);
    return holder;
}

bool TEasyStrings::LineHasNoTab(int index) const
{
    if ((index == FTabFreeLine && FTabFreeVersion == FList.Version())
        || (index == FPlainLine && FPlainVersion == FList.Version()))
        return true;
    const TEasyLineBlock &b = FList[index].FText;
    FLineScanUnits += quint64(b.TextLength());
    if (QStringView(b.TextData(), b.TextLength()).indexOf(QChar(u'\t')) >= 0)
        return false;
    // A short line read between two reads of a long one keeps the long one's
    // answer, which would take a whole scan again.
    if (b.TextLength() >= KeptAnswerLength || !InRange(FTabFreeLine) || FTabFreeVersion != FList.Version()) {
        FTabFreeLine = index;
        FTabFreeVersion = FList.Version();
    }
    return true;
}

QStringView TEasyStrings::GetStrView(int index) const
{
    return InRange(index) ? QStringView(FList[index].FText.TextData(), FList[index].FText.TextLength()) : QStringView();
}

QString TEasyStrings::GetStr(int index) const
{
    if (!InRange(index))
        return QString();
    FCopiedUnits += quint64(FList[index].FText.TextLength());
    return FList[index].FText.Text();
}

QString TEasyStrings::GetStrData(int index) const
{
    WantCodes(index);
    return InRange(index) ? FList[index].FText.DataString() : QString();
}

void TEasyStrings::Put(int index, const QString &s)
{
    if (!InRange(index))
        return;
    // A line's new text keeps its break.
    const bool breaks = FBreakUnitsVersion == FList.Version();
    Changing();
    if (OnGet) {
        QString stored = s;
        OnGet(this, stored, true);
        FList.SetText(index, stored, FReserveCodes ? int(stored.size()) : 0);
    } else {
        FList.SetText(index, s, FReserveCodes ? int(s.size()) : 0);
    }
    if (breaks)
        FBreakUnitsVersion = FList.Version();
    ExtendChangedRange(index, index);
    Changed();
}

void TEasyStrings::SetLineText(int index, QStringView text)
{
    if (InRange(index))
        FList.SetText(index, text);
}

void TEasyStrings::ReplaceInLine(int index, int pos, int removed, QStringView text)
{
    if (!InRange(index))
        return;
    const bool plain = index == FPlainLine && FPlainVersion == FList.Version() && IsPlainText(text);
    const bool tabFree = index == FTabFreeLine && FTabFreeVersion == FList.Version() && !text.contains(u'\t');
    // No break changes.
    const bool breaks = FBreakUnitsVersion == FList.Version();
    Changing();
    FList.ReplaceText(index, pos, removed, text);
    if (breaks)
        FBreakUnitsVersion = FList.Version();
    if (plain)
        FPlainVersion = FList.Version();
    if (tabFree)
        FTabFreeVersion = FList.Version();
    ExtendChangedRange(index, index);
    Changed();
}

void TEasyStrings::ExchangeLineTexts(TEasyLineTextsRec &rec)
{
    if (rec.Lines.empty() || rec.Lines.size() != rec.Blocks.size())
        return;
    for (size_t k = 0; k < rec.Lines.size(); ++k) {
        if (!InRange(rec.Lines[k]) || (k > 0 && rec.Lines[k] <= rec.Lines[k - 1]))
            return;
    }
    Changing();
    FList.ExchangeTexts(rec.Lines, rec.Blocks, istParsed);
    ExtendChangedRange(rec.Lines.front(), rec.Lines.back());
    Changed();
}

TEasyLineBlock TEasyStrings::NewLineBlock(QStringView text) const
{
    TEasyLineBlock block;
    block.SetText(text, FReserveCodes ? int(text.size()) : 0);
    return block;
}

bool TEasyStrings::IsPlainText(QStringView text)
{
    // In runs without an early exit inside, so that the loop is vectorised.
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; i += 4096) {
        const qsizetype end = std::min(n, i + 4096);
        unsigned odd = 0;
        for (qsizetype k = i; k < end; ++k)
            odd |= unsigned(p[k] >= 0x300) | unsigned(p[k] == u'\t');
        if (odd)
            return false;
    }
    return true;
}

bool TEasyStrings::LineIsPlain(int index) const
{
    if (!InRange(index))
        return true;
    if (index == FPlainLine && FPlainVersion == FList.Version())
        return true;
    const TEasyLineBlock &b = FList[index].FText;
    FLineScanUnits += quint64(b.TextLength());
    if (!IsPlainText(QStringView(b.TextData(), b.TextLength())))
        return false;
    // As for LineHasNoTab: a short line does not push out a long one.
    if (b.TextLength() >= KeptAnswerLength || !InRange(FPlainLine) || FPlainVersion != FList.Version()) {
        FPlainLine = index;
        FPlainVersion = FList.Version();
    }
    return true;
}

qint64 TEasyStrings::LineOffset(int line, int breakLength) const
{
    if (line <= 0)
        return 0;
    const int stored = std::min(line, Count());
    return FList.TextUnitsBefore(stored) + qint64(line) * breakLength;
}

int TEasyStrings::LineAtOffset(qint64 offset, int breakLength, qint64 &lineStart) const
{
    offset = std::max<qint64>(offset, 0);
    int line = FList.LineAtOffset(offset, breakLength, lineStart);
    if (line == Count() && breakLength > 0) {
        // Past the end: empty lines of a break each.
        const qint64 more = std::min<qint64>((offset - lineStart) / breakLength, EasyMaxInt - qint64(line));
        line += int(more);
        lineStart += more * breakLength;
    }
    return line;
}

void *TEasyStrings::GetObject(int index) const
{
    return InRange(index) ? FList[index].Object() : nullptr;
}

void TEasyStrings::PutObject(int index, void *object)
{
    if (!InRange(index))
        return;
    Changing();
    FList[index].SetObject(object);
    ExtendChangedRange(index, index);
    Changed();
}

int TEasyStrings::Add(const QString &s)
{
    const int index = Count();
    Insert(index, s);
    return index;
}

TEasyStringItem TEasyStrings::NewItem(QStringView s) const
{
    TEasyStringItem item;
    if (OnGet && !(OnGetChangesTabsOnly && s.indexOf(QChar(u'\t')) < 0)) {
        QString stored = s.toString();
        OnGet(const_cast<TEasyStrings *>(this), stored, true);
        item.FText.SetText(stored, FReserveCodes ? int(stored.size()) : 0);
    } else {
        item.FText.SetText(s, FReserveCodes ? int(s.size()) : 0);
    }
    return item;
}

void TEasyStrings::InsertItem(int index, QStringView s)
{
    FList.Insert(index, NewItem(s));
    if (index < FParsedLimit)
        ++FParsedLimit;
}

void TEasyStrings::Insert(int index, const QString &s)
{
    if (index < 0 || index > Count())
        return;
    Changing();
    InsertItem(index, s);
    if (FHideLines)
        FInVisibleLines.LineChanged(index, 1);
    FNavigateBackLines.LineChanged(index, 1);
    ExtendChangedRange(index, EasyMaxInt);
    Changed();
}

void TEasyStrings::Delete(int index)
{
    if (!InRange(index))
        return;
    Changing();
    if (FHideLines) {
        FInVisibleLines.Remove(index);
        FInVisibleLines.LineChanged(index, -1);
    }
    FNavigateBackLines.LineChanged(index, -1);
    FList.Erase(index);
    if (index < FParsedLimit)
        --FParsedLimit;
    ExtendChangedRange(index, EasyMaxInt);
    Changed();
}

void TEasyStrings::InsertLines(int index, const QList<QStringView> &lines)
{
    if (index < 0 || index > Count() || lines.isEmpty())
        return;
    const int n = int(lines.size());
    Changing();
    std::vector<TEasyStringItem> items;
    items.reserve(size_t(n));
    LargeMemory::AdviseHuge(items.data(), size_t(n) * sizeof(TEasyStringItem));
    for (const QStringView line : lines)
        items.push_back(NewItem(line));
    FList.InsertRange(index, std::move(items));
    if (index < FParsedLimit)
        FParsedLimit += n;
    if (FHideLines)
        FInVisibleLines.LineChanged(index, n);
    // Marks move as they would line by line (few marks: cheap).
    if (FNavigateBackLines.Count() > 0)
        for (int i = 0; i < n; ++i)
            FNavigateBackLines.LineChanged(index + i, 1);
    ExtendChangedRange(index, EasyMaxInt);
    Changed();
}

void TEasyStrings::DeleteLines(int index, int count)
{
    if (!InRange(index) || count <= 0)
        return;
    count = std::min(count, Count() - index);
    Changing();
    if (FHideLines)
        for (int i = 0; i < count; ++i) {
            FInVisibleLines.Remove(index);
            FInVisibleLines.LineChanged(index, -1);
        }
    if (FNavigateBackLines.Count() > 0)
        for (int i = 0; i < count; ++i)
            FNavigateBackLines.LineChanged(index, -1);
    FList.EraseRange(index, count);
    if (index < FParsedLimit)
        FParsedLimit = std::max(index, FParsedLimit - count);
    ExtendChangedRange(index, EasyMaxInt);
    Changed();
}

void TEasyStrings::Clear()
{
    if (Count() == 0)
        return;
    Changing();
    FList.Clear();
    FParsedLimit = 0;
    ExtendChangedRange(0, EasyMaxInt);
    RebuildInVisibleLines();
    Changed();
}

void TEasyStrings::Exchange(int index1, int index2)
{
    if (!InRange(index1) || !InRange(index2))
        return;
    Changing();
    FList.SwapText(index1, index2);  // text and codes travel together
    TEasyStringItem &a = FList[index1];
    TEasyStringItem &b = FList[index2];
    void *object = a.Object();
    a.SetObject(b.Object());
    b.SetObject(object);
    const uint16_t paragraph = a.Paragraph(), table = a.Table();
    if (b.Paragraph() != 65535 || paragraph != 65535) {
        a.SetParagraph(b.Paragraph());
        b.SetParagraph(paragraph);
    }
    if (b.Table() != 65535 || table != 65535) {
        a.SetTable(b.Table());
        b.SetTable(table);
    }
    ExtendChangedRange(std::min(index1, index2), std::max(index1, index2));
    Changed();
}

void TEasyStrings::SetText(const QString &text)
{
    BeginUpdate();
    Clear();
    int firstBreak = FirstBreakKind(text);
    FMixedBreaks = false;
    // Lines are appended straight to the array; the changed range covers all.
    SplitLines(text, firstBreak, [&](qsizetype from, qsizetype to, int kind) {
        const int index = Count();
        InsertItem(index, QStringView(text).mid(from, to - from));
        if (kind >= 0 && kind != firstBreak) {
            FList[index].FLineBreakKind = uint8_t(kind + 1);
            FMixedBreaks = true;
        }
    });
    ExtendChangedRange(0, EasyMaxInt);
    RebuildInVisibleLines();
    EndUpdate();
}

void TEasyStrings::SetLineBreak(TEasyLineBreak value)
{
    FChangeStamp = NextChangeStamp();
    FLineBreak = value;
    LineBreakKindsChanged();
    if (!FMixedBreaks)
        return;
    for (int i = 0; i < Count(); ++i)
        FList[i].FLineBreakKind = 0;
    FMixedBreaks = false;
}

void TEasyStrings::SetOwnBreak(int index, uint8_t kind)
{
    if (!InRange(index))
        return;
    // A break of the document's own kind is the document's break.
    if (kind > 3 || kind == uint8_t(FLineBreak) + 1)
        kind = 0;
    if (FList[index].FLineBreakKind == kind)
        return;
    FChangeStamp = NextChangeStamp();
    FList[index].FLineBreakKind = kind;
    LineBreakKindsChanged();
    if (kind)
        FMixedBreaks = true;
}

qint64 TEasyStrings::BreakUnits() const
{
    if (FBreakUnitsVersion == FList.Version() && FBreakUnitsBreak == FLineBreak
        && FBreakUnitsTrailing == FTrailingLineBreak)
        return FBreakUnits;
    const int count = Count();
    const qint64 storeBreak = qint64(qstrlen(BreakChars(FLineBreak)));
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        if (i + 1 == count && !FTrailingLineBreak)
            break;
        const uint8_t own = FList[i].FLineBreakKind;
        total += own ? qint64(qstrlen(BreakChars(TEasyLineBreak(own - 1)))) : storeBreak;
    }
    FBreakWalkLines += quint64(count);
    FBreakUnits = total;
    FBreakUnitsVersion = FList.Version();
    FBreakUnitsBreak = FLineBreak;
    FBreakUnitsTrailing = FTrailingLineBreak;
    return total;
}

QString TEasyStrings::Text() const
{
    const QLatin1String brk(BreakChars(FLineBreak));
    QString r;
    for (int i = 0; i < Count(); ++i) {
        r += Get(i);
        r += brk;
    }
    return r;
}

void TEasyStrings::Assign(const QStringList &lines)
{
    BeginUpdate();
    Clear();
    AddStrings(lines);
    EndUpdate();
}

void TEasyStrings::AddStrings(const QStringList &lines)
{
    // Room for the new lines and a quarter more, so that the first edits
    // after a load do not have to grow the array.
    const qint64 want = qint64(Count()) + lines.size();
    FList.Reserve(int(std::min<qint64>(want + want / 4 + 16, EasyMaxInt)));
    BeginUpdate();
    for (const QString &line : lines)
        Add(line);
    EndUpdate();
}

bool TEasyStrings::GetLineReadOnly(int index) const
{
    return InRange(index) && FList[index].FReadOnly;
}

void TEasyStrings::SetLineReadOnly(int index, bool value)
{
    if (!InRange(index))
        return;
    Changing();
    FList[index].FReadOnly = value;
    ExtendChangedRange(index, index);
    Changed();
}

void TEasyStrings::PutData(int index, int charPos, int len, uint16_t data)
{
    if (!InRange(index) || len <= 0 || charPos < 1)
        return;
    TEasyLineBlock &block = FList[index].FText;
    const int end = charPos + len - 1;
    if (block.DataLength() < end)
        block.ResizeData(end);
    FillWord(data, block.Data() + charPos - 1, len);
}

uint16_t TEasyStrings::GetData(int index, int charPos) const
{
    if (!InRange(index))
        return 65535;
    const TEasyLineBlock *block = &FList[index].FText;
    if (charPos < 1 || charPos > block->DataLength()) {
        if (charPos < 1 || charPos > block->TextLength() || !OnCodesWanted || !CodesDropped(index))
            return 65535;
        OnCodesWanted(index);
        block = &FList[index].FText;
        if (charPos > block->DataLength())
            return 65535;
    }
    return block->Data()[charPos - 1];
}

void TEasyStrings::DropCodes(int index)
{
    if (!InRange(index))
        return;
    TEasyLineBlock &block = FList[index].FText;
    if (block.DataLength() == 0)
        return;
    // A new block: a shorter count in the old one would keep its memory.
    block.Reshape(QStringView(block.TextData(), block.TextLength()), nullptr, 0);
}

int TEasyStrings::GetState(int index) const
{
    return InRange(index) ? FList[index].FState : 0;
}

int TEasyStrings::GetSaveState(int index) const
{
    return InRange(index) ? FList[index].FSaveState : 0;
}

std::vector<int32_t> TEasyStrings::GetSaveStateStack(int index) const
{
    return InRange(index) ? FList[index].SaveStateStack().ToVector() : std::vector<int32_t>();
}

void TEasyStrings::SetState(int index, int state)
{
    if (InRange(index))
        FList[index].FState = state;
}

// ------------------------------------------------------------- hidden lines

void TEasyStrings::RebuildInVisibleLines()
{
    FInVisibleLines.Clear();
    if (!FHideLines)
        return;
    for (int i = 0; i < Count(); ++i)
        if (FList[i].FHidden)
            FInVisibleLines.Add(i);
}

void TEasyStrings::SetHideLines(bool value)
{
    if (value == FHideLines)
        return;
    FHideLines = value;
    RebuildInVisibleLines();
}

int TEasyStrings::VisibleCount() const
{
    return FHideLines ? std::max(Count() - FInVisibleLines.Count(), 0) : Count();
}

int TEasyStrings::InVisibleCount() const
{
    return FHideLines ? FInVisibleLines.Count() : 0;
}

bool TEasyStrings::GetVisible(int index) const
{
    return !InRange(index) || !(FList[index].FItemState & istHidden);
}

bool TEasyStrings::GetLineVisible(int index) const
{
    return !(FHideLines && FInVisibleLines.IndexOf(index) >= 0);
}

void TEasyStrings::SetLineVisible(int index, bool value)
{
    if (!InRange(index))
        return;
    FList[index].FHidden = !value;
    if (!FHideLines)
        return;
    if (value)
        FInVisibleLines.Remove(index);
    else
        FInVisibleLines.Add(index);
}

namespace {
struct VisibleChangeScope {
    bool &flag;
    explicit VisibleChangeScope(bool &f) : flag(f) { flag = true; }
    ~VisibleChangeScope() { flag = false; }
};
} // namespace

void TEasyStrings::SetVisible(int index, bool value)
{
    if (!InRange(index))
        return;
    TEasyStringItem &item = FList[index];
    if (value)
        item.FItemState &= uint8_t(~istHidden);
    else
        item.FItemState |= istHidden;
    if (value || index == 0 || !GetLineVisible(index - 1) || GetCollapsed(index - 1)) {
        VisibleChangeScope scope(FVisibleChanged);
        Changing();
        SetLineVisible(index, value);
        ExtendChangedRange(index, EasyMaxInt);
        Changed();
    }
}

bool TEasyStrings::GetExpanded(int index) const
{
    return InRange(index) && (FList[index].FItemState & istExpanded);
}

bool TEasyStrings::GetCollapsed(int index) const
{
    return InRange(index) && (FList[index].FItemState & istCollapsed);
}

void TEasyStrings::SetFoldState(int index, uint8_t flags)
{
    if (!InRange(index))
        return;
    VisibleChangeScope scope(FVisibleChanged);
    Changing();
    TEasyStringItem &item = FList[index];
    item.FItemState = uint8_t((item.FItemState & ~(istExpanded | istCollapsed)) | flags);
    if (FUpdateCount == 0)
        PropagateVisibility(index);
    ExtendChangedRange(index, EasyMaxInt);
    Changed();
}

void TEasyStrings::SetExpanded(int index, bool value)
{
    SetFoldState(index, value ? istExpanded : 0);
}

void TEasyStrings::SetCollapsed(int index, bool value)
{
    SetFoldState(index, value ? istCollapsed : 0);
}

void TEasyStrings::PropagateVisibility(int line)
{
    const bool open = FList[line].FItemState & istExpanded;
    int level = -1;
    for (int k = line + 1; k < Count(); ++k) {
        const TEasyStringItem &item = FList[k];
        if (!(item.FItemState & istHidden))
            break;
        if (level < 0)
            level = item.FHiddenLevel;
        if (item.FHiddenLevel < level)
            break;
        const bool sameLevel = item.FHiddenLevel == level;
        if (open && sameLevel && (item.FItemState & (istExpanded | istCollapsed))) {
            SetLineVisible(k, true);
            PropagateVisibility(k);
        } else if (!open || sameLevel) {
            SetLineVisible(k, open);
        }
    }
}

void TEasyStrings::ExpandPrevCollapsed(int index)
{
    for (int line = std::min(index, Count()) - 1; line >= 0; --line)
        if (GetCollapsed(line)) {
            SetExpanded(line, true);
            return;
        }
}

QString TEasyStrings::GetHiddenMark(int index) const
{
    return InRange(index) ? FList[index].HiddenMark() : QString();
}

void TEasyStrings::SetHiddenMark(int index, const QString &value)
{
    if (InRange(index))
        FList[index].SetHiddenMark(value);
}

int TEasyStrings::LineToVisibleIndex(int line, TEasyWrapList *wrapList) const
{
    if (!FHideLines || Count() == 0 || FInVisibleLines.Count() == 0)
        return line;
    if (wrapList)
        return wrapList->PointToWrapPoint(QPoint(0, line), true).y();
    auto &list = const_cast<TEasyVisibleLinesList &>(FInVisibleLines);
    const int i = list.FindNear(line, false, false);
    const int base = (i >= 0 && i < list.Count()) ? line - i - 1 : line;
    return GetLineVisible(line) ? base : base + 1;
}

int TEasyStrings::VisibleIndexToLine(int row, TEasyWrapList *wrapList) const
{
    if (!FHideLines || Count() == 0 || FInVisibleLines.Count() == 0)
        return row;
    if (wrapList)
        return wrapList->WrapPointToPoint(QPoint(0, row)).y();
    auto &list = const_cast<TEasyVisibleLinesList &>(FInVisibleLines);
    const int i = list.FindNear(row, true, false);
    return (i >= 0 && i < list.Count()) ? row + i + 1 : row;
}

void TEasyStrings::SynchronizeHiddenLinesWithWrapList(TEasyWrapList *wrapList) const
{
    if (!wrapList)
        return;
    const bool any = wrapList->AnyLineHidden();
    wrapList->SetAnyLineHidden(false);
    if (!any && InVisibleCount() <= 0)
        return;
    for (int r = wrapList->Count() - 1; r >= 0; --r) {
        TEasyWrapItem *row = wrapList->Get(r);
        const bool visible = GetLineVisible(row->Line);
        row->Hidden = !visible;
        if (!visible)
            wrapList->SetAnyLineHidden(true);
    }
}

// --------------------------------------------------------------- whole text

QString TEasyStrings::GetTextAsStr() const
{
    const QLatin1String brk(BreakChars(FLineBreak));
    qsizetype size = 0;
    for (int i = 0; i < Count(); ++i)
        size += FList[i].FText.TextLength() + brk.size();
    QString r;
    r.reserve(size);
    for (int i = 0; i < Count(); ++i) {
        r += QStringView(FList[i].FText.TextData(), FList[i].FText.TextLength());
        r += brk;
    }
    return r;
}

bool ReadWholeDevice(QIODevice &device, TLargeBuffer &buffer)
{
    if (!device.isReadable())
        return false;
    qint64 got = 0;
    if (!device.isSequential()) {
        const qint64 left = std::max<qint64>(device.size() - device.pos(), 0);
        buffer.Allocate(size_t(left));
        while (got < left) {
            const qint64 r = device.read(buffer.Data() + got, left - got);
            if (r < 0)
                return false;
            if (r == 0)
                break;
            got += r;
        }
        buffer.Truncate(size_t(got));
        if (got < left)
            return true;  // the file shrank while it was read
    }
    // A device of unknown size, or a file that grew while it was read (or
    // that tells no size, as files of /proc): the rest is read as it comes.
    const QByteArray rest = device.readAll();
    if (rest.isEmpty())
        return true;
    TLargeBuffer whole(size_t(got + rest.size()));
    if (got > 0)
        std::memcpy(whole.Data(), buffer.Data(), size_t(got));
    std::memcpy(whole.Data() + got, rest.constData(), size_t(rest.size()));
    buffer.Swap(whole);
    return true;
}

bool TEasyStrings::LoadFromStream(QIODevice &stream)
{
    // A line too long for a line record, or a text beyond the memory left,
    // fails the load; single-byte and UTF-8 lines gather apart until the
    // end, so the store then stays as it was.
    try {
        return ReadFromStream(stream);
    } catch (const std::length_error &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TEasyStrings::ReadFromStream(QIODevice &stream)
{
    if (!stream.isReadable())
        return false;
    const qint64 origin = stream.pos();
    const qint64 size = stream.isSequential() ? -1 : stream.size() - origin;
    const QByteArray head = stream.peek(256);
    TEasyTextEncoding encoding;
    qsizetype markBytes = 0;
    // UTF-16 and devices that cannot go back to the start are read whole.
    if (size < 0 || IsUtf16Text(head, size, encoding, markBytes)) {
        TLargeBuffer bytes;
        if (!ReadWholeDevice(stream, bytes))
            return false;
        LoadFromBytes(QByteArrayView(bytes.Data(), qsizetype(bytes.Size())));
        return true;
    }
    // Single-byte text and UTF-8 go through a buffer of a few megabytes,
    // line by line into the store: the file is never in memory whole. Text
    // behind a UTF-8 mark that turns out not to be UTF-8 is read again from
    // the start as windows-1252.
    const bool mark = head.startsWith("\xEF\xBB\xBF");
    for (const bool utf8 : {mark, false}) {
        if (!utf8 && mark && !stream.seek(origin))
            return false;
        TLinesLoad load(*this, utf8, true);
        // A small file fits at once; a large one comes a piece at a time.
        constexpr qsizetype kPiece = qsizetype(4) << 20;
        TLargeBuffer buffer(size_t(std::clamp<qint64>(size + 1, 4096, kPiece)));
        qsizetype held = 0;   // bytes of a line not yet complete at the start of Buffer
        qsizetype plain = 0;  // of them, those known to hold no break
        bool markSkipped = !utf8, good = true, atEnd = false;
        while (good && !atEnd) {
            if (held == qsizetype(buffer.Size())) {
                // A line longer than the buffer: a larger one takes it.
                TLargeBuffer larger(buffer.Size() * 2);
                std::memcpy(larger.Data(), buffer.Data(), size_t(held));
                buffer.Swap(larger);
            }
            const qint64 r = stream.read(buffer.Data() + held, qint64(buffer.Size()) - held);
            if (r < 0)
                return false;
            atEnd = r == 0;
            const qsizetype n = held + qsizetype(r);
            qsizetype from = 0;
            if (!markSkipped) {
                if (n < 3 && !atEnd) {
                    held = n;
                    continue;
                }
                from = std::min<qsizetype>(3, n);
                markSkipped = true;
            }
            const qsizetype used = load.Feed(buffer.Data() + from, n - from, atEnd, good, plain);
            held = n - from - used;
            // A line longer than the buffer stays where it is while it grows.
            if (from + used > 0)
                std::memmove(buffer.Data(), buffer.Data() + from + used, size_t(held));
        }
        if (!good)
            continue;  // not UTF-8 after all
        load.Finish(utf8 ? TEasyTextEncoding::teUtf8Bom : TEasyTextEncoding::teAnsi, false);
        return true;
    }
    return false;
}

void TEasyStrings::LoadFromBytes(QByteArrayView bytes)
{
    LoadFromBytes(bytes, nullptr);
}

void TEasyStrings::LoadFromBytes(QByteArrayView bytes, const std::function<void(const char *Rest)> &Taken,
                                 qsizetype PieceBytes)
{
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    TEasyTextEncoding encoding;
    qsizetype mark = 0;
    if (IsUtf16Text(bytes, n, encoding, mark)) {
        TLinesLoad load(*this, false, false);
        load.FeedText(DecodeUtf16(p + mark, n - mark, encoding == TEasyTextEncoding::teUtf16BE));
        load.Finish(encoding, true);
        return;
    }
    // Bytes that are not UTF-8 after all are read as windows-1252, so that
    // none is lost.
    const auto *u = reinterpret_cast<const uchar *>(p);
    const bool utf8 = n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF && IsWellFormedUtf8(u + 3, n - 3);
    const qsizetype skip = utf8 ? 3 : 0;
    TLinesLoad load(*this, utf8, false);
    bool good = true;
    qsizetype plain = 0;
    if (!Taken) {
        load.Feed(p + skip, n - skip, true, good, plain);
    } else {
        // Pieces end at a line's end; a line longer than a piece makes the
        // piece longer.
        const qsizetype kPiece = std::max<qsizetype>(PieceBytes, 1);
        qsizetype from = skip, piece = kPiece;
        while (from < n) {
            const qsizetype len = std::min(piece, n - from);
            const bool atEnd = from + len == n;
            const qsizetype took = load.Feed(p + from, len, atEnd, good, plain);
            from += took;
            piece = took == 0 && !atEnd ? piece * 2 : kPiece;
            Taken(p + from);
        }
    }
    load.Finish(utf8 ? TEasyTextEncoding::teUtf8Bom : TEasyTextEncoding::teAnsi, false);
}

TEasyStrings::TLinesLoad::TLinesLoad(TEasyStrings &store, bool utf8, bool check, int firstBreak)
    : FStore(store), FLines(store.FList.BlockSize()), FUtf8(utf8), FCheck(check && utf8), FFirstBreak(firstBreak)
{
}

void TEasyStrings::TLinesLoad::Join(TLinesLoad &next)
{
    if (next.FLines.Count() == 0)
        return;
    FLines.Append(next.FLines);
    FMixed = FMixed || next.FMixed;
    FTrailing = next.FTrailing;
    if (FFirstBreak < 0)
        FFirstBreak = next.FFirstBreak;
}

std::vector<qsizetype> EasyLineParts(QByteArrayView bytes, qsizetype from, qsizetype partBytes, int maxParts)
{
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    std::vector<qsizetype> starts{from};
    partBytes = std::max<qsizetype>(partBytes, 1);
    while (int(starts.size()) < maxParts) {
        const qsizetype target = starts.back() + std::max(partBytes, (n - from) / std::max(maxParts, 1));
        if (target >= n)
            break;
        const void *lfAt = std::memchr(p + target, '\n', size_t(n - target));
        const qsizetype lf = lfAt ? static_cast<const char *>(lfAt) - p : n;
        const void *crAt = std::memchr(p + target, '\r', size_t(lf - target));
        qsizetype cut;
        if (crAt) {
            // A CR with an LF after it is the CR LF ending at LF.
            const qsizetype cr = static_cast<const char *>(crAt) - p;
            cut = cr + 1 < n && p[cr + 1] == '\n' ? cr + 2 : cr + 1;
        } else if (lf < n) {
            cut = lf + 1;
        } else {
            break;
        }
        if (cut >= n)
            break;
        starts.push_back(cut);
    }
    starts.push_back(n);
    return starts;
}

void EasyRunParts(int count, const std::function<void(int)> &work)
{
    std::vector<std::exception_ptr> errors(size_t(std::max(count, 0)));
    const auto run = [&](int k) {
        try {
            work(k);
        } catch (...) {
            errors[size_t(k)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(std::max(count - 1, 0)));
    try {
        for (int k = 1; k < count; ++k)
            threads.emplace_back(run, k);
    } catch (...) {
        // No thread to be had: the rest run here.
        for (int k = int(threads.size()) + 1; k < count; ++k)
            run(k);
    }
    if (count > 0)
        run(0);
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : errors)
        if (e)
            std::rethrow_exception(e);
}

void TEasyStrings::LoadFromBytesParallel(QByteArrayView bytes, const TParallelLoad &Options)
{
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    const auto *u = reinterpret_cast<const uchar *>(p);
    TEasyTextEncoding encoding;
    qsizetype mark = 0;
    const bool marked = n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
    const qsizetype skip = marked ? 3 : 0;
    const std::vector<qsizetype> starts =
        Options.Threads > 1 && !OnGet && !IsUtf16Text(bytes, n, encoding, mark)
            ? EasyLineParts(bytes, skip, Options.PartBytes, Options.Threads)
            : std::vector<qsizetype>{};
    const int parts = starts.empty() ? 1 : int(starts.size()) - 1;
    if (parts <= 1) {
        if (!Options.Taken) {
            LoadFromBytes(bytes);
            return;
        }
        const char *done = p;
        LoadFromBytes(bytes, [&](const char *Rest) {
            if (Rest > done)
                Options.Taken(done, Rest);
            done = Rest;
        }, Options.PieceBytes);
        // UTF-16 text is decoded whole, without pieces.
        if (done < p + n)
            Options.Taken(done, p + n);
        return;
    }
    // Text behind a UTF-8 mark is UTF-8 when every part is.
    bool utf8 = false;
    if (marked) {
        std::vector<char> good(size_t(parts), 0);
        EasyRunParts(parts, [&](int k) {
            const qsizetype a = starts[size_t(k)], b = starts[size_t(k) + 1];
            good[size_t(k)] = IsWellFormedUtf8(u + a, b - a);
        });
        utf8 = std::all_of(good.begin(), good.end(), [](char g) { return g != 0; });
    }
    const qsizetype from = utf8 ? 3 : 0;
    // The kind of the text's first break, which every part's lines are
    // told from (a line keeps a kind of its own only when it differs).
    int firstBreak = -1;
    {
        const qsizetype end = starts[1];
        const void *lfAt = std::memchr(p + from, '\n', size_t(end - from));
        const qsizetype lf = lfAt ? static_cast<const char *>(lfAt) - p : end;
        const void *crAt = std::memchr(p + from, '\r', size_t(lf - from));
        if (crAt) {
            const qsizetype cr = static_cast<const char *>(crAt) - p;
            firstBreak = cr + 1 < n && p[cr + 1] == '\n' ? int(TEasyLineBreak::lbCRLF) : int(TEasyLineBreak::lbCR);
        } else if (lf < end) {
            firstBreak = int(TEasyLineBreak::lbLF);
        }
    }
    std::vector<std::unique_ptr<TLinesLoad>> loads;
    for (int k = 0; k < parts; ++k)
        loads.push_back(std::make_unique<TLinesLoad>(*this, utf8, false, firstBreak));
    EasyRunParts(parts, [&](int k) {
        const TCellLease lease;
        TLinesLoad &load = *loads[size_t(k)];
        const qsizetype a = k == 0 ? from : starts[size_t(k)], b = starts[size_t(k) + 1];
        bool good = true;
        qsizetype plain = 0;
        if (!Options.Taken) {
            load.Feed(p + a, b - a, true, good, plain);
            return;
        }
        // Pieces end at a line's end; a line longer than a piece makes the
        // piece longer.
        const qsizetype kPiece = std::max<qsizetype>(Options.PieceBytes, 1);
        qsizetype at = a, piece = kPiece;
        while (at < b) {
            const qsizetype len = std::min(piece, b - at);
            const bool atEnd = at + len == b;
            const qsizetype took = load.Feed(p + at, len, atEnd, good, plain);
            if (took > 0)
                Options.Taken(p + at, p + at + took);
            at += took;
            piece = took == 0 && !atEnd ? piece * 2 : kPiece;
        }
    });
    for (int k = 1; k < parts; ++k)
        loads[0]->Join(*loads[size_t(k)]);
    loads[0]->Finish(utf8 ? TEasyTextEncoding::teUtf8Bom : TEasyTextEncoding::teAnsi, false);
}

qsizetype TEasyStrings::TLinesLoad::Feed(const char *p, qsizetype n, bool atEnd, bool &good, qsizetype &plain)
{
    const auto find = [p, n](char c, qsizetype from) {
        const void *at = std::memchr(p + from, c, size_t(n - from));
        return at ? static_cast<const char *>(at) - p : n;
    };
    qsizetype nextLF = -1, nextCR = -1, pos = 0;
    const qsizetype skip = std::clamp<qsizetype>(plain, 0, n);
    plain = 0;
    while (pos < n) {
        if (nextLF < pos)
            nextLF = find('\n', pos == 0 ? skip : pos);
        if (nextCR < pos)
            nextCR = find('\r', pos == 0 ? skip : pos);
        const qsizetype end = std::min(nextLF, nextCR);
        int kind = -1;
        qsizetype next = n;
        if (end < n) {
            if (p[end] == '\n') {
                kind = int(TEasyLineBreak::lbLF);
                next = end + 1;
            } else if (end + 1 < n) {
                kind = p[end + 1] == '\n' ? int(TEasyLineBreak::lbCRLF) : int(TEasyLineBreak::lbCR);
                next = end + (kind == int(TEasyLineBreak::lbCRLF) ? 2 : 1);
            } else if (atEnd) {
                kind = int(TEasyLineBreak::lbCR);
                next = end + 1;
            } else {
                plain = end - pos;  // a CR at the end of the piece: an LF may follow
                break;
            }
        } else if (!atEnd) {
            plain = n - pos;  // the line goes on in the next piece
            break;
        }
        const auto *line = reinterpret_cast<const uchar *>(p + pos);
        if (FCheck && !IsWellFormedUtf8(line, end - pos)) {
            good = false;
            return pos;
        }
        FStore.AppendBytesLine(FLines, line, end - pos, FUtf8);
        AddBreak(kind);
        pos = next;
    }
    return pos;
}

void TEasyStrings::TLinesLoad::FeedText(const QString &text)
{
    int firstBreak = -1;
    SplitLines(text, firstBreak, [&](qsizetype from, qsizetype to, int kind) {
        FLines.Insert(FLines.Count(), FStore.NewItem(QStringView(text).sliced(from, to - from)));
        AddBreak(kind);
    });
}

// The last line appended ended with a break of Kind (-1: none, the text's end).
void TEasyStrings::TLinesLoad::AddBreak(int kind)
{
    if (FFirstBreak < 0)
        FFirstBreak = kind;
    if (kind >= 0 && kind != FFirstBreak) {
        FLines[FLines.Count() - 1].FLineBreakKind = uint8_t(kind + 1);
        FMixed = true;
    }
    FTrailing = kind >= 0;
}

void TEasyStrings::TakeLines(TEasyStrings &Other)
{
    BeginUpdate();
    Clear();
    FList.Swap(Other.FList);
    FParsedLimit = 0;
    FMixedBreaks = Other.FMixedBreaks;
    ExtendChangedRange(0, EasyMaxInt);
    RebuildInVisibleLines();
    EndUpdate();
    FLoadSaveAsUnicode = Other.FLoadSaveAsUnicode;
    FEncoding = Other.FEncoding;
    FTrailingLineBreak = Other.FTrailingLineBreak;
    FLineBreak = Other.FLineBreak;
    Other.Clear();
}

void TEasyStrings::TLinesLoad::Finish(TEasyTextEncoding encoding, bool unicode)
{
    TEasyStrings &s = FStore;
    s.BeginUpdate();
    s.Clear();
    s.FList.Swap(FLines);
    s.FParsedLimit = 0;
    s.FMixedBreaks = FMixed;
    s.ExtendChangedRange(0, EasyMaxInt);
    s.RebuildInVisibleLines();
    s.EndUpdate();
    s.FLoadSaveAsUnicode = unicode;
    s.FEncoding = encoding;
    // An empty text counts as ending with a break, as a new one does.
    s.FTrailingLineBreak = FTrailing || s.Count() == 0;
    if (FFirstBreak >= 0)
        s.FLineBreak = TEasyLineBreak(FFirstBreak);
}

void TEasyStrings::AppendBytesLine(TEasyLineArray &to, const uchar *s, qsizetype n, bool utf8) const
{
    TEasyStringItem item;
    if (n > 0) {
        const bool ascii = IsAscii(s, n);
        const qsizetype units = ascii || !utf8 ? n : Utf16Length(s, n);
        if (units > std::numeric_limits<int>::max())
            throw std::length_error("line too long");
        // OnGet sees only the lines it may change.
        if (OnGet && !(OnGetChangesTabsOnly && !std::memchr(s, '\t', size_t(n)))) {
            QString stored(units, Qt::Uninitialized);
            DecodeBytesLine(s, n, utf8 && !ascii, reinterpret_cast<char16_t *>(stored.data()));
            OnGet(const_cast<TEasyStrings *>(this), stored, true);
            item.FText.SetText(stored, FReserveCodes ? int(stored.size()) : 0);
        } else {
            QChar *out = item.FText.NewText(int(units), FReserveCodes ? int(units) : 0);
            DecodeBytesLine(s, n, utf8 && !ascii, reinterpret_cast<char16_t *>(out));
        }
    }
    to.Insert(to.Count(), std::move(item));
}

QByteArray TEasyStrings::EncodeText(TEasyTextEncoding encoding, bool *ok) const
{
    QByteArray out;
    const bool good = EncodeTextInPieces(encoding, [&out](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    if (ok)
        *ok = good;
    return good ? out : QByteArray();
}

bool TEasyStrings::CanEncode(TEasyTextEncoding encoding) const
{
    for (int i = 0; i < Count(); ++i) {
        const auto *s = reinterpret_cast<const char16_t *>(FList[i].FText.TextData());
        const qsizetype n = FList[i].FText.TextLength();
        switch (encoding) {
        case TEasyTextEncoding::teAnsi:
            for (qsizetype k = 0; k < n; ++k)
                if (AnsiByte(s[k]) < 0)
                    return false;
            break;
        case TEasyTextEncoding::teUtf8:
        case TEasyTextEncoding::teUtf8Bom:
            // A lone surrogate has no UTF-8 form.
            if (LoneSurrogateAt(s, n) >= 0)
                return false;
            break;
        case TEasyTextEncoding::teUtf16LE:
        case TEasyTextEncoding::teUtf16BE:
            return true;
        }
    }
    return true;
}

bool TEasyStrings::EncodeTextInPieces(TEasyTextEncoding encoding,
                                      const std::function<bool(QByteArrayView)> &write) const
{
    // Bytes one UTF-16 unit can take at most: a surrogate pair (two units)
    // takes four bytes of UTF-8, any other unit at most three.
    const qsizetype perUnit = encoding == TEasyTextEncoding::teAnsi ? 1
                              : encoding == TEasyTextEncoding::teUtf16LE || encoding == TEasyTextEncoding::teUtf16BE
                                  ? 2
                                  : 3;
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    std::vector<char> buffer(size_t(kPiece) + 8);
    qsizetype used = 0;
    const auto flush = [&]() {
        if (used == 0)
            return true;
        const bool good = write(QByteArrayView(buffer.data(), used));
        used = 0;
        return good;
    };
    const auto room = [&](qsizetype bytes) {
        if (used + bytes <= qsizetype(buffer.size()))
            return true;
        if (!flush())
            return false;
        if (bytes > qsizetype(buffer.size()))
            buffer.resize(size_t(bytes));  // a line longer than a piece
        return true;
    };
    const bool be = encoding == TEasyTextEncoding::teUtf16BE;
    const bool narrow = encoding == TEasyTextEncoding::teAnsi || encoding == TEasyTextEncoding::teUtf8
                        || encoding == TEasyTextEncoding::teUtf8Bom;
    const auto putUnits = [&](const char16_t *s, qsizetype n) {
        char *q = buffer.data() + used;
        // ASCII is the same byte in both single-byte forms: most lines go
        // in one narrowing pass.
        if (narrow && IsAsciiUnits(s, n)) {
            for (qsizetype k = 0; k < n; ++k)
                q[k] = char(s[k]);
            used += n;
            return true;
        }
        switch (encoding) {
        case TEasyTextEncoding::teAnsi:
            for (qsizetype k = 0; k < n; ++k) {
                const int b = AnsiByte(s[k]);
                if (b < 0)
                    return false;
                *q++ = char(b);
            }
            break;
        case TEasyTextEncoding::teUtf8:
        case TEasyTextEncoding::teUtf8Bom: {
            const qsizetype w = EncodeUtf8(s, n, q);
            if (w < 0)
                return false;
            q += w;
            break;
        }
        case TEasyTextEncoding::teUtf16LE:
        case TEasyTextEncoding::teUtf16BE:
            for (qsizetype k = 0; k < n; ++k) {
                const char16_t c = s[k];
                *q++ = char(be ? c >> 8 : c & 0xFF);
                *q++ = char(be ? c & 0xFF : c >> 8);
            }
            break;
        }
        used = q - buffer.data();
        return true;
    };
    if (encoding == TEasyTextEncoding::teUtf8Bom) {
        std::memcpy(buffer.data(), "\xEF\xBB\xBF", 3);
        used = 3;
    } else if (encoding == TEasyTextEncoding::teUtf16LE || encoding == TEasyTextEncoding::teUtf16BE) {
        buffer[0] = be ? char(0xFE) : char(0xFF);
        buffer[1] = be ? char(0xFF) : char(0xFE);
        used = 2;
    }
    char16_t brk[2];
    for (int i = 0; i < Count(); ++i) {
        const TEasyStringItem &item = FList[i];
        const auto *s = reinterpret_cast<const char16_t *>(item.FText.TextData());
        const qsizetype n = item.FText.TextLength();
        if (!room((n + 2) * perUnit) || !putUnits(s, n))
            return false;
        if (i + 1 < Count() || FTrailingLineBreak) {
            const uint8_t own = item.FLineBreakKind;
            const char *chars = BreakChars(own ? TEasyLineBreak(own - 1) : FLineBreak);
            qsizetype k = 0;
            for (; chars[k]; ++k)
                brk[k] = char16_t(chars[k]);
            putUnits(brk, k);
        }
    }
    return flush();
}

bool TEasyStrings::SaveToStream(QIODevice &stream) const
{
    return SaveToStream(stream, FEncoding);
}

bool TEasyStrings::SaveToStream(QIODevice &stream, TEasyTextEncoding encoding) const
{
    if (FLoadSaveAsUnicode)
        encoding = TEasyTextEncoding::teUtf16LE;
    // A file being replaced is thrown away when the text cannot be written
    // whole; any other device gets nothing unless every character has a code.
    if (!qobject_cast<QSaveFile *>(&stream) && !CanEncode(encoding))
        return false;
    return EncodeTextInPieces(encoding, [&stream](QByteArrayView piece) {
        return stream.write(piece.data(), piece.size()) == piece.size();
    });
}

bool TEasyStrings::SaveToFile(const QString &fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!SaveToStream(file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool TEasyStrings::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LoadFromStream(file);
}

// ----------------------------------------------------------- navigate back

void TEasyStrings::PlaceNavigateBackMark(int line, int chr, QPoint oldPos, bool forced)
{
    FNavigateBackLines.PlaceNavigateBackMark(line, chr, oldPos, forced);
}

void TEasyStrings::PutNavigateBackMark(int line)
{
    if (InRange(line) && line != FNavigateBackLines.CachedAddedLine()) {
        FNavigateBackLines.AddItem(line, 1);
        FNavigateBackLines.SetCachedAddedLine(line);
    }
}

void TEasyStrings::NavigateBack(bool moveUp, int &line, int &chr)
{
    FNavigateBackLines.NavigateBack(moveUp, line, chr);
}

void TEasyStrings::ResetNavigateBackMarks()
{
    FNavigateBackLines.ResetNavigateBackMarks();
}
