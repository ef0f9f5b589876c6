// Evaluator layer: operators and number conversion.
// Pure functions of values; no state, no allocation.
#pragma once

#include "expr.h"
#include "values.h"

namespace cdb {

// An infix operator on two values, with the err and nil rules (the
// short-circuits of "&&" and "||" are the caller's).
Value applyInfix(Op op, const Value &left, const Value &right);
// A prefix operator ("!" "~" "+" "-").
Value applyPrefix(Op op, const Value &operand);
// A number token's text as a value: an integer (with a lowercase "x", or
// without ".", "e", "E") as by strtoul with base 0 cut to 32 bits, else a
// float read as "%g" reads a decimal number; err when no number is there.
Value convertNumber(const char *text);

} // namespace cdb
