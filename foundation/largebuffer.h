#pragma once
// Large buffers (whole files, whole texts) are filled once from start to end.
// Asking the kernel for transparent huge pages before the first write lets it
// map them in 2 MiB steps instead of 4 KiB ones; on a system without them the
// advice is ignored.
#include "largememory.h"

#include <QString>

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
