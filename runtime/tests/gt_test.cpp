// Trace facility: mask texts, trace line prefixes, assertion reports.
#include "gt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Text the capturing hook has collected. Tests compare it whole, so they clear it before each new
// trace.
std::string captured;

// Appends, so a line may arrive in one call or several. Text beyond 511 characters is cut, though
// the returned length is the full one.
int captureText(const char *format, va_list args) {
    char buf[512];
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    captured += buf;
    return n;
}

// Halving makes the formatted time differ from the raw one, so a prefix shows which is which: 42
// gives 21.
int timeFormatHalf(int t) { return t / 2; }
int time42() { return 42; }

// Restores the engine defaults and an all-clear table after each test.
class Trace : public ::testing::Test {
protected:
    void SetUp() override {
        GT_init();
        GT_setHooks(GT_engineHooks());
        GT_set("*=");
        captured.clear();
    }
    // Hooks and masks outlast a test, and one test installs a hook table that lives on its own
    // stack, so the defaults must come back before the next test.
    void TearDown() override {
        GT_setHooks(GT_engineHooks());
        GT_set("*=");
    }
};

struct MaskCase {
    const char *start;  // applied first (may be null)
    const char *text;
    // The whole mask byte, where digit n stands for bit 1 << n: "CD=27" gives 0x04 + 0x80 = 0x84.
    int expectCD;
    int expectZZ;  // another byte, to see what a text reaches
};

TEST_F(Trace, MaskTextsChangeTheRightBytes) {
    // In these texts "+" adds bits, "-" removes them and "=" replaces the byte. From "CD+3 ZZ+3",
    // the text "ZZ-3, CD=2" takes CD from 0x08 to 0x04 and ZZ to 0.
    const MaskCase cases[] = {
        {nullptr, "CD+0", 0x01, 0},
        {nullptr, "CD+0 CD+1", 0x03, 0},
        {"CD+01", "CD=", 0x00, 0},
        {nullptr, "cd+0", 0x01, 0},
        {nullptr, "cD+0", 0x01, 0},
        {nullptr, "CD+9", 0x00, 0},
        {nullptr, "CD+", 0x00, 0},
        {nullptr, "*+7", 0x80, 0x80},
        {"*+01", "*=", 0x00, 0x00},
        {nullptr, "C*+01", 0x03, 0},
        {"CD+3", " ,;/ ,,", 0x08, 0},
        {"CD+3 ZZ+3", "ZZ-3, CD=2", 0x04, 0},
        {nullptr, "CD=27", 0x84, 0},
        {nullptr, "CD+08", 0x01, 0},          // the bit list ends at 8; entry already ready
        {nullptr, "CD+0;ZZ+1/ZZ+2", 0x01, 0x06},
        {nullptr, "C+0", 0x00, 0},            // one letter and an operator is no name
        {nullptr, "?CD+0", 0x01, 0},          // a stray character is skipped
        {"CD+5", "CD-5", 0x00, 0},
        {"CD+5", "CD-", 0x20, 0},             // "-" with no bits is never ready
        {nullptr, "CD=-ZZ+1", 0x00, 0x02},   // "=" alone clears, then the next entry
    };
    // Created once, before any text is applied, so the loop also shows that GT_set changes the
    // bytes these objects already point to.
    GT_Obj cd, zz;
    GT_create(&cd, "CD");
    GT_create(&zz, "ZZ");
    for (const MaskCase &c : cases) {
        // Needed for each case, since "+" would otherwise build on the bits of the case before.
        GT_set("*=");
        if (c.start) GT_set(c.start);
        GT_set(c.text);
        EXPECT_EQ(*cd.mask, c.expectCD) << "mask text '" << c.text << "'";
        EXPECT_EQ(*zz.mask, c.expectZZ) << "mask text '" << c.text << "'";
    }
}

TEST_F(Trace, StarReachesEveryByteAndNamesShareBytes) {
    // Set before the objects exist: the bits belong to the name's table entry, so an object
    // created later sees them.
    GT_set("*+7");
    for (char a = 'A'; a <= 'Z'; a++)
        for (char b = 'A'; b <= 'Z'; b++) {
            char name[3] = {a, b, 0};
            GT_Obj obj;
            GT_create(&obj, name);
            ASSERT_TRUE(GT_query(&obj, 7)) << name;
        }
    GT_Obj one, two;
    GT_create(&one, "YM");
    GT_create(&two, "YM");
    EXPECT_EQ(one.mask, two.mask);
    GT_set(nullptr);  // does nothing
    EXPECT_TRUE(GT_query(&one, 7));
}

TEST_F(Trace, BadNamesNeverTrace) {
    GT_Obj bad;
    GT_create(&bad, "c1");
    // Turns on all eight bits of every entry, so a bad name that shared one would show up as
    // tracing.
    GT_set("*+01234567");
    EXPECT_FALSE(GT_query(&bad, 0));
    EXPECT_FALSE(GT_query(&bad, 8));
}

TEST_F(Trace, LinePrefixWithAndWithoutTimeFormat) {
    GT_Hooks hooks = {captureText, nullptr, nullptr, captureText};
    GT_setHooks(&hooks);
    GT_Obj cd;
    GT_create(&cd, "CD");
    // The result is 0, not the character count the hook returns.
    EXPECT_EQ(GT_trace(&cd, "x=%d %s\n", 5, "five"), 0);
    EXPECT_EQ(captured, "CD - 0: x=5 five\n");

    captured.clear();
    hooks.time = time42;
    // Installed again after each change, so the test does not rely on whether the table is copied.
    GT_setHooks(&hooks);
    GT_trace(&cd, "a\n");
    EXPECT_EQ(captured, "CD - 42: a\n");

    captured.clear();
    hooks.timeFormat = timeFormatHalf;
    GT_setHooks(&hooks);
    GT_trace(&cd, "%.1f\n", 2.5);
    // With a time format the formatted time comes first and the raw clock value follows in
    // brackets.
    EXPECT_EQ(captured, "CD - 21(42): 2.5\n");

    captured.clear();
    hooks.time = nullptr;  // a time format without a clock formats 0
    GT_setHooks(&hooks);
    GT_trace(&cd, "b\n");
    EXPECT_EQ(captured, "CD - 0(0): b\n");
}

TEST_F(Trace, AssertionReportsGoWhereEachComponentSends) {
    testing::internal::CaptureStdout();
    // Both streams are captured, so the test also proves that nothing reaches the other one.
    testing::internal::CaptureStderr();
    GT_assert("cdb", 12);
    std::fflush(stdout);
    std::fflush(stderr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "assertion violation: cdb, line 12\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    GT_setHooks(GT_serverHooks());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    GT_assert("jcdb", 7);
    std::fflush(stdout);
    std::fflush(stderr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The server hooks end the report with an extra line end, unlike the engine's.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "assertion violation: jcdb, line 7\n\n");
}

TEST_F(Trace, ServerDefaultsPrintTimeZero) {
    GT_setHooks(GT_serverHooks());
    GT_Obj tc;
    GT_create(&tc, "TC");
    testing::internal::CaptureStdout();
    GT_trace(&tc, "start\n");
    std::fflush(stdout);
    // Server traces go to standard output, although its assertion reports go to standard error.
    // The single 0 shows that no time format is set.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TC - 0: start\n");
}

}  // namespace
