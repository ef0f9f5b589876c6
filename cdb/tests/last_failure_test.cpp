// Interface tests: CDB_lastFailure, where the latest property call first
// failed, at any diagnostic level, with long expressions cut.
#include "cdb_diag.h"
#include "engine_support.h"

namespace {

using namespace enginetest;

class LastFailure : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CDB_setDiagLevel(0);   // the note does not need the traces
        std::string messages;
        ASSERT_EQ(loadText("type T {\n"
                           "  global n :: 1\n"
                           "  prop Bad :: 1 + \"b\"\n"
                           "  prop Calls :: .Bad() * 2\n"
                           "  prop Hidden :: (1 / 0), 5\n"
                           "  prop Good :: .n + 1\n"
                           "  prop Long :: " + longSum() + "\n"
                           "}\n",
                           &messages),
                  0)
            << messages;
    }

    static std::string longSum() {
        std::string sum = "\"x\"";
        for (int i = 0; i < 100; ++i) sum += " + 1";
        return sum;
    }

    struct Note {
        int status;
        std::string where, within;
    };
    Note note() {
        char where[256], within[256];
        int status = CDB_lastFailure(where, within, sizeof where);
        return {status, where, within};
    }
};

TEST_F(LastFailure, NamesTheFirstFailingExpressionAndItsWhole) {
    struct Case {
        const char *property;
        const char *result;
        int status;
        const char *where;
        const char *within;
    } cases[] = {
        {"Bad", "err", 1, "1 + \"b\"", "1 + \"b\""},
        // Inside a property called on the way: that property's expression.
        {"Calls", "err", 1, "1 + \"b\"", "1 + \"b\""},
        // A failure the result does not show is still the first one.
        {"Hidden", "int 5", 1, "1 / 0", "(1 / 0), 5"},
        // A call that does not fail forgets the note of the one before.
        {"Good", "int 2", 0, "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(show(prop(c.property, "T")), c.result) << c.property;
        Note n = note();
        EXPECT_EQ(n.status, c.status) << c.property;
        EXPECT_EQ(n.where, c.where) << c.property;
        EXPECT_EQ(n.within, c.within) << c.property;
    }
}

TEST_F(LastFailure, LongExpressionsAndSmallBuffersAreCut) {
    EXPECT_EQ(show(prop("Long", "T")), "err");
    Note n = note();
    EXPECT_EQ(n.where, "\"x\" + 1");
    EXPECT_LT(n.within.size(), 200u);
    EXPECT_EQ(n.within.substr(0, 13), "\"x\" + 1 + 1 +");
    EXPECT_EQ(n.within.substr(n.within.size() - 3), "...");

    char where[4], within[4];
    EXPECT_EQ(CDB_lastFailure(where, within, sizeof where), 1);
    EXPECT_STREQ(where, "\"x\"");
    EXPECT_EQ(CDB_lastFailure(nullptr, nullptr, 0), 1);
}

} // namespace
