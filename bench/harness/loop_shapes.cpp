// Benchmark harness: the loop shapes (see loop_shapes.h). Each property and
// its Lua twin compute the same integer, so bench/run can check that both
// sides did the same work before it compares their times.
#include "loop_shapes.h"

#include <cstdio>

namespace bench {

// Holds the same small loops in two languages and turns the Lua side into a runnable program.
// Callers find a shape with findLoopShape, then either load kLoopDatabase and evaluate the
// property the shape names, or pass the shape to luaProgram. Each name in the table must therefore
// match a property in the database, and a change to one loop has to be made in its twin too.
const char kLoopModule[] = "LOOPS";

// With $1 = 7, arith adds 0, 2, 4, 6, 1, 3 and 5 and gives 21; with $1 = 3, calls goes through 1,
// 5 and 12. nested makes 1000 * ($1 / 1000) inner steps, so below 1000 it makes none. In compare,
// the tests against 900000 and 950000 matter only when $1 is larger than those numbers.
const char kLoopDatabase[] =
    "type LOOPS {\n"
    "    global STEP :: 3\n"
    "    prop Scale :: $1 * .STEP + 1\n"
    "    prop arith :: $a = 0, $b = 0, while $b < $1 { $a = $a + $b * 2 % 7, $b = $b + 1 }, $a\n"
    "    prop parens :: $a = 0, $b = 1, while $a < $1 { $b = ($b + $a * 3) % 65521, $a = $a + 1 }, $b\n"
    "    prop compare :: $a = 0, $b = 0, $c = 0, while $a < $1 {\n"
    "        if ($a & 7) == 3 || $a >= 900000 && $a != 950000 { $b += 1 }\n"
    "        else { if $a <= 500000 { $c += 2 } else { $c -= 1 } },\n"
    "        $a++ }, $b + $c\n"
    "    prop nested :: $a = 0, $c = 0, $d = $1 / 1000, while $a < 1000 {\n"
    "        $b = 0, while $b < $d { $c = ($c + $a * $b) % 1000003, $b++ }, $a++ }, $c\n"
    "    prop calls :: $a = 0, $b = 0, while $a < $1 { $b = ($b + .Scale($a)) % 65521, $a++ }, $b\n"
    "    prop texts :: $a = 0, $b = 0, while $a < $1 {\n"
    "        $c = if $a % 3 == 0 { \"fizz\" } else { if $a % 5 == 0 { \"buzz\" } else { \"other\" } },\n"
    "        if $c == \"fizz\" { $b++ }, $a++ }, $b\n"
    "}\n";

// Lua's % rounds towards minus infinity, which differs from a truncating remainder for negative
// operands; no loop here takes the remainder of a negative number. Each body ends with its return,
// because luaProgram puts the closing end right after it.
const LoopShape kLoopShapes[] = {
    {"arith", "`$a = $a + $b * 2 % 7` (no parentheses)",
     "local a, b = 0, 0\n"
     "while b < n do a = a + b * 2 % 7 b = b + 1 end\n"
     "return a\n"},
    {"parens", "`$b = ($b + $a * 3) % 65521` (parentheses, `%`)",
     "local a, b = 0, 1\n"
     "while a < n do b = (b + a * 3) % 65521 a = a + 1 end\n"
     "return b\n"},
    {"compare", "`if`/`else` on `&`, `==`, `||`, `>=`, `&&`, `!=`, `<=`; `+=`, `-=`, `++`",
     "local a, b, c = 0, 0, 0\n"
     "while a < n do\n"
     "  if (a & 7) == 3 or a >= 900000 and a ~= 950000 then b = b + 1\n"
     "  elseif a <= 500000 then c = c + 2 else c = c - 1 end\n"
     "  a = a + 1\n"
     "end\n"
     "return b + c\n"},
    {"nested", "1000 outer x n/1000 inner iterations, `($c + $a * $b) % 1000003`",
     "local a, c, d = 0, 0, n // 1000\n"
     "while a < 1000 do\n"
     "  local b = 0\n"
     "  while b < d do c = (c + a * b) % 1000003 b = b + 1 end\n"
     "  a = a + 1\n"
     "end\n"
     "return c\n"},
    {"calls", "a property call per iteration, `.Scale($a)` reading the field `.STEP`",
     "local M = {STEP = 3}\n"
     "function M:Scale(x) return x * self.STEP + 1 end\n"
     "local a, b = 0, 0\n"
     "while a < n do b = (b + M:Scale(a)) % 65521 a = a + 1 end\n"
     "return b\n"},
    {"texts", "picking a text (`\"fizz\"`, `\"buzz\"`, `\"other\"`) by `if` and comparing it",
     "local a, b = 0, 0\n"
     "while a < n do\n"
     "  local c\n"
     "  if a % 3 == 0 then c = \"fizz\" elseif a % 5 == 0 then c = \"buzz\" else c = \"other\" end\n"
     "  if c == \"fizz\" then b = b + 1 end\n"
     "  a = a + 1\n"
     "end\n"
     "return b\n"},
};
// Computed here, where the array's length is known; the header declares the array without one.
const int kLoopShapeCount = sizeof kLoopShapes / sizeof kLoopShapes[0];

const LoopShape *findLoopShape(const std::string &name) {
    for (const LoopShape &shape : kLoopShapes)
        if (name == shape.name) return &shape;
    return nullptr;
}

std::string luaProgram(const LoopShape &shape, long iterations, int runs) {
    char tail[512];
    // The loop body is joined on afterwards and does not pass through snprintf, so its % signs
    // need no doubling and its length is not bound by tail. The median index counts from 1: 5 runs
    // take the third time, and 4 runs the second, the lower of the middle pair.
    std::snprintf(tail, sizeof tail,
                  "local times, result = {}, nil\n"
                  "for i = 1, %d do\n"
                  "  local t = os.clock()\n"
                  "  result = run(%ld)\n"
                  "  times[i] = os.clock() - t\n"
                  "end\n"
                  "table.sort(times)\n"
                  "print(string.format(\"%%.6f %%d\", times[(%d + 1) // 2], result))\n",
                  runs, iterations, runs);
    return std::string("local function run(n)\n") + shape.lua + "end\n" + tail;
}

}  // namespace bench
