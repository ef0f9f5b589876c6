// Model layer: the expression tree of property scripts.
// Node kinds are numbered as the evaluator's table numbers them. The parser
// builds trees with the constructors below; the evaluator and the printer
// read them. Nodes are charged to the current database.
#pragma once
#include <cstdint>

#include "lists.h"
#include "names.h"
#include "values.h"

namespace cdb {

enum NodeKind : uint8_t {
    NK_ASSIGN = 0,      // target, operator, value
    NK_BUILTIN = 1,     // name token, argument list
    NK_INFIX = 2,       // left, operator, right
    NK_TRACE = 3,       // "#" operand
    NK_COND = 4,        // condition, then-part, else-part (may be null)
    NK_SEQUENCE = 5,    // first "," second
    NK_CONST = 6,       // argument register, number, "err" or "nil"
    NK_INDEX = 7,       // sequence "[" index "]"
    NK_INCDEC = 8,      // operand, operator, prefix flag
    NK_EXTERN = 9,      // "@" name
    NK_PARENS = 10,     // "(" operand ")"
    NK_IDENT = 11,      // identifier, or "self" (no text)
    NK_SCAN = 12,       // local register node, collection, body
    NK_MEMBER = 13,     // object (null: self), name, argument list (null: none)
    NK_SEQLIT = 14,     // "{" elements "}"
    NK_STRING = 15,     // string constant
    NK_PREFIX = 16,     // "!" "~" "+" "-" operand
    NK_LREG = 17,       // "$a" to "$j"
    NK_WHILE = 18,      // condition, body
};

// Operators, as the tree stores them (the printer writes opText()).
enum Op : uint8_t {
    OP_NONE = 0,
    OP_ASSIGN, OP_ADD_ASSIGN, OP_SUB_ASSIGN, OP_MUL_ASSIGN, OP_DIV_ASSIGN,
    OP_MOD_ASSIGN, OP_AND_ASSIGN, OP_XOR_ASSIGN, OP_OR_ASSIGN, OP_SHL_ASSIGN,
    OP_SHR_ASSIGN,
    OP_OR, OP_AND,                       // "||" "&&"
    OP_BOR, OP_BXOR, OP_BAND,            // "|" "^" "&"
    OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE,
    OP_SHL, OP_SHR,
    OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD,
    OP_NOT, OP_BNOT,                     // "!" "~"
    OP_INC, OP_DEC,                      // "++" "--"
    OP_COUNT
};
const char *opText(Op op);
// For a compound assignment, the infix operator it applies ("+=" -> "+").
Op opOfCompound(Op op);

// Constant kinds (the `sub` of an NK_CONST leaf).
enum ConstKind : uint8_t { CK_AREG = 0, CK_NUMBER = 1, CK_ERR = 2, CK_NIL = 3 };

// Every node starts with this head (8 bytes).
struct Node {
    uint8_t kind;     // NodeKind
    uint8_t op;       // Op, or for leaves the ConstKind / token category
    uint16_t aux;     // prefix flag of NK_INCDEC; register number of leaves;
                      // the ValueKind of a number constant's value
    union {
        uint32_t line;       // line of the node's first token (0 when not known)
        uint32_t numberBits; // number constants: their value, converted once
    };                       // when read (int32 or float bits)
};

// Leaves: constants, extern, identifier, string, local register.
struct LeafNode : Node { Name *text; };       // text null for "self", "err", "nil",
                                              // and for numbers printed as "%d" of their value
struct UnaryNode : Node { Node *a; };         // trace, parens, prefix, incdec
struct BinaryNode : Node { Node *a; Node *b; };        // assign, infix, sequence, index, while
struct TernaryNode : Node { Node *a; Node *b; Node *c; };  // cond, scan
struct CallNode : Node { Name *name; ExprList *args; };   // built-in (args never null)
struct MemberNode : Node { Node *object; Name *name; ExprList *args; };  // object null: self
struct SeqLitNode : Node { ExprList *elements; };

// The value of a number constant (NK_CONST, CK_NUMBER), as convertNumber
// gave it when the node was made.
inline Value numberConstValue(const Node *node) {
    if (node->aux == VK_INT) return valInt(int32_t(node->numberBits));
    if (node->aux != VK_FLOAT) return valErr();
    float f;
    __builtin_memcpy(&f, &node->numberBits, sizeof f);
    return valFloat(f);
}

// Constructors the parser calls; each returns null when memory runs out
// (the database's out-of-memory flag is then set). A null operand where one
// is required also gives null, so failures pass upwards. `line` is the line
// of the first token.
Node *mkAssign(Node *target, Op op, Node *value);
Node *mkBuiltin(const Token &name, ExprList *args);          // args: empty list for "f()"
Node *mkInfix(Node *left, Op op, Node *right);
Node *mkTrace(Node *operand);
Node *mkCond(Node *cond, Node *thenPart, Node *elsePart);    // elsePart may be null
Node *mkSequence(Node *first, Node *second);
Node *mkConstArg(const Token &areg);                         // "$0" .. "$9" (token code = digit)
Node *mkConstNumber(const Token &number);
Node *mkConstInteger(int32_t value);                         // a plain decimal; no text kept
Node *mkConstErr(uint32_t line);
Node *mkConstNil(uint32_t line);
Node *mkIndex(Node *sequence, Node *index);
Node *mkIncDec(Node *operand, Op op, bool prefix);           // op OP_INC or OP_DEC
Node *mkExtern(const Token &name);
Node *mkParens(Node *operand);
Node *mkIdent(const Token &name);
Node *mkSelf(uint32_t line);
Node *mkScan(Node *localReg, Node *collection, Node *body);
Node *mkMember(Node *object, const Token &name, ExprList *args);  // args null: no parentheses
Node *mkSelfMember(const Token &name, ExprList *args);             // ".name" without an object
Node *mkSeqLit(ExprList *elements);
Node *mkString(const Token &text);
Node *mkPrefix(Op op, Node *operand);                        // OP_NOT OP_BNOT OP_ADD OP_SUB
Node *mkLocalReg(const Token &lreg);                         // "$a" .. "$j" (token code = 0..9)
Node *mkWhile(Node *cond, Node *body);

} // namespace cdb
