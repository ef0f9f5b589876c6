// Reader tests (internal): a token or line far longer than the scanner's
// buffer is read in time proportional to its length. Timing-free: the reader
// counts the bytes it carries over (and scans again) between reads, and that
// count must stay a small multiple of what it read.
#include <string>

#include "../engine_support.h"
#include "reader/reader.h"

namespace {

using enginetest::loadText;

// Long enough that carrying the token over for every buffer's worth of input
// (the square of its length) would be thirty times what is read.
constexpr size_t kLong = 1 << 20;

TEST(ReaderLongTokens, CarriesStayInProportionToTheInput) {
    const std::string run(kLong, 'a');
    const std::string digits(kLong, '7');
    struct Case {
        const char *what;
        std::string text;
        const char *field;     // read back after the load
    } cases[] = {
        {"string", "type T { global G :: \"" + run + "\" }\n", "G"},
        {"identifier", "type " + run + " { global G :: 1 }\n", nullptr},
        {"line comment", "// " + run + "\ntype T { global G :: 1 }\n", "G"},
        {"block comment", "/* " + run + " */ type T { global G :: 1 }\n", "G"},
        {"number", "type T { global G :: 0." + digits + " }\n", nullptr},
    };
    for (const Case &c : cases) {
        CDB_init();
        cdb::ScanWork before = cdb::readerScanWork();
        std::string messages;
        EXPECT_EQ(loadText(c.text, &messages), 0) << c.what << ": " << messages.substr(0, 200);
        cdb::ScanWork after = cdb::readerScanWork();
        uint64_t read = after.read - before.read;
        uint64_t carried = after.carried - before.carried;
        EXPECT_EQ(read, c.text.size()) << c.what;
        EXPECT_LE(carried, 3 * read) << c.what;
        if (c.field) {
            CDB_Elem module{}, field{};
            ASSERT_EQ(CDB_find("T", nullptr, &module), 0) << c.what;
            ASSERT_EQ(CDB_find(c.field, &module, &field), 0) << c.what;
            CDB_Value value{};
            ASSERT_EQ(CDB_get(&module, &field, &value), 0) << c.what;
            if (value.tag == CDB_TAG_STRING) EXPECT_EQ(std::string(value.sval), run) << c.what;
            else EXPECT_EQ(value.ival, 1) << c.what;
        }
        CDB_exit();
    }
}

} // namespace
