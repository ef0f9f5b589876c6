// Evaluator layer: the quick paths of the evaluator (see eval_quick.h).
#include "eval_quick.h"

#include "eval_ops.h"

namespace cdb {
namespace {

// How deep an expression the quick path walks.
constexpr int kQuickLevels = 4;

// A quick leaf (eval_quick.h) holding an integer, read without making a
// Value of it.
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
        return quickIntOperand(binary->b, scope, &right, levels) && integerOp(Op(binary->op), left, right, out);
    }
    if (node->kind != NK_ASSIGN || !store) return false;
    Cell *cell = quickLocalCell(binary->a, scope);
    if (!cell || !quickIntOperand(binary->b, scope, &right, levels)) return false;
    if (binary->op != OP_ASSIGN) {
        if (cell->kind != VK_INT || !integerOp(opOfCompound(Op(binary->op)), cell->payload.i, right, &right))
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
