// Counting allocator: totals, the ring, growing, marks and injected failures.
#include "gs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Checks the counting allocator by comparing GS_size with a total recorded before each test, so
// the checks measure only the test's own blocks. The status flag and the failure settings outlast
// a test, so SetUp resets both before the body runs.
class Allocator : public ::testing::Test {
protected:
    void SetUp() override {
        base = GS_size();
        GS_clear();
        GS_failAfter(-1, 0);
    }
    // Also runs when an ASSERT ends a test early, so armed failures never outlive it.
    void TearDown() override { GS_failAfter(-1, 0); }
    size_t base = 0;
};

TEST_F(Allocator, BlocksAreClearedAndCounted) {
    auto *p = static_cast<unsigned char *>(GS_alloc(64));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::all_of(p, p + 64, [](unsigned char c) { return c == 0; }));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(GS_size(), base + 64);
    GS_free(p);
    EXPECT_EQ(GS_size(), base);
    GS_free(nullptr);
    EXPECT_EQ(GS_status(), 0);
}

TEST_F(Allocator, RingSurvivesFreesInAnyOrder) {
    // The fixed seed repeats the same sizes and free order on each run.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; round++) {
        std::vector<void *> blocks;
        size_t total = 0;
        for (int i = 0; i < 50; i++) {
            size_t n = 1 + rng() % 300;
            blocks.push_back(GS_alloc(n));
            total += n;
        }
        EXPECT_EQ(GS_size(), base + total);
        std::shuffle(blocks.begin(), blocks.end(), rng);
        for (void *b : blocks) GS_free(b);
        EXPECT_EQ(GS_size(), base);
        // Unlike the size checks this is not relative to base: a block left by an earlier test
        // would fail it.
        EXPECT_EQ(GS_mark(), nullptr);  // the ring is empty again
    }
}

TEST_F(Allocator, FreeSizedFlagsAMismatchAndStillFrees) {
    void *p = GS_alloc(10);
    GS_freeSized(p, 10);
    EXPECT_EQ(GS_status(), 0);
    p = GS_alloc(10);
    GS_freeSized(p, 11);
    EXPECT_NE(GS_status(), 0);
    // The total falls by the 10 bytes allocated, not the 11 passed, which would give base - 1.
    EXPECT_EQ(GS_size(), base);
    GS_clear();
    EXPECT_EQ(GS_status(), 0);
}

TEST_F(Allocator, GrowKeepsContentsAndLinks) {
    void *older = GS_alloc(8);
    auto *p = static_cast<char *>(GS_alloc(16));
    void *newer = GS_alloc(8);
    std::strcpy(p, "kept");
    EXPECT_EQ(GS_grow(p, 16), nullptr);  // same size: refused, block unchanged
    EXPECT_EQ(GS_grow(p, 4), nullptr);
    EXPECT_EQ(GS_size(), base + 32);
    auto *q = static_cast<char *>(GS_grow(p, 100000));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "kept");
    // 8 + 100000 + 8: the new size replaces the old 16 instead of adding to it.
    EXPECT_EQ(GS_size(), base + 100016);
    EXPECT_EQ(GS_mark(), newer);  // its place in the ring is kept
    GS_free(newer);
    GS_free(q);
    EXPECT_EQ(GS_mark(), older);
    GS_free(older);
    EXPECT_EQ(GS_size(), base);
}

TEST_F(Allocator, ReleaseFreesNewerBlocksOnly) {
    void *keep = GS_alloc(5);
    void *mark = GS_mark();
    EXPECT_EQ(mark, keep);
    GS_release(mark);  // releasing to a fresh mark frees nothing
    EXPECT_EQ(GS_size(), base + 5);
    // The pointers can be dropped because GS_release frees both blocks, leaving only the 5 bytes
    // of keep.
    GS_alloc(7);
    GS_alloc(9);
    GS_release(mark);
    EXPECT_EQ(GS_size(), base + 5);
    EXPECT_EQ(GS_mark(), keep);
    GS_free(keep);
}

TEST_F(Allocator, InjectedFailuresSetTheFlagAndKeepOldBlocks) {
    // One allocation succeeds, then one fails.
    GS_failAfter(1, 1);
    void *a = GS_alloc(4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GS_alloc(4), nullptr);
    EXPECT_NE(GS_status(), 0);
    void *b = GS_alloc(4);  // only one failure was asked for
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GS_failuresInjected(), 1);

    // Fails from the next call on, without a limit. The count restarts here: the grow and the
    // alloc make 2, not 3.
    GS_failAfter(0, -1);
    EXPECT_EQ(GS_grow(a, 400), nullptr);  // the old block stays valid
    EXPECT_EQ(GS_alloc(1), nullptr);
    EXPECT_EQ(GS_failuresInjected(), 2);
    GS_failAfter(-1, 0);
    GS_free(a);
    GS_free(b);
    EXPECT_EQ(GS_size(), base);
    GS_clear();
}

}  // namespace
