// Model tests: scopes and bindings, inherited slots, lazy and derived cells,
// cycles, several databases. Through the public interface.
#include "engine_support.h"

namespace {

using namespace enginetest;

class Model : public EngineTest {};

TEST_F(Model, ModuleAndInstanceShareTheGlobalScope) {
    std::string messages;
    EXPECT_EQ(loadText("type X { global g :: 1 }\nobject X :: X { }\n", &messages), -1);
    EXPECT_EQ(messages, " *** ERR t.cdb, line 2: multiple object declaration (\"X\")\n");
    EXPECT_EQ(loadText("object X :: Y { }\ntype X { global g :: 1 }\n", &messages), -1);
    EXPECT_EQ(messages, " *** ERR t.cdb, line 2: multiple type declaration (\"X\")\n");
}

TEST_F(Model, ClassAndModuleMayShareAName) {
    std::string messages;
    ASSERT_EQ(loadFixture("model.cdb", &messages), 0) << messages;
    CDB_Elem base = find("Base");
    EXPECT_EQ(base.kind, CDB_KIND_MODULE);
    EXPECT_EQ(scanNames(CDB_KIND_GLOBAL, &base), "own ");
    EXPECT_EQ(scanNames(CDB_KIND_MODULE), "Base ONE TWO ");
}

// TWO has three own instance fields before the inherited ones, ONE has one:
// the inherited fields sit at different slots and each module reads its own.
TEST_F(Model, InheritedFieldsHaveTheirSlotInEachModule) {
    ASSERT_EQ(loadFixture("model.cdb"), 0);
    CDB_Elem one = find("ONE"), two = find("TWO");
    EXPECT_EQ(scanNames(CDB_KIND_INSTFIELD, &one), "a tag ");
    EXPECT_EQ(scanNames(CDB_KIND_INSTFIELD, &two), "b c d extra tag ");
    EXPECT_EQ(scanNames(CDB_KIND_GLOBAL, &two), "shared ");
    EXPECT_EQ(show(get("one", "tag")), "int 11");
    EXPECT_EQ(show(get("two", "tag")), "int 22");
    EXPECT_EQ(show(get("two", "extra")), "int 44");
    EXPECT_EQ(show(get("two", "d")), "int 4");
    EXPECT_EQ(show(get("ONE", "shared")), "int 100");
    // The same field record is found in both modules.
    EXPECT_EQ(find("tag", &one).desc, find("tag", &two).desc);
    // Own properties win over inherited ones; the others are copied in.
    EXPECT_EQ(show(prop("Kind", "ONE")), "str one");
    EXPECT_EQ(show(prop("Kind", "TWO")), "str base");
}

TEST_F(Model, PlainCellsAreComputedOnceDerivedOnEveryRead) {
    ASSERT_EQ(loadFixture("cells.cdb"), 0);
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(show(get("c1", "cached")), "int 1");
        get("c1", "fresh");
        get("c1", "none");
    }
    EXPECT_EQ(show(get("CNT", "plain")), "int 1");
    EXPECT_EQ(show(get("CNT", "derived")), "int 3");
    // A result of nil is not kept: computed again on every read.
    EXPECT_EQ(show(get("CNT", "nils")), "int 3");
    EXPECT_EQ(show(get("c1", "none")), "nil");
}

TEST_F(Model, CyclesGiveErrAndTheErrIsKept) {
    ASSERT_EQ(loadFixture("cells.cdb"), 0);
    CDB_setDiagLevel(0);
    EXPECT_EQ(show(get("c1", "self_cycle")), "err");
    EXPECT_EQ(show(get("c1", "self_cycle")), "err");
    EXPECT_EQ(show(get("c1", "ping")), "err");
    EXPECT_EQ(show(get("c1", "pong")), "err");
    // Setting the field again clears the stored err.
    set("c1", "self_cycle", intValue(3));
    EXPECT_EQ(show(get("c1", "self_cycle")), "int 3");
}

TEST_F(Model, APropertyDoesNotRecurse) {
    ASSERT_EQ(loadFixture("cells.cdb"), 0);
    CDB_setDiagLevel(0);
    EXPECT_EQ(show(prop("Loop", "C", "c1")), "int 5");
}

TEST_F(Model, ACellSetToNilIsComputedAgain) {
    ASSERT_EQ(loadFixture("cells.cdb"), 0);
    EXPECT_EQ(show(get("c1", "made")), "int 1");
    CDB_Value nil{};
    nil.tag = CDB_TAG_NIL;
    set("c1", "made", nil);
    EXPECT_EQ(show(get("c1", "made")), "int 2");
}

TEST_F(Model, SeveralDatabasesKeepTheirOwnContent) {
    ASSERT_EQ(loadText("type A { global v :: 1 }"), 0);
    CDB_Handle first = nullptr;
    CDB_Handle second = CDB_create();
    ASSERT_NE(second, nullptr);
    // Creating a database leaves the current one current.
    EXPECT_EQ(show(get("A", "v")), "int 1");
    CDB_setHandle(second);
    CDB_Elem out;
    EXPECT_EQ(CDB_find("A", nullptr, &out), CDB_NOTLOADED);
    ASSERT_EQ(loadText("type B { global v :: 2 }"), 0);
    EXPECT_EQ(show(get("B", "v")), "int 2");
    EXPECT_EQ(CDB_find("A", nullptr, &out), CDB_NOTFOUND);
    // Deleting the current database leaves none current.
    CDB_delete(second);
    EXPECT_EQ(CDB_find("B", nullptr, &out), CDB_NOTLOADED);
    EXPECT_EQ(CDB_setDiagLevel(0), 0);
    (void)first;
}

TEST_F(Model, TheDefaultDatabaseComesBackAfterExitAndInit) {
    ASSERT_EQ(loadText("type A { global v :: 1 }"), 0);
    CDB_exit();
    CDB_Elem out;
    EXPECT_EQ(CDB_find("A", nullptr, &out), CDB_NOTLOADED);
    CDB_exit();   // an extra exit does not disturb the count
    CDB_init();
    EXPECT_EQ(CDB_find("A", nullptr, &out), CDB_NOTLOADED);
    ASSERT_EQ(loadText("type A { global v :: 1 }"), 0);
    CDB_init();   // counted: the second start keeps the database
    CDB_exit();
    EXPECT_EQ(CDB_find("A", nullptr, &out), 0);
}

} // namespace
