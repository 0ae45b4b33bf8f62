// Interned, reference-counted nodes of the saved-state stacks.
#include "easystatestack.h"

#include "largememory.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <memory>
#include <new>
#include <vector>

struct TEasyStateStack::Node {
    const Node *Parent;  // holds a reference; null at the bottom
    int32_t Value;
    uint32_t Stored;     // values stored from the bottom up to this node
    uint32_t Counted;    // pushes beyond MaxStoredDepth on top of this node
    mutable std::atomic<uint32_t> Refs;
};

// Every live node by (parent, value, counted pushes): an open-addressing
// table of node pointers (linear probing, at most half full), the nodes kept
// in chunks with a free list. A push in a deeply nested text makes a node per
// line; this keeps that to a probe and no allocation in the common case.
class TEasyStateStack::Table
{
public:
    static Table &Instance()
    {
        // Never destroyed: lines may be freed after static destruction began.
        static Table *table = new Table;
        return *table;
    }

    // The node for (Parent, Value, Counted), with one more reference.
    const Node *Intern(const Node *parent, int32_t value, uint32_t counted)
    {
        const size_t hash = Hash(parent, value, counted);
        std::lock_guard<std::mutex> lock(FMutex);
        size_t i = Slot(hash);
        for (; FSlots[i].N; i = (i + 1) & FMask) {
            const Node *n = FSlots[i].N;
            if (FSlots[i].Hash == hash && n->Parent == parent && n->Value == value && n->Counted == counted) {
                n->Refs.fetch_add(1, std::memory_order_relaxed);
                return n;
            }
        }
        // A counted node stands on the same parent as the node it counts on.
        Node *n = NewNode();
        n->Parent = parent;
        n->Value = value;
        n->Stored = (parent ? parent->Stored : 0) + 1;
        n->Counted = counted;
        n->Refs.store(1, std::memory_order_relaxed);
        if (parent)
            parent->Refs.fetch_add(1, std::memory_order_relaxed);
        FSlots[i] = {n, hash};
        if (++FCount * 10 > FSlots.size() * 7)
            Grow();
        return n;
    }

    // Drops one reference; a node without references goes, and with it its
    // reference to the node below (walked, not recursed: stacks may be deep).
    void Release(const Node *n)
    {
        // Not the last reference: no lock needed, since only a holder of a
        // reference can drop one, and the count never reaches 0 here.
        for (uint32_t r = n->Refs.load(std::memory_order_relaxed); r > 1;)
            if (n->Refs.compare_exchange_weak(r, r - 1, std::memory_order_acq_rel))
                return;
        std::lock_guard<std::mutex> lock(FMutex);
        while (n && n->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Erase(n);
            const Node *parent = n->Parent;
            FreeNode(const_cast<Node *>(n));
            n = parent;
        }
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FCount;
    }

private:
    // A slot: the node and its hash, which spares probes and growing a look
    // at the node itself.
    struct SlotEntry {
        const Node *N = nullptr;
        size_t Hash = 0;
    };

    Table() : FSlots(1024), FMask(1023) {}

    static size_t Hash(const Node *parent, int32_t value, uint32_t counted)
    {
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(parent)) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(uint32_t(value)) << 32 | counted) * 0xC2B2AE3D27D4EB4Full;
        return size_t(h ^ (h >> 29));
    }
    size_t Slot(size_t hash) const { return hash & FMask; }
    static size_t HomeOf(const SlotEntry &e) { return e.Hash; }

    void Grow()
    {
        Slots old(FSlots.size() * 2);
        old.swap(FSlots);
        FMask = FSlots.size() - 1;
        for (const SlotEntry &e : old) {
            if (!e.N)
                continue;
            size_t i = Slot(HomeOf(e));
            while (FSlots[i].N)
                i = (i + 1) & FMask;
            FSlots[i] = e;
        }
    }

    // Removes N's slot and moves later entries of its run back (linear
    // probing needs no tombstones then).
    void Erase(const Node *n)
    {
        size_t i = Slot(Hash(n->Parent, n->Value, n->Counted));
        while (FSlots[i].N != n)
            i = (i + 1) & FMask;
        FSlots[i] = SlotEntry();
        --FCount;
        for (size_t j = (i + 1) & FMask; FSlots[j].N; j = (j + 1) & FMask) {
            const size_t home = Slot(HomeOf(FSlots[j]));
            // The entry may move to the hole unless its home lies cyclically
            // in (i, j].
            const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!stays) {
                FSlots[i] = FSlots[j];
                FSlots[j] = SlotEntry();
                i = j;
            }
        }
    }

    Node *NewNode()
    {
        if (!FFree) {
            constexpr size_t chunk = 4096;
            auto *cells = static_cast<NodeCell *>(LargeMemory::AllocateChunk(ChunkBytes));
            for (size_t k = chunk; k-- > 0;) {
                cells[k].Next = FFree;
                FFree = &cells[k];
            }
        }
        NodeCell *c = FFree;
        FFree = c->Next;
        return new (c->Storage) Node;
    }
    void FreeNode(Node *n)
    {
        n->~Node();
        auto *c = reinterpret_cast<NodeCell *>(n);
        c->Next = FFree;
        FFree = c;
    }

    union NodeCell {
        NodeCell *Next;
        alignas(Node) unsigned char Storage[sizeof(Node)];
        NodeCell() : Next(nullptr) {}
    };
    static constexpr size_t ChunkBytes = LargeMemory::ChunkSizeFor(4096 * sizeof(NodeCell));
    std::mutex FMutex;
    // Tables and node chunks come from huge-page regions: a deeply nested
    // text grows them quickly, and fresh small pages cost a fault each.
    using Slots = std::vector<SlotEntry, TLargeChunkAllocator<SlotEntry>>;
    Slots FSlots;
    size_t FMask;
    size_t FCount = 0;
    NodeCell *FFree = nullptr;
};

TEasyStateStack::TEasyStateStack(std::initializer_list<int32_t> values)
{
    for (int32_t v : values)
        push_back(v);
}

TEasyStateStack::TEasyStateStack(const std::vector<int32_t> &values)
{
    for (int32_t v : values)
        push_back(v);
}

TEasyStateStack::TEasyStateStack(const TEasyStateStack &other) noexcept : FNode(other.FNode)
{
    if (FNode)
        FNode->Refs.fetch_add(1, std::memory_order_relaxed);
}

TEasyStateStack &TEasyStateStack::operator=(const TEasyStateStack &other) noexcept
{
    if (FNode != other.FNode) {
        if (other.FNode)
            other.FNode->Refs.fetch_add(1, std::memory_order_relaxed);
        const Node *old = FNode;
        FNode = other.FNode;
        if (old)
            Table::Instance().Release(old);
    }
    return *this;
}

TEasyStateStack &TEasyStateStack::operator=(TEasyStateStack &&other) noexcept
{
    if (this != &other) {
        const Node *old = FNode;
        FNode = other.FNode;
        other.FNode = nullptr;
        if (old)
            Table::Instance().Release(old);
    }
    return *this;
}

TEasyStateStack::~TEasyStateStack()
{
    if (FNode)
        Table::Instance().Release(FNode);
}

size_t TEasyStateStack::size() const noexcept
{
    return FNode ? size_t(FNode->Stored) + FNode->Counted : 0;
}

size_t TEasyStateStack::StoredSize() const noexcept
{
    return FNode ? FNode->Stored : 0;
}

int32_t TEasyStateStack::back() const noexcept
{
    return FNode ? FNode->Value : 0;
}

void TEasyStateStack::push_back(int32_t value)
{
    const Node *n = FNode && FNode->Stored >= MaxStoredDepth
                        ? Table::Instance().Intern(FNode->Parent, FNode->Value, FNode->Counted + 1)
                        : Table::Instance().Intern(FNode, value, 0);
    *this = TEasyStateStack(n);
}

void TEasyStateStack::pop_back()
{
    if (!FNode)
        return;
    if (FNode->Counted) {
        *this = TEasyStateStack(Table::Instance().Intern(FNode->Parent, FNode->Value, FNode->Counted - 1));
        return;
    }
    if (FNode->Parent)
        FNode->Parent->Refs.fetch_add(1, std::memory_order_relaxed);
    *this = TEasyStateStack(FNode->Parent);
}

void TEasyStateStack::clear() noexcept
{
    *this = TEasyStateStack();
}

std::vector<int32_t> TEasyStateStack::ToVector() const
{
    std::vector<int32_t> r;
    if (!FNode)
        return r;
    r.reserve(size());
    for (const Node *n = FNode; n; n = n->Parent)
        r.push_back(n->Value);
    std::reverse(r.begin(), r.end());
    r.insert(r.end(), FNode->Counted, FNode->Value);
    return r;
}

size_t TEasyStateStack::NodeCount()
{
    return Table::Instance().Count();
}
