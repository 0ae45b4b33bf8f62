// Memory for large documents. Touching fresh memory costs a page fault per
// 4 KiB page; the blocks here are aligned to 2 MiB so that the system may
// back them with transparent huge pages, a few dozen faults for a hundred
// megabytes instead of tens of thousands. The program asks for huge pages
// only when VELLUMO_HUGE_PAGES=1: in a virtual machine whose host takes
// back the guest's free huge pages, each one first touched costs a fault
// on the host too, and 512 MiB took 3 to 11 s that way against 0.3 s in
// ordinary pages. Where huge pages are off the blocks work as ordinary
// memory.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace LargeMemory {

constexpr size_t kHugePage = size_t(2) * 1024 * 1024;

// VELLUMO_HUGE_PAGES=1 was set at start: MapHuge and AdviseHuge ask the
// system for huge pages.
bool HugePagesAsked();

// Maps Bytes rounded up to whole huge pages, aligned to a huge page, and
// asks for huge pages when they are asked for. Throws std::bad_alloc when the system refuses.
void *MapHuge(size_t bytes);
// Gives back a block from MapHuge with the same Bytes.
void UnmapHuge(void *p, size_t bytes);
// Asks for huge pages for the whole 2 MiB pages inside [P, P + Bytes) of a
// large block from elsewhere (a string's buffer) before it is first
// written; small blocks are left as they are.
void AdviseHuge(void *p, size_t bytes);
// Gives the pages of [P, P + Bytes) back to the system; the range stays
// mapped and reads as zeros when touched again.
void Discard(void *p, size_t bytes);

// Fixed-size chunks (a multiple of 16 bytes, at most 1 MiB) carved from
// huge-page regions, for the many equal blocks of a large document. Freed
// chunks are kept for reuse; beyond a few, the pages of large ones go back
// to the system. Thread-safe.
constexpr size_t kChunkGrain = 16;
constexpr size_t kMaxChunk = size_t(1) * 1024 * 1024;
constexpr size_t ChunkSizeFor(size_t bytes)
{
    return (bytes + kChunkGrain - 1) / kChunkGrain * kChunkGrain;
}
void *AllocateChunk(size_t bytes);
void FreeChunk(void *p, size_t bytes);

} // namespace LargeMemory

// A byte buffer of a fixed size set once, from huge pages when large.
class TLargeBuffer
{
public:
    TLargeBuffer() = default;
    explicit TLargeBuffer(size_t size) { Allocate(size); }
    ~TLargeBuffer() { Release(); }
    TLargeBuffer(const TLargeBuffer &) = delete;
    TLargeBuffer &operator=(const TLargeBuffer &) = delete;

    // Replaces the contents with Size unset bytes.
    void Allocate(size_t size);
    void Release();
    // Keeps the first Size bytes visible (Size <= the allocated size).
    void Truncate(size_t size)
    {
        if (size < FSize)
            FSize = size;
    }
    void Swap(TLargeBuffer &other) noexcept
    {
        std::swap(FData, other.FData);
        std::swap(FSize, other.FSize);
        std::swap(FMapped, other.FMapped);
    }
    char *Data() { return FData; }
    const char *Data() const { return FData; }
    size_t Size() const { return FSize; }

private:
    char *FData = nullptr;
    size_t FSize = 0;
    size_t FMapped = 0;  // bytes mapped from huge pages, 0 when malloc'd
};

// An allocator for std::vector that takes blocks of ChunkBytes or more from
// LargeMemory chunks (when they fit one) and smaller ones from new.
// MinBytes: smaller blocks come from new. Use 0 for containers that hold
// a large document's many small records (undo records), so that they
// neither fragment the general heap nor touch its fresh pages one by one.
template <typename T, size_t MinBytes = 16 * 1024>
struct TLargeChunkAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = TLargeChunkAllocator<U, MinBytes>;
    };

    TLargeChunkAllocator() noexcept = default;
    template <typename U>
    TLargeChunkAllocator(const TLargeChunkAllocator<U, MinBytes> &) noexcept
    {
    }
    static bool Pooled(size_t bytes) { return bytes >= MinBytes && bytes <= LargeMemory::kMaxChunk; }
    T *allocate(size_t n)
    {
        const size_t bytes = LargeMemory::ChunkSizeFor(n * sizeof(T));
        if (Pooled(bytes))
            return static_cast<T *>(LargeMemory::AllocateChunk(bytes));
        return static_cast<T *>(::operator new(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n) noexcept
    {
        const size_t bytes = LargeMemory::ChunkSizeFor(n * sizeof(T));
        if (Pooled(bytes))
            LargeMemory::FreeChunk(p, bytes);
        else
            ::operator delete(p);
    }
    template <typename U>
    bool operator==(const TLargeChunkAllocator<U, MinBytes> &) const noexcept
    {
        return true;
    }
};
template <typename T>
using TPooledAllocator = TLargeChunkAllocator<T, 0>;
