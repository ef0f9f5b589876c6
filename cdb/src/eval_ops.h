// Evaluator layer: operators and number conversion.
// Pure functions of values; no state, no allocation.
#pragma once

#include "expr.h"
#include "values.h"

namespace cdb {

// An infix operator on two values, with the err and nil rules (the
// short-circuits of "&&" and "||" are the caller's).
Value applyInfix(Op op, const Value &left, const Value &right);
// The same, with the common integer operators inline (evaluation loops).
inline Value applyInfixQuickly(Op op, const Value &left, const Value &right) {
    if (left.kind == VK_INT && right.kind == VK_INT) {
        uint32_t a = uint32_t(left.i), b = uint32_t(right.i);
        switch (op) {
        case OP_ADD: return valInt(int32_t(a + b));
        case OP_SUB: return valInt(int32_t(a - b));
        case OP_MUL: return valInt(int32_t(a * b));
        case OP_LT: return valInt(left.i < right.i);
        case OP_LE: return valInt(left.i <= right.i);
        case OP_GT: return valInt(left.i > right.i);
        case OP_GE: return valInt(left.i >= right.i);
        case OP_EQ: return valInt(left.i == right.i);
        case OP_NE: return valInt(left.i != right.i);
        default: break;
        }
    }
    return applyInfix(op, left, right);
}
// A prefix operator ("!" "~" "+" "-").
Value applyPrefix(Op op, const Value &operand);
// A number token's text as a value: an integer (with a lowercase "x", or
// without ".", "e", "E") as by strtoul with base 0 cut to 32 bits, else a
// float read as "%g" reads a decimal number; err when no number is there.
Value convertNumber(const char *text);

} // namespace cdb
