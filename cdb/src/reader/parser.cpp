// Reader layer: the hand-written parser of .cdb files (see parser.h).
// Declarations by recursive descent (they nest three deep at most);
// expressions on an explicit stack of the constructs still open, so no input
// reaches deep into the native stack. Builds through the builder and the
// model's constructors; every message goes through reportSyntax.
//
// Where an LALR(1) parser of the grammar reduces without looking at the next
// token (after the last token of a leaf, a call, a bracket, a postfix
// operator, a declaration's head and its end), this one builds at once;
// everywhere else it reads the next token first, as that parser must. Each
// shift and each reduction also moves the count of states such a parser
// would hold (`states_`), which is what the stack limit applies to.
#include "parser.h"

#include <cstring>

#include "builder.h"
#include "declare.h"
#include "gs.h"
#include "scanner.h"

namespace cdb {
namespace {

// Operator precedence, from the loosest binding to the tightest. Every
// level groups to the left but the assignments and "?" ":".
enum Level : uint8_t {
    L_NONE = 0,      // no operator
    L_ASSIGN = 2,    // "=" "+=" ... (to the right)
    L_COND,          // "?" ":" (to the right)
    L_OROR,
    L_ANDAND,
    L_BOR,
    L_BXOR,
    L_BAND,
    L_EQUALITY,
    L_RELATION,
    L_SHIFT,
    L_ADDITIVE,
    L_MULTIPLICATIVE,
    L_PREFIX,        // prefix "!" "~" "+" "-" "++" "--"
    L_POSTFIX,       // postfix "++" "--", "[", "."
    L_TRACE,         // prefix "#"
};

bool groupsRight(uint8_t level) { return level == L_ASSIGN || level == L_COND; }

// The level of a token after an operand, and the Op of an infix operator.
struct InfixOperator {
    uint8_t level;
    Op op;
};
InfixOperator infixOf(int token, const TokenValue &value) {
    switch (token) {
    case '=': return {L_ASSIGN, OP_ASSIGN};
    case T_ASSIGNOP: return {L_ASSIGN, Op(value.tok.code)};
    case '?': return {L_COND, OP_NONE};
    case T_OROR: return {L_OROR, OP_OR};
    case T_ANDAND: return {L_ANDAND, OP_AND};
    case '|': return {L_BOR, OP_BOR};
    case '^': return {L_BXOR, OP_BXOR};
    case '&': return {L_BAND, OP_BAND};
    case T_EQ: return {L_EQUALITY, OP_EQ};
    case T_NE: return {L_EQUALITY, OP_NE};
    case '<': return {L_RELATION, OP_LT};
    case T_LE: return {L_RELATION, OP_LE};
    case '>': return {L_RELATION, OP_GT};
    case T_GE: return {L_RELATION, OP_GE};
    case T_SHL: return {L_SHIFT, OP_SHL};
    case T_SHR: return {L_SHIFT, OP_SHR};
    case '+': return {L_ADDITIVE, OP_ADD};
    case '-': return {L_ADDITIVE, OP_SUB};
    case '*': return {L_MULTIPLICATIVE, OP_MUL};
    case '/': return {L_MULTIPLICATIVE, OP_DIV};
    case '%': return {L_MULTIPLICATIVE, OP_MOD};
    default: return {L_NONE, OP_NONE};
    }
}

enum FrameKind : uint8_t {
    // Constructs that hold an expression until their closing token.
    F_TOP,          // a declaration's expression: ends at a token that cannot go on with it
    F_PAREN,        // '(' expr ')'
    F_INDEX,        // aexpr '[' expr ']'                       a: the sequence
    F_COND_MIDDLE,  // aexpr '?' expr ':'                       a: the condition
    F_IF_COND,      // "if" expr '{'
    F_IF_THEN,      // "if" expr '{' expr '}'                   a: the condition
    F_IF_ELSE,      // "if" expr '{' expr '}' "else" '{' expr '}'   a, b: condition, then-part
    F_WHILE_COND,   // "while" expr '{'
    F_WHILE_BODY,   // "while" expr '{' expr '}'                a: the condition
    F_SCAN_WHAT,    // "scan" '(' LREG ';' expr ')'             tok: the register
    F_SCAN_BODY,    // "scan" ( ... ) '{' expr '}'              a: what is scanned
    F_ARGS,         // an argument list to ')', or to '}' of a sequence literal
    // Operators waiting for their right operand.
    F_SEQUENCE,     // expr ',' . aexpr                         a: the left part
    F_BINARY,       // aexpr OP . aexpr (assignments too)       a: the left operand
    F_COND_ELSE,    // aexpr '?' expr ':' . aexpr               a, b: condition, then-part
    F_PREFIX,       // OP . aexpr ("++" and "--" too)
    F_TRACE,        // '#' . aexpr
};

// Whose argument list an F_ARGS frame holds.
enum ArgsOwner : uint8_t { A_BUILTIN, A_SEQLIT, A_MEMBER, A_SELF_MEMBER };

struct Frame {
    uint8_t kind;
    uint8_t op;        // F_BINARY, F_PREFIX: the Op; F_ARGS: the ArgsOwner
    uint8_t level;     // operators: their Level (F_SEQUENCE and constructs: L_NONE)
    bool assign;       // F_BINARY of an assignment
    ExprValue a;
    ExprValue b;
    ArgsValue args;    // F_ARGS: the list so far (null before its first member)
    Token tok;         // F_ARGS: the built-in's or the member's name; F_SCAN_*: the register
};

uint32_t deeper(uint32_t a, uint32_t b) { return (a > b ? a : b) + 1; }

bool startsOperand(int token) {
    switch (token) {
    case T_NAME: case T_SELF: case '@': case T_AREG: case T_LREG: case T_NUMBER: case T_INTEGER:
    case T_STRING: case T_ERR: case T_NIL: case T_BUILTIN: case '(': case '{': case T_IF:
    case T_WHILE: case T_SCAN: case '!': case '~': case '+': case '-': case T_INC: case T_DEC:
    case '.': case '#':
        return true;
    default:
        return false;
    }
}

class Parser {
public:
    explicit Parser(ReaderState *rs) : rs_(rs) {}
    ~Parser() {
        if (frames_ != initialFrames_) GS_free(frames_);
    }
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    bool database();

private:
    // Tokens and the state count.
    int peek() {
        if (look_ < 0) look_ = scanToken(rs_, &value_);
        return look_;
    }
    bool shift() {
        look_ = -1;
        return push();
    }
    bool push();
    void reduce(int symbols) { states_ -= symbols - 1; }
    bool error() {
        reportSyntax(rs_, "parse error");
        return false;
    }
    bool check(bool ok) {
        if (!ok) builderFailed(rs_);
        return ok;
    }
    bool expect(int token) { return peek() == token ? shift() : error(); }
    bool name(Token *out) {
        if (peek() != T_NAME) return error();
        *out = value_.tok;
        return shift();
    }

    // Declarations.
    bool moduleDecl();
    bool fieldDecl();
    bool propDecl(Property **out);
    bool instanceDecl();

    // Expressions.
    bool expression(ExprValue *out, const ExprValue *first = nullptr);
    bool paramValue(ExprValue *out);
    bool operand(ExprValue *out, bool *complete);
    bool openArgs(uint8_t owner, const Token &tok, const ExprValue &object, ExprValue *out, bool *complete);
    bool closeArgs(ExprValue *out);
    bool reduceFrame(ExprValue *cur);
    bool reduceTo(uint8_t level, ExprValue *cur);
    bool closeConstruct(ExprValue *cur, bool *done, bool *complete);
    Frame &top() { return frames_[frameCount_ - 1]; }
    Frame &pushFrame(uint8_t kind) {
        Frame &f = frames_[frameCount_++];
        f = Frame{};
        f.kind = kind;
        return f;
    }

    ReaderState *rs_;
    int look_ = -1;          // the token read ahead; -1: none
    TokenValue value_{};     // its value
    int states_ = 1;         // what an LALR(1) parser would hold: its start state
    int capacity_ = kParserStackStart;
    Frame initialFrames_[kParserStackStart];
    Frame *frames_ = initialFrames_;   // never more than states_
    int frameCount_ = 0;
};

// One more state. The room for them grows as the grammar's parser would
// grow its stack (from 200, doubling, to kParserStackLimit), and the frames
// live in that room; past the limit, or without memory to grow, the input
// is refused.
bool Parser::push() {
    if (++states_ < capacity_) return true;
    if (capacity_ >= kParserStackLimit) {
        reportSyntax(rs_, "parser stack overflow");
        return false;
    }
    int grown = capacity_ * 2 > kParserStackLimit ? kParserStackLimit : capacity_ * 2;
    auto *frames = static_cast<Frame *>(GS_alloc(sizeof(Frame) * size_t(grown)));
    if (!frames) {
        rs_->db->outOfMemory = 1;
        reportSyntax(rs_, "parser stack overflow");
        return false;
    }
    std::memcpy(static_cast<void *>(frames), frames_, sizeof(Frame) * size_t(frameCount_));
    if (frames_ != initialFrames_) GS_free(frames_);
    frames_ = frames;
    capacity_ = grown;
    return true;
}

bool Parser::database() {
    for (bool first = true;; first = false) {
        int token = peek();
        if (token == T_END && !first) return true;
        if (token == T_TYPE || token == T_CLASS) {
            if (!moduleDecl()) return false;
        } else if (token == T_OBJECT) {
            if (!instanceDecl()) return false;
        } else {
            return error();
        }
        reduce(first ? 1 : 2);   // database: declaration | database declaration
    }
}

bool Parser::moduleDecl() {
    bool isClass = peek() == T_CLASS;
    Token moduleName;
    if (!shift() || !name(&moduleName)) return false;
    reduce(2);   // module_head
    if (!check(builderBeginModule(rs_, moduleName, isClass)) || !expect('{')) return false;
    for (bool first = true;; first = false) {
        int token = peek();
        if (token == '}' && !first) break;
        if (token == T_GLOBAL || token == T_INST) {
            if (!fieldDecl()) return false;
        } else if (token == T_PROP) {
            Property *property = nullptr;
            if (!propDecl(&property) || !check(builderModuleProperty(rs_, property))) return false;
        } else if (token == T_ISA) {
            Token className;
            if (!shift() || !name(&className)) return false;
            reduce(2);   // member: "isa" NAME
            if (!check(builderIsa(rs_, className))) return false;
        } else {
            return error();
        }
        reduce(first ? 1 : 2);   // members
    }
    if (!shift()) return false;
    reduce(4);   // module_decl
    declareRecord(rs_, rs_->module);
    return true;
}

bool Parser::fieldDecl() {
    bool isGlobal = peek() == T_GLOBAL;
    Token fieldName;
    if (!shift() || !name(&fieldName)) return false;
    ExprValue value{nullptr, 0};
    bool derived = false;
    if (peek() == T_COLONCOLON) {
        if (!shift()) return false;
        if (peek() == '=') {
            if (!shift()) return false;
            derived = true;
        }
        if (!expression(&value)) return false;
        reduce(derived ? 3 : 2);   // field_default
    } else if (!push()) {        // field_default: empty
        return false;
    }
    reduce(3);   // field_head
    if (!check(builderField(rs_, fieldName, isGlobal, value.node, derived))) return false;
    if (peek() == '{') {
        if (!shift()) return false;
        for (bool first = true;; first = false) {
            if (peek() != T_PROP) return error();
            Property *property = nullptr;
            if (!propDecl(&property)) return false;
            reduce(first ? 1 : 2);   // field_prop_list
            if (!check(builderFieldProperty(rs_, property))) return false;
            if (peek() == '}') break;
        }
        if (!shift()) return false;
        reduce(3);   // field_props: '{' field_prop_list '}'
    } else if (!push()) {   // field_props: empty
        return false;
    }
    reduce(2);   // field_decl
    return true;
}

bool Parser::propDecl(Property **out) {
    Token propName;
    ExprValue value;
    if (!shift() || !name(&propName) || !expect(T_COLONCOLON) || !expression(&value)) return false;
    reduce(4);   // prop_decl
    *out = propertyNew(propName, value.node);
    return check(*out != nullptr);
}

bool Parser::instanceDecl() {
    Token instanceName, moduleName;
    if (!shift() || !name(&instanceName) || !expect(T_COLONCOLON) || !name(&moduleName)) return false;
    reduce(4);   // instance_head
    if (!check(builderBeginInstance(rs_, instanceName, moduleName)) || !expect('{')) return false;
    if (!push()) return false;   // params: empty
    while (peek() != '}') {
        if (peek() != T_PARAM) return error();
        Token paramName;
        ExprValue value;
        if (!shift() || !name(&paramName) || !expect(T_COLONCOLON) || !paramValue(&value)) return false;
        reduce(4);   // param
        if (!check(builderParam(rs_, paramName, value.node))) return false;
        reduce(2);   // params: params param
    }
    if (!shift()) return false;
    reduce(4);   // instance_decl
    if (!check(builderEndInstance(rs_))) return false;
    declareRecord(rs_, rs_->instance);
    return true;
}

// Reads what may begin an operand. A leaf (or a construct that ends in the
// same step) completes one; an opening token or a prefix operator pushes a
// frame, and another operand is wanted.
bool Parser::operand(ExprValue *out, bool *complete) {
    int token = peek();
    Token tok = value_.tok;
    int32_t integer = value_.integer;
    *complete = true;
    switch (token) {
    case T_NAME: return shift() && builderNode(rs_, out, builderLeaf(rs_, NK_IDENT, tok), 1);
    case T_SELF: return shift() && builderNode(rs_, out, mkSelf(tok.line), 1);
    case T_AREG: return shift() && builderNode(rs_, out, mkConstArg(tok), 1);
    case T_LREG: return shift() && builderNode(rs_, out, mkLocalReg(tok), 1);
    case T_NUMBER: return shift() && builderNode(rs_, out, mkConstNumber(tok), 1);
    case T_INTEGER: return shift() && builderNode(rs_, out, builderInteger(rs_, integer), 1);
    case T_STRING: return shift() && builderNode(rs_, out, builderLeaf(rs_, NK_STRING, tok), 1);
    case T_ERR: return shift() && builderNode(rs_, out, mkConstErr(tok.line), 1);
    case T_NIL: return shift() && builderNode(rs_, out, mkConstNil(tok.line), 1);
    case '@': {
        Token externName;
        if (!shift() || !name(&externName)) return false;
        reduce(2);
        return check(externNoteFileUse(externName)) &&
               builderNode(rs_, out, builderLeaf(rs_, NK_EXTERN, externName), 1);
    }
    case '.': {
        Token member;
        if (!shift() || !name(&member)) return false;
        if (peek() == '(') return shift() && openArgs(A_SELF_MEMBER, member, ExprValue{}, out, complete);
        reduce(2);   // '.' NAME, decided on the token after it
        return builderNode(rs_, out, mkSelfMember(member, nullptr), 1);
    }
    case T_BUILTIN:
        if (!shift() || !expect('(')) return false;
        return openArgs(A_BUILTIN, tok, ExprValue{}, out, complete);
    case '{':
        if (!shift()) return false;
        return openArgs(A_SEQLIT, tok, ExprValue{}, out, complete);
    case '(':
    case T_IF:
    case T_WHILE:
        *complete = false;
        if (!shift()) return false;
        pushFrame(token == '(' ? F_PAREN : token == T_IF ? F_IF_COND : F_WHILE_COND);
        return true;
    case T_SCAN: {
        *complete = false;
        if (!shift() || !expect('(')) return false;
        if (peek() != T_LREG) return error();
        Token reg = value_.tok;
        if (!shift() || !expect(';')) return false;
        pushFrame(F_SCAN_WHAT).tok = reg;
        return true;
    }
    case '!':
    case '~':
    case '+':
    case '-':
    case T_INC:
    case T_DEC: {
        *complete = false;
        if (!shift()) return false;
        Frame &f = pushFrame(F_PREFIX);
        f.level = L_PREFIX;
        f.op = token == '!' ? OP_NOT : token == '~' ? OP_BNOT : token == '+' ? OP_ADD
             : token == '-' ? OP_SUB : token == T_INC ? OP_INC : OP_DEC;
        return true;
    }
    case '#':
        *complete = false;
        if (!shift()) return false;
        pushFrame(F_TRACE).level = L_TRACE;
        return true;
    default:
        return error();
    }
}

// After the opening token of an argument list: an empty list when no operand
// follows (the grammar's parser makes it on any such token, then wants the
// closing one), else a frame that collects the members.
bool Parser::openArgs(uint8_t owner, const Token &tok, const ExprValue &object, ExprValue *out,
                      bool *complete) {
    Frame &f = pushFrame(F_ARGS);
    f.op = owner;
    f.tok = tok;
    f.a = object;
    if (startsOperand(peek())) {
        *complete = false;
        return true;
    }
    if (!push()) return false;   // arglist: empty (the frames may have moved)
    ArgsValue &args = top().args;
    args.list = exprListNew();
    args.depth = 0;
    if (!check(args.list)) return false;
    *complete = true;
    return closeArgs(out);
}

// The closing token of the list on top, and the node it belongs to.
bool Parser::closeArgs(ExprValue *out) {
    if (!expect(top().op == A_SEQLIT ? '}' : ')')) return false;
    Frame f = top();
    --frameCount_;
    const ArgsValue &args = f.args;
    switch (f.op) {
    case A_BUILTIN:
        reduce(4);
        return builderNode(rs_, out, mkBuiltin(f.tok, args.list), args.depth + 1);
    case A_SEQLIT:
        reduce(3);
        return builderNode(rs_, out, mkSeqLit(args.list), args.depth + 1);
    case A_MEMBER:
        reduce(6);
        return builderNode(rs_, out, mkMember(f.a.node, f.tok, args.list), deeper(f.a.depth, args.depth));
    default:
        reduce(5);
        return builderNode(rs_, out, mkSelfMember(f.tok, args.list), args.depth + 1);
    }
}

// Reduces the operator on top with `cur` as its right operand.
bool Parser::reduceFrame(ExprValue *cur) {
    Frame f = top();
    --frameCount_;
    switch (f.kind) {
    case F_SEQUENCE:
        reduce(3);
        return builderNode(rs_, cur, mkSequence(f.a.node, cur->node), deeper(f.a.depth, cur->depth));
    case F_BINARY:
        reduce(3);
        if (f.assign)
            return builderNode(rs_, cur, mkAssign(f.a.node, Op(f.op), cur->node), deeper(f.a.depth, cur->depth));
        return builderNode(rs_, cur, mkInfix(f.a.node, Op(f.op), cur->node), deeper(f.a.depth, cur->depth));
    case F_COND_ELSE:
        reduce(5);
        return builderNode(rs_, cur, mkCond(f.a.node, f.b.node, cur->node),
                           deeper(deeper(f.a.depth, f.b.depth), cur->depth));
    case F_PREFIX:
        reduce(2);
        if (f.op == OP_INC || f.op == OP_DEC)
            return builderNode(rs_, cur, mkIncDec(cur->node, Op(f.op), true), cur->depth + 1);
        return builderNode(rs_, cur, mkPrefix(Op(f.op), cur->node), cur->depth + 1);
    default:   // F_TRACE
        reduce(2);
        return builderNode(rs_, cur, mkTrace(cur->node), cur->depth + 1);
    }
}

// Reduces the operators on top that bind tighter than an operator of
// `level` (or as tight, grouping to the left); L_NONE reduces them all,
// sequences included.
bool Parser::reduceTo(uint8_t level, ExprValue *cur) {
    while (frameCount_ > 0) {
        const Frame &f = top();
        bool isOperator = f.kind >= F_SEQUENCE;
        if (!isOperator) return true;
        if (level != L_NONE) {
            if (f.kind == F_SEQUENCE) return true;
            if (f.level < level || (f.level == level && groupsRight(level))) return true;
        }
        if (!reduceFrame(cur)) return false;
    }
    return true;
}

// The token after a complete expression, with its operators reduced, is
// looked at by the construct that holds it: its closing token goes on with
// it (`complete` when that finished an operand), any other is an error;
// `done` when the construct is the declaration's, which the caller goes on
// with.
bool Parser::closeConstruct(ExprValue *cur, bool *done, bool *complete) {
    // Every shift may move the frames: `top()` is taken again after one.
    *done = false;
    *complete = false;
    switch (top().kind) {
    case F_TOP:
        *done = true;
        return true;
    case F_PAREN:
        if (!expect(')')) return false;
        --frameCount_;
        reduce(3);
        *complete = true;
        return builderNode(rs_, cur, mkParens(cur->node), cur->depth + 1);
    case F_INDEX: {
        if (!expect(']')) return false;
        ExprValue sequence = top().a;
        --frameCount_;
        reduce(4);
        *complete = true;
        return builderNode(rs_, cur, mkIndex(sequence.node, cur->node), deeper(sequence.depth, cur->depth));
    }
    case F_COND_MIDDLE:
        if (!expect(':')) return false;
        top().kind = F_COND_ELSE;
        top().level = L_COND;
        top().b = *cur;
        return true;
    case F_IF_COND:
    case F_WHILE_COND:
        if (!expect('{')) return false;
        top().kind = top().kind == F_IF_COND ? F_IF_THEN : F_WHILE_BODY;
        top().a = *cur;
        return true;
    case F_IF_THEN: {
        if (!expect('}')) return false;
        if (peek() == T_ELSE) {
            if (!shift() || !expect('{')) return false;
            top().kind = F_IF_ELSE;
            top().b = *cur;
            return true;
        }
        ExprValue cond = top().a;
        --frameCount_;
        reduce(5);   // decided on the token after the '}'
        *complete = true;
        return builderNode(rs_, cur, mkCond(cond.node, cur->node, nullptr), deeper(cond.depth, cur->depth));
    }
    case F_IF_ELSE: {
        if (!expect('}')) return false;
        Frame g = top();
        --frameCount_;
        reduce(9);
        *complete = true;
        return builderNode(rs_, cur, mkCond(g.a.node, g.b.node, cur->node),
                           deeper(deeper(g.a.depth, g.b.depth), cur->depth));
    }
    case F_WHILE_BODY: {
        if (!expect('}')) return false;
        ExprValue cond = top().a;
        --frameCount_;
        reduce(5);
        *complete = true;
        return builderNode(rs_, cur, mkWhile(cond.node, cur->node), deeper(cond.depth, cur->depth));
    }
    case F_SCAN_WHAT:
        if (!expect(')') || !expect('{')) return false;
        top().kind = F_SCAN_BODY;
        top().a = *cur;
        return true;
    case F_SCAN_BODY: {
        if (!expect('}')) return false;
        Frame g = top();
        --frameCount_;
        reduce(9);
        *complete = true;
        ExprValue reg;
        return builderNode(rs_, &reg, mkLocalReg(g.tok), 1) &&
               builderNode(rs_, cur, mkScan(reg.node, g.a.node, cur->node), deeper(g.a.depth, cur->depth));
    }
    default:   // F_ARGS, whose last member is in the list already
        *complete = true;
        return closeArgs(cur);
    }
}

// A parameter's expression. Most are one leaf followed by the next
// parameter or the instance's end, which is read here without the stack of
// constructs (the same steps, in the same order, as expression takes).
bool Parser::paramValue(ExprValue *out) {
    switch (peek()) {
    case T_NAME: case T_INTEGER: case T_STRING: case T_NUMBER: case T_SELF: case T_ERR: case T_NIL:
    case T_AREG: case T_LREG: {
        ExprValue leaf;
        bool complete = false;
        if (!operand(&leaf, &complete)) return false;
        int next = peek();
        if (next != T_PARAM && next != '}') return expression(out, &leaf);
        *out = leaf;
        return true;
    }
    default:
        return expression(out);
    }
}

// An expression of a declaration (`expr`: commas join steps), or the rest of
// one whose first operand is `first`. Ends with the token after it read and
// not taken.
bool Parser::expression(ExprValue *out, const ExprValue *first) {
    int bottom = frameCount_;
    pushFrame(F_TOP);
    ExprValue cur = first ? *first : ExprValue{nullptr, 0};
    bool given = first != nullptr;
    for (;;) {
        bool complete = given;
        given = false;
        if (!complete) {
            if (!operand(&cur, &complete)) return false;
            if (!complete) continue;
        }
        // An operand is complete: what it belongs to is decided by the token
        // after it, except for '#', which takes no more than one operand.
        for (;;) {
            while (top().kind == F_TRACE)
                if (!reduceFrame(&cur)) return false;
            int token = peek();
            if (token == T_INC || token == T_DEC) {
                if (!shift()) return false;
                reduce(2);
                if (!builderNode(rs_, &cur, mkIncDec(cur.node, token == T_INC ? OP_INC : OP_DEC, false),
                                 cur.depth + 1))
                    return false;
                continue;
            }
            if (token == '[') {
                if (!shift()) return false;
                pushFrame(F_INDEX).a = cur;
                break;
            }
            if (token == '.') {
                Token member;
                if (!shift() || !name(&member)) return false;
                if (peek() == '(') {
                    if (!shift() || !openArgs(A_MEMBER, member, cur, &cur, &complete)) return false;
                    if (complete) continue;
                    break;
                }
                reduce(3);   // aexpr '.' NAME, decided on the token after it
                if (!builderNode(rs_, &cur, mkMember(cur.node, member, nullptr), cur.depth + 1)) return false;
                continue;
            }
            InfixOperator infix = infixOf(token, value_);
            if (infix.level != L_NONE) {
                if (!reduceTo(infix.level, &cur) || !shift()) return false;
                if (infix.level == L_COND) {
                    pushFrame(F_COND_MIDDLE).a = cur;
                } else {
                    Frame &f = pushFrame(F_BINARY);
                    f.level = infix.level;
                    f.op = infix.op;
                    f.assign = infix.level == L_ASSIGN;
                    f.a = cur;
                }
                break;
            }
            if (!reduceTo(L_NONE, &cur)) return false;
            Frame &holder = top();
            if (holder.kind == F_ARGS) {   // args: aexpr | args ',' aexpr
                if (!holder.args.list) {
                    holder.args.list = exprListNew();
                    if (!check(holder.args.list && exprListAppend(holder.args.list, cur.node))) return false;
                    holder.args.depth = cur.depth;
                } else {
                    reduce(3);
                    if (!check(exprListAppend(holder.args.list, cur.node))) return false;
                    if (cur.depth > holder.args.depth) holder.args.depth = cur.depth;
                }
                if (token == ',') {
                    if (!shift()) return false;
                    break;
                }
            } else if (token == ',') {   // expr ',' aexpr
                if (!shift()) return false;
                pushFrame(F_SEQUENCE).a = cur;
                break;
            }
            bool done = false;
            if (!closeConstruct(&cur, &done, &complete)) return false;
            if (done) {
                frameCount_ = bottom;
                *out = cur;
                return true;
            }
            if (!complete) break;
        }
    }
}

} // namespace

bool parseDatabase(ReaderState *rs) {
    Parser parser(rs);
    return parser.database();
}

} // namespace cdb
