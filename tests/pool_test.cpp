// The memory pool: first fit, merging on give-back, 16-bit sizes, and run-time error 204 for a
// block that is not a taken part of the pool.
#include "platform/pc/pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/services.hpp"

namespace {

using platform::Pool;

std::int32_t OffsetOf(const std::uint8_t* block, const std::uint8_t* base) {
    return static_cast<std::int32_t>(block - base);
}

// The pool's whole arena starts where the first block of a fresh pool is placed.
const std::uint8_t* Base(Pool& pool) {
    std::uint8_t* first = pool.Take(1);
    pool.GiveBack(first, 1);
    return first;
}

void ExpectOneFreeBlock(const Pool& pool, std::int32_t size) {
    ASSERT_EQ(pool.free_ranges().size(), 1u);
    EXPECT_EQ(pool.free_ranges()[0].offset, 0);
    EXPECT_EQ(pool.free_ranges()[0].length, size);
    EXPECT_EQ(pool.TotalFree(), size);
    EXPECT_EQ(pool.Largest(), std::min<std::int32_t>(size, 0xFFFF));
}

TEST(Pool, FreshPoolIsOneFreeBlock) {
    Pool pool;
    pool.Reset(5000);
    ExpectOneFreeBlock(pool, 5000);
    EXPECT_EQ(pool.size(), 5000);
}

TEST(Pool, FirstFitTakesTheLowestHoleThatIsLargeEnough) {
    Pool pool;
    pool.Reset(1000);
    const std::uint8_t* base = Base(pool);
    std::uint8_t* a = pool.Take(300);  // 0..299
    std::uint8_t* b = pool.Take(50);   // 300..349
    std::uint8_t* c = pool.Take(100);  // 350..449
    std::uint8_t* d = pool.Take(10);   // 450..459, keeps c's hole apart from the tail
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(OffsetOf(a, base), 0);
    EXPECT_EQ(OffsetOf(b, base), 300);
    EXPECT_EQ(OffsetOf(c, base), 350);
    EXPECT_EQ(OffsetOf(d, base), 450);
    ASSERT_TRUE(pool.GiveBack(a, 300));
    ASSERT_TRUE(pool.GiveBack(c, 100));
    // Holes: 0..299 (300), 350..449 (100), 460..999 (540).
    // 80 goes into the first hole, though the second one fits it more closely.
    std::uint8_t* e = pool.Take(80);
    EXPECT_EQ(OffsetOf(e, base), 0);
    // 250 fits neither the 220 left at 80 nor the 100 hole: the tail.
    std::uint8_t* f = pool.Take(250);
    EXPECT_EQ(OffsetOf(f, base), 460);
    // 100 fits the second hole exactly, but the first one comes first.
    std::uint8_t* g = pool.Take(100);
    EXPECT_EQ(OffsetOf(g, base), 80);
    // 120 is exactly what is left of the first hole.
    std::uint8_t* h = pool.Take(120);
    EXPECT_EQ(OffsetOf(h, base), 180);
    // Now the second hole is the first large enough.
    std::uint8_t* i = pool.Take(1);
    EXPECT_EQ(OffsetOf(i, base), 350);
    EXPECT_EQ(pool.TotalFree(), 1000 - 80 - 250 - 100 - 120 - 1 - 50 - 10);
}

TEST(Pool, RequestTooLargeForEveryHoleGetsNothingAndChangesNothing) {
    Pool pool;
    pool.Reset(1000);
    std::uint8_t* a = pool.Take(400);
    std::uint8_t* b = pool.Take(200);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(pool.GiveBack(a, 400));
    // Free: 400 at the start, 400 at the end; 800 in total but not in one piece.
    EXPECT_EQ(pool.TotalFree(), 800);
    EXPECT_EQ(pool.Largest(), 400);
    EXPECT_EQ(pool.Take(401), nullptr);
    EXPECT_EQ(pool.TotalFree(), 800);
    EXPECT_EQ(pool.free_ranges().size(), 2u);
    EXPECT_EQ(pool.Take(0), nullptr);
    EXPECT_EQ(pool.TotalFree(), 800);
}

TEST(Pool, BlocksDoNotOverlapAndKeepTheirContents) {
    Pool pool;
    pool.Reset(4000);
    const std::array<std::uint16_t, 6> sizes{1, 333, 7, 1024, 64, 999};
    std::vector<std::uint8_t*> blocks;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        blocks.push_back(pool.Take(sizes[i]));
        ASSERT_NE(blocks.back(), nullptr);
        std::fill_n(blocks.back(), sizes[i], static_cast<std::uint8_t>(0xA0 + i));
    }
    // Give some back and take new ones into the holes, writing over them.
    ASSERT_TRUE(pool.GiveBack(blocks[1], sizes[1]));
    ASSERT_TRUE(pool.GiveBack(blocks[3], sizes[3]));
    std::uint8_t* x = pool.Take(300);
    std::uint8_t* y = pool.Take(1000);
    ASSERT_TRUE(x && y);
    std::fill_n(x, 300, std::uint8_t{0x11});
    std::fill_n(y, 1000, std::uint8_t{0x22});
    for (std::size_t i : {0u, 2u, 4u, 5u}) {
        for (int k = 0; k < sizes[i]; ++k)
            ASSERT_EQ(blocks[i][k], 0xA0 + i) << "block " << i << " byte " << k;
    }
    EXPECT_EQ(pool.TotalFree(), 4000 - (1 + 7 + 64 + 999) - 300 - 1000);
}

// Every order of giving back the same blocks ends with the pool as it started.
TEST(Pool, GivingBackInAnyOrderLeavesOneFreeBlockOfTheStartingSize) {
    const std::array<std::uint16_t, 5> sizes{2632, 1, 100, 6438, 65535};
    constexpr std::int32_t kSize = 100000;
    std::array<int, 5> order{0, 1, 2, 3, 4};
    int permutations = 0;
    do {
        Pool pool;
        pool.Reset(kSize);
        std::array<std::uint8_t*, 5> blocks{};
        for (int i = 0; i < 5; ++i) {
            blocks[i] = pool.Take(sizes[i]);
            ASSERT_NE(blocks[i], nullptr);
        }
        std::int32_t taken = std::accumulate(sizes.begin(), sizes.end(), 0);
        for (int i : order) {
            ASSERT_TRUE(pool.GiveBack(blocks[i], sizes[i]));
            taken -= sizes[i];
            EXPECT_EQ(pool.TotalFree(), kSize - taken);
        }
        ExpectOneFreeBlock(pool, kSize);
        // And the whole pool can be taken again in 16-bit pieces from the start.
        EXPECT_NE(pool.Take(65535), nullptr);
        EXPECT_EQ(pool.Largest(), kSize - 65535);
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(permutations, 120);
}

// Take blocks until the pool is full, in a mix of sizes, then give them back in a scrambled
// order that is not a permutation of a few: the pool still comes back whole.
TEST(Pool, ManyBlocksInAScrambledOrderComeBackWhole) {
    Pool pool;
    pool.Reset(Pool::kMaxSize);
    std::vector<std::pair<std::uint8_t*, std::uint16_t>> blocks;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (;;) {
        const auto size = static_cast<std::uint16_t>(1 + next() % 3000);
        std::uint8_t* b = pool.Take(size);
        if (b == nullptr) break;
        blocks.emplace_back(b, size);
    }
    ASSERT_GT(blocks.size(), 300u);
    EXPECT_LT(pool.Largest(), 3000);
    for (std::size_t i = blocks.size() - 1; i > 0; --i)
        std::swap(blocks[i], blocks[next() % (i + 1)]);
    for (const auto& [b, size] : blocks) ASSERT_TRUE(pool.GiveBack(b, size));
    ExpectOneFreeBlock(pool, Pool::kMaxSize);
}

TEST(Pool, LargestAndTotalAfterFragmentation) {
    Pool pool;
    pool.Reset(10000);
    // Ten blocks of 1000, then every other one back: five holes of 1000, nothing at the tail.
    std::vector<std::uint8_t*> blocks;
    for (int i = 0; i < 10; ++i) blocks.push_back(pool.Take(1000));
    EXPECT_EQ(pool.TotalFree(), 0);
    EXPECT_EQ(pool.Largest(), 0);
    EXPECT_EQ(pool.Take(1), nullptr);
    for (int i = 0; i < 10; i += 2) ASSERT_TRUE(pool.GiveBack(blocks[i], 1000));
    EXPECT_EQ(pool.TotalFree(), 5000);
    EXPECT_EQ(pool.Largest(), 1000);
    EXPECT_EQ(pool.free_ranges().size(), 5u);
    EXPECT_EQ(pool.Take(1001), nullptr);
    // Block 5 back joins holes 4 and 6 into one of 3000.
    ASSERT_TRUE(pool.GiveBack(blocks[5], 1000));
    EXPECT_EQ(pool.TotalFree(), 6000);
    EXPECT_EQ(pool.Largest(), 3000);
    EXPECT_EQ(pool.free_ranges().size(), 4u);
    // Block 9 back joins hole 8 at the tail: 2000.
    ASSERT_TRUE(pool.GiveBack(blocks[9], 1000));
    EXPECT_EQ(pool.Largest(), 3000);
    EXPECT_EQ(pool.TotalFree(), 7000);
    // Taking 2500 goes into the 3000 hole (the first large enough), leaving 500 there.
    std::uint8_t* big = pool.Take(2500);
    EXPECT_EQ(big, blocks[4]);
    EXPECT_EQ(pool.Largest(), 2000);
    EXPECT_EQ(pool.TotalFree(), 4500);
}

// Blocks A B C D taken side by side; D keeps C from touching the free tail. Giving back the
// middle block B after some neighbours merges it with exactly the free ones.
struct MergeCase {
    const char* name;
    bool free_a_first;
    bool free_c_first;
    std::size_t ranges_after;  // free ranges once B is back (the tail included)
    std::int32_t merged_offset;
    std::int32_t merged_length;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class PoolMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(PoolMerge, MiddleBlockJoinsItsFreeNeighbours) {
    const MergeCase& c = GetParam();
    Pool pool;
    pool.Reset(1000);
    std::uint8_t* a = pool.Take(100);   // 0..99
    std::uint8_t* b = pool.Take(200);   // 100..299
    std::uint8_t* cc = pool.Take(300);  // 300..599
    std::uint8_t* d = pool.Take(50);    // 600..649; 650..999 stays free
    ASSERT_TRUE(a && b && cc && d);
    if (c.free_a_first) {
        ASSERT_TRUE(pool.GiveBack(a, 100));
    }
    if (c.free_c_first) {
        ASSERT_TRUE(pool.GiveBack(cc, 300));
    }
    ASSERT_TRUE(pool.GiveBack(b, 200));
    const auto& ranges = pool.free_ranges();
    ASSERT_EQ(ranges.size(), c.ranges_after);
    const bool found = std::any_of(ranges.begin(), ranges.end(), [&](const Pool::Range& r) {
        return r.offset == c.merged_offset && r.length == c.merged_length;
    });
    EXPECT_TRUE(found) << "no free range " << c.merged_offset << "+" << c.merged_length;
    EXPECT_EQ(ranges.back().offset, 650);
    EXPECT_EQ(ranges.back().length, 350);
    for (std::size_t i = 1; i < ranges.size(); ++i)
        EXPECT_LT(ranges[i - 1].offset + ranges[i - 1].length, ranges[i].offset)
            << "free ranges " << i - 1 << " and " << i << " touch or overlap";
    EXPECT_EQ(pool.TotalFree(),
              350 + 200 + (c.free_a_first ? 100 : 0) + (c.free_c_first ? 300 : 0));
    // Give the rest back: whole again.
    if (!c.free_a_first) {
        ASSERT_TRUE(pool.GiveBack(a, 100));
    }
    if (!c.free_c_first) {
        ASSERT_TRUE(pool.GiveBack(cc, 300));
    }
    ASSERT_TRUE(pool.GiveBack(d, 50));
    ExpectOneFreeBlock(pool, 1000);
}

INSTANTIATE_TEST_SUITE_P(Neighbours, PoolMerge,
                         ::testing::Values(MergeCase{"Neither", false, false, 2, 100, 200},
                                           MergeCase{"Previous", true, false, 2, 0, 300},
                                           MergeCase{"Next", false, true, 2, 100, 500},
                                           MergeCase{"Both", true, true, 2, 0, 600}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(Pool, MergesWithTheFreeTailAndTheFreeStart) {
    Pool pool;
    pool.Reset(1000);
    std::uint8_t* a = pool.Take(100);
    std::uint8_t* b = pool.Take(100);
    ASSERT_TRUE(pool.GiveBack(b, 100));  // joins the tail
    ASSERT_EQ(pool.free_ranges().size(), 1u);
    EXPECT_EQ(pool.free_ranges()[0].offset, 100);
    EXPECT_EQ(pool.free_ranges()[0].length, 900);
    ASSERT_TRUE(pool.GiveBack(a, 100));  // joins it from the front
    ExpectOneFreeBlock(pool, 1000);
}

// Give-backs the pool must refuse, leaving itself unchanged.
TEST(Pool, RefusesWhatIsNotATakenPartOfIt) {
    Pool pool;
    pool.Reset(1000);
    std::uint8_t* a = pool.Take(100);  // 0..99
    std::uint8_t* b = pool.Take(100);  // 100..199
    std::uint8_t* c = pool.Take(100);  // 200..299
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(pool.GiveBack(b, 100));
    const auto before = pool.free_ranges();
    std::array<std::uint8_t, 16> outside{};
    std::vector<std::uint8_t> heap(64);

    struct Refusal {
        const char* what;
        const void* block;
        std::uint16_t size;
    };
    const Refusal refusals[] = {
        {"null", nullptr, 100},
        {"a stack array", outside.data(), 16},
        {"a heap block", heap.data(), 64},
        {"one past the arena", a + 1000, 1},
        {"a block already given back", b, 100},
        {"the inside of a free block", b + 10, 20},
        {"a range running into a free block", a + 50, 100},
        {"a range starting in a free block", b + 50, 100},
        {"a range past the end of the arena", a + 990, 20},
        {"the free tail", a + 300, 700},
        {"size zero", c, 0},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(pool.GiveBack(r.block, r.size)) << r.what;
        ASSERT_EQ(pool.free_ranges().size(), before.size()) << r.what;
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(pool.free_ranges()[i].offset, before[i].offset) << r.what;
            EXPECT_EQ(pool.free_ranges()[i].length, before[i].length) << r.what;
        }
    }
    EXPECT_TRUE(pool.GiveBack(a, 100));
    EXPECT_TRUE(pool.GiveBack(c, 100));
    ExpectOneFreeBlock(pool, 1000);
}

TEST(Pool, SizesAreSixteenBitAndLargestIsCappedThere) {
    Pool pool;
    pool.Reset(Pool::kMaxSize);
    // One free range of 655360 bytes, but no request can be larger than 65535.
    EXPECT_EQ(pool.TotalFree(), 655360);
    EXPECT_EQ(pool.Largest(), 65535);
    std::vector<std::uint8_t*> blocks;
    for (int i = 0; i < 10; ++i) {
        blocks.push_back(pool.Take(65535));
        ASSERT_NE(blocks.back(), nullptr) << i;
    }
    // 655360 - 10 * 65535 = 10 bytes left.
    EXPECT_EQ(pool.TotalFree(), 10);
    EXPECT_EQ(pool.Largest(), 10);
    EXPECT_EQ(pool.Take(11), nullptr);
    EXPECT_NE(pool.Take(10), nullptr);
    EXPECT_EQ(pool.Largest(), 0);
    // Two neighbours of 65535 back: one free range of 131070, still reported as 65535.
    ASSERT_TRUE(pool.GiveBack(blocks[3], 65535));
    ASSERT_TRUE(pool.GiveBack(blocks[4], 65535));
    EXPECT_EQ(pool.free_ranges().size(), 1u);
    EXPECT_EQ(pool.TotalFree(), 131070);
    EXPECT_EQ(pool.Largest(), 65535);
    EXPECT_EQ(pool.Take(65535), blocks[3]);
    EXPECT_EQ(pool.Largest(), 65535);
}

TEST(Pool, SmallestPools) {
    Pool pool;
    pool.Reset(1);
    ExpectOneFreeBlock(pool, 1);
    std::uint8_t* only = pool.Take(1);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(pool.Take(1), nullptr);
    EXPECT_EQ(pool.TotalFree(), 0);
    EXPECT_TRUE(pool.GiveBack(only, 1));
    ExpectOneFreeBlock(pool, 1);
}

// The services on the booted machine: the same pool, with error 204 on a bad give-back.
class PoolServices : public ::testing::Test {
  protected:
    testing_support::Machine machine_;
};

TEST_F(PoolServices, TakeAndGiveBackThroughTheServices) {
    const std::int32_t total = TotalFreeMemory();
    // The graphics driver's block came out of the pool at start-up.
    EXPECT_EQ(total, platform::kDefaultPoolBytes - platform::TheMachine().graph.driver_block_size);
    EXPECT_GT(platform::TheMachine().graph.driver_block_size, 0);
    void* a = TakeBlock(2632);
    void* b = TakeBlock(2632);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(platform::TheMachine().pool.Owns(a));
    EXPECT_EQ(TotalFreeMemory(), total - 2 * 2632);
    EXPECT_EQ(machine_.Call([&] { GiveBackBlock(a, 2632); }), -1);
    EXPECT_EQ(machine_.Call([&] { GiveBackBlock(b, 2632); }), -1);
    EXPECT_EQ(TotalFreeMemory(), total);
    EXPECT_EQ(LargestFreeBlock(), 65535);
    EXPECT_EQ(TakeBlock(0), nullptr);
    EXPECT_TRUE(machine_.host().console().empty());
}

TEST_F(PoolServices, NoBlockLargeEnoughIsAnEmptyAnswerNotAnError) {
    std::vector<void*> blocks;
    while (void* b = TakeBlock(60000)) blocks.push_back(b);
    EXPECT_LT(LargestFreeBlock(), 60000);
    EXPECT_EQ(TakeBlock(60000), nullptr);
    EXPECT_TRUE(machine_.host().console().empty());
    for (void* b : blocks) EXPECT_EQ(machine_.Call([&] { GiveBackBlock(b, 60000); }), -1);
}

TEST_F(PoolServices, BadGiveBackIsRunTimeError204AtTheCaller) {
    int local = 0;
    void* taken = TakeBlock(100);
    ASSERT_NE(taken, nullptr);
    struct Bad {
        const char* what;
        void* block;
        std::uint16_t size;
    };
    const Bad cases[] = {
        {"a block from outside the pool", &local, sizeof local},
        {"a null block", nullptr, 100},
        {"a block given back twice", taken, 100},
    };
    ASSERT_EQ(machine_.Call([&] { GiveBackBlock(taken, 100); }), -1);
    for (const Bad& c : cases) {
        const platform::Screen before = machine_.screen();
        const std::size_t lines = machine_.host().console().size();
        int line = 0;
        const int code = machine_.Call([&] {
            line = __LINE__ + 1;
            GiveBackBlock(c.block, c.size);
        });
        EXPECT_EQ(code, 204) << c.what;
        ASSERT_EQ(machine_.host().console().size(), lines + 1) << c.what;
        EXPECT_EQ(machine_.host().console().back(),
                  "Runtime error 204 at pool_test.cpp:" + std::to_string(line) + ".")
            << c.what;
        // The display is left as it was: still in graphics, the picture unchanged.
        EXPECT_TRUE(platform::TheMachine().graph.active) << c.what;
        EXPECT_EQ(machine_.screen().bits, before.bits) << c.what;
    }
}

}  // namespace
