// Evaluator layer: operators and number conversion (see eval_ops.h).
// Integer arithmetic wraps at 32 bits; division faults give err.
#include "eval_ops.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace cdb {
namespace {

bool isEquality(Op op) { return op == OP_EQ || op == OP_NE; }

Value boolean(bool b) { return valInt(b ? 1 : 0); }

// Division by zero follows float rules here and gives an infinity or NaN, not err as between
// integers. Operators without a case, such as OP_MOD, OP_BAND and OP_AND, give err once either
// operand is a float.
Value floatOp(Op op, float a, float b) {
    switch (op) {
    case OP_ADD: return valFloat(a + b);
    case OP_SUB: return valFloat(a - b);
    case OP_MUL: return valFloat(a * b);
    case OP_DIV: return valFloat(a / b);
    case OP_LT: return boolean(a < b);
    case OP_LE: return boolean(a <= b);
    case OP_GT: return boolean(a > b);
    case OP_GE: return boolean(a >= b);
    case OP_EQ: return boolean(a == b);
    case OP_NE: return boolean(a != b);
    default: return valErr();
    }
}

bool isNumber(const Value &v) { return v.kind == VK_INT || v.kind == VK_FLOAT; }
// Integers beyond 2^24 can lose their low bits: 16777217 becomes 16777216.0, so it compares equal
// to that float.
float asFloat(const Value &v) { return v.kind == VK_FLOAT ? v.f : float(v.i); }

// Compares pointers, not contents. The caller has already made sure that both kinds match and are
// neither err nor a number.
bool samePayload(const Value &a, const Value &b) {
    switch (a.kind) {
    case VK_NIL: return true;
    case VK_EXTERN:
    case VK_STRING: return a.text == b.text;
    case VK_REF: return a.ref == b.ref;
    case VK_SEQ: return a.seq == b.seq;
    default: return false;
    }
}

// Digits, an optional fraction and an optional exponent: what "%g" takes
// from a decimal number (hexadecimal forms are not read).
size_t decimalPrefix(const char *text) {
    // Digits on both sides of the point are counted together, so ".5" and "5." are numbers but "."
    // alone is not.
    size_t i = 0, digits = 0;
    while (text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (text[i] == '.') {
        ++i;
        while (text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (text[i] == 'e' || text[i] == 'E') {
        // The exponent is taken only if a digit follows: "2e+3" gives length 4, while "2e+" stops
        // at 1.
        size_t j = i + 1;
        if (text[j] == '+' || text[j] == '-') ++j;
        if (text[j] >= '0' && text[j] <= '9') {
            while (text[j] >= '0' && text[j] <= '9') ++j;
            i = j;
        }
    }
    return i;
}

// Made once and kept, so a host locale with a decimal comma cannot change how "1.5" is read.
locale_t cLocale() {
    static locale_t locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return locale;
}

} // namespace

Value applyInfix(Op op, const Value &left, const Value &right) {
    // Tested before nil, so comparing err with nil gives err, not 0 or 1.
    if (left.kind == VK_ERR || right.kind == VK_ERR) return valErr();
    if ((left.kind == VK_NIL || right.kind == VK_NIL) && !isEquality(op)) return valErr();
    if (left.kind == VK_INT && right.kind == VK_INT) {
        int32_t result;
        return integerOp(op, left.i, right.i, &result) ? valInt(result) : valErr();
    }
    if (isNumber(left) && isNumber(right)) return floatOp(op, asFloat(left), asFloat(right));
    if (left.kind == right.kind) {
        if (!isEquality(op)) return valErr();
        bool same = samePayload(left, right);
        return boolean(op == OP_EQ ? same : !same);
    }
    // Only equality gets here with one nil side: nil == 0 gives 0 and nil != 0 gives 1.
    if (left.kind == VK_NIL || right.kind == VK_NIL) return boolean(op == OP_NE);
    return valErr();
}

Value applyPrefix(Op op, const Value &operand) {
    if (operand.kind == VK_INT) {
        int32_t v = operand.i;
        switch (op) {
        case OP_NOT: return boolean(v == 0);
        // Negated as unsigned to avoid signed overflow; INT32_MIN stays INT32_MIN.
        case OP_SUB: return valInt(int32_t(0u - uint32_t(v)));
        case OP_ADD: return operand;
        case OP_BNOT: return valInt(~v);
        default: return valErr();
        }
    }
    if (operand.kind == VK_FLOAT) {
        if (op == OP_SUB) return valFloat(-operand.f);
        if (op == OP_ADD) return operand;
    }
    return valErr();
}

Value convertNumber(const char *text) {
    // The "x" decides first, because "0x1e" also holds an "e" yet is the integer 30.
    bool integer = std::strchr(text, 'x') || !std::strpbrk(text, ".eE");
    if (integer) {
        errno = 0;
        unsigned long long value = std::strtoull(text, nullptr, 0);
        // Larger values are capped, not wrapped: "4294967296" becomes UINT32_MAX and so reads as
        // -1, while "2147483648" fits and becomes INT32_MIN.
        if (errno == ERANGE || value > UINT32_MAX) value = UINT32_MAX;
        return valInt(int32_t(uint32_t(value)));
    }
    size_t length = decimalPrefix(text);
    if (length == 0) return valErr();
    std::string number(text, length);
    return valFloat(strtof_l(number.c_str(), nullptr, cLocale()));
}

} // namespace cdb
