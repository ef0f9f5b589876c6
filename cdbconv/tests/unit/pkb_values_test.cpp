// How the PKB generator writes values: the plain forms of each tag, and the
// "Format" texts of parameters, which reach printf only when they hold one
// integer conversion.
#include <gtest/gtest.h>

#include <string>

#include "pkb_support.h"
#include "pkb_values.h"

using namespace cdbconv;

namespace {

// Checks how values become text, in two independent ways. writePkbValue picks a fixed form by the
// tag alone, with a placeholder for a tag it does not know. writeIntegerFormat applies a format
// text to an integer, and isIntegerFormat tells which formats it takes; the last two tests cover
// the accepted and the refused ones. No database is loaded, since the values are built by hand.
TEST(PkbValues, PlainFormOfEveryTag) {
    const struct {
        CDB_Value value;
        std::string written;
    } cases[] = {
        {{CDB_TAG_ERR, 0, 0.0f, nullptr, 0}, "<err>\n"},
        {{CDB_TAG_INTEGER, 0x1d4c0, 0.0f, nullptr, 0}, "0x1D4C0"},
        {{CDB_TAG_INTEGER, -1, 0.0f, nullptr, 0}, "0xFFFFFFFF"},
        {{CDB_TAG_INTEGER, 0, 0.0f, nullptr, 0}, "0x0"},
        {{CDB_TAG_FLOAT, 0, 2.5f, nullptr, 0}, "2.500000"},
        {{CDB_TAG_EXTERN, 0, 0.0f, "_isr", 0}, "_isr"},
        {{CDB_TAG_REFERENCE, 0, 0.0f, "timer0", 7}, "timer0"},
        {{CDB_TAG_STRING, 0, 0.0f, "&", 0}, "&"},
        {{CDB_TAG_NIL, 0, 0.0f, nullptr, 0}, ""},
        {{CDB_TAG_SEQUENCE, 0, 0.0f, nullptr, 3}, "<seq>"},
        {{42, 0, 0.0f, nullptr, 0}, "???"},
    };
    for (const auto &c : cases) {
        PkbCapture out;
        cdbconv::writePkbValue(out.stream, c.value);
        EXPECT_EQ(out.text(), c.written) << "tag " << c.value.tag;
    }
}

TEST(PkbValues, FormatsWithOneIntegerConversionAreApplied) {
    // Besides one integer conversion, %% and plain text are allowed, and so is a format without a
    // conversion, which is written as it stands. %hx keeps the low 16 bits, so 0x12345 gives 2345.
    // Width 255 is the largest accepted: 254 blanks and the digit; 256 is refused in the next
    // test.
    const struct {
        const char *format;
        int value;
        std::string written;
    } cases[] = {
        {"0x%04x", 0x710, "0x0710"},
        {"0x%08x", 0x1d4c0, "0x0001d4c0"},
        {"TIMER_DEV%d", 1, "TIMER_DEV1"},
        {"%u", -1, "4294967295"},
        {"%lx", -1, "ffffffff"},  // the host's long is 32 bits
        {"%ld", -5, "-5"},
        {"%hx", 0x12345, "2345"},
        {"%-6d|", 42, "42    |"},
        {"%+.3i", 7, "+007"},
        {"%#o", 8, "010"},
        {"%X%%", 255, "FF%"},
        {"100%% of %c", 'A', "100% of A"},
        {"no conversion", 5, "no conversion"},
        {"%255d", 1, std::string(254, ' ') + "1"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(cdbconv::isIntegerFormat(c.format)) << c.format;
        PkbCapture out;
        cdbconv::writeIntegerFormat(out.stream, c.format, c.value);
        EXPECT_EQ(out.text(), c.written) << c.format;
    }
}

TEST(PkbValues, FormatsThatWouldSteerPrintfAreRefused) {
    for (const char *format : {"%s", "%n", "%p", "%f", "%.4f", "%d%d", "%x and %x", "%lld", "%llx", "%jd", "%zu",
                               "%*d", "%.*d", "%1$d", "%256d", "%.256d", "%", "abc%", "%hhhd", "%Lf", "%ls"}) {
        EXPECT_FALSE(cdbconv::isIntegerFormat(format)) << format;
        PkbCapture out;
        // The writer is called in spite of the refusal: it has to write nothing by itself and not
        // rely on its caller having asked isIntegerFormat.
        cdbconv::writeIntegerFormat(out.stream, format, 1);
        EXPECT_EQ(out.text(), "") << format;
    }
    EXPECT_FALSE(cdbconv::isIntegerFormat(nullptr));
}

}  // namespace
