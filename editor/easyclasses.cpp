/*
 * Implements the record list and the listener list declared alongside. The record list keeps
 * fixed-size records packed in one byte vector, growing capacity in steps and shifting later
 * records down on delete. The listener list keeps two parallel vectors, items and shared
 * procedures, which every add, delete and set updates at the same index. Sending a notification
 * snapshots the (Owner, Id) keys first, then looks up each key again before calling it, so
 * callbacks may add or remove listeners.
 */
#include "easyclasses.h"

void EasyListIndexError(qint64 index)
{
    throw EEasyListError(QStringLiteral("List Index out of bounds Index: %1").arg(index));
}

// ---------------------------------------------------------------- record list

TEasyRecordList::TEasyRecordList(int recordSize) : FRecordSize(std::max(recordSize, 1)) {}

void TEasyRecordList::SetCapacity(int value)
{
    // Shrinking below Count also cuts Count, dropping the records past the new end.
    if (value == FCapacity || value < 0)
        return;
    FMemory.resize(size_t(value) * size_t(FRecordSize));
    FCapacity = value;
    if (FCount > value)
        FCount = value;
}

void TEasyRecordList::Grow()
{
    // Growth step: 4 up to a capacity of 8, then 16 up to 64, then a quarter. For example,
    // capacity 100 grows to 125.
    int delta = 4;
    if (FCapacity > 64)
        delta = FCapacity / 4;
    else if (FCapacity > 8)
        delta = 16;
    SetCapacity(FCapacity + delta);
}

void TEasyRecordList::Error(int index)
{
    EasyListIndexError(index);
}

int TEasyRecordList::Add(const void *data)
{
    if (FCount >= FCapacity)
        Grow();
    unsigned char *slot = FMemory.data() + size_t(FCount) * size_t(FRecordSize);
    if (data)
        std::memcpy(slot, data, size_t(FRecordSize));
    else
        std::memset(slot, 0, size_t(FRecordSize));
    return FCount++;
}

void *TEasyRecordList::Get(int index)
{
    // Index equal to Count is accepted on purpose; that slot is the one the next Add fills.
    if (index < 0 || index > FCount)
        Error(index);
    return FMemory.data() + size_t(index) * size_t(FRecordSize);
}

void TEasyRecordList::Delete(int index)
{
    if (index < 0 || index >= FCount)
        Error(index);
    unsigned char *at = FMemory.data() + size_t(index) * size_t(FRecordSize);
    // Moves the records after Index down by one slot to close the gap.
    std::memmove(at, at + FRecordSize, size_t(FCount - index - 1) * size_t(FRecordSize));
    --FCount;
}

void TEasyRecordList::Clear()
{
    FMemory.clear();
    // Releases the storage as well as emptying the list.
    FMemory.shrink_to_fit();
    FCapacity = 0;
    FCount = 0;
}

// -------------------------------------------------------------- notifier list

void TEasyNotifierList::AddItem(const void *owner, int id, TEasyNotifyEvent proc, std::function<void(void *)> onRemoved)
{
    // Removing any entry with the same key first keeps at most one entry per (Owner, Id).
    DeleteItem(owner, id);
    FShared.push_back(std::make_shared<const TEasyNotifyEvent>(proc));
    FItems.push_back({owner, id, std::move(proc), std::move(onRemoved)});
}

void TEasyNotifierList::DeleteItem(const void *owner, int id)
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Owner == owner && FItems[i].Id == id) {
            FItems.erase(FItems.begin() + qsizetype(i));
            // Erasing the same position in both vectors keeps them aligned.
            FShared.erase(FShared.begin() + qsizetype(i));
            return;
        }
}

void TEasyNotifierList::SendNotification(void *sender, int param)
{
    // The listeners registered when the loop starts; one that is removed
    // meanwhile is skipped, the others are still called. A few listeners
    // are the rule: their keys stay on the stack.
    struct Key {
        const void *owner;
        int id;
    };
    Key local[8];
    std::vector<Key> many;
    Key *keys = local;
    const size_t n = FItems.size();
    if (n > std::size(local)) {
        many.resize(n);
        keys = many.data();
    }
    for (size_t i = 0; i < n; ++i)
        keys[i] = {FItems[i].Owner, FItems[i].Id};
    for (size_t k = 0; k < n; ++k) {
        size_t i = 0;
        // The search is repeated for every key because earlier callbacks may have shifted or
        // removed entries.
        while (i < FItems.size() && !(FItems[i].Owner == keys[k].owner && FItems[i].Id == keys[k].id))
            ++i;
        if (i == FItems.size())
            continue;
        // Held: the listener may unregister itself while it runs.
        const std::shared_ptr<const TEasyNotifyEvent> proc = FShared[i];
        if (*proc)
            (*proc)(sender, param);
    }
}

void TEasyNotifierList::BeforeDestroy(void *sender)
{
    int i = Count() - 1;
    while (i >= 0) {
        // Copied so that the callback stays valid even if it removes its own entry.
        const auto removed = FItems[size_t(i)].OnRemoved;
        if (removed)
            removed(sender);
        // Callbacks may remove listeners, so the next index is clamped to the list's current size.
        i = std::min(i - 1, Count() - 1);
    }
}

const TEasyNotifierList::TEasyNotifierListItem &TEasyNotifierList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    return FItems[size_t(index)];
}

void TEasyNotifierList::SetItem(int index, const TEasyNotifierListItem &item)
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    FItems[size_t(index)] = item;
    // Rebuilt so that the shared procedure matches the new item's Proc.
    FShared[size_t(index)] = std::make_shared<const TEasyNotifyEvent>(item.Proc);
}
