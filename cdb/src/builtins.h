// Evaluator layer: the built-in function table.
// At most 10 entries of name and function, process-wide; filled when a
// database is created.
#pragma once

#include "database.h"
#include "values.h"

namespace cdb {

// A built-in gets the argument array (slot 0 the count) and gives a value.
using BuiltinFxn = Value (*)(const Value *args);

constexpr int kMaxBuiltins = 10;   // an eleventh name is refused

// Registers a name (replacing the function of a present one); false when full.
bool builtinRegister(const char *name, BuiltinFxn fxn);
// Registers the nine built-ins of the language.
void builtinsRegister();
// The function of a name, or null.
BuiltinFxn builtinFind(const char *name);

} // namespace cdb
