/*
 * Checks the blocks handed out by LocalAlloc and HeapAlloc: their zeroing, sizes, resizing and
 * freeing, and how requests that cannot be met come back as null. Failures are brought about with
 * FailAllocation, which sets one count running for both allocators and clears what was counted
 * before. That setting outlives a test, so the fixture switches it off after each one, and a test
 * that reads AllocationCount first calls FailAllocation to start from zero.
 */
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct HeapTest : ::testing::Test {
    // Runs after a failed ASSERT too, so the failures one test asked for cannot reach the next.
    void TearDown() override { platform::FailAllocation(0, false); }
};

TEST_F(HeapTest, ZeroInitFlagsClearTheBlock) {
    // LPTR is the fixed kind of block together with the zeroing flag.
    auto* a = static_cast<unsigned char*>(LocalAlloc(LPTR, 64));
    auto* b = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 64));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(a[i], 0);
        EXPECT_EQ(b[i], 0);
    }
    // Either free call takes a block of either allocator.
    EXPECT_EQ(HeapFree(GetProcessHeap(), 0, a), TRUE);
    EXPECT_EQ(LocalFree(b), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    EXPECT_EQ(HeapFree(GetProcessHeap(), 0, nullptr), TRUE);
}

TEST_F(HeapTest, ZeroBytesGiveAFreeableBlock) {
    void* p = LocalAlloc(LMEM_FIXED, 0);
    // Null is kept for failure, so a request for nothing must still give a pointer.
    EXPECT_NE(p, nullptr);
    LocalFree(p);
}

// Each row: which allocation fails, whether every later one fails too, and
// the expected outcome of the first six allocations (1 = succeeded).
struct InjectionCase {
    unsigned long nth;
    bool fromThenOn;
    int expected[6];
};

TEST_F(HeapTest, FailureInjectionCountsBothAllocators) {
    // With {3, false} the third allocation alone fails; with {3, true} the third to the sixth do.
    const InjectionCase cases[] = {
        {0, false, {1, 1, 1, 1, 1, 1}}, {1, false, {0, 1, 1, 1, 1, 1}},
        {3, false, {1, 1, 0, 1, 1, 1}}, {3, true, {1, 1, 0, 0, 0, 0}},
        {1, true, {0, 0, 0, 0, 0, 0}},
    };
    for (const InjectionCase& c : cases) {
        // Starts the count again for each row, which is why every row ends at 6.
        platform::FailAllocation(c.nth, c.fromThenOn);
        for (int i = 0; i < 6; ++i) {
            // Alternate between the two allocators: both count.
            void* p = (i % 2) ? HeapAlloc(GetProcessHeap(), 0, 16) : LocalAlloc(LMEM_FIXED, 16);
            EXPECT_EQ(p != nullptr, c.expected[i] == 1)
                << "nth " << c.nth << (c.fromThenOn ? "+" : "") << " allocation " << i + 1;
            // For an allocation made to fail this is LocalFree(nullptr), which does nothing.
            LocalFree(p);
        }
        // Failed allocations are counted like the others.
        EXPECT_EQ(platform::AllocationCount(), 6u);
    }
    platform::FailAllocation(0, false);
    EXPECT_EQ(platform::AllocationCount(), 0u);
}

TEST_F(HeapTest, AnImpossibleSizeFailsWithoutAborting) {
    EXPECT_EQ(LocalAlloc(LMEM_FIXED, SIZE_T(-1)), nullptr);
    EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, SIZE_T(1) << 40), nullptr);
}

// Shrinking keeps the bytes and never fails, even with every allocation
// failing; growing keeps them too, but only a movable block grows, and
// growing is an allocation like any other.
TEST_F(HeapTest, ReAllocShrinksAlwaysAndGrowsOnlyWhenMovable) {
    auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, 1 << 20));
    ASSERT_NE(block, nullptr);
    // Five bytes: the four letters and the zero that EXPECT_STREQ needs.
    std::memcpy(block, "kept", 5);
    platform::FailAllocation(1, true);
    block = static_cast<char*>(LocalReAlloc(block, 64, LMEM_FIXED));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "kept");
    // The result is not stored in block: null would lose the only pointer to memory still held.
    EXPECT_EQ(LocalReAlloc(block, 1 << 20, LMEM_MOVEABLE), nullptr) << "no room";
    EXPECT_STREQ(block, "kept") << "a block that could not grow stays as it was";
    platform::FailAllocation(0, false);
    EXPECT_EQ(LocalReAlloc(block, 1 << 20, LMEM_FIXED), nullptr) << "a fixed block cannot grow";
    block = static_cast<char*>(LocalReAlloc(block, 1 << 20, LMEM_MOVEABLE));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "kept");
    EXPECT_GE(LocalSize(block), SIZE_T{1} << 20);
    // The count began again at FailAllocation(0, false) above. The refused growth of the fixed
    // block is not in it; the growth that worked is.
    EXPECT_EQ(platform::AllocationCount(), 1u);
    LocalFree(block);
    EXPECT_EQ(LocalReAlloc(nullptr, 8, LMEM_MOVEABLE), nullptr);
}

TEST_F(HeapTest, HeapAllocRefusesAHeapThatIsNotTheProcessHeap) {
    int other = 0;
    EXPECT_EQ(HeapAlloc(&other, 0, 8), nullptr);
}

} // namespace

namespace {

TEST(HeapSize, LocalSizeHoldsAtLeastTheBytesAskedFor) {
    for (SIZE_T bytes : {SIZE_T{0}, SIZE_T{1}, SIZE_T{17}, SIZE_T{4096}}) {
        void* block = LocalAlloc(LMEM_FIXED, bytes);
        ASSERT_NE(block, nullptr);
        // A block of zero bytes must report at least 1, since a size of 0 is the answer for null.
        EXPECT_GE(LocalSize(block), bytes == 0 ? 1 : bytes);
        LocalFree(block);
    }
    EXPECT_EQ(LocalSize(nullptr), 0u);
}

} // namespace
