// Interned, reference-counted nodes of the saved-state stacks.
#include "easystatestack.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

struct TEasyStateStack::Node {
    const Node *Parent;  // holds a reference; null at the bottom
    int32_t Value;
    uint32_t Stored;     // values stored from the bottom up to this node
    uint32_t Counted;    // pushes beyond MaxStoredDepth on top of this node
    mutable std::atomic<uint32_t> Refs;
};

// Every live node by (parent, value, counted pushes).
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
        const Key key{parent, value, counted};
        std::lock_guard<std::mutex> lock(FMutex);
        auto it = FNodes.find(key);
        if (it != FNodes.end()) {
            it->second->Refs.fetch_add(1, std::memory_order_relaxed);
            return it->second;
        }
        // A counted node stands on the same parent as the node it counts on.
        const uint32_t stored = (parent ? parent->Stored : 0) + 1;
        Node *n = new Node{parent, value, stored, counted, {1}};
        if (parent)
            parent->Refs.fetch_add(1, std::memory_order_relaxed);
        FNodes.emplace(key, n);
        return n;
    }

    // Drops one reference; a node without references goes, and with it its
    // reference to the node below (walked, not recursed: stacks may be deep).
    void Release(const Node *n)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        while (n && n->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            FNodes.erase(Key{n->Parent, n->Value, n->Counted});
            const Node *parent = n->Parent;
            delete n;
            n = parent;
        }
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FNodes.size();
    }

private:
    struct Key {
        const Node *Parent;
        int32_t Value;
        uint32_t Counted;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const noexcept
        {
            uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.Parent)) * 0x9E3779B97F4A7C15ull;
            h ^= (uint64_t(uint32_t(k.Value)) << 32 | k.Counted) * 0xC2B2AE3D27D4EB4Full;
            return size_t(h ^ (h >> 29));
        }
    };
    std::mutex FMutex;
    std::unordered_map<Key, const Node *, KeyHash> FNodes;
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
