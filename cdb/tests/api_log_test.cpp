// Interface tests: the exact lines of the change log (bit 2 of "CD") for
// every header form of a property record and every value form, and the
// trace mask of GBL.TRACE passing through the change notification.
#include "engine_support.h"

namespace {

using namespace enginetest;

const char *const kDatabase =
    "type GLOBALS { inst TRACE :: \"\" }\n"
    "object GBL :: GLOBALS { }\n"
    "type M {\n"
    "  global g :: 0 { prop G :: .g = $1 }\n"
    "  inst i :: 0 { prop I :: .g = $1 }\n"
    "  inst q :: {1}\n"
    "  prop P :: .g = 1\n"
    "  prop Q :: .g = 2\n"
    "  prop Assign :: GBL.TRACE = $1\n"
    "}\n"
    "object m1 :: M { }\n";

class ChangeLog : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(loadText(kDatabase), 0);
        CDB_setDiagLevel(0);
    }
    // The host callback goes first, so the set that switches the traces off can no longer reach
    // it. That set goes through stdoutOf to keep its record out of the test output.
    void TearDown() override {
        CDB_argUpdate(nullptr, nullptr);
        stdoutOf([&] { mask("*="); });   // the change log may still record this set
        EngineTest::TearDown();
    }
    void mask(const char *text) { set("GBL", "TRACE", textValue(CDB_TAG_STRING, text)); }
};

TEST_F(ChangeLog, PropertyRecordsTakeTheHeaderOfOwnerAndSelf) {
    CDB_Elem m = find("M"), m1 = find("m1"), g = find("g", &m), i = find("i", &m);
    CDB_Value seq = get("m1", "q");
    // One argument for each value form. The string holds a bare quote, which the log copies
    // without escaping it, and the sequence and the error both come out as <invalid argument>.
    CDB_Value args[8] = {intValue(3),
                         CDB_Value{CDB_TAG_FLOAT, 0, 2.5f, nullptr, 0},
                         textValue(CDB_TAG_EXTERN, "_fx"),
                         CDB_Value{CDB_TAG_NIL, 0, 0, nullptr, 0},
                         CDB_Value{CDB_TAG_REFERENCE, 0, 0, nullptr, m1.desc},
                         textValue(CDB_TAG_STRING, "a\"b"),
                         seq,
                         CDB_Value{CDB_TAG_ERR, 0, 0, nullptr, 0}};
    ASSERT_EQ(CDB_bind(8, args), 0);
    const char *call = "(3, 2.5, @_fx, nil, m1, \"a\"b\", <invalid argument>, <invalid argument>)\n";
    // The expected headers follow from two choices. A property of a global field is logged under
    // its module whatever self is, while one of an instance field is logged under self, even when
    // self is the module and gives "object M :: M". For a property of the module itself, self
    // decides between "module" and "object".
    struct Case {
        const char *property;
        CDB_Elem owner, self;
        std::string expected;
    } cases[] = {
        {"P", m, m, std::string("module M {\n    prop P") + call + "}\n"},
        {"P", m1, m, std::string("module m1 {\n    prop P") + call + "}\n"},   // the owner's name, as recorded
        {"Q", m, m1, std::string("object m1 :: M {\n    prop Q") + call + "}\n"},
        {"G", g, m, std::string("module M {\n    field g {\n        prop G") + call + "    }\n}\n"},
        {"G", g, m1, std::string("module M {\n    field g {\n        prop G") + call + "    }\n}\n"},
        {"I", i, m1, std::string("object m1 :: M {\n    field i {\n        prop I") + call + "    }\n}\n"},
        {"I", i, m, std::string("object M :: M {\n    field i {\n        prop I") + call + "    }\n}\n"},
    };
    mask("CD=2");
    for (Case &c : cases) {
        CDB_Value out{};
        // All cases share the eight arguments bound above: a binding lasts over calls until the
        // next CDB_bind replaces it.
        std::string log = stdoutOf([&] { EXPECT_EQ(CDB_prop(c.property, &c.owner, &c.self, &out), 0); });
        EXPECT_EQ(log, c.expected) << c.property << " " << c.owner.name << " " << c.self.name;
    }
    // Without bound arguments the call has empty parentheses.
    ASSERT_EQ(CDB_bind(0, nullptr), 0);
    EXPECT_EQ(stdoutOf([&] { prop("P", "M"); }), "module M {\n    prop P()\n}\n");
}

TEST_F(ChangeLog, SetNewAndRemWriteTheirRecords) {
    CDB_Elem m = find("M"), made{};
    // Fetched before the mask is set, as a sequence has no literal form here and must come from an
    // existing cell.
    CDB_Value seq = get("m1", "q");
    mask("CD=2");
    struct Case {
        const char *owner, *field;
        CDB_Value value;
        const char *expected;
    } cases[] = {
        {"M", "g", CDB_Value{CDB_TAG_FLOAT, 0, 2.5f, nullptr, 0}, "module M {\n    param g :: 2.5\n}\n"},
        {"m1", "g", intValue(1), "module M {\n    param g :: 1\n}\n"},   // the module's cell
        {"m1", "i", textValue(CDB_TAG_STRING, "x\"y"), "object m1 :: M {\n    param i :: \"x\"y\"\n}\n"},
        {"m1", "i", CDB_Value{CDB_TAG_NIL, 0, 0, nullptr, 0}, "object m1 :: M {\n    param i :: nil\n}\n"},
        {"m1", "i", CDB_Value{CDB_TAG_REFERENCE, 0, 0, nullptr, m.desc}, "object m1 :: M {\n    param i :: M\n}\n"},
        {"m1", "i", textValue(CDB_TAG_EXTERN, "_f"), "object m1 :: M {\n    param i :: @_f\n}\n"},
        {"m1", "i", seq, "object m1 :: M {\n    param i :: <invalid argument>\n}\n"},
        {"m1", "i", CDB_Value{CDB_TAG_ERR, 0, 0, nullptr, 0}, "object m1 :: M {\n    param i :: <invalid argument>\n}\n"},
    };
    // The cases run in order on the same cells. Setting the global g through m1 is logged under
    // module M, because the cell belongs to the module and not to the instance.
    for (Case &c : cases) EXPECT_EQ(stdoutOf([&] { set(c.owner, c.field, c.value); }), c.expected) << c.expected;
    std::string log = stdoutOf([&] {
        ASSERT_EQ(CDB_new("n1", &m, &made), 0);
        ASSERT_EQ(CDB_rem(&made), 0);
    });
    EXPECT_EQ(log, "new n1 :: M\ndelete n1\n");
    // Refused calls write nothing.
    CDB_Elem out{};
    // Both calls must fail: the first name contains a blank, and made still holds the descriptor
    // of the instance removed above.
    EXPECT_EQ(stdoutOf([&] {
                  CDB_new("n 2", &m, &out);
                  CDB_rem(&made);
              }),
              "");
    // With bit 2 off nothing is written.
    EXPECT_EQ(stdoutOf([&] { mask("CD="); }), "object GBL :: GLOBALS {\n    param TRACE :: \"CD=\"\n}\n");
    EXPECT_EQ(stdoutOf([&] { set("m1", "i", intValue(4)); }), "");
}

// GBL.TRACE assigned by a script switches the traces when the change
// notification carries it to a host callback (with its "upcall:" value trace).
void ignoreUpcall(void *, CDB_Elem *, CDB_Elem *, CDB_Value *, CDB_Value *) {}

// The same assignment runs twice with the same bound text. Without a callback it only stores the
// string, so the get that follows prints nothing; with one, the notification passes the value
// through the value trace, which applies the mask and then prints under it.
TEST_F(ChangeLog, GblTraceThroughTheChangeNotification) {
    CDB_Value arg = textValue(CDB_TAG_STRING, "CD+1");
    ASSERT_EQ(CDB_bind(1, &arg), 0);
    prop("Assign", "M", "m1");   // no callback: the mask is not applied
    EXPECT_EQ(stdoutOf([&] { get("m1", "i"); }), "");
    CDB_argUpdate(ignoreUpcall, nullptr);
    std::string trace = stdoutOf([&] { prop("Assign", "M", "m1"); });
    // Only the start of the line is compared, since the number after "(0x" is the text's address
    // and differs between runs.
    EXPECT_EQ(trace.rfind("CD - 0: upcall:GBL.TRACE = \"CD+1\" (0x", 0), 0u) << trace;
    EXPECT_EQ(stdoutOf([&] { get("m1", "i"); }), "CD - 0: CDB_get : m1.i = 0\n");
}

} // namespace
