// Converter unit tests: values in script syntax (writeValue), the float
// formats it accepts, and texts from the user's database that must not end
// their script literal early.
#include <gtest/gtest.h>

#include <string>

#include "changes_support.h"
#include "platform_support.h"
#include "changes_write.h"

using namespace cdbconv;

namespace {

struct WriteCase {
    const char *name;
    CDB_Value value;
    // Null means no format. Only float values are shaped by it.
    const char *format;
    const char *written;
};

// Each call has a capture of its own, so the result holds this one value and nothing from an
// earlier row.
std::string written(const CDB_Value &value, const char *format) {
    ScriptCapture out;
    cdbconv::writeValue(out.stream(), value, format);
    return out.text();
}

// Integers 0 and 1 are written as plain digits and others in hexadecimal as 32 bits, so -1 becomes
// 0xffffffff. A usable float format is applied whole: "x%4.1f%%" pads 2.0 to four places and gives
// "x 2.0%". One that is refused, such as "%f%f", leaves the plain number 2.5. An extern loses its
// leading underscore, and one without it is marked "asm".
TEST(WriteValue, EveryTagInScriptSyntax) {
    const WriteCase cases[] = {
        {"error", tagValue(CDB_TAG_ERR), nullptr, "<err>"},
        {"zero", integerValue(0), nullptr, "0"},
        {"one", integerValue(1), nullptr, "1"},
        {"five", integerValue(5), nullptr, "0x5"},
        {"two", integerValue(2), nullptr, "0x2"},
        {"negative", integerValue(-1), nullptr, "0xffffffff"},
        {"integer ignores the format", integerValue(16), "%.2f", "0x10"},
        {"float without format", floatValue(150.0f), nullptr, "150"},
        {"float with two decimals", floatValue(0.5f), "%.2f", "0.50"},
        {"float format with a blank", floatValue(12.5f), "%.1f ppm", "12.5"},
        {"float format with text around", floatValue(2.0f), "x%4.1f%%", "x 2.0%"},
        {"float format for an integer", floatValue(2.5f), "0x%x", "2.5"},
        {"float format for a text", floatValue(2.5f), "%s", "2.5"},
        {"float format with two conversions", floatValue(2.5f), "%f%f", "2.5"},
        {"float format too wide", floatValue(2.5f), "%200f", "2.5"},
        {"float format too precise", floatValue(2.5f), "%.100f", "2.5"},
        {"extern of a C symbol", textValue(CDB_TAG_EXTERN, "_main"), nullptr, "prog.extern(\"main\")"},
        {"extern of an assembly label", textValue(CDB_TAG_EXTERN, "start"), nullptr,
         "prog.extern(\"start\", \"asm\")"},
        {"nil", tagValue(CDB_TAG_NIL), nullptr, "nil"},
        {"reference", textValue(CDB_TAG_REFERENCE, "IDRAM"), nullptr, "prog.get(\"IDRAM\")"},
        {"sequence", tagValue(CDB_TAG_SEQUENCE), nullptr, "<seq>"},
        {"string", textValue(CDB_TAG_STRING, "SRAM"), nullptr, "\"SRAM\""},
        {"empty string", textValue(CDB_TAG_STRING, ""), nullptr, "\"\""},
        {"unknown tag", tagValue(9), nullptr, "????"},
    };
    for (const WriteCase &c : cases) EXPECT_EQ(written(c.value, c.format), c.written) << c.name;
}

// Texts are written between the quotes of a script literal: a lone
// backslash is a Windows path separator, other backslash sequences keep
// their meaning, and only what would end the literal early is mended.
TEST(WriteValue, TextsStayInsideTheirLiteral) {
    // The rows are escaped twice, once for C++ and once for the script. The row "quote after a
    // lone backslash" holds the text a\"b; its backslash turns into a slash and its quote is
    // escaped, giving a/\"b. Three backslashes at the end become four, since an odd one would
    // escape the closing quote.
    const struct {
        const char *name;
        const char *text;
        const char *written;
    } cases[] = {
        {"windows path", "C:\\dsp\\main.c", "\"C:/dsp/main.c\""},
        {"backslash at the start", "\\x", "\"/x\""},
        {"escaped backslash", "a\\\\b", "\"a\\\\b\""},
        {"escaped quote", "say \\\\\\\"hi", "\"say \\\\\\\"hi\""},
        {"bare quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
        {"quote after a lone backslash", "a\\\"b", "\"a/\\\"b\""},
        {"quote after two backslashes", "a\\\\\"b", "\"a\\\\\\\"b\""},
        {"statement after a quote", "\"; prog.exec(\"x\"); \"", "\"\\\"; prog.exec(\\\"x\\\"); \\\"\""},
        {"line feed", "one\ntwo", "\"one\\ntwo\""},
        {"carriage return", "one\r\ntwo", "\"one\\r\\ntwo\""},
        {"two backslashes at the end", "end\\\\", "\"end\\\\\""},
        {"three backslashes at the end", "end\\\\\\", "\"end\\\\\\\\\""},
        {"lone backslash at the end", "end\\", "\"end/\""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(written(textValue(CDB_TAG_STRING, c.text), nullptr), c.written) << c.name;
        // A reference must mend its name exactly as a string does, so the expected string, quotes
        // included, is reused inside prog.get.
        std::string reference = std::string("prog.get(") + c.written + ")";
        EXPECT_EQ(written(textValue(CDB_TAG_REFERENCE, c.text), nullptr), reference) << c.name;
    }
    // Externs take the same path: the underscore goes and the quote is escaped.
    EXPECT_EQ(written(textValue(CDB_TAG_EXTERN, "_a\"b"), nullptr), "prog.extern(\"a\\\"b\")");
}

TEST(WriteValue, LongTextsAreWrittenWhole) {
    // The text has 2001 characters with the quote in the middle, so both a cut at some buffer size
    // and a missed escape would show. Expected are 2004: the text, one backslash and the two
    // enclosing quotes.
    std::string text(1000, 'a');
    text += "\"";
    text += std::string(1000, 'b');
    EXPECT_EQ(written(textValue(CDB_TAG_STRING, text.c_str()), nullptr),
              "\"" + std::string(1000, 'a') + "\\\"" + std::string(1000, 'b') + "\"");
}

// Exactly one double is passed to the format, so a conversion that takes another argument is
// refused: "%d", "%n", a second conversion, or a "*" that would read an int first. Text without a
// conversion is usable, and "%%" does not count as one. Width and precision may have two digits,
// so "%99.99f" passes and "%100f" does not.
TEST(FloatFormat, OnlyOneFloatConversion) {
    const struct {
        const char *format;
        bool usable;
    } cases[] = {
        {"%g", true},      {"%.4f", true},   {"%-8.2e", true},  {"%+#08.3G", true}, {"%a", true},
        {"MHz", true},     {"%%%f", true},   {"% f", false},    {"%.2f us", false}, {"%d", false},
        {"%lf", false},    {"%n", false},    {"%*f", false},    {"%.*f", false},    {"%f%g", false},
        {"%", false},      {"%99.99f", true}, {"%100f", false}, {"%.100f", false},
    };
    for (const auto &c : cases) EXPECT_EQ(cdbconv::isFloatFormat(c.format), c.usable) << c.format;
}

}  // namespace
