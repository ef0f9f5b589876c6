// Evaluator layer: the quick paths of the evaluator (see eval_quick.h).
#include "eval_quick.h"

#include <climits>

namespace cdb {
namespace {

// How deep an expression the quick path walks.
constexpr int kQuickLevels = 4;

inline bool quickIntLeaf(const Node *node, const QuickScope &scope, int32_t *out) {
    if (node->kind == NK_LREG) {
        Cell *cell = quickLocalCell(node, scope);
        if (!cell || cell->kind != VK_INT) return false;
        *out = cell->payload.i;
        return true;
    }
    if (node->kind != NK_CONST) return false;
    if (node->op == CK_NUMBER) {
        if (node->aux != VK_INT) return false;
        *out = int32_t(node->numberBits);
        return true;
    }
    if (node->op != CK_AREG || node->aux >= kArgSlots) return false;
    const Value &value = scope.args[node->aux];
    if (value.kind != VK_INT) return false;
    *out = value.i;
    return true;
}

// The integer rules of applyInfix (eval_ops.h): wrapping arithmetic, shifts
// by the low five bits; false where it would give err.
__attribute__((always_inline)) inline bool quickIntOp(uint8_t op, int32_t a, int32_t b, int32_t *out) {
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

bool quickInt(const Node *node, const QuickScope &scope, int32_t *out, int levels, bool store);

// An operand: leaves in place, the rest one level down (never storing).
inline bool quickIntOperand(const Node *node, const QuickScope &scope, int32_t *out, int levels) {
    if (node->kind == NK_LREG || node->kind == NK_CONST) return quickIntLeaf(node, scope, out);
    return levels > 0 && quickInt(node, scope, out, levels - 1, false);
}

// `store`: an assignment may be taken (the whole expression only).
bool quickInt(const Node *node, const QuickScope &scope, int32_t *out, int levels, bool store) {
    auto *binary = static_cast<const BinaryNode *>(node);
    int32_t left, right;
    if (node->kind == NK_INFIX) {
        if (!quickIntOperand(binary->a, scope, &left, levels)) return false;
        if ((binary->op == OP_AND && left == 0) || (binary->op == OP_OR && left != 0)) {
            *out = left;
            return true;
        }
        return quickIntOperand(binary->b, scope, &right, levels) && quickIntOp(binary->op, left, right, out);
    }
    if (node->kind != NK_ASSIGN || !store) return false;
    Cell *cell = quickLocalCell(binary->a, scope);
    if (!cell || !quickIntOperand(binary->b, scope, &right, levels)) return false;
    if (binary->op != OP_ASSIGN) {
        if (cell->kind != VK_INT || !quickIntOp(opOfCompound(Op(binary->op)), cell->payload.i, right, &right))
            return false;
    }
    cellStore(cell, valInt(right));
    *out = right;
    return true;
}

} // namespace

bool quickIntExpr(const Node *node, const QuickScope &scope, int32_t *out) {
    return quickInt(node, scope, out, kQuickLevels, true);
}

} // namespace cdb
