// Reader tests: the scanner reads every kind of token alike wherever it
// falls in its 16384-byte buffer, and enters (and traces) every name as the
// file has it. Loads inline texts through the public interface (libcdb.so).
#include <string>

#include "cdb_diag.h"
#include "engine_support.h"

namespace {

using enginetest::loadText;
using enginetest::show;

// The scanner reads its stream in pieces of this many bytes.
constexpr size_t kBufferEdge = 16384;

class ReaderScanner : public enginetest::EngineTest {};

// Each token of the declaration's value is placed to begin at every byte
// from a few before the buffer's edge to just after it (so that it is cut
// at each of its characters, and the byte after it too), behind padding of
// blanks, line ends or comments; it reads the same every time.
TEST_F(ReaderScanner, TokensAcrossTheBufferEdgeReadAsElsewhere) {
    struct Case {
        const char *what;
        std::string value;      // the field's expression: the token(s) under test
        const char *expected;   // the value read back (enginetest::show)
    };
    const Case cases[] = {
        {"identifier", "longer_identifier_name", "ref longer_identifier_name"},
        {"reserved word", "nil", "nil"},
        {"built-in call", "round(2.5)", "float 3.000000"},
        {"decimal", "1234567", "int 1234567"},
        {"decimal that is no plain integer", "0123", "int 83"},
        {"hexadecimal", "0x7fFF", "int 32767"},
        {"fraction with exponent", "12.5e+2", "float 1250.000000"},
        {"fraction without leading digits", ".25", "float 0.250000"},
        {"digits with an exponent", "3E2", "float 300.000000"},
        {"string with escapes", "\"a\\\"b\\\\\"", "str a\"b\\"},
        {"string over a line end", "\"one\ntwo\"", "str one\ntwo"},
        {"extern name", "@some_symbol", "extern some_symbol"},
        {"three-character operator", "$a = 1, $a <<= 3, $a", "int 8"},
        {"two-character operator", "1 << 4", "int 16"},
        {"argument register", "$0", "int 0"},
    };
    const std::string paddings[] = {" ", "\n", "/* */", "// c\n"};
    const std::string head = "type T { global g :: ";
    for (const Case &c : cases) {
        for (const std::string &unit : paddings) {
            for (size_t cut = 0; cut <= c.value.size() + 1; ++cut) {
                // The value starts `cut` bytes before the edge.
                size_t start = kBufferEdge - cut;
                std::string padding;
                while (padding.size() + unit.size() + head.size() <= start) padding += unit;
                padding.append(start - head.size() - padding.size(), ' ');
                std::string text = padding + head + c.value + " }\nobject longer_identifier_name :: T { }\n";
                ASSERT_EQ(padding.size() + head.size(), start);
                std::string messages;
                ASSERT_EQ(loadText(text, &messages), 0) << c.what << ", cut " << cut << ": " << messages;
                EXPECT_EQ(show(get("T", "g")), c.expected) << c.what << ", cut " << cut;
            }
        }
    }
}

// Line ends are counted across the edge: in blanks, in both kinds of
// comments and not in strings.
TEST_F(ReaderScanner, LinesAreCountedAcrossTheBufferEdge) {
    for (size_t before : {kBufferEdge - 3, kBufferEdge - 1, kBufferEdge, kBufferEdge + 1}) {
        std::string text(before, ' ');
        text += "/*\n*/ // line\n type T {\n global s :: \"a\nb\"\n global x :: ! }";
        std::string messages;
        EXPECT_EQ(loadText(text, &messages), -1);
        EXPECT_EQ(messages, " *** ERR t.cdb, line 5: parse error (\"}\")\n") << before;
    }
}

// With the name table's trace on, every name the file holds is traced as it
// is entered, as often as it occurs (integers are kept as values).
TEST_F(ReaderScanner, EveryNameIsTracedAsItIsEntered) {
    const std::string text = "type T { global x :: \"ab\" global y :: x + 1 global z :: @x }\n"
                             "object o :: T { }\nobject p :: T { }\n";
    std::string trace = enginetest::stdoutOf([&] {
        CDB_setTraceMask("YM+0");
        EXPECT_EQ(loadText(text), 0);
        CDB_setTraceMask("YM=");
    });
    EXPECT_EQ(trace,
              "YM - 0: enter('T', 1)\n"
              "YM - 0: enter('x', 1)\n"
              "YM - 0: enter('ab', 1)\n"
              "YM - 0: enter('y', 1)\n"
              "YM - 0: enter('x', 1)\n"
              "YM - 0: enter('z', 1)\n"
              "YM - 0: enter('x', 1)\n"
              "YM - 0: enter('o', 1)\n"
              "YM - 0: enter('T', 1)\n"
              "YM - 0: enter('p', 1)\n"
              "YM - 0: enter('T', 1)\n");
}

} // namespace
