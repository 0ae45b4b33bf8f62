#include "largememory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Block {
    unsigned char *p;
    size_t bytes;
    unsigned char mark;
};

void Fill(const Block &b)
{
    std::memset(b.p, b.mark, b.bytes);
}

bool Intact(const Block &b)
{
    for (size_t i = 0; i < b.bytes; ++i)
        if (b.p[i] != b.mark)
            return false;
    return true;
}

} // namespace

TEST(LargeMemory, BuffersSmallAndLarge)
{
    for (const size_t size : {size_t(0), size_t(100), size_t(3) * 1024 * 1024 + 7}) {
        TLargeBuffer b(size);
        ASSERT_EQ(b.Size(), size);
        ASSERT_NE(b.Data(), nullptr);
        std::memset(b.Data(), 0x5A, size);
        b.Truncate(size / 2);
        EXPECT_EQ(b.Size(), size / 2);
        b.Truncate(size * 2);  // never grows
        EXPECT_EQ(b.Size(), size / 2);
        TLargeBuffer other(16);
        b.Swap(other);
        EXPECT_EQ(b.Size(), 16u);
        EXPECT_EQ(other.Size(), size / 2);
        if (size)
            EXPECT_EQ(other.Data()[0], 0x5A);
    }
    // A large buffer is aligned to a huge page.
    TLargeBuffer large(size_t(4) * 1024 * 1024);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large.Data()) % LargeMemory::kHugePage, 0u);
}

// Chunks of many sizes never overlap, keep what is written into them, and
// come back for reuse after being freed, also once their pages went back.
TEST(LargeMemory, ChunksNeverOverlapAndAreReused)
{
    const size_t sizes[] = {8, 16, 40, 512, 4096, 24576, 65536, 1024 * 1024};
    std::mt19937 rnd(3);
    std::vector<Block> live;
    unsigned char mark = 1;
    const auto allocate = [&](size_t bytes) {
        Block b{static_cast<unsigned char *>(LargeMemory::AllocateChunk(bytes)), bytes, mark};
        mark = mark == 255 ? 1 : mark + 1;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(b.p) % 16, 0u);
        Fill(b);
        live.push_back(b);
    };
    for (int i = 0; i < 600; ++i)
        allocate(sizes[rnd() % std::size(sizes)]);
    for (const Block &b : live)
        ASSERT_TRUE(Intact(b));
    // Free every other one (far more than the resident few of the large
    // sizes), then allocate again: reused chunks are whole and writable.
    std::vector<Block> kept;
    for (size_t i = 0; i < live.size(); ++i) {
        if (i % 2)
            LargeMemory::FreeChunk(live[i].p, live[i].bytes);
        else
            kept.push_back(live[i]);
    }
    live = kept;
    for (int i = 0; i < 600; ++i)
        allocate(sizes[rnd() % std::size(sizes)]);
    for (const Block &b : live)
        EXPECT_TRUE(Intact(b));
    for (const Block &b : live)
        LargeMemory::FreeChunk(b.p, b.bytes);
}

// The pooled allocator serves containers and shared records from several
// threads at once.
TEST(LargeMemory, PooledAllocatorAcrossThreads)
{
    const auto work = [](int seed) {
        std::deque<std::string, TPooledAllocator<std::string>> d;
        std::vector<std::shared_ptr<std::string>> shared;
        for (int i = 0; i < 20000; ++i) {
            d.push_back(std::to_string(seed * 100000 + i));
            if (i % 7 == 0)
                shared.push_back(std::allocate_shared<std::string>(TPooledAllocator<std::string>(), d.back()));
            if (i % 3 == 0)
                d.pop_front();
        }
        bool good = true;
        for (size_t k = 0; k < shared.size(); ++k)
            good = good && *shared[k] == std::to_string(seed * 100000 + int(k) * 7);
        return good;
    };
    std::vector<std::thread> threads;
    bool results[4] = {};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { results[t] = work(t + 1); });
    for (std::thread &t : threads)
        t.join();
    for (bool r : results)
        EXPECT_TRUE(r);
}
