// Model layer: constructors of expression nodes (see expr.h).
// Nodes are charged to the current database; a null operand (a failed
// allocation below) gives a null node, so the parser sees the failure.
#include "expr.h"

#include <cstring>

#include "eval_ops.h"
#include "memory.h"

namespace cdb {
namespace {

// The mk functions turn tokens and finished subtrees into tree nodes, from the leaves up. Each
// tests its required parts before it allocates, so one null from a failed step passes up through
// the callers without extra checks; subtrees already built are not freed here. The helpers leaf,
// unary and binary fill the common shapes, and nodeNew sets the head of each node. The table below
// is indexed by Op, so its texts must stay in the order of that enum.
const char *const kOpTexts[OP_COUNT] = {
    "",   "=",  "+=", "-=", "*=", "/=", "%=", "&=", "^=", "|=", "<<=", ">>=",
    "||", "&&", "|",  "^",  "&",  "==", "!=", "<",  "<=", ">",  ">=",  "<<",
    ">>", "+",  "-",  "*",  "/",  "%",  "!",  "~",  "++", "--",
};

// Sets only the head. Constructors that leave text, object or op unset rely on the new node being
// zeroed, as dbAlloc does for its blocks.
template <typename T> T *nodeNew(NodeKind kind, uint32_t line) {
    T *node = dbNew<T>();
    if (!node) return nullptr;
    node->kind = kind;
    node->line = line;
    return node;
}

// A token without text counts as a failed step. `sub` goes into op: the ConstKind for NK_CONST,
// the token category otherwise. The token code goes into aux, where quickLocalCell reads it as a
// register index, so "$c" with code 2 selects locals[2].
LeafNode *leaf(NodeKind kind, const Token &token, uint8_t sub) {
    if (!token.text) return nullptr;
    LeafNode *node = nodeNew<LeafNode>(kind, token.line);
    if (!node) return nullptr;
    node->op = sub;
    node->aux = uint16_t(token.code);
    node->text = token.text;
    return node;
}

Node *unary(NodeKind kind, Op op, Node *a) {
    if (!a) return nullptr;
    UnaryNode *node = nodeNew<UnaryNode>(kind, a->line);
    if (!node) return nullptr;
    node->op = op;
    node->a = a;
    return node;
}

// Both operands are required, so a null on either side gives null even when the other side was
// built.
Node *binary(NodeKind kind, Op op, Node *a, Node *b) {
    if (!a || !b) return nullptr;
    BinaryNode *node = nodeNew<BinaryNode>(kind, a->line);
    if (!node) return nullptr;
    node->op = op;
    node->a = a;
    node->b = b;
    return node;
}

} // namespace

// The range test keeps a value of OP_COUNT or above from reading past the table.
const char *opText(Op op) { return op < OP_COUNT ? kOpTexts[op] : "???"; }

// Written as a switch because no single offset fits: OP_ADD_ASSIGN is 2 and OP_ADD is 25, but
// OP_AND_ASSIGN is 7 and OP_BAND is 16. "&=" and "|=" map to the bitwise operators, not to "&&"
// and "||". Plain "=" gives OP_NONE, so quickInt handles it before calling this.
Op opOfCompound(Op op) {
    switch (op) {
    case OP_ADD_ASSIGN: return OP_ADD;
    case OP_SUB_ASSIGN: return OP_SUB;
    case OP_MUL_ASSIGN: return OP_MUL;
    case OP_DIV_ASSIGN: return OP_DIV;
    case OP_MOD_ASSIGN: return OP_MOD;
    case OP_AND_ASSIGN: return OP_BAND;
    case OP_XOR_ASSIGN: return OP_BXOR;
    case OP_OR_ASSIGN: return OP_BOR;
    case OP_SHL_ASSIGN: return OP_SHL;
    case OP_SHR_ASSIGN: return OP_SHR;
    default: return OP_NONE;
    }
}

Node *mkAssign(Node *target, Op op, Node *value) { return binary(NK_ASSIGN, op, target, value); }
Node *mkInfix(Node *left, Op op, Node *right) { return binary(NK_INFIX, op, left, right); }
Node *mkSequence(Node *first, Node *second) { return binary(NK_SEQUENCE, OP_NONE, first, second); }
Node *mkIndex(Node *sequence, Node *index) { return binary(NK_INDEX, OP_NONE, sequence, index); }
Node *mkWhile(Node *cond, Node *body) { return binary(NK_WHILE, OP_NONE, cond, body); }
Node *mkTrace(Node *operand) { return unary(NK_TRACE, OP_NONE, operand); }
Node *mkParens(Node *operand) { return unary(NK_PARENS, OP_NONE, operand); }
Node *mkPrefix(Op op, Node *operand) { return unary(NK_PREFIX, op, operand); }

// aux tells the two forms apart: 1 for "++$a", 0 for "$a++".
Node *mkIncDec(Node *operand, Op op, bool prefix) {
    Node *node = unary(NK_INCDEC, op, operand);
    if (node) node->aux = prefix ? 1 : 0;
    return node;
}

// A call without arguments still needs an empty list; null here means that the list could not be
// made.
Node *mkBuiltin(const Token &name, ExprList *args) {
    if (!name.text || !args) return nullptr;
    CallNode *node = nodeNew<CallNode>(NK_BUILTIN, name.line);
    if (!node) return nullptr;
    node->name = name.text;
    node->args = args;
    return node;
}

// elsePart is not tested, because null is how a conditional without an else-part is stored.
Node *mkCond(Node *cond, Node *thenPart, Node *elsePart) {
    if (!cond || !thenPart) return nullptr;
    TernaryNode *node = nodeNew<TernaryNode>(NK_COND, cond->line);
    if (!node) return nullptr;
    node->a = cond;
    node->b = thenPart;
    node->c = elsePart;
    return node;
}

Node *mkScan(Node *localReg, Node *collection, Node *body) {
    if (!localReg || !collection || !body) return nullptr;
    TernaryNode *node = nodeNew<TernaryNode>(NK_SCAN, localReg->line);
    if (!node) return nullptr;
    node->a = localReg;
    node->b = collection;
    node->c = body;
    return node;
}

Node *mkConstArg(const Token &areg) { return leaf(NK_CONST, areg, CK_AREG); }
Node *mkConstNumber(const Token &number) {
    LeafNode *node = leaf(NK_CONST, number, CK_NUMBER);
    if (!node) return nullptr;
    // Converted here once, so that loops do not parse the text again.
    Value value = convertNumber(number.text->text);
    // Replaces the token code that leaf() put in aux; numberConstValue uses this kind to decide
    // how to read the bits.
    node->aux = value.kind;
    // Copies the bit pattern, since a cast would turn 1.5 into 1. numberBits shares its storage
    // with line, so it must be written after leaf() has set the line.
    if (value.kind == VK_FLOAT) std::memcpy(&node->numberBits, &value.f, sizeof value.f);
    else node->numberBits = uint32_t(value.i);
    return node;
}

// Stands for a number without a token, so text stays null. A negative value survives the unsigned
// field: -1 is kept as 0xFFFFFFFF and numberConstValue casts it back to -1.
Node *mkConstInteger(int32_t value) {
    LeafNode *node = nodeNew<LeafNode>(NK_CONST, 0);
    if (!node) return nullptr;
    node->op = CK_NUMBER;
    node->aux = VK_INT;
    node->numberBits = uint32_t(value);
    return node;
}

Node *mkConstErr(uint32_t line) {
    LeafNode *node = nodeNew<LeafNode>(NK_CONST, line);
    if (node) node->op = CK_ERR;
    return node;
}

Node *mkConstNil(uint32_t line) {
    LeafNode *node = nodeNew<LeafNode>(NK_CONST, line);
    if (node) node->op = CK_NIL;
    return node;
}

Node *mkExtern(const Token &name) { return leaf(NK_EXTERN, name, TC_IDENT); }
Node *mkIdent(const Token &name) { return leaf(NK_IDENT, name, TC_IDENT); }
Node *mkString(const Token &text) { return leaf(NK_STRING, text, TC_STRING); }
Node *mkLocalReg(const Token &lreg) { return leaf(NK_LREG, lreg, TC_LREG); }

Node *mkSelf(uint32_t line) { return nodeNew<LeafNode>(NK_IDENT, line); }

// A null object must fail here: stored in the node it would mean self, and a failed operand would
// silently become a different expression.
Node *mkMember(Node *object, const Token &name, ExprList *args) {
    if (!object || !name.text) return nullptr;
    MemberNode *node = nodeNew<MemberNode>(NK_MEMBER, object->line);
    if (!node) return nullptr;
    node->object = object;
    node->name = name.text;
    node->args = args;
    return node;
}

Node *mkSelfMember(const Token &name, ExprList *args) {
    if (!name.text) return nullptr;
    MemberNode *node = nodeNew<MemberNode>(NK_MEMBER, name.line);
    if (!node) return nullptr;
    node->name = name.text;
    node->args = args;
    return node;
}

// No token comes with the elements, so the line is given as 0, meaning not known.
Node *mkSeqLit(ExprList *elements) {
    if (!elements) return nullptr;
    SeqLitNode *node = nodeNew<SeqLitNode>(NK_SEQLIT, 0);
    if (node) node->elements = elements;
    return node;
}

} // namespace cdb
