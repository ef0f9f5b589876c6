// Evaluator tests (internal): compiled property scripts against the tree
// walker. Each case runs the same property on a fresh load once with
// compiling off and once with it on, and compares the value, the failure
// traces on standard error, and what the fields and registers hold after.
#include <functional>
#include <string>

#include "../engine_support.h"
#include "cdb_limits.h"
#include "eval.h"
#include "eval_internal.h"

namespace {

using namespace enginetest;
using cdb::codeSetEnabled;

// Fields (a cycle among them), properties the cases call, then P.
const char *const kBefore =
    "type M {\n"
    "  global a :: 3  global b :: 2.5  global c :: 0  global n  global cy :: .cy\n"
    "  inst i :: 1\n"
    "  prop Q :: 42  prop A :: $0 * 100 + $1  prop S :: self  prop R :: (.R(), 5)\n"
    "  prop Twice :: $1 * 2  prop Fail :: $1 + err\n"
    "  prop Count :: $a = 0, while $a < $1 { $a++ }, $a\n"
    "  prop P :: ";
const char *const kAfter =
    "\n}\n"
    "object o1 :: M { }\n"
    "object o2 :: M { param i :: 2 }\n";

// What one run leaves: the value, the traces, and the fields after.
struct Outcome {
    std::string value;
    std::string trace;
    std::string fields;
};

class EvalCode : public EngineTest {
protected:
    void TearDown() override {
        codeSetEnabled(true);
        CDB_setStepLimit(0);
        EngineTest::TearDown();
    }

    // P holding `expression`, called for M with $1 = 4, $2 = 2.0, $3 = "t".
    Outcome run(const std::string &expression, bool compiled) {
        codeSetEnabled(compiled);
        std::string messages;
        EXPECT_EQ(loadText(kBefore + expression + kAfter, &messages), 0) << expression << "\n" << messages;
        CDB_Value args[3] = {};
        args[0].tag = CDB_TAG_INTEGER;
        args[0].ival = 4;
        args[1].tag = CDB_TAG_FLOAT;
        args[1].fval = 2.0f;
        args[2].tag = CDB_TAG_STRING;
        args[2].sval = "t";
        EXPECT_EQ(CDB_bind(3, args), 0);
        cdb::gNewCounter = 0;
        Outcome outcome;
        outcome.trace = stderrOf([&] { outcome.value = show(prop("P", "M")); });
        for (const char *field : {"a", "c", "n"}) outcome.fields += show(get("M", field)) + "; ";
        outcome.fields += show(get("o1", "i")) + "; " + std::to_string(CDB_scan(CDB_KIND_INSTANCE, nullptr));
        return outcome;
    }

    void expectSame(const std::string &expression) {
        Outcome walked = run(expression, false);
        Outcome compiled = run(expression, true);
        EXPECT_EQ(compiled.value, walked.value) << expression;
        EXPECT_EQ(compiled.trace, walked.trace) << expression;
        EXPECT_EQ(compiled.fields, walked.fields) << expression;
    }
};

// Every form the code takes, with the failures each can meet.
const char *const kExpressions[] = {
    // Operands read in place: registers, arguments, integer constants.
    "$a = 1, $b = $a + 2 * $1, $b - $0",
    "$a + 1",
    "$a = err, $a + 1",
    "$a = err, 1 + $a",
    "$9 * 2",
    "$3 + 1",
    "$2 * $1 + 0.5",
    "7 / 0",
    "(-2147483647 - 1) / -1",
    "1 / 0 + 2 + 3",
    "err + 1.5",
    // Parentheses, one pair folded, nested pairs kept; failures inside.
    "($1 + 1) * ((2))",
    "((err))",
    "(($a)) + 1",
    "(1, (2 / 0))",
    "-(-($1 / 0))",
    // Short-circuits.
    "0 && (.c = 9), .c",
    "5 || x",
    "$a = 0, $a && $b",
    "$a = 3, $a || err",
    "err || 1",
    "1.0 && 1",
    "0 || 0.5",
    // Prefix operators.
    "-$1 + ~$1 + !$1",
    "!$2",
    "~\"s\"",
    // Assignments and steps on registers.
    "$a = 1, $a += $1, $a <<= 2, $a",
    "$a += 1",
    "$a = 1, $a += err",
    "$a = err, $a += 1",
    "$a = 5, $a /= 0, $a",
    "$a = 2.5, $a *= 2",
    "$a = 2147483647, $a++, $a",
    "$a = 5, $b = $a--, $b * 10 + $a",
    "$a = 5, ++$a + --$a",
    "$a++",
    "$a = \"s\", ++$a",
    "$a = \"text\", $b = $a, $b == \"text\"",
    "$a = $b = $c = 7, $a + $b + $c",
    // Conditionals and loops.
    "if $1 > 3 { \"big\" } else { \"small\" }",
    "if 0 { 1 }",
    "if $2 { 1 } else { 2 }",
    "if 1 { err } else { 2 }",
    "$1 > 3 ? 10 : 20",
    "$a = 0, $b = 0, while $a < 10 { $b += $a * 2 % 7, $a++ }, $b",
    "$a = 0, while $a < 3 { $a++, err }",
    "while 1.5 { 1 }",
    "$a = 0, while $a < 3 { $a++, $b = 0, while $b < $a { $b++ } }, $a * 10 + $b",
    // Members, properties and fields.
    ".Q + .A(1, 2) * 2",
    ".A(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)",
    ".A(.c = 5), .c",
    ".R()",
    ".Twice(.Twice($1))",
    ".Fail(1) + 1",
    ".Count(20) + .Count(3)",
    ".a + .b",
    ".n + 1",
    ".cy",
    ".c = 3, .c += $1, .c",
    "o2.i + o1.i",
    "o1.Q + M.a",
    "o1.i",
    "self.S.S.a",
    "nil.a",
    "\"s\".a",
    "M.Nothing",
    "o1.i = 7, o1.i",
    // Built-ins, and forms left to the tree walker.
    "float($1) + floor(2.5)",
    "round()",
    "int(\"s\") + 1",
    "new(M), new(M)",
    "{1, 2, .a}[2] + $1",
    "{1, 2}[5]",
    "$b = 0, scan ($c; {1, 2, 3}) { $b += $c }, $b",
    "scan ($a; M) { $b = $a }, $b",
    "# ($1 + 1)",
    "# (1 / 0)",
    // Leaves of other kinds.
    "@ext",
    "\"str\" == \"str\"",
    "\"a\" + \"b\"",
    "Unknown",
    "M",
    "self",
    "{1, 2}",
    "nil == $4",
    "0X1E + 1",
    "1e2 + $1",
};

TEST_F(EvalCode, CompiledPropertiesComputeAsTheTreeWalker) {
    for (const char *expression : kExpressions) expectSame(expression);
}

// Trees deeper than the code takes: the deep part is the tree walker's.
TEST_F(EvalCode, DeepTreesAndLongChains) {
    auto repeat = [](const std::string &piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    expectSame(repeat("- ", 101) + "$1");
    expectSame(repeat("(", 100) + "$1 / 0" + repeat(")", 100));
    expectSame("1" + repeat(" + $1", 200));
    expectSame("$a = 0" + repeat(", $a++", 150) + ", $a");
    expectSame(repeat("if 1 { ", 80) + "err" + repeat(" }", 80));
}

// The step limit stops a compiled loop as it stops the tree walker's.
TEST_F(EvalCode, StepLimitInLoops) {
    CDB_setStepLimit(50);
    expectSame("$a = 0, while 1 { $a++ }");
    expectSame(".Count(10) + .Count(100)");
    expectSame("$a = 0, while $a < 30 { $a++ }, $a");
}

// With the diagnostic level at 0 nothing is traced either way.
TEST_F(EvalCode, NoTracesAtLevelZero) {
    for (bool compiled : {false, true}) {
        codeSetEnabled(compiled);
        ASSERT_EQ(loadText(std::string(kBefore) + "$a = err, ($a + 1) * 2" + kAfter), 0);
        CDB_setDiagLevel(0);
        std::string trace = stderrOf([&] { EXPECT_EQ(show(prop("P", "M")), "err"); });
        EXPECT_EQ(trace, "");
    }
}

} // namespace
