// Loading tests: the values parameters get at load time. They are computed
// in slot order as the load ends, whether or not the instance's cells are
// made yet (reading a field makes them); reads and cycles give what they
// give on any other computation.
#include "engine_support.h"

namespace {

using namespace enginetest;

const char *const kModule =
    "type M {\n"
    "  global c :: 0\n"
    "  inst f0 :: 1\n"
    "  inst f1 :: 2\n"
    "  inst f2 :: 7\n"
    "  inst d :: = .f0 * 100\n"
    "}\n";

struct Case {
    const char *instances;   // declarations after the module
    const char *owner;
    const char *field;
    const char *value;       // as enginetest::show prints it
};

const Case kCases[] = {
    // A parameter reading a later parameter of its own instance.
    {"object o :: M { param f0 :: .f1 + 1 param f1 :: 5 }", "o", "f0", "int 6"},
    {"object o :: M { param f0 :: .f1 + 1 param f1 :: 5 }", "o", "f1", "int 5"},
    // A parameter reading a default, and a derived field reading a parameter.
    {"object o :: M { param f0 :: .f2 * 2 }", "o", "f0", "int 14"},
    {"object o :: M { param f0 :: 3 }", "o", "d", "int 300"},
    // A parameter reading itself, directly or through another one.
    {"object o :: M { param f0 :: .f0 }", "o", "f0", "err"},
    {"object o :: M { param f0 :: .f1 param f1 :: .f0 }", "o", "f0", "err"},
    // Another instance's parameter, read before or after it is computed.
    {"object a :: M { param f0 :: b.f0 + 1 } object b :: M { param f0 :: 10 }", "a", "f0", "int 11"},
    {"object a :: M { param f0 :: 10 } object b :: M { param f0 :: a.f0 + 1 }", "b", "f0", "int 11"},
    // Parameters run in slot order, whatever order they were written in.
    {"object o :: M { param f1 :: .c = .c * 10 + 1 param f0 :: .c = .c * 10 + 2 }", "M", "c", "int 21"},
    {"object o :: M { param f1 :: .c = .c * 10 + 1 param f0 :: .c = .c * 10 + 2 }", "o", "f1", "int 21"},
    // An instance never read keeps its parameters' values for a later read.
    {"object o :: M { param f1 :: \"text\" param f2 :: {1, 2} }", "o", "f1", "str text"},
    {"object o :: M { param f2 :: @sym }", "o", "f2", "extern sym"},
};

class LoadValues : public EngineTest {};

TEST_F(LoadValues, ParametersAreComputedAsTheLoadEnds) {
    for (const Case &c : kCases) {
        std::string messages;
        ASSERT_EQ(loadText(std::string(kModule) + c.instances + "\n", &messages), 0) << messages;
        EXPECT_EQ(show(get(c.owner, c.field)), c.value) << c.instances;
    }
}

// Stores, removals and saving work on instances whose cells were never made.
TEST_F(LoadValues, UnreadInstancesTakeStoresRemovalsAndSaving) {
    ASSERT_EQ(loadText(std::string(kModule) +
                       "object a :: M { param f1 :: 4 }\n"
                       "object b :: M { param f1 :: 5 }\n"
                       "object c :: M { }\n"),
              0);
    set("a", "f0", intValue(9));
    EXPECT_EQ(show(get("a", "f0")), "int 9");
    EXPECT_EQ(show(get("a", "f1")), "int 4");
    CDB_Elem b = find("b");
    EXPECT_EQ(CDB_rem(&b), 0);
    std::string path = ::testing::TempDir() + "load_values_saved.cdb";
    ASSERT_EQ(CDB_namedSave(path.c_str()), 0);
    ASSERT_EQ(CDB_namedLoad(path.c_str()), 0);
    EXPECT_EQ(show(get("a", "f0")), "int 9");
    EXPECT_EQ(show(get("a", "f1")), "int 4");
    EXPECT_EQ(show(get("c", "f1")), "int 2");
    CDB_Elem gone{};
    EXPECT_NE(CDB_find("b", nullptr, &gone), 0);
    std::remove(path.c_str());
}

} // namespace
