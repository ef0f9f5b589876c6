// Benchmark harness: the loop shapes the evaluator is measured on, each as a
// property of one small database and as the same loop in Lua 5.4.
// Pure data and text; touches nothing.
#pragma once

#include <string>

namespace bench {

// One shape: a property of the database kLoopDatabase run with $1 = the
// iteration count, and the equivalent Lua chunk (its body sees `n` and must
// return the same integer the property returns).
struct LoopShape {
    const char *name;      // the property's name, also the shape's name in bench/run
    const char *what;      // one line for bench/README.md
    const char *lua;       // the loop as a Lua function body over `n`
};

extern const LoopShape kLoopShapes[];
extern const int kLoopShapeCount;

// The database that holds every shape's property (and what they call).
extern const char kLoopDatabase[];
// The module of kLoopDatabase that holds the properties.
extern const char kLoopModule[];

// The shape called `name`, or null.
const LoopShape *findLoopShape(const std::string &name);

// A Lua program that runs the shape `runs` times with n = `iterations` and
// prints "<seconds> <result>": the median CPU seconds of one run (os.clock)
// and the loop's result.
std::string luaProgram(const LoopShape &shape, long iterations, int runs);

}  // namespace bench
