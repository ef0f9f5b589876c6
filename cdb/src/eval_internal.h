// Evaluator layer: what the tree walker (eval.cpp) shares with the compiled
// property scripts (eval_code.cpp): the running frame, the depth and trace
// state, and the steps both take alike. Internal to the evaluator.
#pragma once

#include "eval.h"
#include "eval_quick.h"
#include "step_limit.h"

namespace cdb {

struct CompiledExpr;

// Deeper evaluation (nested nodes, cell reads, property calls) gives err
// instead of trusting the native stack. Parentheses and left-grouping chains
// of operators and sequencing do not count (they are walked in loops); a
// field or property link costs about two levels. A level costs about 250
// bytes of native stack, so the limit stays near 256 KB: safe in the 1 MB
// threads of a Java host.
constexpr int kMaxEvalDepth = 1000;

// The ten local registers of a frame. Taken from a pool the first time the
// frame uses one, so frames keep off the native stack what most never use.
struct Locals {
    Cell cells[kLocalRegisters];
    Locals *nextFree;
};

struct Frame {
    Node *root;          // the expression the frame computes
    Record *self;
    const Value *args;   // kArgSlots values
    Locals *locals;      // null until a register is used
    Frame *outer;
};

extern Frame *gFrame;
extern int gDepth;       // evaluation levels in use (kMaxEvalDepth)
extern bool gTooDeep;    // the depth or step limit tripped in this outermost evaluation

// Evaluates a node of the tree with the assignment flag as it stands:
// counts the level, and traces the node when its value is err.
Value evalNode(Node *node);

// Prints the three failure lines for `node` (nothing while the diagnostic
// level is 0 or after a limit tripped).
void traceFailure(const Node *node);

// Counts a step of the evaluation (step_limit.h). The first step past the
// limit is traced at `node`; from then on every step fails, so the whole
// evaluation unwinds with err, and the enclosing failures are not traced.
inline bool outOfSteps(const Node *node) {
    if (!stepLimitPassed()) return false;
    if (!gTooDeep) {
        traceFailure(node);
        gTooDeep = true;
    }
    return true;
}

// A field read through `owner` (a module or instance), the field bound at
// `slot` in its scope; with the assignment flag set, a reference to the cell.
Value fieldAccess(Record *owner, Field *field, uint32_t slot);

// The frame's registers, all nil when first taken; null when no memory is left.
Locals *frameLocals(Frame *frame);

// The compiled form of a property's expression, made on its first call;
// null when it cannot be made.
CompiledExpr *codeOf(Property *property);

// For tests: with compiling off, properties run on the tree walker alone
// (code made before stays unused).
void codeSetEnabled(bool on);

// Runs compiled code in the running frame; false (nothing done) when it
// cannot run there (too near the depth limit, no memory for registers), and
// the tree walker computes the expression instead.
bool codeRun(const CompiledExpr *code, Value *out);

} // namespace cdb
