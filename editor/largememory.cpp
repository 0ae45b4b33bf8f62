#include "largememory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

namespace LargeMemory {

namespace {

size_t RoundUp(size_t bytes, size_t to)
{
    return (bytes + to - 1) / to * to;
}

// Chunks come from regions of this size; a region is never unmapped, the
// pages of its large free chunks go back to the system beyond a few.
constexpr size_t kRegionBytes = size_t(16) * 1024 * 1024;
// Free bytes of one chunk size kept with their pages, for quick reuse.
constexpr size_t kResidentBytes = size_t(2) * 1024 * 1024;
// Chunks of at least this size give their pages back when freed beyond the
// resident few; smaller ones hold no whole page.
constexpr size_t kDiscardFrom = size_t(16) * 1024;
// Chunks waiting to give their pages back go in batches, neighbours in one
// call: every call costs a flush of the address caches of all threads.
constexpr size_t kDiscardBatch = 64;
constexpr size_t kSmallClasses = 4096 / kChunkGrain;

class ChunkPool
{
public:
    static ChunkPool &Instance()
    {
        // Never destroyed: static documents may free chunks at exit.
        static ChunkPool *pool = new ChunkPool;
        return *pool;
    }

    void *Allocate(size_t bytes)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        Class &c = ClassFor(bytes);
        if (!c.free && c.discarded.empty() && !FPending.empty())
            FlushPending();
        if (c.free) {
            void *p = c.free;
            std::memcpy(&c.free, p, sizeof(void *));
            c.freeBytes -= bytes;
            return p;
        }
        if (!c.discarded.empty()) {
            void *p = c.discarded.back();
            c.discarded.pop_back();
            return p;
        }
        if (FRegionLeft < bytes) {
            // What is left of the current region stays unused.
            FRegion = static_cast<char *>(MapHuge(kRegionBytes));
            FRegionLeft = kRegionBytes;
        }
        void *p = FRegion;
        FRegion += bytes;
        FRegionLeft -= bytes;
        return p;
    }

    void Free(void *p, size_t bytes)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        Class &c = ClassFor(bytes);
        if (bytes >= kDiscardFrom && c.freeBytes >= kResidentBytes) {
            FPending.push_back({static_cast<char *>(p), bytes});
            if (FPending.size() >= kDiscardBatch)
                FlushPending();
            return;
        }
        Push(c, p, bytes);
    }

private:
    struct Class {
        void *free = nullptr;  // free chunks with their pages, each holding the next one's address
        size_t freeBytes = 0;
        // Free chunks whose pages went back: a link written into one would
        // bring a page back.
        std::vector<void *> discarded;
    };
    struct Pending {
        char *p;
        size_t bytes;
    };

    Class &ClassFor(size_t bytes)
    {
        const size_t k = bytes / kChunkGrain;
        return k <= kSmallClasses ? FSmall[k] : FLarge[bytes];
    }

    static void Push(Class &c, void *p, size_t bytes)
    {
        std::memcpy(p, &c.free, sizeof(void *));
        c.free = p;
        c.freeBytes += bytes;
    }

    void FlushPending()
    {
        std::sort(FPending.begin(), FPending.end(), [](const Pending &a, const Pending &b) { return a.p < b.p; });
        for (size_t i = 0; i < FPending.size();) {
            size_t j = i + 1;
            char *end = FPending[i].p + FPending[i].bytes;
            while (j < FPending.size() && FPending[j].p == end) {
                end += FPending[j].bytes;
                ++j;
            }
            Discard(FPending[i].p, size_t(end - FPending[i].p));
            i = j;
        }
        for (const Pending &d : FPending)
            ClassFor(d.bytes).discarded.push_back(d.p);
        FPending.clear();
    }

    std::mutex FMutex;
    Class FSmall[kSmallClasses + 1];
    std::unordered_map<size_t, Class> FLarge;
    std::vector<Pending> FPending;
    char *FRegion = nullptr;
    size_t FRegionLeft = 0;
};

} // namespace

bool HugePagesAsked()
{
    static const bool asked = [] {
        const char *v = std::getenv("VELLUMO_HUGE_PAGES");
        return v && v[0] == '1';
    }();
    return asked;
}

void *MapHuge(size_t bytes)
{
    bytes = RoundUp(bytes ? bytes : 1, kHugePage);
    // Room to align the start to a huge page; the slack goes back at once.
    const size_t mapped = bytes + kHugePage;
    void *m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t raw = reinterpret_cast<uintptr_t>(m);
    const uintptr_t start = RoundUp(raw, kHugePage);
    if (start > raw)
        munmap(m, start - raw);
    const uintptr_t end = start + bytes, rawEnd = raw + mapped;
    if (rawEnd > end)
        munmap(reinterpret_cast<void *>(end), rawEnd - end);
    if (HugePagesAsked())
        madvise(reinterpret_cast<void *>(start), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(start);
}

void UnmapHuge(void *p, size_t bytes)
{
    if (p)
        munmap(p, RoundUp(bytes ? bytes : 1, kHugePage));
}

void AdviseHuge(void *p, size_t bytes)
{
    if (bytes < 2 * kHugePage || !HugePagesAsked())
        return;
    const uintptr_t first = RoundUp(reinterpret_cast<uintptr_t>(p), kHugePage);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

void Discard(void *p, size_t bytes)
{
    // Only whole pages inside the range go.
    const uintptr_t page = 4096;
    const uintptr_t from = RoundUp(reinterpret_cast<uintptr_t>(p), page);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

void *AllocateChunk(size_t bytes)
{
    return ChunkPool::Instance().Allocate(ChunkSizeFor(bytes ? bytes : 1));
}

void FreeChunk(void *p, size_t bytes)
{
    if (p)
        ChunkPool::Instance().Free(p, ChunkSizeFor(bytes ? bytes : 1));
}

} // namespace LargeMemory

// ------------------------------------------------------------ large buffer

namespace {
// Below this a buffer comes from malloc: a huge page for a small file would
// waste more than it saves.
constexpr size_t kHugeBufferFrom = size_t(1) * 1024 * 1024;
} // namespace

void TLargeBuffer::Allocate(size_t size)
{
    Release();
    if (size >= kHugeBufferFrom) {
        FData = static_cast<char *>(LargeMemory::MapHuge(size));
        FMapped = size;
    } else {
        FData = static_cast<char *>(std::malloc(size ? size : 1));
        if (!FData)
            throw std::bad_alloc();
    }
    FSize = size;
}

void TLargeBuffer::Release()
{
    if (FMapped)
        LargeMemory::UnmapHuge(FData, FMapped);
    else
        std::free(FData);
    FData = nullptr;
    FSize = FMapped = 0;
}
