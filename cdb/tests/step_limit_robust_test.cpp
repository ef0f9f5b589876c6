// Evaluator tests: the step limit of cdb_limits.h stops loops that never
// end and work that grows without bound, in property calls, cell reads,
// instance creation and the early values of a load; each evaluation starts
// with a fresh count, and the database stays usable.
#include "cdb_limits.h"
#include "engine_support.h"

namespace {

using namespace enginetest;

// Members KIND NAME0 ... NAME<levels>, each the sum of the next one read
// twice (fields derived, so every read computes): 2^levels computations.
std::string fanOut(const char *kind, const char *prefix, int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += std::string("  ") + kind + " " + prefix + std::to_string(i) + " :: " +
                (std::string(kind) == "prop" ? "" : "= ") +
                "." + prefix + std::to_string(i + 1) + " + ." + prefix + std::to_string(i + 1) + "\n";
    return text + "  " + kind + " " + prefix + std::to_string(levels) + " :: 1\n";
}

class StepLimit : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CDB_setDiagLevel(0);
    }
    void TearDown() override {
        CDB_setStepLimit(0);   // the limit is the engine's, not the database's
        EngineTest::TearDown();
    }
    void load(const std::string &body, const std::string &objects = "object t :: T { }\n") {
        std::string messages;
        ASSERT_EQ(loadText("type T {\n" + body + "}\n" + objects, &messages), 0) << messages;
        CDB_setDiagLevel(0);
    }
    std::string call(const char *property) { return show(prop(property, "T", "t")); }
};

// A loop of K iterations checks its condition K + 1 times: with a limit of
// 10 steps, 9 iterations finish and 10 give err. Every call counts afresh.
TEST_F(StepLimit, LoopsStopAtTheLimitAndEachCallCountsAfresh) {
    load("  inst k :: 0\n"
         "  prop Loop :: ($a = 0, while $a < .k { $a += 1 }, $a)\n");
    ASSERT_EQ(CDB_setStepLimit(10), 0);
    set("t", "k", intValue(9));
    EXPECT_EQ(call("Loop"), "int 9");
    EXPECT_EQ(call("Loop"), "int 9");
    set("t", "k", intValue(10));
    EXPECT_EQ(call("Loop"), "err");
    // No limit again: a long loop runs to its end.
    ASSERT_EQ(CDB_setStepLimit(0), 0);
    set("t", "k", intValue(200000));
    EXPECT_EQ(call("Loop"), "int 200000");
}

// Once over the limit every further step fails, so an outer loop that would
// swallow the inner one's err cannot go on; property and field fan-outs,
// nested scans and creation in a loop are counted as well.
TEST_F(StepLimit, EveryKindOfUnboundedWorkEndsInErr) {
    const std::string ten = "{1,2,3,4,5,6,7,8,9,10}";
    std::string scans = "1";
    for (char reg = 'a'; reg <= 'h'; ++reg) scans = std::string("scan ($") + reg + "; " + ten + ") { " + scans + " }";
    std::string objects;
    for (int i = 0; i < 60; ++i) objects += "object x" + std::to_string(i) + " :: T { }\n";
    load("  inst v :: 1\n"
         "  prop Nested :: while 1 { (while 1 { 0 }), 1 }\n"
         "  prop Swallow :: while 1 { (0 || (while 1 { 0 })), 1 }\n"
         "  prop Scans :: " + scans + "\n"
         "  prop Instances :: scan ($a; T) { scan ($b; T) { scan ($c; T) { scan ($d; T) { 1 } } } }\n"
         "  prop Grow :: while 1 { new(T) }\n" +
             fanOut("prop", "P", 40),
         "object t :: T { }\n" + objects);
    ASSERT_EQ(CDB_setStepLimit(5000), 0);
    for (const char *property : {"Nested", "Swallow", "Scans", "Instances", "P0"})
        EXPECT_EQ(call(property), "err") << property;
    EXPECT_EQ(call("Grow"), "err");
    CDB_Elem t = find("T");
    int instances = CDB_scan(CDB_KIND_INSTANCE, &t);
    EXPECT_GT(instances, 61 + 1000);
    EXPECT_LT(instances, 61 + 5000);
    // The database answers as before.
    ASSERT_EQ(CDB_setStepLimit(0), 0);
    EXPECT_EQ(call("P35"), "int 32");

    load(fanOut("inst", "f", 40));
    ASSERT_EQ(CDB_setStepLimit(5000), 0);
    EXPECT_EQ(show(get("t", "f0")), "err");
    EXPECT_EQ(show(get("t", "f36")), "int 16");
}

// Cells: a default read through CDB_get, the cells CDB_new computes, and
// the parameters pass 4 of a load computes all end in err under a limit;
// the load and the creation still succeed.
TEST_F(StepLimit, CellComputationsOfGetNewAndLoad) {
    ASSERT_EQ(CDB_setStepLimit(1000), 0);
    load("  inst spin :: while 1 { 0 }\n"
         "  inst p :: 0\n"
         "  inst fine :: 7\n",
         "object t :: T { param p :: while 1 { 1 } }\n");
    EXPECT_EQ(show(get("t", "p")), "err");
    EXPECT_EQ(show(get("t", "spin")), "err");
    EXPECT_EQ(show(get("t", "fine")), "int 7");
    CDB_Elem t = find("T"), made{};
    ASSERT_EQ(CDB_new("made", &t, &made), 0);
    EXPECT_EQ(show(get("made", "spin")), "err");
    EXPECT_EQ(show(get("made", "fine")), "int 7");
}

// The step that passes the limit is traced once, like any failing node;
// the loops and calls it unwinds through are not traced again.
TEST_F(StepLimit, OnlyTheStepPastTheLimitIsTraced) {
    load("  prop Inner :: while 1 { 0 }\n"
         "  prop Outer :: 1 + .Inner()\n");
    CDB_setDiagLevel(1);
    ASSERT_EQ(CDB_setStepLimit(3), 0);
    std::string trace = stderrOf([&] { EXPECT_EQ(call("Outer"), "err"); });
    EXPECT_EQ(trace, "while 1 {0}\n   while 1 {0}\n   ==> err\n");
}

TEST_F(StepLimit, ANegativeLimitIsRefusedAndChangesNothing) {
    load("  prop Loop :: ($a = 0, while $a < 50 { $a += 1 }, $a)\n");
    ASSERT_EQ(CDB_setStepLimit(20), 0);
    EXPECT_EQ(CDB_setStepLimit(-1), CDB_INVALID);
    EXPECT_EQ(call("Loop"), "err");
    ASSERT_EQ(CDB_setStepLimit(0), 0);
    EXPECT_EQ(call("Loop"), "int 50");
}

} // namespace
