// Evaluator tests: one table of expression texts and their results.
// Each case loads a small database whose property P holds the expression and
// calls it through CDB_prop with two bound arguments ($1 = 4, $2 = 2.0).
#include "engine_support.h"

namespace {

using namespace enginetest;

// Text placed before the expression, which then becomes the body of P. The members supply what the
// cases probe: c starts at 0 and takes the assignments, n has no value, and cy refers to itself
// and must end in err. A shows argument passing, with $0 as the argument count: .A(7, 8) is 2 *
// 100 + 7, or 207. R and R2 both call themselves without end, but R drops the inner err at the
// comma and gives 5, while R2 adds 1 to it and stays err. Changing an initial value here changes
// expected results in the table.
const char *const kBefore =
    "type M {\n"
    "  global a :: 3\n"
    "  global b :: 2.5\n"
    "  global s :: \"x\"\n"
    "  global n\n"
    "  global c :: 0\n"
    "  global seq :: {1, .a, \"q\"}\n"
    "  global cy :: .cy\n"
    "  inst i :: 1\n"
    "  prop Q :: 42\n"
    "  prop A :: $0 * 100 + $1\n"
    "  prop S :: self\n"
    "  prop R :: (.R(), 5)\n"
    "  prop R2 :: .R2() + 1\n"
    "  prop P :: ";
// Closes M and adds what the scan cases count. M has exactly two instances, so nested scans over
// it run their inner body 2 * 2 = 4 times, and o2 comes last. o1 keeps the default i of 1 while o2
// overrides it with 2. N makes a second module, so a scan over nil counts 2 and ends on N; another
// type or object here would shift these results.
const char *const kAfter =
    "\n}\n"
    "object o1 :: M { }\n"
    "object o2 :: M { param i :: 2 }\n"
    "type N { global z :: 0 }\n";

struct Case {
    const char *expression;
    // Compared as whole text, so the kind of value counts as well as the number: "int 5" does not
    // match "float 5.000000". Floats carry six decimals because show prints them with %f.
    const char *result;   // as enginetest::show prints it
};

// To check a side effect, a case reads the register or field again after a comma, which goes on
// even when the left side gave err. In "$b = 2, $a += $b += 1, $b" the inner assignment runs first
// and makes $b 3; adding to the unset $a then fails, yet $b still reads 3. The while case with $b
// * 2 % 7 sums 0, 2, 4, 6, 1, 3, 5, 0, 2, 4 to 27.
const Case kCases[] = {
    // Short-circuits: the right operand is not evaluated (.c stays 0).
    {"5 || (.c = 9), .c", "int 0"},
    {"5 || x", "int 5"},
    {"0 || 7", "int 1"},
    {"5 && 7", "int 1"},
    {"0 && (.c = 9), .c", "int 0"},
    {"0 && x", "int 0"},
    {"err || 1", "err"},
    {"1.0 && 1", "err"},
    // Arithmetic and its faults.
    {"1 + 2.5", "float 3.500000"},
    {"7 % 2.0", "err"},
    {"2.5 * 2", "float 5.000000"},
    {"3 - 0.5", "float 2.500000"},
    {"7 / 2", "int 3"},
    {"-7 / 2", "int -3"},
    {"-7 % 2", "int -1"},
    {"1 / 0", "err"},
    {"1 % 0", "err"},
    {"(-2147483647 - 1) / -1", "err"},
    {"(-2147483647 - 1) % -1", "err"},
    {"2147483647 + 1", "int -2147483648"},
    {"-2147483648", "int -2147483648"},
    {"65536 * 65536", "int 0"},
    {"1 << 33", "int 2"},
    {"1 << 31", "int -2147483648"},
    {"-8 >> 1", "int -4"},
    {"6 & 3", "int 2"},
    {"6 | 3", "int 7"},
    {"6 ^ 3", "int 5"},
    {"1.5 & 1", "err"},
    // Prefix operators.
    {"~0", "int -1"},
    {"!0", "int 1"},
    {"!5", "int 0"},
    {"-(2.5)", "float -2.500000"},
    {"+2.5", "float 2.500000"},
    {"!2.5", "err"},
    {"~1.5", "err"},
    {"-\"s\"", "err"},
    {"-nil", "err"},
    // Comparisons and identity.
    {"2 < 3", "int 1"},
    {"3 <= 2", "int 0"},
    {"2.5 > 2", "int 1"},
    {"2 == 2.0", "int 1"},
    {"2.0 != 2", "int 0"},
    {"\"ab\" == \"ab\"", "int 1"},
    {"\"ab\" != \"ba\"", "int 1"},
    {"\"ab\" + \"ab\"", "err"},
    {"\"ab\" < \"ab\"", "err"},
    {"nil == 0", "int 0"},
    {"nil != 0", "int 1"},
    {"nil < 1", "err"},
    {"nil == nil", "int 1"},
    {"@a == @a", "int 1"},
    {"@a == @b", "int 0"},
    {"@a != nil", "int 1"},
    {"M == M", "int 1"},
    {"M == o1", "int 0"},
    {"{1} == {1}", "int 0"},
    {".seq == .seq", "int 1"},
    {"1 == \"1\"", "err"},
    {"err == err", "err"},
    // Number texts.
    {"0X1E", "float 0.000000"},
    {"0X1F", "int 31"},
    {"0x1E", "int 30"},
    {"019", "int 1"},
    {"010", "int 8"},
    {"4294967296", "int -1"},
    {"0xFFFFFFFF", "int -1"},
    {".5", "float 0.500000"},
    {"5e3", "float 5000.000000"},
    {"1.5E2", "float 150.000000"},
    // Built-ins.
    {"round(2.5)", "float 3.000000"},
    {"round(-2.5)", "float -2.000000"},
    {"round(-1.5)", "float -1.000000"},
    {"round(-1.7)", "float -1.000000"},
    {"float(-1)", "float 4294967296.000000"},
    {"floati(-1)", "float -1.000000"},
    {"float(2.5)", "float 2.500000"},
    {"int(-2.7)", "int -2"},
    {"int(5)", "int 5"},
    {"ceil(1.2)", "float 2.000000"},
    {"floor(-1.2)", "float -2.000000"},
    {"trunc(-1.7)", "float -1.000000"},
    {"ceil(1)", "err"},
    {"int()", "err"},
    {"int(\"s\")", "err"},
    {"round(nil)", "err"},
    {"new(o1)", "err"},
    {"new(M, M)", "err"},
    {"remove(M)", "err"},
    {"remove()", "err"},
    // Primaries.
    {"self", "ref M"},
    {"M", "ref M"},
    {"Unknown", "nil"},
    {"@sym", "extern sym"},
    {"\"t\"", "str t"},
    {"nil", "nil"},
    {"err", "err"},
    {"{1, 2}", "seq"},
    {"$0", "int 2"},
    {"$1", "int 4"},
    {"$2", "float 2.000000"},
    {"$3", "nil"},
    {"$9", "nil"},
    // Local registers, assignment and increments.
    {"$a", "nil"},
    {"$a = 3, $a + 1", "int 4"},
    {"$a += 1", "err"},
    {"$a = 1, $a += 2, $a", "int 3"},
    {"$a = 5, $a++, $a", "int 6"},
    {"$a = 5, $a++", "int 5"},
    {"$a = 5, ++$a", "int 6"},
    {"$a = 5, --$a", "int 4"},
    {"$b++", "err"},
    {"$a = 2147483647, ++$a", "int -2147483648"},
    // Integer work on registers and constants (computed without the
    // evaluator's general path) keeps every rule of the general path.
    {"$a = 5, $a /= 0", "err"},
    {"$a = 5, $a /= 0, $a", "int 5"},
    {"$b = 2, $a += $b += 1, $b", "int 3"},
    {"$a = 1, $b = 2, $a += $b += 1, $a", "int 4"},
    {"$a = 2147483647, $a += 1, $a", "int -2147483648"},
    {"$a = 0, $a && $c", "int 0"},
    {"$a = 1, $a && $c", "err"},
    {"$a = 1, $a || $c", "int 1"},
    {"$a = 2.5, $a + 1", "float 3.500000"},
    {"$a = 7, $a % $1 + $1 * 2", "int 11"},
    {"$a = 1, $a << 33", "int 2"},
    {"$a = -8, $a >> 1", "int -4"},
    {"$a = 6, ($a & 3) | ($a ^ 1)", "int 7"},
    {"$a = \"x\", $a == \"x\"", "int 1"},
    {"$a = 3, $b = $a = 5, $b", "int 5"},
    {"$a = 0, $b = 0, while $b < 10 { $a += $b * 2 % 7, $b = $b + 1 }, $a", "int 27"},
    {"$a = 0x10, $a + 0.5", "float 16.500000"},
    {"$1 = 3", "err"},
    {"self = 1", "err"},
    {"M = 1", "err"},
    {"{1, 2}[0] = 1", "err"},
    {".c += 2, .c", "int 2"},
    {".c -= 1", "int -1"},
    {".c = 5, .c *= 3", "int 15"},
    {".c = 7, .c /= 2", "int 3"},
    {".c = 7, .c %= 0", "err"},
    {".c = 7, .c %= 0, .c", "int 7"},
    {".c = 6, .c &= 3", "int 2"},
    {".c |= 1", "int 1"},
    {".c = 6, .c ^= 3", "int 5"},
    {".c = 1, .c <<= 4", "int 16"},
    {".c = -16, .c >>= 2", "int -4"},
    {".s += 1", "err"},
    {".c += 1.5", "err"},
    {".c = err", "err"},
    {".c = err, .c", "err"},
    {".c = 9, .c = nil, .c", "int 0"},
    {".c = \"text\", .c", "str text"},
    {"1 ? .c : .a = 9, .c", "int 9"},
    {"(0 ? .c : .a) = 9, .a", "int 9"},
    {"o1.i = 5, o1.i", "int 5"},
    {"o1.i += 1", "int 2"},
    {"o2.i++, o2.i", "int 3"},
    {"self.i = 1", "err"},
    // Fields and properties.
    {".a", "int 3"},
    {".b", "float 2.500000"},
    {".n", "nil"},
    {".i", "err"},
    {"o1.i", "int 1"},
    {"o2.i", "int 2"},
    {"o1.a", "int 3"},
    {".missing", "nil"},
    {"(5).a", "err"},
    {"nil.a", "err"},
    {".a(1)", "int 3"},
    {".cy", "err"},
    {".Q", "int 42"},
    {".Q(1, 2)", "int 42"},
    {".A(7, 8)", "int 207"},
    {".A()", "err"},
    {".A(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", "int 1001"},
    {"o1.S", "ref o1"},
    {"M.S", "ref M"},
    {".R", "int 5"},
    {".R2", "err"},
    // Indexing.
    {"{10, 20, 30}[1]", "int 20"},
    {"{10}[1]", "err"},
    {"{10}[-1]", "err"},
    {"5[0]", "err"},
    {"{1}[\"x\"]", "err"},
    {".seq[1]", "int 3"},
    {".seq[2]", "str q"},
    {"{.c = 7, .c = 8}[1], .c", "int 8"},
    {"{.c = 7, .c = 8}[0], .c", "int 7"},
    // Conditionals and loops.
    {"if 0 { 1 }", "int 0"},
    {"if \"s\" { 1 }", "err"},
    {"if 1 { 2 } else { 3 }", "int 2"},
    {"if 0 { 2 } else { 3 }", "int 3"},
    {"1 ? 4 : 5", "int 4"},
    {"0 ? 4 : 5", "int 5"},
    {"nil ? 1 : 2", "err"},
    {"$a = 0, while $a < 5 { $a += 1 }", "int 0"},
    {"$a = 0, while $a < 5 { $a += 1 }, $a", "int 5"},
    {"while 1 { err }", "err"},
    {"while nil { 1 }", "err"},
    // Iteration.
    {"$b = 0, scan ($a; nil) { $b += 1 }", "int 2"},
    {"scan ($a; nil) { $a }", "ref N"},
    {"scan ($a; M) { $a }", "ref o2"},
    {"scan ($a; {1, 2, 3}) { $a * 2 }", "int 6"},
    {"scan ($a; {}) { 1 }", "nil"},
    {"scan ($a; 5) { 1 }", "err"},
    {"scan ($a; o1) { 1 }", "err"},
    {"scan ($a; {1, err, 3}) { $a }", "err"},
    {"$b = 0, scan ($a; {1, 2, 3}) { if $a == 2 { err } else { $b += 1 } }, $b", "int 1"},
    {"$c = 0, scan ($a; M) { scan ($b; M) { $c += 1 } }, $c", "int 4"},
    {"$c = 0, scan ($a; M) { scan ($b; M) { $c += 1 }, $c += 10 }, $c", "int 24"},
    // Sequencing and traces.
    {"err, 5", "int 5"},
    {"1, 2, 3", "int 3"},
    {"# 5", "int 5"},
    {"# .a + 1", "int 4"},
};

// Adds nothing to the base fixture; it gives the suite its own name and inherits the engine start
// and stop around the test.
class EvalTable : public EngineTest {};

// The whole table runs within one engine start, so cases are kept apart by loading a new database
// for each one: ".c -= 1" gives -1 only because c is back at 0. A wrong result is reported and the
// loop goes on to the next case.
TEST_F(EvalTable, ExpressionsGiveTheirValues) {
    CDB_setDiagLevel(0);
    for (const Case &c : kCases) {
        // Wrapping kBefore in a string first makes each + a concatenation; two bare char pointers
        // cannot be added.
        std::string text = std::string(kBefore) + c.expression + kAfter;
        std::string messages;
        // Cases expecting err must load cleanly too, since their failure belongs to evaluation: "1
        // / 0" is accepted here and fails only when P is computed. A text that does not load ends
        // the whole test, leaving later cases unrun.
        ASSERT_EQ(loadText(text, &messages), 0) << c.expression << "\n" << messages;
        CDB_Value args[2] = {intValue(4), CDB_Value{}};
        // The tag and the matching member must be set together, as the tag decides which member is
        // read.
        args[1].tag = CDB_TAG_FLOAT;
        args[1].fval = 2.0f;
        CDB_bind(2, args);
        // With no third argument, self is M itself, not an instance. That is why "self" gives "ref
        // M" and ".i" gives err, while "o1.i" works. The helper also expects status 0 from
        // CDB_prop, so err has to arrive as a value, not as a failed call.
        EXPECT_EQ(show(prop("P", "M")), c.result) << c.expression;
    }
}

} // namespace
