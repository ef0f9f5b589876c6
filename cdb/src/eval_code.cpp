// Evaluator layer: property scripts compiled on their first call.
// A property's expression tree becomes a tree of code records, one per node,
// whose run functions compute the node as the tree walker (eval.cpp) does:
// the same values, the same failures traced in the same order, the same
// steps counted. What they save is the walker's bookkeeping: operands that
// are registers, arguments or integer constants are read in place, integer
// operators take their result at once, and parentheses cost nothing. The
// forms the code does not take (indexing, scan, traces, assignments to
// fields) are handed to the tree walker node by node. The code lives in the
// database's memory and goes with its reset.
#include <new>
#include <vector>

#include "bindings.h"
#include "builtins.h"
#include "convert.h"
#include "eval_internal.h"
#include "tracking.h"
#include "eval_ops.h"
#include "memory.h"

namespace cdb {
namespace {
struct Code;
}

struct CompiledExpr {
    const Code *root;
    uint16_t depth;        // the deepest code's level (kMaxCodeDepth + 1 at most)
    bool usesRegisters;    // the frame's registers must be there
};

namespace {

// Nodes deeper than this below a property's root are left to the tree
// walker, so that compiled code never nests deeper on the native stack than
// the depth it counts (a level of code takes far less than the walker's).
constexpr int kMaxCodeDepth = 64;

// What the code of one frame reads: the frame's registers, arguments and
// self, and the depth at which the frame's code started.
struct Exec {
    Cell *locals;        // null when the code uses no register
    const Value *args;   // kArgSlots values
    Record *self;
    int base;
};

using CodeRun = Value (*)(const Code *code, Exec &x);

// The code of one node.
struct Code {
    CodeRun run;
    Node *node;          // the node it computes (traced when its value is err)
    Node *paren;         // a pair of parentheses around the node, traced with it
    const Code *a;       // operands, in the node's order
    const Code *b;
    const Code *c;
    const Code *next;    // the next argument of a call
    Value constant;      // a leaf's value; for a call the argument count;
                         // for an increment its prefix flag
    uint16_t depth;      // the node's level below the frame's start (root: 1)
    uint8_t op;          // operator; for a compound assignment its infix operator
    uint8_t slot;        // register or argument number
};

// How an operand is read: by running its code, or in place.
enum Fetch : uint8_t { F_CODE, F_REG, F_ARG, F_INT };

// The node (and its parentheses) failed: traced as the walker traces it.
__attribute__((noinline, cold)) Value fail(const Code *code) {
    traceFailure(code->node);
    if (code->paren) traceFailure(code->paren);
    return valErr();
}

inline Value checked(const Code *code, const Value &value) {
    return __builtin_expect(value.kind == VK_ERR, 0) ? fail(code) : value;
}

template <Fetch F> __attribute__((always_inline)) inline Value fetch(const Code *operand, Exec &x) {
    if constexpr (F == F_INT) {
        return operand->constant;
    } else if constexpr (F == F_CODE) {
        return operand->run(operand, x);
    } else if constexpr (F == F_REG) {
        return checked(operand, cellValue(&x.locals[operand->slot]));
    } else {
        return checked(operand, x.args[operand->slot]);
    }
}

// Leaves.
Value runConstant(const Code *c, Exec &) { return checked(c, c->constant); }
Value runInteger(const Code *c, Exec &) { return c->constant; }
Value runRegister(const Code *c, Exec &x) { return fetch<F_REG>(c, x); }
Value runArgument(const Code *c, Exec &x) { return fetch<F_ARG>(c, x); }

Value runIdent(const Code *c, Exec &x) {
    Name *name = static_cast<LeafNode *>(c->node)->text;
    if (!name) return x.self ? valRef(x.self) : valNil();
    noteName(name);
    Record *record = bindingRecord(name, globalScope());
    return record ? valRef(record) : valNil();
}

// Infix operators other than "&&" and "||".
template <Fetch L, Fetch R> Value runInfix(const Code *c, Exec &x) {
    Value left = fetch<L>(c->a, x);
    Value right = fetch<R>(c->b, x);
    int32_t result;
    if (left.kind == VK_INT && right.kind == VK_INT && integerOp(Op(c->op), left.i, right.i, &result))
        return valInt(result);
    return checked(c, applyInfix(Op(c->op), left, right));
}

// "&&" and "||", with their short-circuits.
template <Fetch L, Fetch R> Value runLogical(const Code *c, Exec &x) {
    Value left = fetch<L>(c->a, x);
    if (left.kind == VK_INT && (c->op == OP_AND ? left.i == 0 : left.i != 0)) return left;
    Value right = fetch<R>(c->b, x);
    return checked(c, applyInfix(Op(c->op), left, right));
}

Value runPrefix(const Code *c, Exec &x) {
    return checked(c, applyPrefix(Op(c->op), c->a->run(c->a, x)));
}

// A second pair of parentheses (the first is folded into its operand).
Value runParens(const Code *c, Exec &x) { return checked(c, c->a->run(c->a, x)); }

Value runSequence(const Code *c, Exec &x) {
    c->a->run(c->a, x);
    return checked(c, c->b->run(c->b, x));
}

Value runCond(const Code *c, Exec &x) {
    Value cond = c->a->run(c->a, x);
    if (cond.kind != VK_INT) return fail(c);
    const Code *part = cond.i != 0 ? c->b : c->c;
    return part ? checked(c, part->run(part, x)) : valInt(0);
}

Value runWhile(const Code *c, Exec &x) {
    for (;;) {
        if (outOfSteps(c->node)) break;
        Value cond = c->a->run(c->a, x);
        if (cond.kind != VK_INT) break;
        if (cond.i == 0) return valInt(0);
        if (c->b->run(c->b, x).kind == VK_ERR) break;
    }
    return fail(c);
}

// "$r = value": the register takes the value, err and nil included.
template <Fetch V> Value runSetRegister(const Code *c, Exec &x) {
    Value value = fetch<V>(c->b, x);
    cellStore(&x.locals[c->slot], value);
    if (value.kind == VK_STRING || value.kind == VK_EXTERN) valueRetain(value);
    return checked(c, value);
}

// "$r op= value": both integers, else err (a register holding err is traced
// as the walker's read of it is).
template <Fetch V> Value runUpdateRegister(const Code *c, Exec &x) {
    Value value = fetch<V>(c->b, x);
    Cell *cell = &x.locals[c->slot];
    int32_t result;
    if (cell->kind == VK_INT && value.kind == VK_INT) {
        if (!integerOp(Op(c->op), cell->payload.i, value.i, &result)) return fail(c);
        cellStore(cell, valInt(result));
        return valInt(result);
    }
    if (cell->kind == VK_ERR) fail(c->a);
    return fail(c);
}

// "++" and "--" on a register.
Value runStepRegister(const Code *c, Exec &x) {
    Cell *cell = &x.locals[c->slot];
    if (cell->kind != VK_INT) return fail(c);
    int32_t current = cell->payload.i;
    int32_t next = int32_t(uint32_t(current) + (c->op == OP_INC ? 1u : 0xFFFFFFFFu));
    cellStore(cell, valInt(next));
    return valInt(c->constant.i ? next : current);
}

// Slot 0 the number of argument expressions; slots 1-9 the values of the
// first nine (the only ones compiled).
void fillArgs(const Code *call, Exec &x, Value *argv) {
    argv[0] = call->constant;
    int slot = 1;
    for (const Code *arg = call->b; arg; arg = arg->next) argv[slot++] = arg->run(arg, x);
    while (slot < kArgSlots) argv[slot++] = valNil();
}

// A property reached by a member: not while it runs further up (err, and
// the flag is cleared); the flag is set before the arguments are computed.
__attribute__((noinline)) Value callProperty(Property *property, Record *self, const Code *call, Exec &x) {
    if (property->active) {
        property->active = 0;
        return valErr();
    }
    property->active = 1;
    Value argv[kArgSlots];
    fillArgs(call, x, argv);
    gDepth = x.base + call->depth;
    Value result = evalProperty(property, self, argv);
    property->active = 0;
    return result;
}

inline Value memberValue(const Code *c, const Value &object, Exec &x) {
    if (object.kind != VK_REF || object.ref->removed) return valErr();
    Module *scope = recordScope(object.ref);
    if (!scope) return valErr();
    Binding *binding = bindingFind(static_cast<MemberNode *>(c->node)->name, scope);
    if (!binding) return valNil();
    Record *record = binding->record;
    if (record->kind == RK_FIELD) {
        gDepth = x.base + c->depth;
        return fieldAccess(object.ref, static_cast<Field *>(record), binding->slot);
    }
    if (record->kind == RK_PROPERTY) return callProperty(static_cast<Property *>(record), object.ref, c, x);
    return valErr();
}

Value runMember(const Code *c, Exec &x) {
    Value object = c->a ? c->a->run(c->a, x) : x.self ? valRef(x.self) : valNil();
    return checked(c, memberValue(c, object, x));
}

__attribute__((noinline)) Value runBuiltin(const Code *c, Exec &x) {
    Value argv[kArgSlots];
    fillArgs(c, x, argv);
    BuiltinFxn fxn = builtinFind(static_cast<CallNode *>(c->node)->name->text);
    gDepth = x.base + c->depth;
    return checked(c, fxn ? fxn(argv) : valErr());
}

// A node the code does not take: the tree walker computes it (and traces
// its failures) at the level the node has.
Value runTree(const Code *c, Exec &x) {
    gDepth = x.base + c->depth - 1;
    Value value = evalNode(c->node);
    if (value.kind == VK_ERR && c->paren) traceFailure(c->paren);
    return value;
}

// The run functions of an operator, by how its operands are read.
#define ORV_BY_FETCH(fn)                                                              \
    {                                                                                 \
        {fn<F_CODE, F_CODE>, fn<F_CODE, F_REG>, fn<F_CODE, F_ARG>, fn<F_CODE, F_INT>}, \
        {fn<F_REG, F_CODE>, fn<F_REG, F_REG>, fn<F_REG, F_ARG>, fn<F_REG, F_INT>},     \
        {fn<F_ARG, F_CODE>, fn<F_ARG, F_REG>, fn<F_ARG, F_ARG>, fn<F_ARG, F_INT>},     \
        {fn<F_INT, F_CODE>, fn<F_INT, F_REG>, fn<F_INT, F_ARG>, fn<F_INT, F_INT>},     \
    }
const CodeRun kInfixRuns[4][4] = ORV_BY_FETCH(runInfix);
const CodeRun kLogicalRuns[4][4] = ORV_BY_FETCH(runLogical);
#undef ORV_BY_FETCH
const CodeRun kSetRuns[4] = {runSetRegister<F_CODE>, runSetRegister<F_REG>, runSetRegister<F_ARG>,
                             runSetRegister<F_INT>};
const CodeRun kUpdateRuns[4] = {runUpdateRegister<F_CODE>, runUpdateRegister<F_REG>,
                                runUpdateRegister<F_ARG>, runUpdateRegister<F_INT>};

// Builds the code of one expression: first as drafts whose links are
// indices, then copied into one block of the database's memory.
class Compiler {
public:
    // The compiled expression, or null (no memory).
    CompiledExpr *compile(Node *root);

private:
    struct Draft {
        Code code;
        int a = -1, b = -1, c = -1, next = -1;
    };
    std::vector<Draft> drafts_;
    int deepest_ = 0;
    bool usesRegisters_ = false;

    int add(CodeRun run, Node *node, int depth) {
        Draft draft{};
        draft.code.run = run;
        draft.code.node = node;
        draft.code.depth = uint16_t(depth);
        if (depth > deepest_) deepest_ = depth;
        drafts_.push_back(draft);
        return int(drafts_.size()) - 1;
    }
    Fetch fetchOf(int index) const {
        CodeRun run = drafts_[size_t(index)].code.run;
        if (run == runRegister) return F_REG;
        if (run == runArgument) return F_ARG;
        if (run == runInteger) return F_INT;
        return F_CODE;
    }
    static bool isRegister(const Node *node) { return node->kind == NK_LREG && node->aux < kLocalRegisters; }

    int node(Node *node, int depth);
    int leaf(Node *node, int depth);
    int parens(UnaryNode *node, int depth);
    int assign(BinaryNode *node, int depth);
    int call(Node *node, ExprList *args, CodeRun run, int depth);
};

int Compiler::leaf(Node *node, int depth) {
    switch (node->kind) {
    case NK_CONST:
        if (node->op == CK_AREG && node->aux < kArgSlots) {
            int index = add(runArgument, node, depth);
            drafts_[size_t(index)].code.slot = uint8_t(node->aux);
            return index;
        } else {
            Value value = node->op == CK_NUMBER ? numberConstValue(node) : node->op == CK_NIL ? valNil() : valErr();
            int index = add(value.kind == VK_INT ? runInteger : runConstant, node, depth);
            drafts_[size_t(index)].code.constant = value;
            return index;
        }
    case NK_LREG: {
        usesRegisters_ = true;
        int index = add(runRegister, node, depth);
        drafts_[size_t(index)].code.slot = uint8_t(node->aux);
        return index;
    }
    case NK_STRING:
    case NK_EXTERN:
    case NK_SEQLIT: {
        int index = add(runConstant, node, depth);
        Value &value = drafts_[size_t(index)].code.constant;
        if (node->kind == NK_SEQLIT) value = valSeq(static_cast<SeqLitNode *>(node)->elements);
        else if (node->kind == NK_STRING) value = valString(static_cast<LeafNode *>(node)->text);
        else value = valExtern(static_cast<LeafNode *>(node)->text);
        return index;
    }
    default: return add(runIdent, node, depth);
    }
}

// The first pair of parentheses is folded into the operand's code.
int Compiler::parens(UnaryNode *node, int depth) {
    int inner = this->node(node->a, depth + 1);
    if (!drafts_[size_t(inner)].code.paren) {
        drafts_[size_t(inner)].code.paren = node;
        return inner;
    }
    int index = add(runParens, node, depth);
    drafts_[size_t(index)].a = inner;
    return index;
}

// Assignments to registers; to anything else the walker's.
int Compiler::assign(BinaryNode *node, int depth) {
    if (!isRegister(node->a)) return add(runTree, node, depth);
    int target = this->node(node->a, depth + 1);
    int value = this->node(node->b, depth + 1);
    bool plain = node->op == OP_ASSIGN;
    int index = add((plain ? kSetRuns : kUpdateRuns)[fetchOf(value)], node, depth);
    Draft &draft = drafts_[size_t(index)];
    draft.code.op = plain ? uint8_t(OP_ASSIGN) : uint8_t(opOfCompound(Op(node->op)));
    draft.code.slot = uint8_t(node->a->aux);
    draft.a = target;
    draft.b = value;
    return index;
}

// A member or built-in call: the object (members) and the first nine
// argument expressions, chained; the count of all of them.
int Compiler::call(Node *node, ExprList *args, CodeRun run, int depth) {
    int object = -1;
    if (node->kind == NK_MEMBER) {
        Node *objectNode = static_cast<MemberNode *>(node)->object;
        if (objectNode) object = this->node(objectNode, depth + 1);
    }
    int first = -1, last = -1, count = 1;
    for (ExprCell *cell = args ? args->first : nullptr; cell && count < kArgSlots; cell = cell->next, ++count) {
        int arg = this->node(cell->node, depth + 1);
        if (last < 0) first = arg;
        else drafts_[size_t(last)].next = arg;
        last = arg;
    }
    int index = add(run, node, depth);
    Draft &draft = drafts_[size_t(index)];
    draft.a = object;
    draft.b = first;
    draft.code.constant = valInt(args ? int32_t(args->count) : 0);
    return index;
}

int Compiler::node(Node *node, int depth) {
    if (depth > kMaxCodeDepth) return add(runTree, node, depth);
    switch (node->kind) {
    case NK_CONST:
    case NK_LREG:
    case NK_STRING:
    case NK_EXTERN:
    case NK_SEQLIT:
    case NK_IDENT:
        if (node->kind == NK_LREG && !isRegister(node)) return add(runTree, node, depth);
        return leaf(node, depth);
    case NK_PARENS: return parens(static_cast<UnaryNode *>(node), depth);
    case NK_ASSIGN: return assign(static_cast<BinaryNode *>(node), depth);
    case NK_INCDEC: {
        auto *step = static_cast<UnaryNode *>(node);
        if (!isRegister(step->a)) return add(runTree, node, depth);
        usesRegisters_ = true;
        int index = add(runStepRegister, node, depth);
        Draft &draft = drafts_[size_t(index)];
        draft.code.op = node->op;
        draft.code.slot = uint8_t(step->a->aux);
        draft.code.constant = valInt(node->aux ? 1 : 0);
        return index;
    }
    case NK_MEMBER: return call(node, static_cast<MemberNode *>(node)->args, runMember, depth);
    case NK_BUILTIN: return call(node, static_cast<CallNode *>(node)->args, runBuiltin, depth);
    case NK_PREFIX: {
        int operand = this->node(static_cast<UnaryNode *>(node)->a, depth + 1);
        int index = add(runPrefix, node, depth);
        drafts_[size_t(index)].code.op = node->op;
        drafts_[size_t(index)].a = operand;
        return index;
    }
    case NK_INFIX:
    case NK_SEQUENCE:
    case NK_WHILE: {
        auto *binary = static_cast<BinaryNode *>(node);
        int left = this->node(binary->a, depth + 1);
        int right = this->node(binary->b, depth + 1);
        CodeRun run = node->kind == NK_SEQUENCE ? runSequence
                      : node->kind == NK_WHILE  ? runWhile
                      : node->op == OP_AND || node->op == OP_OR ? kLogicalRuns[fetchOf(left)][fetchOf(right)]
                                                                : kInfixRuns[fetchOf(left)][fetchOf(right)];
        int index = add(run, node, depth);
        drafts_[size_t(index)].code.op = node->op;
        drafts_[size_t(index)].a = left;
        drafts_[size_t(index)].b = right;
        return index;
    }
    case NK_COND: {
        auto *cond = static_cast<TernaryNode *>(node);
        int test = this->node(cond->a, depth + 1);
        int thenPart = this->node(cond->b, depth + 1);
        int elsePart = cond->c ? this->node(cond->c, depth + 1) : -1;
        int index = add(runCond, node, depth);
        drafts_[size_t(index)].a = test;
        drafts_[size_t(index)].b = thenPart;
        drafts_[size_t(index)].c = elsePart;
        return index;
    }
    default: return add(runTree, node, depth);   // indexing, scan, trace
    }
}

CompiledExpr *Compiler::compile(Node *root) {
    int rootIndex = node(root, 1);
    size_t count = drafts_.size();
    auto *block = static_cast<char *>(dbAlloc(sizeof(CompiledExpr) + sizeof(Code) * count));
    if (!block) return nullptr;
    auto *compiled = reinterpret_cast<CompiledExpr *>(block);
    auto *codes = reinterpret_cast<Code *>(block + sizeof(CompiledExpr));
    auto link = [codes](int index) -> const Code * { return index < 0 ? nullptr : &codes[index]; };
    for (size_t i = 0; i < count; ++i) {
        const Draft &draft = drafts_[i];
        codes[i] = draft.code;
        codes[i].a = link(draft.a);
        codes[i].b = link(draft.b);
        codes[i].c = link(draft.c);
        codes[i].next = link(draft.next);
    }
    compiled->root = &codes[rootIndex];
    compiled->depth = uint16_t(deepest_);
    compiled->usesRegisters = usesRegisters_;
    return compiled;
}

// Marks a property whose expression could not be compiled (no memory): the
// tree walker computes it from then on.
CompiledExpr gNotCompiled{};

bool gCodeEnabled = true;   // tests only switch it off

} // namespace

void codeSetEnabled(bool on) { gCodeEnabled = on; }

CompiledExpr *codeOf(Property *property) {
    if (!gCodeEnabled) return nullptr;
    if (!property->code) {
        Db *db = currentDb();
        uint8_t wasOutOfMemory = db ? db->outOfMemory : 0;
        CompiledExpr *compiled = nullptr;
        if (db && property->expr) {
            try {
                compiled = Compiler().compile(property->expr);
            } catch (const std::bad_alloc &) {
                compiled = nullptr;
            }
        }
        // Going without code is not a failure of the caller's operation.
        if (db) db->outOfMemory = wasOutOfMemory;
        property->code = compiled ? compiled : &gNotCompiled;
    }
    return property->code == &gNotCompiled ? nullptr : property->code;
}

bool codeRun(const CompiledExpr *code, Value *out) {
    int base = gDepth;
    if (base + code->depth > kMaxEvalDepth) return false;
    Cell *locals = nullptr;
    if (code->usesRegisters) {
        Locals *frameCells = frameLocals(gFrame);
        if (!frameCells) return false;
        locals = frameCells->cells;
    }
    Exec x{locals, gFrame->args, gFrame->self, base};
    *out = code->root->run(code->root, x);
    gDepth = base;
    if (base == 0) gTooDeep = false;
    return true;
}

} // namespace cdb
