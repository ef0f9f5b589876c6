// Converter unit tests: the rules that ask the loaded database's properties
// (keepField, setField, createInstance, emitValue), on the
// fixture changes_rules.cdb, where each field stands for one answer.
#include <gtest/gtest.h>

#include <string>

#include "changes_rules.h"
#include "changes_support.h"
#include "platform_support.h"
#include "changes_write.h"

using namespace cdbconv;

namespace {

// The body is empty because the base class does the work. Each test gets a fixture object of its
// own, so values set or instances created by one test are not there for the next.
class ChangeRules : public LoadedDatabase {};

// Owner and parameter decide together, so one parameter name can give both answers: Order is kept
// for clk0 but not for TSK_idle, and bufLen is kept for LOG_system but not for logUser. A missing
// Visible is no single answer either: TSK as a module is kept, while MEM.NOVISIBLE is not.
TEST_F(ChangeRules, KeepField) {
    const struct {
        const char *owner;
        const char *param;  // null: the owner asked about itself (a module)
        bool kept;
        const char *why;
    } cases[] = {
        {"LOG_system", "bufLen", true, "a system object keeps everything"},
        {"logUser", "bufLen", false, "IsConfObj 0"},
        {"TSK_idle", "fxn", true, "the idle task keeps everything"},
        {"TSK_idle", "Order", false, "but its Order, which has no Visible"},
        {"KNL_swi", "fxn", false, "IsConfObj 0"},
        {"swi0", "fxn", true, "visible"},
        {"swi0", "pri", true, "an invisible SWI priority is kept"},
        {"GBL", "MIPS", false, "the platform section carries it"},
        {"GBL", "DSPSUBTYPE", false, "the platform section carries it"},
        {"GBL", "CHIPTYPE", true, "visible"},
        {"GBL", "HIDDEN", false, "invisible"},
        {"MEM", "SYSMEMSEG", true, "invisible but kept"},
        {"MEM", "LOADTRCINITSEG", false, "invisible"},
        {"MEM", "NOVISIBLE", false, "a module parameter without Visible"},
        {"MEM_NULL", "space", false, "IsConfObj 0"},
        {"DATA", "space", true, "visible"},
        {"clk0", "Order", true, "a clock's Order without Visible"},
        {"clk0", "fxn", false, "an instance parameter without Visible"},
        {"CLK", "RATE", false, "a module parameter without Visible"},
        {"GBL", nullptr, true, "a visible module"},
        {"CLK", nullptr, false, "an invisible module"},
        {"TSK", nullptr, true, "a module without Visible"},
    };
    for (const auto &c : cases) {
        // The call needs "this->" because the new variable already hides the member function of
        // the same name within its own initializer.
        CDB_Elem owner = this->owner(c.owner);
        // To ask about a module itself, the same element is passed as owner and as parameter.
        CDB_Elem param = c.param != nullptr ? field(owner, c.param) : owner;
        EXPECT_EQ(cdbconv::keepField(owner, param), c.kept) << c.owner << "." << (c.param ? c.param : "") << ": " << c.why;
    }
}

// Status 0 means accepted, not stored. Setting SYSMEMSEG to CODE returns 0 and still reads back
// DATA, so each row checks the status and the value read afterwards. The rows share one database
// and their order counts: DATA.space is first set to "code", and the refused "rom" in the next row
// must leave that "code" in place.
TEST_F(ChangeRules, SetFieldAsksVisibleWritableSet) {
    const struct {
        const char *target;
        const char *param;
        CDB_Value value;
        int status;
        const char *after;  // the value read back, written as a script value
    } cases[] = {
        {"MEM", "TEXTSEG", textValue(CDB_TAG_REFERENCE, "DATA"), 0, "prog.get(\"DATA\")"},
        {"MEM", "LOADTRCINITSEG", textValue(CDB_TAG_REFERENCE, "DATA"), 0, "prog.get(\"DATA\")"},
        {"MEM", "SYSMEMSEG", textValue(CDB_TAG_REFERENCE, "CODE"), 0, "prog.get(\"DATA\")"},  // forced, no Writable: accepted, not stored
        {"MEM", "NOVISIBLE", integerValue(7), 0, "0"},                                         // no Visible: accepted, not stored
        {"GBL", "HIDDEN", integerValue(0), -4, "1"},
        {"MEM", "LOCKED", integerValue(1), -4, "0"},
        {"MEM", "ASKED", integerValue(1), 0, "0"},  // Writable answers a text: judged, not stored
        {"MEM", "ODDSET", integerValue(1), -4, "0"},
        {"MEM", "FAILING", integerValue(1), -4, "0"},
        {"MEM", "GONE", integerValue(1), -5, nullptr},
        {"DATA", "space", textValue(CDB_TAG_STRING, "code"), 0, "\"code\""},
        {"DATA", "space", textValue(CDB_TAG_STRING, "rom"), -1, "\"code\""},
        {"unused", "len", integerValue(2), -1, "0"},
        {"CODE", "len", integerValue(2), 0, "0x2"},
    };
    for (const auto &c : cases) {
        CDB_Elem target = owner(c.target);
        CDB_Elem module = target;
        // The rule wants the module as well as the target. For a module they are the same element,
        // while for an instance such as DATA the module is its type.
        if (target.kind == CDB_KIND_INSTANCE) CDB_getType(&target, &module);
        CDB_Value value = c.value;
        // The table gives a reference by name alone. Its descriptor belongs to the loaded
        // database, so it is looked up here, on a copy because the row is const.
        if (value.tag == CDB_TAG_REFERENCE) value.desc = instance(value.sval).desc;
        EXPECT_EQ(cdbconv::setField(c.param, module, target, value), c.status) << c.target << "." << c.param;
        // MEM.GONE does not exist, so there is nothing to read back, and the lookup inside read
        // would fail the test.
        if (c.after == nullptr) continue;
        ScriptCapture after;
        // Reading back through writeValue lets one text column check tag and payload together: a
        // stored 2 shows as 0x2, a string keeps its quotes and a reference shows as prog.get.
        cdbconv::writeValue(after.stream(), read(target, c.param), nullptr);
        EXPECT_EQ(after.text(), c.after) << c.target << "." << c.param;
    }
}

TEST_F(ChangeRules, CreateInstanceWritesItsStatementOnlyWhenMade) {
    CDB_Elem mem = module("MEM"), swi = module("SWI"), clk = module("CLK");
    // One capture serves all the calls below, so its text grows with every statement written.
    ScriptCapture script;
    CDB_Elem made{};
    // The checks below read from the new element, so the test stops here if it was not made.
    ASSERT_EQ(cdbconv::createInstance(script.stream(), "EXT", mem, made), 0);
    EXPECT_EQ(script.text(), "orvane.EXT = orvane.MEM.create(\"EXT\");\n\n");
    EXPECT_STREQ(made.name, "EXT");
    EXPECT_EQ(read(made, "len").ival, 0x100) << "Create ran for the new instance";
    EXPECT_EQ(read(made, "iIsUsed").ival, 1);

    CDB_Elem none{};
    EXPECT_EQ(cdbconv::createInstance(script.stream(), "swi9", swi, none), -1) << "CanCreate refuses";
    EXPECT_EQ(cdbconv::createInstance(script.stream(), "clk9", clk, none), -1) << "no CanCreate";
    // A name already taken has a status of its own, apart from the -1 of a module that does not
    // allow creation.
    EXPECT_EQ(cdbconv::createInstance(script.stream(), "CODE", mem, none), CDB_NAMEUSED);
    // The text is the same as after the first call, so the three refused calls wrote nothing.
    EXPECT_EQ(script.text(), "orvane.EXT = orvane.MEM.create(\"EXT\");\n\n");
    // A refusal must not leave a half-made instance in the database either.
    EXPECT_NE(CDB_find("swi9", nullptr, &none), 0);
}

struct EmitCase {
    const char *name;
    const char *target;
    const char *param;
    CDB_Value value;
    // The value that the new one is compared with. Equal values usually write nothing, but some
    // rows expect a statement all the same.
    CDB_Value previous;
    // The type name the change record carries. Null means no type is compared. A name that differs
    // from the parameter's type forces the statement and a warning even when the values are equal.
    const char *typeName;
    const char *script;   // what is written ("" nothing)
    const char *printed;  // what standard output shows
};

// Unchanged values are still written for ARGSSIZE, for SYSMEMSEG, and for references and nil on an
// instance. NOHEAPS shows the plain rule: 1 over 1 writes nothing, 1 over 0 writes the statement,
// and 1 over 1 with type "int" writes the statement and prints a warning. A sequence writes
// nothing even where the previous value was an integer.
TEST_F(ChangeRules, EmitValueWritesWhatChanged) {
    CDB_Value data = textValue(CDB_TAG_REFERENCE, "DATA");
    const EmitCase cases[] = {
        {"integer unchanged", "MEM", "NOHEAPS", integerValue(1), integerValue(1), nullptr, "", ""},
        {"integer changed", "MEM", "NOHEAPS", integerValue(1), integerValue(0), nullptr,
         "orvane.MEM.NOMEMORYHEAPS = 1;\n\n", ""},
        {"ARGSSIZE unchanged", "MEM", "ARGSSIZE", integerValue(4), integerValue(4), nullptr,
         "orvane.MEM.ARGSSIZE = 0x4;\n\n", ""},
        {"integer over nil", "MEM", "NOHEAPS", integerValue(0), tagValue(CDB_TAG_NIL), nullptr,
         "orvane.MEM.NOMEMORYHEAPS = 0;\n\n", ""},
        {"float unchanged", "MEM", "CLOCK", floatValue(1.5f), floatValue(1.5f), nullptr, "", ""},
        {"float changed", "MEM", "CLOCK", floatValue(2.0f), floatValue(1.5f), nullptr,
         "orvane.MEM.CLOCK = 2.000;\n\n", ""},
        {"string unchanged", "DATA", "label", textValue(CDB_TAG_STRING, "a"), textValue(CDB_TAG_STRING, "a"),
         nullptr, "", ""},
        {"string changed", "DATA", "label", textValue(CDB_TAG_STRING, "b"), textValue(CDB_TAG_STRING, "a"),
         nullptr, "orvane.DATA.comment = \"b\";\n\n", ""},
        {"module reference unchanged", "MEM", "TEXTSEG", data, data, nullptr, "", ""},
        {"module reference changed", "MEM", "TEXTSEG", data, textValue(CDB_TAG_REFERENCE, "CODE"), nullptr,
         "orvane.MEM.TEXTSEG = prog.get(\"DATA\");\n\n", ""},
        {"forced reference unchanged", "MEM", "SYSMEMSEG", data, data, nullptr,
         "orvane.MEM.SYSMEMSEG = prog.get(\"DATA\");\n\n", ""},
        {"instance reference unchanged", "DATA", "label", data, data, nullptr,
         "orvane.DATA.comment = prog.get(\"DATA\");\n\n", ""},
        {"module nil over nil", "MEM", "NOVISIBLE", tagValue(CDB_TAG_NIL), tagValue(CDB_TAG_NIL), nullptr, "", ""},
        {"module err over an integer", "MEM", "NOVISIBLE", tagValue(CDB_TAG_ERR), integerValue(0), nullptr,
         "orvane.MEM.NOVISIBLE = <err>;\n\n", ""},
        {"instance nil over nil", "clk0", "Order", tagValue(CDB_TAG_NIL), tagValue(CDB_TAG_NIL), nullptr,
         "orvane.clk0.Order = nil;\n\n", ""},
        {"sequence", "MEM", "LIST", tagValue(CDB_TAG_SEQUENCE), integerValue(0), nullptr, "", ""},
        {"same type", "MEM", "NOHEAPS", integerValue(1), integerValue(1), "boolean", "", ""},
        {"type changed", "MEM", "NOHEAPS", integerValue(1), integerValue(1), "int",
         "orvane.MEM.NOMEMORYHEAPS = 1;\n\n",
         "Warning: the type of the configuration parameter MEM.MEM.NOMEMORYHEAPS changed\n"},
        {"type gone", "DATA", "len", integerValue(1), integerValue(1), "int", "orvane.DATA.len = 1;\n\n",
         "Warning: the type of the configuration parameter MEM.DATA.len changed\n"},
    };
    for (const EmitCase &c : cases) {
        CDB_Elem target = owner(c.target);
        CDB_Elem module = target;
        if (target.kind == CDB_KIND_INSTANCE) CDB_getType(&target, &module);
        // The script does not have to use the name the parameter is looked up by: NOHEAPS is
        // written as NOMEMORYHEAPS, and label as comment.
        CDB_Elem param = field(target, c.param);
        FieldChange *change = cdbconv::newFieldChange(c.param, c.value, c.typeName);
        ASSERT_NE(change, nullptr);
        ScriptCapture script;
        // Statements go to the script stream and warnings to standard output. They are captured
        // apart, so a warning that slipped into the script would fail the row.
        testing::internal::CaptureStdout();
        cdbconv::emitValue(script.stream(), *change, module, target, param, c.previous);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
        EXPECT_EQ(script.text(), c.script) << c.name;
        // emitValue only borrows the record, so the test frees it once both texts are checked.
        delete change;
    }
}

}  // namespace
