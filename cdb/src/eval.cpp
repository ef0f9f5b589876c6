// Evaluator layer: computing expressions, cells and properties (eval.h).
// Recursion over the tree is counted and stops at kMaxEvalDepth with err,
// so no input can exhaust the native stack. Traces go to standard error.
#include "eval.h"

#include <cstdio>
#include <new>
#include <vector>

#include "bindings.h"
#include "build.h"
#include "builtins.h"
#include "changes.h"
#include "convert.h"
#include "eval_ops.h"
#include "eval_internal.h"
#include "tracking.h"
#include "eval_quick.h"
#include "failure_note.h"
#include "printer.h"
#include "step_limit.h"
#include "textout.h"

namespace cdb {

Frame *gFrame = nullptr;
int gDepth = 0;
bool gTooDeep = false;

namespace {

// A failing-expression trace prints the whole current expression; beyond
// this many characters it ends in "..." so huge trees cannot flood the stream.
constexpr size_t kMaxTracedChars = 16384;

Locals *gFreeLocals = nullptr;

bool gAssigning = false;         // the target of an assignment is being evaluated
Record *gTargetOwner = nullptr;  // owner of the last field reached as a target
Field *gTargetField = nullptr;   // and that field
int gTraceLevel = 0;

const Value kNoArgs[kArgSlots] = {valInt(0), valNil(), valNil(), valNil(), valNil(),
                                  valNil(),  valNil(), valNil(), valNil(), valNil()};

// Functions with large locals (argument arrays, frames) stay out of line so
// that the common path through evalNode keeps a small native frame.
#define COLD_FRAME __attribute__((noinline))

// The nodes of a chain being walked: a few on the native stack, longer
// chains on the heap (evaluating a short chain allocates nothing).
template <typename T> class Chain {
public:
    explicit Chain(T *root) { push(root); }
    void push(T *node) {
        if (size_ < kInline) inline_[size_] = node;
        else heap_.push_back(node);
        ++size_;
    }
    T *operator[](size_t i) const { return i < kInline ? inline_[i] : heap_[i - kInline]; }
    T *back() const { return (*this)[size_ - 1]; }
    size_t size() const { return size_; }

private:
    static constexpr size_t kInline = 16;
    T *inline_[kInline];
    std::vector<T *> heap_;
    size_t size_ = 0;
};

bool tracing() {
    Db *db = currentDb();
    return db && db->diagLevel != 0;
}

void traceExprLine(int level, const Node *node) {
    TextOut out;
    textOutInit(&out, stderr);
    textOutSetIndent(&out, 4 * level);
    printExpr(&out, node, kMaxTracedChars);
    textOutNewline(&out);
    std::fflush(stderr);
}

void traceValueLine(int level, const Value &value) {
    TextOut out;
    textOutInit(&out, stderr);
    textOutSetIndent(&out, 4 * level);
    textOutWrite(&out, "==> ");
    printValue(&out, value, kMaxTracedChars);
    textOutNewline(&out);
    std::fflush(stderr);
}

} // namespace

// The three lines printed for every node whose value is err.
COLD_FRAME void traceFailure(const Node *node) {
    failureNote(gFrame ? gFrame->root : node, node);   // at every level (failure_note.h)
    // Past the depth limit every enclosing node fails; their traces would
    // repeat the whole expression thousands of times, so they are left out.
    if (!tracing() || gTooDeep) return;
    noteUntracked();   // a kept result would leave these lines out
    traceExprLine(gTraceLevel, gFrame ? gFrame->root : node);
    traceExprLine(gTraceLevel + 1, node);
    traceValueLine(gTraceLevel + 1, valErr());
}

namespace {

// What the quick paths (eval_quick.h) may read of the running frame.
inline QuickScope quickScope() {
    return QuickScope{gFrame->locals ? gFrame->locals->cells : nullptr, gFrame->args};
}

// Evaluates with the assignment flag cleared (operands that are read) or
// set (the target of an assignment, increment, decrement or scan).
Value evalRead(Node *node) {
    Value quick;
    if (node && quickRead(node, quickScope(), &quick)) return quick;
    bool saved = gAssigning;
    gAssigning = false;
    Value value = evalNode(node);
    gAssigning = saved;
    return value;
}

Value evalTarget(Node *node) {
    bool saved = gAssigning;
    gAssigning = true;
    Value value = evalNode(node);
    gAssigning = saved;
    return value;
}

// The current value of a cell reached as a target (computing a field).
Value readTargetCell(Cell *cell, Record *owner) {
    if (!cell->bound) return cellValue(cell);   // a local register
    if (cell->evaluating) {
        cell->evaluating = 0;
        return valErr();
    }
    return cellRead(cell, owner);
}

// The cell of a field bound at `slot` in the scope of `owner`, and the
// record that owns it; null when the pair does not fit.
Cell *cellAtSlot(Record *owner, Field *field, uint32_t slot, Record **cellOwner) {
    Module *module;
    if (owner->kind == RK_INSTANCE) {
        auto *instance = static_cast<Instance *>(owner);
        if (!field->isGlobal) {
            Cell *cells = slot < instance->cellCount ? instanceCells(instance) : nullptr;
            if (!cells) return nullptr;
            *cellOwner = instance;
            return &cells[slot];
        }
        module = instance->module;
    } else if (owner->kind == RK_MODULE) {
        if (!field->isGlobal) return nullptr;
        module = static_cast<Module *>(owner);
    } else {
        return nullptr;
    }
    if (!module || !module->globalCells || slot >= module->globalFields.count) return nullptr;
    *cellOwner = module;
    return &module->globalCells[slot];
}

} // namespace

Value fieldAccess(Record *owner, Field *field, uint32_t slot) {
    Record *cellOwner = nullptr;
    Cell *cell = cellAtSlot(owner, field, slot, &cellOwner);
    if (!cell) return valErr();
    if (gAssigning) {
        gTargetOwner = cellOwner;
        gTargetField = field;
        return valCell(cell);
    }
    if (cell->evaluating) {   // read again during its own computation: a cycle
        cell->evaluating = 0;
        return valErr();
    }
    return cellRead(cell, cellOwner);
}

namespace {

// Slot 0 the number of expressions; slots 1-9 the first nine values.
void buildArgs(ExprList *list, Value *argv) {
    argv[0] = valInt(list ? int32_t(list->count) : 0);
    int slot = 1;
    for (ExprCell *cell = list ? list->first : nullptr; cell && slot < kArgSlots; cell = cell->next)
        argv[slot++] = evalRead(cell->node);
    while (slot < kArgSlots) argv[slot++] = valNil();
}

COLD_FRAME Value callProperty(Property *property, Record *self, ExprList *args) {
    if (property->active) {   // already running further up: no recursion
        property->active = 0;
        return valErr();
    }
    property->active = 1;
    Value argv[kArgSlots];
    buildArgs(args, argv);
    Value result = evalProperty(property, self, argv);
    property->active = 0;
    return result;
}

Value evalMember(MemberNode *member) {
    Value object;
    if (member->object) {
        object = evalNode(member->object);
        if (gAssigning && object.kind == VK_CELLREF) object = readTargetCell(object.cell, gTargetOwner);
    } else {
        object = gFrame->self ? valRef(gFrame->self) : valNil();
    }
    if (object.kind != VK_REF || object.ref->removed) return valErr();
    Module *scope = recordScope(object.ref);
    if (!scope) return valErr();
    Binding *binding = bindingFind(member->name, scope);
    if (!binding) return valNil();
    Record *record = binding->record;
    if (record->kind == RK_FIELD) return fieldAccess(object.ref, static_cast<Field *>(record), binding->slot);
    if (record->kind == RK_PROPERTY) {
        bool saved = gAssigning;
        gAssigning = false;
        Value result = callProperty(static_cast<Property *>(record), object.ref, member->args);
        gAssigning = saved;
        return result;
    }
    return valErr();
}

COLD_FRAME Value evalBuiltin(CallNode *call) {
    Value argv[kArgSlots];
    buildArgs(call->args, argv);
    BuiltinFxn fxn = builtinFind(call->name->text);
    return fxn ? fxn(argv) : valErr();
}

// One infix operator on an already computed left operand.
Value applyInfixNode(BinaryNode *node, const Value &left) {
    if (node->op == OP_AND && left.kind == VK_INT && left.i == 0) return left;
    if (node->op == OP_OR && left.kind == VK_INT && left.i != 0) return left;
    Value right = evalRead(node->b);
    return applyInfix(Op(node->op), left, right);
}

// A left-grouping chain (a + b - c ...) is walked down its left operands
// without recursion, so chains as long as the parser allows are computed.
// `spine` holds the chain's nodes, root first. Every inner node that fails
// is traced as its own evaluation would be; the root is traced by evalNode.
template <typename Spine> Value computeInfixSpine(const Spine &spine, size_t size) {
    Value value = evalRead(spine[size - 1]->a);
    for (size_t i = size; i-- > 0;) {
        value = applyInfixNode(spine[i], value);
        if (i > 0 && value.kind == VK_ERR) traceFailure(spine[i]);
    }
    return value;
}

// Long chains keep their spine on the heap; without memory for it, err.
COLD_FRAME Value evalInfixChain(BinaryNode *root) {
    try {
        Chain<BinaryNode> spine(root);
        while (spine.back()->a->kind == NK_INFIX) spine.push(static_cast<BinaryNode *>(spine.back()->a));
        return computeInfixSpine(spine, spine.size());
    } catch (const std::bad_alloc &) {
        return valErr();
    }
}

// Short chains (the usual case) keep their spine in a small array.
Value evalInfix(BinaryNode *node) {
    if (node->a->kind != NK_INFIX) return applyInfixNode(node, evalRead(node->a));
    constexpr size_t kShortChain = 8;
    BinaryNode *spine[kShortChain];
    size_t size = 0;
    for (BinaryNode *link = node; link->kind == NK_INFIX; link = static_cast<BinaryNode *>(link->a)) {
        if (size == kShortChain) return evalInfixChain(node);
        spine[size++] = link;
    }
    return computeInfixSpine(spine, size);
}

// A chain of sequencing (a, b, c ...) likewise; the last second part keeps
// the assignment flag, the others are read.
Value evalSequenceChainWalk(BinaryNode *root) {
    Chain<BinaryNode> spine(root);
    while (spine.back()->a->kind == NK_SEQUENCE) spine.push(static_cast<BinaryNode *>(spine.back()->a));
    evalRead(spine.back()->a);
    for (size_t i = spine.size(); i-- > 1;) {
        if (evalRead(spine[i]->b).kind == VK_ERR) traceFailure(spine[i]);
    }
    return evalNode(root->b);
}

// The walk above needs heap memory for long chains; without it, err.
COLD_FRAME Value evalSequenceChain(BinaryNode *root) {
    try {
        return evalSequenceChainWalk(root);
    } catch (const std::bad_alloc &) {
        return valErr();
    }
}

Value evalSequence(BinaryNode *node) {
    if (node->a->kind == NK_SEQUENCE) return evalSequenceChain(node);
    evalRead(node->a);
    Value quick;
    if (!gAssigning && node->b && quickRead(node->b, quickScope(), &quick)) return quick;
    return evalNode(node->b);
}

// Parentheses inside parentheses are unwrapped in a loop.
Value evalParensChainWalk(UnaryNode *root) {
    Chain<UnaryNode> wrappers(root);
    while (wrappers.back()->a->kind == NK_PARENS) wrappers.push(static_cast<UnaryNode *>(wrappers.back()->a));
    Value value = evalNode(wrappers.back()->a);
    if (value.kind == VK_ERR)
        for (size_t i = wrappers.size(); i-- > 1;) traceFailure(wrappers[i]);
    return value;
}

// The walk above needs heap memory for long chains; without it, err.
COLD_FRAME Value evalParensChain(UnaryNode *root) {
    try {
        return evalParensChainWalk(root);
    } catch (const std::bad_alloc &) {
        return valErr();
    }
}

Value evalAssign(BinaryNode *node) {
    Value value = evalRead(node->b);
    Cell *local = quickLocalCell(node->a, quickScope());
    Value target = local ? valCell(local) : evalTarget(node->a);
    if (target.kind != VK_CELLREF) return valErr();
    Cell *cell = target.cell;
    Record *owner = gTargetOwner;
    Field *field = gTargetField;
    Value result = value;
    if (node->op != OP_ASSIGN) {
        Value current = evalRead(node->a);   // computes an uncomputed field
        if (current.kind != VK_INT || value.kind != VK_INT) return valErr();
        result = applyInfix(opOfCompound(Op(node->op)), current, value);
        if (result.kind == VK_ERR) return result;
    }
    Value previous = cellValue(cell);
    cellHold(cell, result);
    if (cell->bound) {
        noteWrite(cell);
        changeNotify(owner, field, result, previous);
    }
    return result;
}

Value evalIncDec(UnaryNode *node) {
    Value target = evalTarget(node->a);
    if (target.kind != VK_CELLREF) return valErr();
    Cell *cell = target.cell;
    Value current = readTargetCell(cell, gTargetOwner);
    if (current.kind != VK_INT) return valErr();
    uint32_t step = node->op == OP_INC ? 1u : uint32_t(-1);
    Value next = valInt(int32_t(uint32_t(current.i) + step));
    cellStore(cell, next);
    if (cell->bound) noteWrite(cell);
    return node->aux ? next : current;
}

Value evalIndex(BinaryNode *node) {
    Value index = evalRead(node->b);
    Value sequence = evalRead(node->a);
    if (sequence.kind != VK_SEQ || index.kind != VK_INT || index.i < 0) return valErr();
    Node *element = exprListAt(sequence.seq, uint32_t(index.i));
    return element ? evalRead(element) : valErr();
}

Value evalCond(TernaryNode *node) {
    Value cond = evalRead(node->a);
    if (cond.kind != VK_INT) return valErr();
    if (cond.i != 0) return evalNode(node->b);
    return node->c ? evalNode(node->c) : valInt(0);
}

Value evalWhile(BinaryNode *node) {
    for (;;) {
        if (outOfSteps(node)) return valErr();
        Value cond = evalRead(node->a);
        if (cond.kind != VK_INT) return valErr();
        if (cond.i == 0) return valInt(0);
        if (evalRead(node->b).kind == VK_ERR) return valErr();
    }
}

// Runs the body once per element of a record list; only the elements there
// at the start are visited, so a body that creates instances cannot make the
// walk endless. Removal of the node being visited moves the walk on.
Value scanRecords(List *list, Cell *reg, Node *body) {
    Value last = valNil();
    ListWalk walk{list->head, nullptr};
    listWalkRegister(&walk);
    for (uint32_t left = list->count; walk.position && left > 0; --left) {
        ListNode *node = walk.position;
        if (outOfSteps(body)) {
            last = valErr();
            break;
        }
        walk.position = node->next;
        cellStore(reg, valRef(static_cast<Record *>(node->item)));
        last = evalRead(body);
        if (last.kind == VK_ERR) break;
    }
    listWalkUnregister(&walk);
    return last;
}

COLD_FRAME Value evalScan(TernaryNode *node) {
    noteUntracked();   // what a scan walks changes with every instance made
    Value collection = evalRead(node->b);
    Value reg = evalTarget(node->a);
    if (reg.kind != VK_CELLREF) return valErr();
    Cell *cell = reg.cell;
    if (collection.kind == VK_NIL) return scanRecords(&currentDb()->modules, cell, node->c);
    if (collection.kind == VK_REF && collection.ref->kind == RK_MODULE)
        return scanRecords(&static_cast<Module *>(collection.ref)->instances, cell, node->c);
    if (collection.kind != VK_SEQ) return valErr();
    Value last = valNil();
    for (ExprCell *element = collection.seq->first; element; element = element->next) {
        if (outOfSteps(node)) return valErr();
        cellHold(cell, evalRead(element->node));
        last = evalRead(node->c);
        if (last.kind == VK_ERR) break;
    }
    return last;
}

COLD_FRAME Value evalTrace(UnaryNode *node) {
    if (!tracing()) return evalNode(node->a);
    noteUntracked();
    ++gTraceLevel;
    traceExprLine(gTraceLevel, node->a);
    Value value = evalNode(node->a);
    --gTraceLevel;
    traceValueLine(gTraceLevel + 1, value);
    return value;
}

Value evalConst(LeafNode *leaf) {
    switch (leaf->op) {
    case CK_AREG: return leaf->aux < kArgSlots ? gFrame->args[leaf->aux] : valErr();
    case CK_NUMBER: return numberConstValue(leaf);
    case CK_NIL: return valNil();
    default: return valErr();
    }
}

Value evalIdent(LeafNode *leaf) {
    if (!leaf->text) return gFrame->self ? valRef(gFrame->self) : valNil();
    noteName(leaf->text);
    Record *record = bindingRecord(leaf->text, globalScope());
    return record ? valRef(record) : valNil();
}

} // namespace

Locals *frameLocals(Frame *frame) {
    if (!frame->locals) {
        Locals *locals = gFreeLocals;
        if (locals) gFreeLocals = locals->nextFree;
        else locals = new (std::nothrow) Locals;
        if (!locals) return nullptr;
        for (Cell &cell : locals->cells) cellInit(&cell, nullptr, nullptr, false);
        frame->locals = locals;
    }
    return frame->locals;
}

namespace {

Value evalLocal(LeafNode *leaf) {
    Locals *locals = leaf->aux < kLocalRegisters ? frameLocals(gFrame) : nullptr;
    if (!locals) return valErr();
    Cell *cell = &locals->cells[leaf->aux];
    return gAssigning ? valCell(cell) : cellValue(cell);
}

Value dispatch(Node *node) {
    switch (node->kind) {
    case NK_ASSIGN: return evalAssign(static_cast<BinaryNode *>(node));
    case NK_BUILTIN: return evalBuiltin(static_cast<CallNode *>(node));
    case NK_INFIX: return evalInfix(static_cast<BinaryNode *>(node));
    case NK_TRACE: return evalTrace(static_cast<UnaryNode *>(node));
    case NK_COND: return evalCond(static_cast<TernaryNode *>(node));
    case NK_SEQUENCE: return evalSequence(static_cast<BinaryNode *>(node));
    case NK_CONST: return evalConst(static_cast<LeafNode *>(node));
    case NK_INDEX: return evalIndex(static_cast<BinaryNode *>(node));
    case NK_INCDEC: return evalIncDec(static_cast<UnaryNode *>(node));
    case NK_EXTERN: return valExtern(static_cast<LeafNode *>(node)->text);
    case NK_PARENS: {
        auto *parens = static_cast<UnaryNode *>(node);
        return parens->a->kind == NK_PARENS ? evalParensChain(parens) : evalNode(parens->a);
    }
    case NK_IDENT: return evalIdent(static_cast<LeafNode *>(node));
    case NK_SCAN: return evalScan(static_cast<TernaryNode *>(node));
    case NK_MEMBER: return evalMember(static_cast<MemberNode *>(node));
    case NK_SEQLIT: return valSeq(static_cast<SeqLitNode *>(node)->elements);
    case NK_STRING: return valString(static_cast<LeafNode *>(node)->text);
    case NK_PREFIX: {
        auto *prefix = static_cast<UnaryNode *>(node);
        return applyPrefix(Op(prefix->op), evalRead(prefix->a));
    }
    case NK_LREG: return evalLocal(static_cast<LeafNode *>(node));
    case NK_WHILE: return evalWhile(static_cast<BinaryNode *>(node));
    default: return valErr();
    }
}

} // namespace

Value evalNode(Node *node) {
    if (!node) return valNil();
    Value value;
    if (++gDepth > kMaxEvalDepth) {
        value = valErr();
        traceFailure(node);
        gTooDeep = true;
    } else {
        value = dispatch(node);
        if (value.kind == VK_ERR) traceFailure(node);
    }
    if (--gDepth == 0) gTooDeep = false;
    return value;
}

namespace {

// The value of an expression that needs no frame of its own: integer work on
// constants and arguments (eval_quick.h), and leaves that can neither fail
// nor call out. Most parameters of a database are such. False: the
// expression needs a frame.
bool frameFreeValue(Node *expr, Record *self, const Value *args, Value *out) {
    auto *leaf = static_cast<LeafNode *>(expr);
    switch (expr->kind) {
    case NK_STRING: *out = valString(leaf->text); return true;
    case NK_EXTERN: *out = valExtern(leaf->text); return true;
    case NK_SEQLIT: *out = valSeq(static_cast<SeqLitNode *>(expr)->elements); return true;
    case NK_IDENT:
        if (!leaf->text) {
            *out = self ? valRef(self) : valNil();
        } else {
            Record *record = bindingRecord(leaf->text, globalScope());
            *out = record ? valRef(record) : valNil();
        }
        return true;
    case NK_CONST:
    case NK_INFIX: return quickRead(expr, QuickScope{nullptr, args}, out);
    default: return false;
    }
}

// Computes `expr` in a new frame; by `code` when given and it can run.
COLD_FRAME Value evalInFrame(Node *expr, Record *self, const Value *args, const CompiledExpr *code) {
    if (!expr) return valNil();
    if (!gFrame) stepsRestart();
    else if (outOfSteps(expr)) return valErr();
    // Compiled code computes operators as quickly once a frame is there, and
    // does not try twice where the quick path gives up half-way.
    Value value;
    if ((!code || expr->kind != NK_INFIX) && frameFreeValue(expr, self, args ? args : kNoArgs, &value))
        return value;
    Frame frame;
    frame.root = expr;
    frame.self = self;
    frame.args = args ? args : kNoArgs;
    frame.locals = nullptr;
    frame.outer = gFrame;
    gFrame = &frame;
    bool savedAssigning = gAssigning;
    gAssigning = false;
    if (!code || !codeRun(code, &value)) value = evalNode(expr);
    gAssigning = savedAssigning;
    gFrame = frame.outer;
    // Past the step limit the whole evaluation yields err, even where a
    // sequence or an operator would have hidden the failed step.
    if (!gFrame && stepsExhausted()) value = valErr();
    if (frame.locals) {
        frame.locals->nextFree = gFreeLocals;
        gFreeLocals = frame.locals;
    }
    return value;
}

} // namespace

Value evalExpression(Node *expr, Record *self, const Value *args) {
    return evalInFrame(expr, self, args, nullptr);
}

Value evalProperty(Property *property, Record *self, const Value *args) {
    return evalInFrame(property->expr, self, args, codeOf(property));
}

Value cellCompute(Cell *cell, Record *owner) {
    cell->evaluating = 1;
    Value value = evalExpression(cell->expr, owner, nullptr);
    cell->evaluating = 0;
    return value;
}

void cellHold(Cell *cell, const Value &value) {
    cellStore(cell, value);
    if (value.kind == VK_STRING || value.kind == VK_EXTERN) valueRetain(value);
}

Value cellRead(Cell *cell, Record *owner) {
    noteRead(cell);
    Value value = cellValue(cell);
    if (value.kind == VK_REF && value.ref->removed) return valNil();   // a removed instance reads as nil
    if (value.kind != VK_NIL) return value;
    value = cellCompute(cell, owner);
    if (!cell->derived) cellHold(cell, value);
    return value;
}

Cell *cellOf(Record *owner, Field *field, Record **cellOwner) {
    Module *scope = recordScope(owner);
    if (!scope || owner->removed) return nullptr;
    Binding *binding = bindingFind(field->name.text, scope);
    if (!binding || binding->record != field) return nullptr;
    return cellAtSlot(owner, field, binding->slot, cellOwner);
}

bool evalBusy() { return gFrame != nullptr; }

void evalResetState() {
    gFrame = nullptr;
    gAssigning = false;
    gTargetOwner = nullptr;
    gTargetField = nullptr;
    gTraceLevel = 0;
    gDepth = 0;
}

} // namespace cdb
