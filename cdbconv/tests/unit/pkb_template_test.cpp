// PKB templates: every escape and "%" form of the expansion, with the error
// texts that wrong kinds of arguments write, nesting of "%S", and the
// evaluation of the argument properties named after the backslash-0.
#include <gtest/gtest.h>

#include <string>

#include "pkb_support.h"
#include "pkb_template.h"

using namespace cdbconv;

namespace {

// Expands PKB templates and compares the written text with the expected one. The expansion tests
// take their arguments from fillArgs and need no database. evalAndExpand has evalTemplateArgs fill
// them from the loaded fixture instead, so the tests that use it hold a PkbDb first. Both ways end
// in expandTemplate writing to a PkbCapture, whose text is read back. Arguments of the wrong kind
// do not stop an expansion: the error texts below appear in the output in their place.
const std::string kNotInteger = "<error in .cdb file: not an integer>";
const std::string kNotText = "<error in .cdb file: not a string or reference>";
const std::string kNotString = "<error in .cdb file: not a string>";
const std::string kTooDeep = "<error in .cdb file: templates nested too deeply>";

CDB_Value text(int tag, const char *sval) { return CDB_Value{tag, 0, 0.0f, sval, 0}; }
CDB_Value integer(int value) { return CDB_Value{CDB_TAG_INTEGER, value, 0.0f, nullptr, 0}; }

// Arguments by hand: every kind a property can answer.
void fillArgs(TemplateArgs &args) {
    // Slots 13 to 94 get no value below, so they must start as nil.
    for (CDB_Value &value : args.values) value = CDB_Value{CDB_TAG_NIL, 0, 0.0f, nullptr, 0};
    args.values[0] = text(CDB_TAG_REFERENCE, "timer0");
    args.values[1] = text(CDB_TAG_STRING, "hTimer");
    args.values[2] = integer(42);
    args.values[3] = integer(-1);
    args.values[4] = text(CDB_TAG_EXTERN, "_timerIsr");
    args.values[5] = CDB_Value{CDB_TAG_FLOAT, 0, 2.5f, nullptr, 0};
    // The doubled backslash puts a backslash and a 0 into the text, which end this inner template.
    // Its %1s still reads the outer arguments, so %6S gives "in hTimer" and the name after the 0
    // is not written.
    args.values[6] = text(CDB_TAG_STRING, "in %1s\\0 cIgnored");  // a template with arguments of its own
    args.values[7] = text(CDB_TAG_STRING, "x%7S");                // expands itself
    args.values[8] = text(CDB_TAG_REFERENCE, "MCBSP0");
    args.values[9] = CDB_Value{CDB_TAG_NIL, 0, 0.0f, nullptr, 0};
    args.values[10] = CDB_Value{CDB_TAG_SEQUENCE, 0, 0.0f, nullptr, 1};
    args.values[11] = text(CDB_TAG_STRING, "a%12S");  // these two expand each other
    args.values[12] = text(CDB_TAG_STRING, "b%11S");
    args.values[95] = text(CDB_TAG_STRING, "last");
    // Makes 95 the last valid number: %95s writes "last", while %96s is out of range and writes
    // nothing, not even an error text.
    args.count = 96;
}

std::string expand(const std::string &templ) {
    TemplateArgs args;
    fillArgs(args);
    PkbCapture out;
    cdbconv::expandTemplate(out.stream, templ.c_str(), args);
    return out.text();
}

struct ExpandCase {
    const char *templ;
    std::string written;
};

TEST(PkbTemplate, EverySequenceExpands) {
    // A doubled backslash here is a single one for expandTemplate: "a\\0b" arrives as a,
    // backslash, 0, b and stops after the a. A missing number means argument 0, so %s and %0r both
    // give timer0. In the %7S row the count of x follows kMaxTemplateNesting, but the %11S row
    // spells its letters out, so a new limit needs that literal changed too.
    const ExpandCase cases[] = {
        {"plain text", "plain text"},
        // escapes
        {"a\\nb", "a\nb"},
        {"a\\rb", "a\rb"},
        {"a\\tb", "a\tb"},
        {"a\\0b", "a"},
        {"a\\0 cHandleName", "a"},
        {"a\\\\b", "a\\b"},
        {"a\\%1s", "a%1s"},
        {"a\\qb", "aqb"},
        {"ends in a backslash\\", "ends in a backslash"},
        // texts
        {"%1s", "hTimer"},
        {"%s and %0r", "timer0 and timer0"},
        {"%8r", "MCBSP0"},
        {"%4s", "_timerIsr"},
        {"%2s", kNotText},
        {"%9s", kNotText},
        {"%5r", kNotText},
        {"%1U %8L", "HTIMER mcbsp0"},
        {"%0U", "TIMER0"},
        {"%4U", kNotText},
        {"%2L", kNotText},
        // integers
        {"%2d", "42"},
        {"%3d", "-1"},
        {"%2x", "2a"},
        {"%3x", "ffffffff"},
        {"%1d", kNotInteger},
        {"%5x", kNotInteger},
        // templates inside templates
        {"<%6S>", "<in hTimer>"},
        {"%1S", "hTimer"},
        {"%2S", kNotString},
        {"%0S", kNotString},
        {"%7S", std::string(kMaxTemplateNesting - 1, 'x') + kTooDeep},
        {"%11S", "abababababababa" + kTooDeep},
        // numbers and letters that write nothing
        {"%95s", "last"},
        {"[%96s]", "[]"},
        {"[%99999999999999999999d]", "[]"},
        {"[%9q]", "[]"},
        {"[%%]", "[]"},
        {"50%", "50"},
        {"%1", ""},
        {"%01s", "hTimer"},
    };
    for (const ExpandCase &c : cases) EXPECT_EQ(expand(c.templ), c.written) << c.templ;
}

TEST(PkbTemplate, IndentPadsNowAndAfterEveryNewline) {
    // Columns count from 1 and %Nt moves to column N. In "ab%6tc" the next free column is 3, so
    // three blanks follow and c lands in column 6. After a newline the same column applies again,
    // hence three blanks before b with %4t. In the %0t row y starts at the margin, so the blanks
    // due after a newline must wait for the next text; written at once, %0t could not cancel them.
    const ExpandCase cases[] = {
        {"%3tX", "  X"},
        {"ab%6tc", "ab   c"},
        {"abcdef%3tg", "abcdefg"},          // already past the column
        {"a%4t\\nb\\nc", "a  \n   b\n   c"},  // the indent stays for the next lines
        {"%4tx\\n%0ty", "   x\ny"},
        {"[%96t]\\nz", "[]\nz"},            // out of range: the indent is not touched
    };
    for (const ExpandCase &c : cases) EXPECT_EQ(expand(c.templ), c.written) << c.templ;
}

TEST(PkbTemplate, TheStreamCountsWhatATemplateWrites) {
    TemplateArgs args;
    fillArgs(args);
    PkbCapture out;
    cdbconv::expandTemplate(out.stream, "%5t%1s\\n\\tx\\r", args);
    EXPECT_EQ(out.stream.line(), 2);
    // Every character counts as one column, the tab included: four blanks lead to column 5, the
    // tab to 6, x to 7 and the carriage return to 8.
    EXPECT_EQ(out.stream.column(), 8);  // indent 5, then tab, x and carriage return
    EXPECT_EQ(out.text(), "    hTimer\n    \tx\r");
}

// Evaluates `templ` for `object` of TIMER and expands it: the status and text.
std::pair<int, std::string> evalAndExpand(const char *object, const std::string &templ) {
    // Both look-ups need the caller's PkbDb to be alive.
    CDB_Elem module = pkbElem("TIMER"), instance = pkbElem(object);
    TemplateArgs args;
    int status = cdbconv::evalTemplateArgs(module, instance, templ.c_str(), args);
    PkbCapture out;
    // A failed evaluation is not expanded, so its cases expect an empty text beside the status.
    if (status == 0) cdbconv::expandTemplate(out.stream, templ.c_str(), args);
    return {status, out.text()};
}

TEST(PkbTemplate, ArgumentsComeFromTheNamedProperties) {
    PkbDb db(pkbFixture("templates.cdb"));
    // Names after the backslash-0 are told apart by whatever is not part of a name: in the third
    // row the 9, the + and the semicolon only separate. The two long names differ by one character
    // and mark the length limit: the shorter is evaluated and answers 81, the longer gives status
    // 4. A single missing property fails the whole evaluation, even after a good one.
    const struct {
        const char *object;
        std::string templ;
        int status;
        std::string written;
    } cases[] = {
        {"timer0", "%1s\\0cHandleName", 0, "hBlinkTimer"},
        {"timer0", "    %1s = TIMER_open(%2d);\\0 cHandleName, cPeriod", 0, "    hBlinkTimer = TIMER_open(1000);"},
        {"timer0", "%2d %1s\\0 9cHandleName+cPeriod;", 0, "1000 hBlinkTimer"},
        {"timer0", "%1S\\0 cHeader", 0, "/* timer0 */"},
        {"_leds", "[%0s] %1S\\0 cHeader", 0, "[ leds] /*  leds */"},  // a leading underscore reads as a blank
        {"timer0", "%1s\\0 cBroken", 0, kNotText},                   // an err answer is a value, not a failure
        {"timer0", "%1d\\0 "
                   "a23456789012345678901234567890123456789012345678901234567890123456789012345678901",
         0, "81"},
        {"timer0", "%1d\\0 "
                   "a234567890123456789012345678901234567890123456789012345678901234567890123456789012",
         4, ""},
        {"timer0", "%1s\\0 cMissing", 4, ""},
        {"timer0", "%1s %2s\\0 cHandleName cMissing", 4, ""},
    };
    for (const auto &c : cases) {
        auto [status, written] = evalAndExpand(c.object, c.templ);
        EXPECT_EQ(status, c.status) << c.templ;
        EXPECT_EQ(written, c.written) << c.templ;
    }
}

TEST(PkbTemplate, NinetyFiveArgumentsAtMost) {
    PkbDb db(pkbFixture("templates.cdb"));
    std::string templ = "%95d%96d\\0";
    // Argument 0 is the object itself, so names count from 1 and i == 94 is name 95, the only
    // cPeriod. %95d therefore writes 1000, and %96d writes nothing although 120 names are given.
    for (int i = 0; i < 120; i++) templ += i == 94 ? " cPeriod" : " cHandleName";
    CDB_Elem module = pkbElem("TIMER"), instance = pkbElem("timer0");
    TemplateArgs args;
    ASSERT_EQ(cdbconv::evalTemplateArgs(module, instance, templ.c_str(), args), 0);
    EXPECT_EQ(args.count, kMaxTemplateArgs);
    PkbCapture out;
    cdbconv::expandTemplate(out.stream, templ.c_str(), args);
    EXPECT_EQ(out.text(), "1000");
}

TEST(PkbTemplate, UnfilledArgumentsAreNil) {
    PkbDb db(pkbFixture("templates.cdb"));
    // Only argument 1 is named, yet argument 2 is within range: it reads as nil and gives the
    // error text of its letter, unlike a number out of range, which writes nothing.
    auto [status, written] = evalAndExpand("timer0", "%2s|%2d|%2S\\0 cHandleName");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(written, kNotText + "|" + kNotInteger + "|" + kNotString);
}

}  // namespace
