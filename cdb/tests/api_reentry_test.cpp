// Interface tests: calls that come back into the engine from a host
// callback while a script runs, the lifetime of texts that scripts copy
// from cell to cell, and references to removed instances.
#include <functional>
#include <vector>

#include "engine_support.h"

namespace {

using namespace enginetest;

const char *const kDatabase =
    "//! reentry 1.0\n"
    "//# reentry.cdb 1.00\n"
    "type GLOBALS { inst TRACE :: \"\" }\n"
    "object GBL :: GLOBALS { }\n"
    "type C {\n"
    "  inst t :: \"t\"\n"
    "  inst u :: nil\n"
    "  inst w :: o1.t\n"
    "  inst n :: 0\n"
    "  inst link :: nil\n"
    "  prop Copy :: .u = o1.t\n"
    "  prop Touch :: .n = .n + 1\n"
    "  prop Echo :: $1\n"
    "  prop Hold :: .Echo(o1.t, .n = 1)\n"
    "  prop LinkIsNil :: .link == nil\n"
    "  prop LinkField :: .link.n\n"
    "  prop KillLater :: (remove(o3), .n = 1, o3.n + 5)\n"
    "}\n"
    "object o1 :: C { }\n"
    "object o2 :: C { }\n"
    "object o3 :: C { }\n";

class Reentry : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(loadText(kDatabase), 0);
        CDB_setDiagLevel(0);
    }
    void TearDown() override {
        CDB_argUpdate(nullptr, nullptr);
        EngineTest::TearDown();
    }
};

// What a callback did, and the statuses it got back.
struct CallbackLog {
    std::vector<int> statuses;
    std::function<void(CallbackLog &)> action;
};
void runAction(void *data, CDB_Elem *, CDB_Elem *, CDB_Value *, CDB_Value *) {
    auto *log = static_cast<CallbackLog *>(data);
    if (log->action) log->action(*log);
}

// A load asked for from a callback would reset the database under the
// running script: it is refused, and the database stays loaded as it was
// (its tool and version lines included).
TEST_F(Reentry, ALoadFromACallbackIsRefusedAndChangesNothing) {
    CallbackLog log;
    log.action = [](CallbackLog &l) {
        std::string other = "type Other { inst x :: 1 }\n";
        FILE *stream = fmemopen(other.data(), other.size(), "r");
        l.statuses.push_back(CDB_load(stream, "other.cdb"));
        std::fclose(stream);
        l.statuses.push_back(CDB_namedLoad((kFixtures + "api.cdb").c_str()));
    };
    CDB_argUpdate(runAction, &log);
    EXPECT_EQ(show(prop("Touch", "C", "o1")), "int 1");
    EXPECT_EQ(log.statuses, (std::vector<int>{-1, -1}));
    CDB_argUpdate(nullptr, nullptr);
    // Still loaded, with the same content.
    EXPECT_EQ(show(get("o1", "n")), "int 1");
    EXPECT_EQ(scanNames(CDB_KIND_MODULE), "GLOBALS C ");
    EXPECT_EQ(show(prop("Touch", "C", "o1")), "int 2");
    // The header texts are those of before: a named load of the fixture
    // would have replaced them.
    char *text = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&text, &size);
    ASSERT_EQ(CDB_save(memory), 0);
    std::fclose(memory);
    EXPECT_EQ(std::string(text, size).rfind("//!\n//#\n", 0), 0u);
    std::free(text);
}

// A property called from a callback while another runs: the removals the
// outer script asked for wait until the outer call ends, and each call
// writes its own change-log record.
TEST_F(Reentry, APropertyCalledFromACallbackLeavesTheOuterCallItsInstancesAndRecord) {
    CallbackLog log;
    bool called = false;
    log.action = [this, &called](CallbackLog &l) {
        if (called) return;   // once, not again for the inner call's own assignment
        called = true;
        CDB_Elem c = find("C"), o2 = find("o2");
        CDB_Value out{};
        l.statuses.push_back(CDB_prop("Touch", &c, &o2, &out));
    };
    CDB_argUpdate(runAction, &log);
    set("GBL", "TRACE", textValue(CDB_TAG_STRING, "CD=2"));
    std::string changes = stdoutOf([&] { EXPECT_EQ(show(prop("KillLater", "C", "o1")), "int 5"); });
    set("GBL", "TRACE", textValue(CDB_TAG_STRING, "*="));
    EXPECT_EQ(log.statuses, (std::vector<int>{0}));
    EXPECT_EQ(changes, "object o2 :: C {\n    prop Touch()\n}\nobject o1 :: C {\n    prop KillLater()\n}\n");
    CDB_Elem gone{};
    EXPECT_EQ(CDB_find("o3", nullptr, &gone), CDB_NOTFOUND);
}

// A callback may save the database while the script runs: saving computes nothing.
TEST_F(Reentry, ASaveFromACallbackWritesTheDatabase) {
    CallbackLog log;
    log.action = [](CallbackLog &l) {
        char *text = nullptr;
        size_t size = 0;
        FILE *memory = open_memstream(&text, &size);
        l.statuses.push_back(CDB_save(memory));
        std::fclose(memory);
        l.statuses.push_back(std::string(text, size).find("object o1 :: C {\n    param n :: 1\n}\n") != std::string::npos);
        std::free(text);
    };
    CDB_argUpdate(runAction, &log);
    prop("Touch", "C", "o1");
    EXPECT_EQ(log.statuses, (std::vector<int>{0, 1}));
}

// A script copies a text set through the interface into other cells; setting
// the first cell again must not take the text from the copies.
TEST_F(Reentry, CopiedTextsOutliveTheCellTheyCameFrom) {
    set("o1", "t", textValue(CDB_TAG_STRING, "first text, long enough"));
    prop("Copy", "C", "o2");              // o2.u = o1.t by assignment
    EXPECT_EQ(show(get("o3", "w")), "str first text, long enough");   // o3.w = o1.t by its default
    set("o1", "t", intValue(0));
    set("o1", "t", textValue(CDB_TAG_STRING, "other text, just as long"));
    EXPECT_EQ(show(get("o2", "u")), "str first text, long enough");
    EXPECT_EQ(show(get("o3", "w")), "str first text, long enough");

    // The same for a "<user>" extern: the copy keeps the entry listed.
    set("o1", "t", textValue(CDB_TAG_EXTERN, "_userFxn"));
    prop("Copy", "C", "o2");
    set("o1", "t", intValue(0));
    EXPECT_EQ(show(get("o2", "u")), "extern _userFxn");
    EXPECT_EQ(scanNames(CDB_KIND_EXTERN), "_userFxn ");
}

// A callback sets the cell whose text the script holds in a temporary (a
// property argument): the script still returns that text.
TEST_F(Reentry, ASetFromACallbackLeavesTheScriptItsTexts) {
    set("o1", "t", textValue(CDB_TAG_STRING, "held by the script"));
    CallbackLog log;
    log.action = [this](CallbackLog &l) {
        CDB_Elem o1 = find("o1"), c = find("C"), t = find("t", &c);
        CDB_Value zero = intValue(0);
        l.statuses.push_back(CDB_set(&o1, &t, &zero));
        CDB_Value other = textValue(CDB_TAG_STRING, "written over it later");
        l.statuses.push_back(CDB_set(&o1, &t, &other));
    };
    CDB_argUpdate(runAction, &log);
    EXPECT_EQ(show(prop("Hold", "C", "o2")), "str held by the script");
    EXPECT_EQ(log.statuses, (std::vector<int>{0, 0}));
    EXPECT_EQ(show(get("o1", "t")), "str written over it later");
}

// A removed instance stays behind as a tombstone: references to it read as
// nil through CDB_get, in scripts and in the value trace.
TEST_F(Reentry, ReferencesToARemovedInstanceReadAsNil) {
    CDB_Elem o3 = find("o3");
    set("o1", "link", CDB_Value{CDB_TAG_REFERENCE, 0, 0, nullptr, o3.desc});
    EXPECT_EQ(show(prop("LinkIsNil", "C", "o1")), "int 0");
    ASSERT_EQ(CDB_rem(&o3), 0);
    EXPECT_EQ(show(get("o1", "link")), "nil");
    EXPECT_EQ(show(prop("LinkIsNil", "C", "o1")), "int 1");
    EXPECT_EQ(show(prop("LinkField", "C", "o1")), "err");
    CDB_Elem gbl = find("GBL"), globals = find("GLOBALS"), trace = find("TRACE", &globals), o1 = find("o1"),
             c = find("C"), link = find("link", &c);
    CDB_Value mask = textValue(CDB_TAG_STRING, "CD=1"), off = textValue(CDB_TAG_STRING, "*="), value{};
    std::string printed = stdoutOf([&] {
        CDB_set(&gbl, &trace, &mask);
        CDB_get(&o1, &link, &value);
        CDB_set(&gbl, &trace, &off);
    });
    // The mask was applied before the trace of the set that carried it.
    ASSERT_NE(printed.find("CD - 0: CDB_get"), std::string::npos) << printed;
    EXPECT_EQ(printed.substr(printed.find("CD - 0: CDB_get")), "CD - 0: CDB_get : o1.link = nil\n");
}

} // namespace
