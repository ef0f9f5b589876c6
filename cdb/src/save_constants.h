// Writer layer: cell values as constants of a saved file.
// Reads values and expression trees of the current database; writes only to
// the text output stream it is given.
#pragma once

#include "expr.h"
#include "textout.h"
#include "values.h"

namespace cdb {

// Writes the constant that reads back as `value`: err, "%d", the shortest
// float text that reads back as the same float (with a "." or an exponent),
// "@name", nil, the name of the module or instance (nil for a removed one),
// the sequence's expressions in braces, the quoted string. A float that no
// decimal text reads as is written as the expression that computes it
// ("1e39" for infinity, "(1e39 - 1e39)" for not-a-number). CDB_OK;
// CDB_INVALID when the value has no text a file can hold (an extern or a
// name that is no identifier); CDB_NOMEMORY when the printer ran out of
// memory. The output is incomplete after a failure.
int writeConstant(TextOut *out, const Value &value);

// True when `expr` is a constant form (a number, possibly signed, a string,
// an extern, nil, err, a name, a sequence literal, in parentheses or not)
// whose value is exactly `value`: the expression then stands for the value
// and the value need not be written.
bool exprGives(const Node *expr, const Value &value);

} // namespace cdb
