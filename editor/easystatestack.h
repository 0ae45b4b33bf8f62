#pragma once
// A stack of saved parser states (also used for the JSX tag flags), shared
// between the lines of every document.
//
// A stack is a handle to an immutable node (a value and the node below it).
// Nodes are interned: two stacks with the same values are the same node, so
// they compare and hash by identity, and a line whose stack did not change
// holds the same node as the line before it at no cost. Pushing creates (or
// finds) one node; popping moves to the node below. Nodes are reference
// counted and freed with their last holder.
//
// Only MaxStoredDepth values are stored: a push onto a full stack is counted,
// not stored, and popping a counted push gives back the top stored value. A
// hostile text that opens thousands of blocks therefore cannot make a line's
// stack costly to walk.
//
// Handles may be copied and read on any thread; pushing, popping and freeing
// are serialised by one lock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class TEasyStateStack
{
public:
    static constexpr uint32_t MaxStoredDepth = 1024;

    TEasyStateStack() noexcept = default;
    // Bottom first.
    TEasyStateStack(std::initializer_list<int32_t> values);
    explicit TEasyStateStack(const std::vector<int32_t> &values);
    TEasyStateStack(const TEasyStateStack &other) noexcept;
    TEasyStateStack(TEasyStateStack &&other) noexcept : FNode(other.FNode) { other.FNode = nullptr; }
    TEasyStateStack &operator=(const TEasyStateStack &other) noexcept;
    TEasyStateStack &operator=(TEasyStateStack &&other) noexcept;
    ~TEasyStateStack();

    bool empty() const noexcept { return !FNode; }
    // Every push still on the stack, counted ones included.
    size_t size() const noexcept;
    // The values stored (at most MaxStoredDepth).
    size_t StoredSize() const noexcept;
    // The top value; 0 for an empty stack.
    int32_t back() const noexcept;
    void push_back(int32_t value);
    // Nothing happens on an empty stack.
    void pop_back();
    void clear() noexcept;

    // Bottom first; counted pushes appear as copies of the top stored value.
    std::vector<int32_t> ToVector() const;

    bool operator==(const TEasyStateStack &other) const noexcept { return FNode == other.FNode; }
    size_t Hash() const noexcept { return std::hash<const void *>()(FNode); }

    // Distinct stacks alive in the process (tests and benchmarks).
    static size_t NodeCount();

private:
    struct Node;
    class Table;
    explicit TEasyStateStack(const Node *node) noexcept : FNode(node) {}
    const Node *FNode = nullptr;
};
