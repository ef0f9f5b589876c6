// The checked write (UCDB_set) as one table over fixtures/session.cdb:
// read-only tests, "Set", type and enumeration checks, member tests, undo
// of side effects, each with `check` and `error` on or off. Every case
// starts from a fresh load and states the status text, the values after
// the write and how many changes were recorded.
#include "session_support.h"

#include <cstring>
#include <vector>

using namespace sessiontest;

namespace {

// The session options of a case, as JCDB_create takes them.
constexpr int kNone = 0, kCheck = 1, kError = 2, kStrict = kCheck | kError;

// Names what is written or read. With a null instance the object is the module itself, and the
// test looks up its descriptor by the module name alone.
struct Target {
    const char *module;
    const char *instance;   // null: a global field of the module
    const char *field;
};

// A value to write. A reference names an instance of MEM; "stale" gives a
// descriptor that names nothing.
struct Written {
    // Selects which of the other members counts: ival for an integer, fval for a float, sval for a
    // string, an extern or the name behind a reference. Nil uses none of them.
    int tag;
    int ival;
    float fval;
    const char *sval;
};

// One value to read back after the write. It need not be the field written: SetWithSideEffects
// writes CLOCK and also expects PERIOD to be 20.
struct Expect {
    Target where;
    const char *value;      // as show() prints it
};

// One row of the table. The status is compared whole, so a change to any message text of the
// session layer, even its "Warning: " prefix, has to be made here too.
struct Case {
    const char *name;
    int flags;
    Target where;
    Written value;
    const char *status;
    std::vector<Expect> after;
    // Counts records made during the write, including those undone afterwards. EnumRefuses expects
    // 1 although MODE ends at its old value 1, because the value 3 was stored, checked and taken
    // back. A refusal before the store, as for a read-only field, expects 0.
    int pushes;             // change records pushed (trace "push(")
};

// These helpers build a value with the members its tag does not use left at 0 or null.
const Written kInt(int i) { return {CDB_TAG_INTEGER, i, 0, nullptr}; }
const Written kStr(const char *s) { return {CDB_TAG_STRING, 0, 0, s}; }
const Written kRef(const char *s) { return {CDB_TAG_REFERENCE, 0, 0, s}; }
const Written kNil = {CDB_TAG_NIL, 0, 0, nullptr};

// Shorthand for a field of the GBL module itself, which most rows use.
const Target gbl(const char *f) { return {"GBL", nullptr, f}; }

// A macro rather than only a constant, so that the compiler can join it to the "Warning: " literal
// in SideEffectsStayAsWarning.
#define MODE_RANGE "Illegal enumeration value: GBL.MODE set to a value outside the range \"1,2,4\""
const char *const kModeRange = MODE_RANGE;

// Many rules come in pairs: with kStrict the write is refused and the old value is expected, with
// kCheck alone the same violation becomes a warning and the new value stays. With kError alone the
// checks are off and the write is "ok". UndoOfSideEffects shows the longest path: writing 1 to
// TURBO makes its "Set" put 3 into MODE, which is outside "1,2,4", so both records are undone and
// TURBO reads 0 and MODE 1 again. Undo covers violations only: in SetMessageKeepsSideEffects a
// message from "Set" leaves CLOCK at 100 but PERIOD changed to 0.
const std::vector<Case> kCases = {
    {"EqualValueRecordsNothing", kStrict, gbl("COUNT"), kInt(5), "ok", {{gbl("COUNT"), "int 5"}}, 0},
    {"IntegerIntoFloatStoresFloat", kStrict, gbl("MIPS"), kInt(5), "ok", {{gbl("MIPS"), "float 5.000000"}}, 1},
    {"NoWritableIsReadOnly", kStrict, gbl("LOCKED"), kInt(8), "Can't modify read-only field",
     {{gbl("LOCKED"), "int 7"}}, 0},
    {"NoWritableWarns", kCheck, gbl("LOCKED"), kInt(8), "Warning: Modified read-only field",
     {{gbl("LOCKED"), "int 8"}}, 1},
    {"NoWritableWithoutCheck", kError, gbl("LOCKED"), kInt(8), "ok", {{gbl("LOCKED"), "int 8"}}, 1},
    {"WritableZeroIsReadOnly", kStrict, gbl("FROZEN"), kInt(4), "Can't modify read-only field",
     {{gbl("FROZEN"), "int 3"}}, 0},
    {"WritableZeroWarns", kCheck, gbl("FROZEN"), kInt(4), "Warning: Modified read-only field",
     {{gbl("FROZEN"), "int 4"}}, 1},
    {"ViolationWinsOverReadOnlyWarning", kCheck, gbl("FIXEDMODE"), kInt(3),
     "Warning: Illegal enumeration value: GBL.FIXEDMODE set to a value outside the range \"1,2\"",
     {{gbl("FIXEDMODE"), "int 3"}}, 1},
    {"GlobalMemberTestRefuses", kStrict, {"MEM", nullptr, "STACKSEG"}, kRef("CODE0"),
     "Reference constraint violation: CODE0 is an illegal value for MEM.STACKSEG",
     {{{"MEM", nullptr, "STACKSEG"}, "ref DATA0"}}, 1},
    {"GlobalMemberTestWarns", kCheck, {"MEM", nullptr, "STACKSEG"}, kRef("CODE0"),
     "Warning: Reference constraint violation: CODE0 is an illegal value for MEM.STACKSEG",
     {{{"MEM", nullptr, "STACKSEG"}, "ref CODE0"}}, 1},
    {"InstanceMemberTestRefuses", kStrict, {"TSK", "TSK_idle", "stackSeg"}, kRef("CODE0"),
     "Reference constraint violation: TSK::TSK_idle.stackSeg.MemberTest(CODE0) failed",
     {{{"TSK", "TSK_idle", "stackSeg"}, "ref DATA0"}}, 1},
    {"MemberTestSeesOtherFieldsChange", kStrict, {"MEM", "DATA0", "space"}, kStr("code"),
     "Reference constraint violation: TSK::TSK_idle.stackSeg.MemberTest(DATA0) failed",
     {{{"MEM", "DATA0", "space"}, "str data"}}, 1},
    {"NoMemberTestsWithoutCheck", kError, {"MEM", nullptr, "STACKSEG"}, kRef("CODE0"), "ok",
     {{{"MEM", nullptr, "STACKSEG"}, "ref CODE0"}}, 1},
    {"IllegalTypeChange", kStrict, gbl("COUNT"), kStr("x"),
     "Illegal type change: GBL.COUNT changed from type integer to type string", {{gbl("COUNT"), "int 5"}}, 1},
    {"IllegalTypeChangeWarns", kCheck, gbl("COUNT"), kStr("x"),
     "Warning: Illegal type change: GBL.COUNT changed from type integer to type string",
     {{gbl("COUNT"), "str x"}}, 1},
    // Type names are whole in the message, however long.
    {"IllegalTypeChangeFromAReference", kStrict, {"TSK", "TSK_idle", "stackSeg"}, kInt(7),
     "Illegal type change: TSK_idle.stackSeg changed from type reference to type integer",
     {{{"TSK", "TSK_idle", "stackSeg"}, "ref DATA0"}}, 1},
    {"VariableKindType", kStrict, gbl("VARIANT"), kStr("x"), "ok", {{gbl("VARIANT"), "str x"}}, 1},
    {"OtherVariableKindType", kStrict, gbl("VARIANT2"), {CDB_TAG_FLOAT, 0, 2.5f, nullptr}, "ok",
     {{gbl("VARIANT2"), "float 2.500000"}}, 1},
    {"NilBecomesAnything", kStrict, gbl("NOTHING"), kStr("x"), "ok", {{gbl("NOTHING"), "str x"}}, 1},
    {"AnythingBecomesNil", kStrict, gbl("COUNT"), kNil, "ok", {{gbl("COUNT"), "int 5"}}, 1},
    {"EnumAccepts", kStrict, gbl("MODE"), kInt(2), "ok", {{gbl("MODE"), "int 2"}}, 1},
    {"EnumRefuses", kStrict, gbl("MODE"), kInt(3), kModeRange, {{gbl("MODE"), "int 1"}}, 1},
    {"EnumKindIsATypeChange", kStrict, gbl("MODE"), kStr("2"),
     "Illegal type change: GBL.MODE changed from type integer to type string", {{gbl("MODE"), "int 1"}}, 1},
    {"EnumPieceWithSpaceReadsAsNumber", kStrict, gbl("LEVEL"), kInt(2), "ok", {{gbl("LEVEL"), "int 2"}}, 1},
    {"StringEnumPieceKeepsItsSpace", kStrict, gbl("FLAVOR"), kStr("b"),
     "Illegal enumeration value: GBL.FLAVOR set to a value outside the range \"a, b\"",
     {{gbl("FLAVOR"), "str a"}}, 1},
    {"StringEnumSpacedPiece", kStrict, gbl("FLAVOR"), kStr(" b"), "ok", {{gbl("FLAVOR"), "str  b"}}, 1},
    // A member matches whole: neither a part of one, nor one with more, nor
    // the empty text is a member.
    {"StringEnumRefusesAPrefix", kStrict, gbl("FLAVOR"), kStr(" "),
     "Illegal enumeration value: GBL.FLAVOR set to a value outside the range \"a, b\"",
     {{gbl("FLAVOR"), "str a"}}, 1},
    {"StringEnumRefusesALongerText", kStrict, gbl("FLAVOR"), kStr("a,"),
     "Illegal enumeration value: GBL.FLAVOR set to a value outside the range \"a, b\"",
     {{gbl("FLAVOR"), "str a"}}, 1},
    {"StringEnumRefusesTheEmptyText", kStrict, gbl("FLAVOR"), kStr(""),
     "Illegal enumeration value: GBL.FLAVOR set to a value outside the range \"a, b\"",
     {{gbl("FLAVOR"), "str a"}}, 1},
    {"IntEnumRefusesANegativeNumber", kStrict, gbl("MODE"), kInt(-1), kModeRange, {{gbl("MODE"), "int 1"}}, 1},
    {"EmptyRangeAcceptsAll", kStrict, gbl("ANY"), kInt(99), "ok", {{gbl("ANY"), "int 99"}}, 1},
    {"CommasOnlyAcceptNothing", kStrict, gbl("NONE"), kInt(2),
     "Illegal enumeration value: GBL.NONE set to a value outside the range \",,,\"", {{gbl("NONE"), "int 1"}}, 1},
    {"SetWithSideEffects", kStrict, gbl("CLOCK"), kInt(50), "ok",
     {{gbl("CLOCK"), "int 50"}, {gbl("PERIOD"), "int 20"}}, 2},
    {"SetMessageKeepsSideEffects", kStrict, gbl("CLOCK"), kInt(0), "The clock needs a positive rate",
     {{gbl("CLOCK"), "int 100"}, {gbl("PERIOD"), "int 0"}}, 1},
    {"SetNegativeRefuses", kStrict, gbl("NEGATIVE"), kInt(5), "Can't set field", {{gbl("NEGATIVE"), "int 0"}}, 0},
    {"SetErrRefuses", kStrict, gbl("FAILING"), kInt(5), "Can't set field", {{gbl("FAILING"), "int 0"}}, 0},
    {"UndoOfSideEffects", kStrict, gbl("TURBO"), kInt(1), kModeRange,
     {{gbl("TURBO"), "int 0"}, {gbl("MODE"), "int 1"}}, 2},
    {"SideEffectsStayAsWarning", kCheck, gbl("TURBO"), kInt(1), "Warning: " MODE_RANGE,
     {{gbl("TURBO"), "int 1"}, {gbl("MODE"), "int 3"}}, 2},
    {"InstanceSetMessage", kStrict, {"MEM", "CODE0", "len"}, kInt(0), "A segment needs a positive length",
     {{{"MEM", "CODE0", "len"}, "int 256"}}, 0},
    {"UnbindableValue", kStrict, gbl("COUNT"), kRef("stale"), "Can't bind args for Set property field",
     {{gbl("COUNT"), "int 5"}}, 0},
    {"ExternWithoutCheck", kError, {"PLAIN", nullptr, "SYMBOL"}, {CDB_TAG_EXTERN, 0, 0, "_other"}, "ok",
     {{{"PLAIN", nullptr, "SYMBOL"}, "extern _other"}}, 1},
};

// Cases print as their names in failure reports.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Joins the shared session fixture with the parameter interface. TestWithParam would not do, as it
// brings a second ::testing::Test base beside the one SessionTest already has.
class CheckedWrite : public SessionTest, public ::testing::WithParamInterface<Case> {};

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    // The search resumes one character further on, so overlapping matches would be counted too.
    // "push(" cannot overlap itself, so its count is exact. An empty `what` would match at every
    // position.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST_P(CheckedWrite, StatusValuesAndRecords) {
    const Case &c = GetParam();
    // Each case loads the fixture anew, so the order of the rows does not matter and no row sees
    // what another one wrote.
    UCDB_Session *s = open("session.cdb", c.flags);
    CDB_Value v{};
    v.tag = c.value.tag;
    v.ival = c.value.ival;
    v.fval = c.value.fval;
    v.sval = c.value.sval;
    // A reference needs its descriptor as well as its name, and the name must not be null because
    // strcmp reads it. The number used for "stale" is non-zero, so it passes the test for missing
    // arguments and fails only when the value is bound.
    if (c.value.tag == CDB_TAG_REFERENCE)
        v.desc = std::strcmp(c.value.sval, "stale") == 0 ? 0x7fff0001u : desc(s, "MEM", c.value.sval);
    // Both are copies declared outside the block, so they outlast the Traces object and do not
    // depend on later calls to the session.
    std::string status, traced;
    {
        Traces traces("UC=6");
        uint32_t object = c.where.instance ? desc(s, c.where.module, c.where.instance) : desc(s, c.where.module);
        status = UCDB_set(s, object, field(s, c.where.module, c.where.field), &v);
        // Taken right after the write, before the values are read back, so that later calls cannot
        // add to the count.
        traced = traces.lines();
    }
    // EXPECT rather than ASSERT, so a wrong status still lets the values and the record count be
    // reported for the same case.
    EXPECT_EQ(status, c.status);
    for (const Expect &e : c.after)
        EXPECT_EQ(read(s, e.where.module, e.where.instance, e.where.field), e.value) << e.where.field;
    EXPECT_EQ(count(traced, "push("), size_t(c.pushes)) << traced;
}

// The row names become test names. GoogleTest needs them unique and made of letters, digits and
// underscores, so a new row must follow that.
INSTANTIATE_TEST_SUITE_P(Table, CheckedWrite, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Wrong arguments change nothing and say why.
TEST_F(SessionTest, WriteRefusesBadArguments) {
    UCDB_Session *s = open("session.cdb");
    // Inside this test the descriptors `gbl` and `count` hide the helper functions of the same
    // names.
    uint32_t gbl = desc(s, "GBL"), count = field(s, "GBL", "COUNT"), len = field(s, "MEM", "len");
    // 6 differs from the 5 that COUNT holds, so a write that slipped through would show in the
    // last check.
    CDB_Value v = intValue(6);
    // A null session, a zero object, a zero field and a null value all give the same text; this is
    // tested one argument at a time, with the others valid.
    EXPECT_STREQ(UCDB_set(nullptr, gbl, count, &v), "invalid parameters passed to UCDB_set()");
    EXPECT_STREQ(UCDB_set(s, 0, count, &v), "invalid parameters passed to UCDB_set()");
    EXPECT_STREQ(UCDB_set(s, gbl, 0, &v), "invalid parameters passed to UCDB_set()");
    EXPECT_STREQ(UCDB_set(s, gbl, count, nullptr), "invalid parameters passed to UCDB_set()");
    // Descriptors that are not zero but name nothing get past that first test and have messages of
    // their own, one for the object and one for the field.
    EXPECT_STREQ(UCDB_set(s, 0x7fff0001u, count, &v), "Invalid instance, can't get param");
    EXPECT_STREQ(UCDB_set(s, gbl, 0x7fff0001u, &v), "Invalid field, can't get param");
    EXPECT_STREQ(UCDB_set(s, gbl, len, &v), "Can't get previous value of field");   // a module with an instance field
    EXPECT_EQ(read(s, "GBL", nullptr, "COUNT"), "int 5");
}

// The recorded changes and the undo, as the traces of bit 6 show them.
TEST_F(SessionTest, UndoTracesEveryRecordNewestFirst) {
    UCDB_Session *s = open("session.cdb");
    Traces traces("UC=6");
    // The write to TURBO makes its "Set" change MODE to 3, the illegal value that sets off the
    // undo of both records.
    EXPECT_EQ(write(s, "GBL", nullptr, "TURBO", intValue(1)), kModeRange);
    char session[32];
    // The undo line names the session by its address, so the expected text has to be built at run
    // time. 32 bytes are enough: "0x", at most 16 digits and the final zero.
    std::snprintf(session, sizeof session, "0x%lx", reinterpret_cast<unsigned long>(s));
    // One joined string, so the three lines must follow each other directly. MODE, recorded
    // second, is restored before TURBO, recorded first; this order brings back the right value
    // even when a field was recorded twice.
    std::string undo = std::string("UC - 0: ") + kModeRange + ": undoing 2 changes (" + session + ") ...\n" +
                       "UC - 0: GBL.MODE = 1\n" + "UC - 0: GBL.TURBO = 0\n";
    // Checks that the field written is record 1 and its side effect record 2, each with the old
    // value that the undo puts back.
    EXPECT_NE(traces.lines().find("UC - 0: push(1): GBL.TURBO = 1, was 0\n"), std::string::npos) << traces.lines();
    EXPECT_NE(traces.lines().find("UC - 0: push(2): GBL.MODE = 3, was 1\n"), std::string::npos) << traces.lines();
    EXPECT_NE(traces.lines().find(undo), std::string::npos) << traces.lines();
}

}  // namespace
