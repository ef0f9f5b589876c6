// Each shared library links its own hidden copy of the runtime: masks and
// byte counts set through one are invisible to the other and to the program.
#include "gs.h"
#include "gt.h"

#include <gtest/gtest.h>

#include <cstddef>

extern "C" {
void iso_a_setMask(const char *);
int iso_a_queryCD(int);
void *iso_a_alloc(size_t);
void iso_a_free(void *);
size_t iso_a_size(void);
void iso_b_setMask(const char *);
int iso_b_queryCD(int);
void *iso_b_alloc(size_t);
void iso_b_free(void *);
size_t iso_b_size(void);
}

TEST(RuntimeIsolation, MasksAndBytesStayInTheirLibrary) {
    GT_init();
    GT_Obj own;
    GT_create(&own, "CD");
    GT_set("CD=");
    size_t ownBytes = GS_size();

    iso_a_setMask("CD+0");
    EXPECT_EQ(iso_a_queryCD(0), 1);
    EXPECT_EQ(iso_b_queryCD(0), 0);
    EXPECT_EQ(GT_query(&own, 0), 0);

    void *block = iso_a_alloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(iso_a_size(), 100u);
    EXPECT_EQ(iso_b_size(), 0u);
    EXPECT_EQ(GS_size(), ownBytes);
    iso_a_free(block);
    EXPECT_EQ(iso_a_size(), 0u);
    iso_a_setMask("CD=");
}
