// Evaluator layer: the quick paths of the evaluator.
// Integer arithmetic on local registers, argument registers and number
// constants (the loops of property scripts) is computed here without the
// general evaluator's bookkeeping: nothing in it can trace, call out, or
// nest deeper than a few levels. Whatever these functions do not take (any
// other node or value, or a result that would be err, such as a division by
// zero) they answer false before anything is stored, and the general
// evaluator then computes the expression its own way; reading registers and
// constants twice changes nothing.
#pragma once
#include <cstdint>

#include "database.h"
#include "expr.h"
#include "values.h"

namespace cdb {

constexpr int kLocalRegisters = 10;   // "$a" to "$j"

// What the quick paths may read of the running frame.
struct QuickScope {
    Cell *locals;        // the frame's ten registers; null while none is in use
    const Value *args;   // kArgSlots values
};

// The cell of local register `node` when the frame's registers are in use;
// null otherwise (also for any other node).
inline Cell *quickLocalCell(const Node *node, const QuickScope &scope) {
    if (node->kind != NK_LREG || !scope.locals || node->aux >= kLocalRegisters) return nullptr;
    return &scope.locals[node->aux];
}

// A number constant, an argument register or a local register in use,
// holding anything but err (an err read is the general evaluator's to trace).
inline bool quickLeaf(const Node *node, const QuickScope &scope, Value *out) {
    if (Cell *cell = quickLocalCell(node, scope)) {
        *out = cellValue(cell);
    } else if (node->kind == NK_CONST && node->op == CK_NUMBER) {
        *out = numberConstValue(node);
    } else if (node->kind == NK_CONST && node->op == CK_AREG && node->aux < kArgSlots) {
        *out = scope.args[node->aux];
    } else {
        return false;
    }
    return out->kind != VK_ERR;
}

// Integer operators and assignments to local registers whose operands are
// such leaves, at most a few levels deep. "&&" and "||" keep their
// short-circuits; an assignment is only taken as the last step, so a false
// answer never leaves a register changed.
bool quickIntExpr(const Node *node, const QuickScope &scope, int32_t *out);

// The value of `node` read by a quick path; false: the general evaluator's.
inline bool quickRead(const Node *node, const QuickScope &scope, Value *out) {
    int32_t i;
    switch (node->kind) {
    case NK_LREG:
    case NK_CONST: return quickLeaf(node, scope, out);
    case NK_INFIX:
    case NK_ASSIGN:
        if (!quickIntExpr(node, scope, &i)) return false;
        *out = valInt(i);
        return true;
    default: return false;
    }
}

} // namespace cdb
