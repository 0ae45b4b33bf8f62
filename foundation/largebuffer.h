#pragma once
// Large buffers (whole files, whole texts) are filled once from start to end.
// Asking the kernel for transparent huge pages before the first write lets it
// map them in 2 MiB steps instead of 4 KiB ones; on a system without them the
// advice is ignored.
#include "largememory.h"

#include <QString>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include <sys/mman.h>

inline void AdviseHugePages(void *data, qsizetype bytes)
{
    if (bytes > 0)
        LargeMemory::AdviseHuge(data, size_t(bytes));
}

// A text of Units characters whose buffer is about to be filled in one go.
inline QString AllocateText(qsizetype units)
{
    QString text(units, Qt::Uninitialized);
    AdviseHugePages(text.data(), units * 2);
    return text;
}

// Maps the pages of [Data, Data + Bytes) for writing before their first
// write, without changing what they hold (the kernel's zeroing of fresh pages
// then runs on the calling thread, ahead of whoever fills them). False where
// the system cannot; the first writes then map the pages as usual.
inline bool PrefaultForWrite(void *data, qsizetype bytes)
{
#ifdef MADV_POPULATE_WRITE
    static std::atomic_bool unsupported{false};
    if (bytes <= 0 || unsupported.load(std::memory_order_relaxed))
        return false;
    const std::uintptr_t page = 4096;
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(bytes) + page - 1) & ~(page - 1);
    if (madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0)
        return true;
    if (errno == EINVAL)
        unsupported = true;
    return false;
#else
    (void)data;
    (void)bytes;
    return false;
#endif
}
