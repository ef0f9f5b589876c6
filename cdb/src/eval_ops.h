// Evaluator layer: operators and number conversion.
// Pure functions of values; no state, no allocation.
#pragma once
#include <climits>
#include <cstdint>

#include "expr.h"
#include "values.h"

namespace cdb {

// An infix operator on two integers: arithmetic wraps at 32 bits, shifts
// take the low five bits of the count, comparisons and "&&" "||" give 0 or
// 1. False where the result is err (division by zero, INT32_MIN / -1, an
// operator integers do not take). Inline: evaluation loops live on it.
__attribute__((always_inline)) inline bool integerOp(Op op, int32_t a, int32_t b, int32_t *out) {
    uint32_t ua = uint32_t(a), ub = uint32_t(b);
    switch (op) {
    case OP_ADD: *out = int32_t(ua + ub); return true;
    case OP_SUB: *out = int32_t(ua - ub); return true;
    case OP_MUL: *out = int32_t(ua * ub); return true;
    case OP_DIV:
    case OP_MOD:
        if (b == 0 || (a == INT32_MIN && b == -1)) return false;
        *out = op == OP_DIV ? a / b : a % b;
        return true;
    case OP_BAND: *out = a & b; return true;
    case OP_BOR: *out = a | b; return true;
    case OP_BXOR: *out = a ^ b; return true;
    case OP_SHL: *out = int32_t(ua << (ub & 31)); return true;
    case OP_SHR: *out = a >> (ub & 31); return true;
    case OP_LT: *out = a < b; return true;
    case OP_LE: *out = a <= b; return true;
    case OP_GT: *out = a > b; return true;
    case OP_GE: *out = a >= b; return true;
    case OP_EQ: *out = a == b; return true;
    case OP_NE: *out = a != b; return true;
    case OP_AND: *out = a != 0 && b != 0; return true;
    case OP_OR: *out = a != 0 || b != 0; return true;
    default: return false;
    }
}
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
