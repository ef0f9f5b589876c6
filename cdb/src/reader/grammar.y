/* Reader layer: the grammar of .cdb files (an LALR(1) parser made by bison).
 * Reads the tokens of the hand-written scanner (scanner.h); builds records
 * and expression trees through the builder (builder.h) and binds each
 * declaration's names once it is read (declare.h). Reports syntax errors and
 * never recovers from them. */

%define api.pure full
%define api.prefix {cdbr_}
%define api.token.prefix {TOKEN_}
/* The scanner hands over the parser's own symbol numbers, which need no
 * translation table on every token (tokens.h). */
%define api.token.raw
/* The scanner writes a token's value straight into the parser's: one union
 * of 16 bytes for tokens and for what the actions build (reader_state.h). */
%define api.value.type {cdb::SymbolValue}
/* The messages need only the two texts bison gives: "syntax error" and
 * "memory exhausted" (no list of expected tokens is ever written). */
%define parse.error simple
%parse-param {cdb::ReaderState *rs}
%lex-param {cdb::ReaderState *rs}
%expect 0

%code requires {
#include "reader_state.h"
}

%code {
#include <cstring>

#include "builder.h"
#include "declare.h"
#include "gs.h"
#include "parser.h"
#include "scanner.h"

// The scanner's token codes are the grammar's: tokens.h numbers them for the
// scanner, bison for its tables; both must agree.
#define SAME_CODE(token) static_assert(int(TOKEN_##token) == int(cdb::token), #token)
SAME_CODE(T_NAME); SAME_CODE(T_NUMBER); SAME_CODE(T_STRING); SAME_CODE(T_AREG);
SAME_CODE(T_LREG); SAME_CODE(T_BUILTIN); SAME_CODE(T_INTEGER); SAME_CODE(T_TYPE);
SAME_CODE(T_CLASS); SAME_CODE(T_GLOBAL); SAME_CODE(T_INST); SAME_CODE(T_ISA);
SAME_CODE(T_PROP); SAME_CODE(T_OBJECT); SAME_CODE(T_PARAM); SAME_CODE(T_IF); SAME_CODE(T_ELSE);
SAME_CODE(T_WHILE); SAME_CODE(T_SCAN); SAME_CODE(T_SELF); SAME_CODE(T_ERR); SAME_CODE(T_NIL);
SAME_CODE(T_OROR); SAME_CODE(T_ANDAND); SAME_CODE(T_EQ); SAME_CODE(T_NE); SAME_CODE(T_LE);
SAME_CODE(T_GE); SAME_CODE(T_SHL); SAME_CODE(T_SHR); SAME_CODE(T_INC); SAME_CODE(T_DEC);
SAME_CODE(T_COLONCOLON); SAME_CODE(T_ASSIGNOP); SAME_CODE(T_ILLEGAL); SAME_CODE(T_READFAILED);
SAME_CODE(T_EQUALS); SAME_CODE(T_QUESTION); SAME_CODE(T_COLON); SAME_CODE(T_BAR);
SAME_CODE(T_CARET); SAME_CODE(T_AMP); SAME_CODE(T_LT); SAME_CODE(T_GT); SAME_CODE(T_PLUS);
SAME_CODE(T_MINUS); SAME_CODE(T_STAR); SAME_CODE(T_SLASH); SAME_CODE(T_PERCENT);
SAME_CODE(T_BANG); SAME_CODE(T_TILDE); SAME_CODE(T_HASH); SAME_CODE(T_LBRACKET);
SAME_CODE(T_RBRACKET); SAME_CODE(T_LPAREN); SAME_CODE(T_RPAREN); SAME_CODE(T_LBRACE);
SAME_CODE(T_RBRACE); SAME_CODE(T_DOT); SAME_CODE(T_COMMA); SAME_CODE(T_SEMICOLON);
SAME_CODE(T_AT);
static_assert(int(TOKEN_YYEOF) == int(cdb::T_END));
#undef SAME_CODE

static inline int cdbr_lex(CDBR_STYPE *value, cdb::ReaderState *rs) { return cdb::scanToken(rs, value); }

// The parser's stack: kParserStackStart entries on the native stack first,
// then blocks of the runtime allocator, doubling up to kParserStackLimit;
// past it (or without memory to grow) bison gives up with "memory exhausted".
#define YYINITDEPTH cdb::kParserStackStart
#define YYMAXDEPTH cdb::kParserStackLimit
#define YYMALLOC(size) cdb::parserStackAlloc(rs, size)
#define YYFREE(block) GS_free(block)

namespace cdb {
namespace {

void *parserStackAlloc(ReaderState *rs, size_t size) {
    void *block = GS_alloc(size);
    if (!block) rs->db->outOfMemory = 1;
    return block;
}

uint32_t deeper(uint32_t a, uint32_t b) { return (a > b ? a : b) + 1; }

} // namespace
} // namespace cdb

// "syntax error" becomes "parse error"; "memory exhausted" (the stack limit,
// or no memory to grow the stack) becomes "parser stack overflow".
static void cdbr_error(cdb::ReaderState *rs, const char *message) {
    bool exhausted = std::strcmp(message, "memory exhausted") == 0;
    cdb::reportSyntax(rs, exhausted ? "parser stack overflow" : "parse error");
}

using namespace cdb;

// Finishes a node: refuses a failed constructor (out of memory) or a tree
// deeper than the reader allows, which ends the parse.
#define NODE(out, made, depth) \
    do { if (!builderNode(rs, &(out), (made), (depth))) YYABORT; } while (0)
#define CHECK(ok) do { if (!(ok)) { builderFailed(rs); YYABORT; } } while (0)
}

/* Named tokens; the scanner fills in their text and line. */
%token <tok> T_NAME T_NUMBER T_STRING T_AREG T_LREG T_BUILTIN
/* A plain decimal integer, its value without a text (see decimalToken). */
%token <integer> T_INTEGER
%token <tok> T_TYPE T_CLASS T_GLOBAL T_INST T_ISA T_PROP T_OBJECT T_PARAM
%token <tok> T_IF T_ELSE T_WHILE T_SCAN T_SELF T_ERR T_NIL
/* Operators of more than one character; T_ASSIGNOP carries its Op in `code`. */
%token <tok> T_OROR T_ANDAND T_EQ T_NE T_LE T_GE T_SHL T_SHR T_INC T_DEC
%token <tok> T_COLONCOLON T_ASSIGNOP
/* Tokens no rule accepts: an illegal character or a lone "$", and a failed read. */
%token <tok> T_ILLEGAL T_READFAILED
/* One-character operators and punctuation (named: the token codes are the
 * parser's own symbol numbers, see api.token.raw). */
%token <tok> T_EQUALS "=" T_QUESTION "?" T_COLON ":" T_BAR "|" T_CARET "^" T_AMP "&" T_LT "<" T_GT ">"
%token <tok> T_PLUS "+" T_MINUS "-" T_STAR "*" T_SLASH "/" T_PERCENT "%" T_BANG "!" T_TILDE "~" T_HASH "#"
%token <tok> T_LBRACKET "[" T_RBRACKET "]" T_LPAREN "(" T_RPAREN ")" T_LBRACE "{" T_RBRACE "}" T_DOT "." T_COMMA "," T_SEMICOLON ";" T_AT "@"

/* From the loosest binding to the tightest. Level 1, the sequencing ",", is
 * kept out of the argument lists by the grammar itself (expr versus aexpr). */
%right "=" T_ASSIGNOP
%right "?" ":"
%left T_OROR
%left T_ANDAND
%left "|"
%left "^"
%left "&"
%left T_EQ T_NE
%left "<" T_LE ">" T_GE
%left T_SHL T_SHR
%left "+" "-"
%left "*" "/" "%"
%precedence PREFIX                  /* prefix ! ~ + - ++ -- */
%precedence T_INC T_DEC "[" "."     /* postfix ++ --, indexing, member */
%precedence "#"

%type <expr> expr aexpr
%type <args> arglist args
%type <dflt> field_default
%type <prop> prop_decl

%%

database
    : declaration
    | database declaration
    ;

declaration
    : module_decl
    | instance_decl
    ;

module_decl
    : module_head "{" members "}"  { declareRecord(rs, rs->module); }
    ;

module_head
    : T_TYPE T_NAME   { CHECK(builderBeginModule(rs, $2, false)); }
    | T_CLASS T_NAME  { CHECK(builderBeginModule(rs, $2, true)); }
    ;

members
    : member
    | members member
    ;

member
    : field_decl
    | prop_decl       { CHECK(builderModuleProperty(rs, $1)); }
    | T_ISA T_NAME    { CHECK(builderIsa(rs, $2)); }
    ;

field_decl
    : field_head field_props
    ;

field_head
    : T_GLOBAL T_NAME field_default  { CHECK(builderField(rs, $2, true, $3.node, $3.derived)); }
    | T_INST T_NAME field_default    { CHECK(builderField(rs, $2, false, $3.node, $3.derived)); }
    ;

field_default
    : %empty                  { $$.node = nullptr; $$.derived = false; }
    | T_COLONCOLON expr       { $$.node = $2.node; $$.derived = false; }
    | T_COLONCOLON "=" expr   { $$.node = $3.node; $$.derived = true; }
    ;

field_props
    : %empty
    | "{" field_prop_list "}"
    ;

field_prop_list
    : prop_decl                  { CHECK(builderFieldProperty(rs, $1)); }
    | field_prop_list prop_decl  { CHECK(builderFieldProperty(rs, $2)); }
    ;

prop_decl
    : T_PROP T_NAME T_COLONCOLON expr
        { $$ = propertyNew($2, $4.node); CHECK($$); }
    ;

instance_decl
    : instance_head "{" params "}"
        { CHECK(builderEndInstance(rs)); declareRecord(rs, rs->instance); }
    ;

instance_head
    : T_OBJECT T_NAME T_COLONCOLON T_NAME  { CHECK(builderBeginInstance(rs, $2, $4)); }
    ;

/* A parameter is written out in `params` itself, and a value that is no
 * sequence is taken as it is: most parameters are one leaf, and each rule
 * less is a reduction less per parameter. The stack holds what it held
 * with `param` and `expr` as rules of their own. */
params
    : %empty
    | params T_PARAM T_NAME T_COLONCOLON aexpr  { CHECK(builderParam(rs, $3, $5.node)); }
    | params T_PARAM T_NAME T_COLONCOLON expr "," aexpr
        {
            ExprValue sequence;
            NODE(sequence, mkSequence($5.node, $7.node), deeper($5.depth, $7.depth));
            CHECK(builderParam(rs, $3, sequence.node));
        }
    ;

/* Expressions. "expr" may be a sequence joined by ","; "aexpr" may not, so
 * that commas separate the members of argument lists and sequence literals. */

expr
    : aexpr
    | expr "," aexpr   { NODE($$, mkSequence($1.node, $3.node), deeper($1.depth, $3.depth)); }
    ;

aexpr
    : aexpr "=" aexpr          { NODE($$, mkAssign($1.node, OP_ASSIGN, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr T_ASSIGNOP aexpr   { NODE($$, mkAssign($1.node, Op($2.code), $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "?" expr ":" aexpr
        { NODE($$, mkCond($1.node, $3.node, $5.node), deeper(deeper($1.depth, $3.depth), $5.depth)); }
    | aexpr T_OROR aexpr   { NODE($$, mkInfix($1.node, OP_OR, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr T_ANDAND aexpr { NODE($$, mkInfix($1.node, OP_AND, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "|" aexpr      { NODE($$, mkInfix($1.node, OP_BOR, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "^" aexpr      { NODE($$, mkInfix($1.node, OP_BXOR, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "&" aexpr      { NODE($$, mkInfix($1.node, OP_BAND, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr T_EQ aexpr     { NODE($$, mkInfix($1.node, OP_EQ, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr T_NE aexpr     { NODE($$, mkInfix($1.node, OP_NE, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "<" aexpr      { NODE($$, mkInfix($1.node, OP_LT, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr T_LE aexpr     { NODE($$, mkInfix($1.node, OP_LE, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr ">" aexpr      { NODE($$, mkInfix($1.node, OP_GT, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr T_GE aexpr     { NODE($$, mkInfix($1.node, OP_GE, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr T_SHL aexpr    { NODE($$, mkInfix($1.node, OP_SHL, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr T_SHR aexpr    { NODE($$, mkInfix($1.node, OP_SHR, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "+" aexpr      { NODE($$, mkInfix($1.node, OP_ADD, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "-" aexpr      { NODE($$, mkInfix($1.node, OP_SUB, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "*" aexpr      { NODE($$, mkInfix($1.node, OP_MUL, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "/" aexpr      { NODE($$, mkInfix($1.node, OP_DIV, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "%" aexpr      { NODE($$, mkInfix($1.node, OP_MOD, $3.node), deeper($1.depth, $3.depth)); }
    | "!" aexpr %prec PREFIX    { NODE($$, mkPrefix(OP_NOT, $2.node), $2.depth + 1); }
    | "~" aexpr %prec PREFIX    { NODE($$, mkPrefix(OP_BNOT, $2.node), $2.depth + 1); }
    | "+" aexpr %prec PREFIX    { NODE($$, mkPrefix(OP_ADD, $2.node), $2.depth + 1); }
    | "-" aexpr %prec PREFIX    { NODE($$, mkPrefix(OP_SUB, $2.node), $2.depth + 1); }
    | T_INC aexpr %prec PREFIX  { NODE($$, mkIncDec($2.node, OP_INC, true), $2.depth + 1); }
    | T_DEC aexpr %prec PREFIX  { NODE($$, mkIncDec($2.node, OP_DEC, true), $2.depth + 1); }
    | aexpr T_INC               { NODE($$, mkIncDec($1.node, OP_INC, false), $1.depth + 1); }
    | aexpr T_DEC               { NODE($$, mkIncDec($1.node, OP_DEC, false), $1.depth + 1); }
    | aexpr "[" expr "]"        { NODE($$, mkIndex($1.node, $3.node), deeper($1.depth, $3.depth)); }
    | aexpr "." T_NAME          { NODE($$, mkMember($1.node, $3, nullptr), $1.depth + 1); }
    | aexpr "." T_NAME "(" arglist ")"
        { NODE($$, mkMember($1.node, $3, $5.list), deeper($1.depth, $5.depth)); }
    | "." T_NAME                { NODE($$, mkSelfMember($2, nullptr), 1); }
    | "." T_NAME "(" arglist ")"  { NODE($$, mkSelfMember($2, $4.list), $4.depth + 1); }
    | "#" aexpr                 { NODE($$, mkTrace($2.node), $2.depth + 1); }
    /* Leaves and bracketed forms, alternatives of aexpr itself (no rule of
     * their own to reduce through). */
    | T_NAME      { NODE($$, builderLeaf(rs, NK_IDENT, $1), 1); }
    | T_SELF      { NODE($$, mkSelf($1.line), 1); }
    | "@" T_NAME  { CHECK(externNoteFileUse($2)); NODE($$, builderLeaf(rs, NK_EXTERN, $2), 1); }
    | T_AREG      { NODE($$, mkConstArg($1), 1); }
    | T_LREG      { NODE($$, mkLocalReg($1), 1); }
    | T_NUMBER    { NODE($$, mkConstNumber($1), 1); }
    | T_INTEGER   { NODE($$, builderInteger(rs, $1), 1); }
    | T_STRING    { NODE($$, builderLeaf(rs, NK_STRING, $1), 1); }
    | T_ERR       { NODE($$, mkConstErr($1.line), 1); }
    | T_NIL       { NODE($$, mkConstNil($1.line), 1); }
    | T_BUILTIN "(" arglist ")"  { NODE($$, mkBuiltin($1, $3.list), $3.depth + 1); }
    | "(" expr ")"               { NODE($$, mkParens($2.node), $2.depth + 1); }
    | "{" arglist "}"            { NODE($$, mkSeqLit($2.list), $2.depth + 1); }
    | T_IF expr "{" expr "}"
        { NODE($$, mkCond($2.node, $4.node, nullptr), deeper($2.depth, $4.depth)); }
    | T_IF expr "{" expr "}" T_ELSE "{" expr "}"
        { NODE($$, mkCond($2.node, $4.node, $8.node), deeper(deeper($2.depth, $4.depth), $8.depth)); }
    | T_WHILE expr "{" expr "}"
        { NODE($$, mkWhile($2.node, $4.node), deeper($2.depth, $4.depth)); }
    | T_SCAN "(" T_LREG ";" expr ")" "{" expr "}"
        {
            ExprValue reg;
            NODE(reg, mkLocalReg($3), 1);
            NODE($$, mkScan(reg.node, $5.node, $8.node), deeper($5.depth, $8.depth));
        }
    ;


arglist
    : %empty  { $$.list = exprListNew(); $$.depth = 0; CHECK($$.list); }
    | args
    ;

args
    : aexpr
        {
            $$.list = exprListNew();
            CHECK($$.list && exprListAppend($$.list, $1.node));
            $$.depth = $1.depth;
        }
    | args "," aexpr
        {
            $$ = $1;
            CHECK(exprListAppend($$.list, $3.node));
            if ($3.depth > $$.depth) $$.depth = $3.depth;
        }
    ;

%%

namespace cdb {

bool parseDatabase(ReaderState *rs) { return cdbr_parse(rs) == 0; }

} // namespace cdb
