// Evaluator tests: the "#" trace and the failing-expression traces on
// standard error, with their indentation, and the diagnostic level.
#include "engine_support.h"

namespace {

using namespace enginetest;

class EvalTrace : public EngineTest {
protected:
    // The standard error text of computing property P = `expression` of T.
    std::string traceOf(const std::string &expression, std::string *result = nullptr) {
        std::string text = "type T { global s :: \"a\\\"b\" global f :: 2.5 prop Q :: 1 + \"q\" prop P :: " +
                           expression + " }\n";
        std::string messages;
        EXPECT_EQ(loadText(text, &messages), 0) << messages;
        CDB_Value value{};
        std::string trace = stderrOf([&] { value = prop("P", "T"); });
        if (result) *result = show(value);
        return trace;
    }
};

TEST_F(EvalTrace, AFailingNodeAndEachEnclosingOnePrintThreeLines) {
    std::string result;
    EXPECT_EQ(traceOf("1 + \"a\"", &result),
              "1 + \"a\"\n"
              "   1 + \"a\"\n"
              "   ==> err\n");
    EXPECT_EQ(result, "err");
    EXPECT_EQ(traceOf("(1 + \"a\") * 2"),
              "(1 + \"a\") * 2\n   1 + \"a\"\n   ==> err\n"
              "(1 + \"a\") * 2\n   (1 + \"a\")\n   ==> err\n"
              "(1 + \"a\") * 2\n   (1 + \"a\") * 2\n   ==> err\n");
    // A sequence hides the failure of its first part, which is still traced.
    EXPECT_EQ(traceOf("err, 5", &result), "err, 5\n   err\n   ==> err\n");
    EXPECT_EQ(result, "int 5");
}

// Integer work on registers that fails (here a division by zero) is traced
// node by node like any other expression.
TEST_F(EvalTrace, FailingRegisterArithmeticIsTraced) {
    std::string result;
    EXPECT_EQ(traceOf("$a = 0, $b = 1 + 4 / $a", &result),
              "$a = 0, $b = 1 + 4 / $a\n   4 / $a\n   ==> err\n"
              "$a = 0, $b = 1 + 4 / $a\n   1 + 4 / $a\n   ==> err\n"
              "$a = 0, $b = 1 + 4 / $a\n   $b = 1 + 4 / $a\n   ==> err\n"
              "$a = 0, $b = 1 + 4 / $a\n   $a = 0, $b = 1 + 4 / $a\n   ==> err\n");
    EXPECT_EQ(result, "err");
}

// A property's frame prints its own expression as the whole one.
TEST_F(EvalTrace, EachFramePrintsItsOwnExpression) {
    EXPECT_EQ(traceOf(".Q() * 3"),
              "1 + \"q\"\n   1 + \"q\"\n   ==> err\n"
              ".Q() * 3\n   .Q()\n   ==> err\n"
              ".Q() * 3\n   .Q() * 3\n   ==> err\n");
}

TEST_F(EvalTrace, TheTraceOperatorPrintsOperandAndValueOneLevelIn) {
    std::string result;
    EXPECT_EQ(traceOf("# (1 + 2) * 2", &result), "   (1 + 2)\n   ==> 3\n");
    EXPECT_EQ(result, "int 6");
    EXPECT_EQ(traceOf("# .f"), "   .f\n   ==> 2.500000\n");
    EXPECT_EQ(traceOf("# .s"), "   .s\n   ==> \"a\\\"b\"\n");
    EXPECT_EQ(traceOf("# @x"), "   @x\n   ==> @x\n");
    // Long runs of backslashes print back as they were written.
    std::string literal = "\"a" + std::string(21, '\\') + "\"b" + std::string(40, '\\') + "\"";
    EXPECT_EQ(traceOf("# " + literal), "   " + literal + "\n   ==> " + literal + "\n");
    EXPECT_EQ(traceOf("# T"), "   T\n   ==> T\n");
    EXPECT_EQ(traceOf("# {1, \"z\", @q}"), "   {1, \"z\", @q}\n   ==> 1, \"z\", @q\n");
    EXPECT_EQ(traceOf("# nil"), "   nil\n   ==> nil\n");
    // Nested traces go one level deeper; a failure inside prints at that level.
    EXPECT_EQ(traceOf("# (# 1 + 1)"), "   (# 1 + 1)\n       1\n       ==> 1\n   ==> 2\n");
    // The whole expression prints at the current level, inside the trace.
    EXPECT_EQ(traceOf("# err"),
              "   err\n"
              "   # err\n       err\n       ==> err\n"
              "   ==> err\n"
              "# err\n   # err\n   ==> err\n");
}

TEST_F(EvalTrace, DiagnosticLevelZeroSilencesEverything) {
    EXPECT_EQ(CDB_setDiagLevel(0), 65535);
    std::string result;
    EXPECT_EQ(traceOf("# (1 + \"a\")", &result), "");
    EXPECT_EQ(result, "err");
    EXPECT_EQ(CDB_setDiagLevel(3), 0);
    EXPECT_NE(traceOf("1 + \"a\""), "");
}

// The printed forms of every kind of expression, as the traces show them.
TEST_F(EvalTrace, ExpressionsPrintInTheirPrintedForm) {
    const char *forms[] = {
        "$a = 1 + 2 * 3",
        "int(2.5) + floor(1.5, 2)",
        "if $1 {1} else {2}",
        "if $1 {1} ",
        "$a = 1, $b = 2",
        "{1, 2}[$1]",
        "$a++ + --$b",
        "@ext == (T)",
        "self.s + T.f",
        "scan ($a; T) {$a.f}",
        ".None(1, $2).x",
        "\"q\\\"t\" + -$1 + !$2 + ~$3",
        "while $1 {$1 -= 1}",
        "$a <<= 2 >> 1",
    };
    for (const char *form : forms) {
        std::string expression = std::string(form);
        std::string trace = traceOf("(" + expression + ") + \"fail\"");
        std::string first = trace.substr(0, trace.find('\n'));
        EXPECT_EQ(first, "(" + expression + ") + \"fail\"") << form;
    }
}

} // namespace
