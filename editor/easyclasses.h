#pragma once
// Small containers shared by the editor units: a sorted list with overridable
// comparisons, a list of fixed-size records copied by value, and a listener
// list. All indexes count from 0. Not thread-safe: UI thread only.
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

// Error raised by the editor lists; what() is the message shown to the user.
class EEasyListError : public std::runtime_error
{
public:
    explicit EEasyListError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// "List Index out of bounds Index: %d"
[[noreturn]] void EasyListIndexError(qint64 index);

// A list kept sorted by Compare (when Sorted). T is an integer or a pointer;
// the default comparisons compare the values as signed numbers. Derived lists
// that own their items free them in Notify.
template <typename T>
class TEasySortedList
{
public:
    TEasySortedList() = default;
    virtual ~TEasySortedList() = default;
    TEasySortedList(const TEasySortedList &) = delete;
    TEasySortedList &operator=(const TEasySortedList &) = delete;

    int Count() const { return int(FItems.size()); }
    T Get(int index) const
    {
        if (index < 0 || index >= Count())
            EasyListIndexError(index);
        return FItems[size_t(index)];
    }
    T operator[](int index) const { return Get(index); }
    void Put(int index, T item)
    {
        if (index < 0 || index >= Count())
            EasyListIndexError(index);
        FItems[size_t(index)] = item;
    }
    const std::vector<T> &Items() const { return FItems; }

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value)
    {
        if (value == FSorted)
            return;
        FSorted = value;
        if (value)
            Sort();
    }
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    // The index being probed by FindNearest; comparisons may read it.
    int NearIndex() const { return FNearIndex; }

    // Compares an entry with a key / two entries: < 0, 0, > 0.
    virtual qint64 CompareByKey(T item, qint64 key) const { return qint64(ToNumber(item)) - key; }
    virtual qint64 Compare(T item1, T item2) const { return qint64(ToNumber(item1)) - qint64(ToNumber(item2)); }

    int Add(T item)
    {
        if (!FSorted) {
            FItems.push_back(item);
            return Count() - 1;
        }
        int index = 0;
        if (Find(item, index)) {
            if (FDuplicates == TDuplicates::dupIgnore)
                return index;
            if (FDuplicates == TDuplicates::dupError)
                throw EEasyListError(QStringLiteral("String list does not allow duplicates"));
        }
        InsertAt(index, item);
        return index;
    }
    // Sorted: Add (Index is ignored); otherwise inserts at Index.
    void Insert(int index, T item)
    {
        if (FSorted) {
            Add(item);
            return;
        }
        if (index < 0 || index > Count())
            EasyListIndexError(index);
        InsertAt(index, item);
    }
    bool Find(T item, int &index) const
    {
        if (!FSorted) {
            index = IdentityIndex(item);
            return index >= 0;
        }
        return Search([&](T entry) { return Compare(entry, item); }, index);
    }
    bool FindByKey(qint64 key, int &index) const
    {
        if (!FSorted) {
            for (int i = 0; i < Count(); ++i)
                if (CompareByKey(FItems[size_t(i)], key) == 0) {
                    index = i;
                    return true;
                }
            index = -1;
            return false;
        }
        return Search([&](T entry) { return CompareByKey(entry, key); }, index);
    }
    // Bisection that leaves Index at the entry after which Item lies (usually
    // between lo and lo + 2); callers step down from there.
    bool FindNearest(T item, int &index)
    {
        if (!FSorted) {
            index = IdentityIndex(item);
            return index >= 0;
        }
        int lo = 0, hi = Count() - 1;
        for (;;) {
            if (hi < lo)
                break;
            const int mid = (lo + hi) / 2;
            FNearIndex = mid;
            const qint64 c = Compare(FItems[size_t(mid)], item);
            if (c == 0) {
                index = mid;
                return true;
            }
            if (c > 0)
                hi = mid;
            else
                lo = mid;
            if (hi - lo < 2)
                break;
        }
        index = lo;
        return false;
    }
    int Remove(T item)
    {
        const int index = IndexOf(item);
        if (index >= 0)
            Delete(index);
        return index;
    }
    void Delete(int index)
    {
        if (index < 0 || index >= Count())
            EasyListIndexError(index);
        T item = FItems[size_t(index)];
        FItems.erase(FItems.begin() + index);
        FCachedIndex = -1;
        Notify(item);
    }
    void DeleteRange(int index, int delCount)
    {
        if (delCount <= 0)
            return;
        if (index < 0 || qint64(index) + delCount - 1 >= Count())
            EasyListIndexError(index);
        std::vector<T> gone(FItems.begin() + index, FItems.begin() + index + delCount);
        FItems.erase(FItems.begin() + index, FItems.begin() + index + delCount);
        FCachedIndex = -1;
        for (T item : gone)
            Notify(item);
    }
    void Clear()
    {
        std::vector<T> gone;
        gone.swap(FItems);
        FCachedIndex = -1;
        for (T item : gone)
            Notify(item);
    }
    int IndexOfKey(qint64 key) const
    {
        int index = -1;
        return FindByKey(key, index) ? index : -1;
    }
    int IndexOf(T item) const
    {
        if (!FSorted)
            return IdentityIndex(item);
        int index = -1;
        return Find(item, index) ? index : -1;
    }
    // Quicksort by Compare with the middle entry as pivot.
    void Sort()
    {
        if (Count() > 1)
            QuickSort(0, Count() - 1);
        FCachedIndex = -1;
    }

protected:
    // Called once for every entry that leaves the list by Delete, DeleteRange,
    // Remove or Clear.
    virtual void Notify(T) {}
    void InsertAt(int index, T item)
    {
        FItems.insert(FItems.begin() + index, item);
        FCachedIndex = -1;
    }
    std::vector<T> &MutableItems() { return FItems; }

private:
    static qint64 ToNumber(T item)
    {
        if constexpr (std::is_pointer_v<T>)
            return qint64(reinterpret_cast<intptr_t>(item));
        else
            return qint64(item);
    }
    int IdentityIndex(T item) const
    {
        const auto it = std::find(FItems.begin(), FItems.end(), item);
        return it == FItems.end() ? -1 : int(it - FItems.begin());
    }
    template <typename Cmp>
    bool Search(Cmp cmp, int &index) const
    {
        const bool unique = FDuplicates != TDuplicates::dupAccept;
        if (unique && FCachedIndex >= 0 && FCachedIndex < Count() && cmp(FItems[size_t(FCachedIndex)]) == 0) {
            index = FCachedIndex;
            return true;
        }
        bool found = false;
        int lo = 0, hi = Count() - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const qint64 c = cmp(FItems[size_t(mid)]);
            if (c < 0) {
                lo = mid + 1;
            } else {
                hi = mid - 1;
                if (c == 0) {
                    found = true;
                    if (unique) {
                        FCachedIndex = mid;
                        lo = mid;
                    }
                }
            }
        }
        index = lo;
        return found;
    }
    void QuickSort(int l, int r)
    {
        while (l < r) {
            int i = l, j = r;
            const T pivot = FItems[size_t((l + r) / 2)];
            do {
                while (Compare(FItems[size_t(i)], pivot) < 0)
                    ++i;
                while (Compare(FItems[size_t(j)], pivot) > 0)
                    --j;
                if (i <= j) {
                    std::swap(FItems[size_t(i)], FItems[size_t(j)]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (l < j)
                QuickSort(l, j);
            l = i;
        }
    }

    std::vector<T> FItems;
    bool FSorted = true;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    mutable int FCachedIndex = -1;
    int FNearIndex = 0;
};

// Records of RecordSize bytes in one block, copied by value.
class TEasyRecordList
{
public:
    explicit TEasyRecordList(int recordSize);
    virtual ~TEasyRecordList() = default;

    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    void SetCapacity(int value);
    int RecordSize() const { return FRecordSize; }

    // Copies RecordSize bytes from data into a new last record (zeros when
    // data is null) and returns its index.
    int Add(const void *data);
    // Address of record Index; Index = Count addresses the slot the next Add
    // fills. Raises the index error when Index < 0 or Index > Count.
    void *Get(int index);
    void Delete(int index);
    // Sets the count without checks (pop / empty a stack).
    void SetCount(int value) { FCount = value; }
    virtual void Clear();

protected:
    virtual void Grow();
    [[noreturn]] virtual void Error(int index);

private:
    int FCount = 0;
    int FCapacity = 0;
    int FRecordSize;
    std::vector<unsigned char> FMemory;
};

// The backtrack stack of the pattern matcher: a record list.
class TEasyStackList : public TEasyRecordList
{
public:
    using TEasyRecordList::TEasyRecordList;
};

// Listener list. A listener is identified by (Owner, Id): registering the same
// pair again replaces the old entry, so a listener is registered at most once.
using TEasyNotifyEvent = std::function<void(void *Sender, int Param)>;

class TEasyNotifierList
{
public:
    struct TEasyNotifierListItem {
        const void *Owner = nullptr;
        int Id = 0;
        TEasyNotifyEvent Proc;
        // Told that the list's owner (Sender) is going away; may unregister.
        std::function<void(void *Sender)> OnRemoved;
    };

    void AddItem(const void *owner, int id, TEasyNotifyEvent proc, std::function<void(void *)> onRemoved = {});
    void DeleteItem(const void *owner, int id);
    // Calls every listener in order; listeners added meanwhile are not called,
    // listeners removed meanwhile are skipped.
    void SendNotification(void *sender, int param);
    // Tells every listener, last first, that Sender is going away.
    void BeforeDestroy(void *sender);
    int Count() const { return int(FItems.size()); }
    const TEasyNotifierListItem &GetItem(int index) const;
    void SetItem(int index, const TEasyNotifierListItem &item);

private:
    // Each listener's procedure is also held shared: a notification keeps
    // it alive while it runs (it may unregister itself) without copying it.
    std::vector<TEasyNotifierListItem> FItems;
    std::vector<std::shared_ptr<const TEasyNotifyEvent>> FShared;
};
