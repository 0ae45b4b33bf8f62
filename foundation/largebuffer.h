#pragma once
// Large buffers (whole files, whole texts) are filled once from start to end.
// Asking the kernel for transparent huge pages before the first write lets it
// map them in 2 MiB steps instead of 4 KiB ones; on a system without them the
// advice is ignored.
#include <QString>
#include <cstdint>
#include <sys/mman.h>

inline void AdviseHugePages(void *data, qsizetype bytes)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    if (bytes < qsizetype(2 * kHuge))
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(bytes)) & ~(kHuge - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

// A text of Units characters whose buffer is about to be filled in one go.
inline QString AllocateText(qsizetype units)
{
    QString text(units, Qt::Uninitialized);
    AdviseHugePages(text.data(), units * 2);
    return text;
}
