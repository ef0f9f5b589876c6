// Reader tests (internal): the shapes of the trees the parser builds and the
// lists it collects, read straight from the model after a load.
// Links the static engine; every test loads into the default database.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cdb.h"
#include "model.h"

using namespace cdb;

namespace {

// Each test loads a small text through an in-memory stream into the default database and then
// reads the parser's result straight from the model. For expressions, treeOf wraps the input in a
// one-property module, loads it, and passes the property's tree to dump, which recurses through
// the nodes and writes one bracketed line to compare with a table entry. The later tests skip dump
// and follow the model's lists, fields and texts directly. The model can only be read after a load
// that returned 0, because the tests dereference list heads without checking them.
int loadText(const std::string &text) {
    // The cast only satisfies fmemopen's signature: a stream opened with "r" does not write to the
    // buffer. The string must outlive the stream, which is closed before returning.
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    int result = CDB_load(stream, "t.cdb");
    std::fclose(stream);
    return result;
}

// Declared ahead because dump and dumpList call each other: a list holds nodes, and calls and
// sequence literals hold lists.
std::string dump(const Node *node);

// Joins the elements with single spaces. An empty list gives an empty text, so "{}" prints as
// "{}".
std::string dumpList(const ExprList *list) {
    std::string out;
    for (const ExprCell *cell = list->first; cell; cell = cell->next)
        out += (out.empty() ? "" : " ") + dump(cell->node);
    return out;
}

// A bracketed form that shows the grouping: (operator operands...).
std::string dump(const Node *node) {
    // A missing operand prints as a mark of its own, so it shows up in a comparison instead of
    // crashing the test.
    if (!node) return "_";
    auto leafText = [](const Node *n) {
        const Name *text = static_cast<const LeafNode *>(n)->text;
        return std::string(text ? text->text : "");
    };
    // These casts are unchecked. The switch on the node's kind is what makes each one right, so a
    // new case must use the struct that the parser builds for that kind.
    auto un = [](const Node *n) { return static_cast<const UnaryNode *>(n); };
    auto bin = [](const Node *n) { return static_cast<const BinaryNode *>(n); };
    auto ter = [](const Node *n) { return static_cast<const TernaryNode *>(n); };
    switch (node->kind) {
    // Assignments and infix operators share the two-operand shape and differ only in operator
    // text: "a += b" prints as "(+= a b)".
    case NK_ASSIGN:
    case NK_INFIX:
        return "(" + std::string(opText(Op(node->op))) + " " + dump(bin(node)->a) + " " +
               dump(bin(node)->b) + ")";
    case NK_SEQUENCE: return "(, " + dump(bin(node)->a) + " " + dump(bin(node)->b) + ")";
    case NK_INDEX: return "([] " + dump(bin(node)->a) + " " + dump(bin(node)->b) + ")";
    case NK_WHILE: return "(while " + dump(bin(node)->a) + " " + dump(bin(node)->b) + ")";
    case NK_TRACE: return "(# " + dump(un(node)->a) + ")";
    case NK_PARENS: return "(() " + dump(un(node)->a) + ")";
    // The "u" tells a prefix operator from an infix one with the same text: "a - - b" prints as
    // "(- a (-u b))".
    case NK_PREFIX: return "(" + std::string(opText(Op(node->op))) + "u " + dump(un(node)->a) + ")";
    // The x marks the side the operand stands on. A nonzero aux means the operator came first, so
    // "++ a" gives "(++x a)" and "a ++" gives "(x++ a)".
    case NK_INCDEC:
        return node->aux ? "(" + std::string(opText(Op(node->op))) + "x " + dump(un(node)->a) + ")"
                         : "(x" + std::string(opText(Op(node->op))) + " " + dump(un(node)->a) + ")";
    // Both "?:" and "if" print through this case. Without an else part the third operand is null
    // and is left out, so "if a { b }" gives "(? a b)" and not a third "_".
    case NK_COND:
        return "(? " + dump(ter(node)->a) + " " + dump(ter(node)->b) +
               (ter(node)->c ? " " + dump(ter(node)->c) : "") + ")";
    case NK_SCAN:
        return "(scan " + dump(ter(node)->a) + " " + dump(ter(node)->b) + " " + dump(ter(node)->c) + ")";
    // For constants op holds the kind of constant, not an operator. err and nil are told apart by
    // it alone, before any text is looked at.
    case NK_CONST:
        if (node->op == CK_ERR) return "err";
        if (node->op == CK_NIL) return "nil";
        // Plain decimal integers keep their value only; it prints as they were read.
        if (node->op == CK_NUMBER && !static_cast<const LeafNode *>(node)->text)
            return std::to_string(numberConstValue(node).i);
        return leafText(node);
    case NK_EXTERN: return "@" + leafText(node);
    // An identifier node without a text is how the tree holds self.
    case NK_IDENT: return static_cast<const LeafNode *>(node)->text ? leafText(node) : "self";
    case NK_STRING: return "\"" + leafText(node) + "\"";
    case NK_LREG: return leafText(node);
    case NK_SEQLIT: return "{" + dumpList(static_cast<const SeqLitNode *>(node)->elements) + "}";
    case NK_BUILTIN: {
        auto *call = static_cast<const CallNode *>(node);
        // The space is added only when there are arguments, so "new()" prints as "(new)" while
        // "int(a, b)" prints as "(int a b)".
        return "(" + std::string(call->name->text) + (call->args->count ? " " : "") +
               dumpList(call->args) + ")";
    }
    // A null argument list means plain access and an empty one means a call without arguments:
    // "a.f" gives "(. a f)" but "a.f()" gives "(. a f ())". A null object is the leading-dot form,
    // kept apart from a written self: ".f" gives "(. _ f)" and "self.f" gives "(. self f)".
    case NK_MEMBER: {
        auto *member = static_cast<const MemberNode *>(node);
        std::string out = "(. " + (member->object ? dump(member->object) : std::string("_")) + " " +
                          member->name->text;
        if (member->args) out += " (" + dumpList(member->args) + ")";
        return out + ")";
    }
    }
    // Reached by a kind the switch does not list; the text matches no expected tree.
    return "?";
}

// The database is set up once per test, not once per case, so in the table tests each load
// replaces the content of the one before it. treeOf depends on that, since it always reads the
// first module.
class ReaderGrammar : public ::testing::Test {
protected:
    void SetUp() override { CDB_init(); }
    void TearDown() override { CDB_exit(); }

    // The tree of the one property of a one-module file.
    std::string treeOf(const std::string &expression) {
        // A failed load leaves no module to read. The marker text turns it into an ordinary
        // mismatch that names the input, and the remaining cases still run.
        if (loadText("type T { prop P :: " + expression + " }") != 0) return "<no load>";
        auto *module = static_cast<Module *>(currentDb()->modules.head->item);
        return dump(static_cast<Property *>(module->properties.head->item)->expr);
    }
};

struct TreeCase {
    const char *input;
    const char *tree;
};

// The expected tree shows which operator takes its operands first. In "a ? b : c = d" the whole
// conditional becomes the left operand of "=", so assignment is looser than "?:". "#" binds
// tighter than the dot and unary minus looser, hence "(. (# a) b)" against "(-u (. a b))".
TEST_F(ReaderGrammar, OperatorsGroupByTheirLevels) {
    const TreeCase cases[] = {
        // The grouping examples of the text format.
        {"a ? b : c = d", "(= (? a b c) d)"},
        {"- a . b", "(-u (. a b))"},
        {"- a ++", "(-u (x++ a))"},
        {"# a . b", "(. (# a) b)"},
        {"a , b = c", "(, a (= b c))"},
        {"a || b && c", "(|| a (&& b c))"},
        // One operator of every level, loosest first: each binds tighter than the one before.
        {"a = b ? c : d || e && f | g ^ h & i == j < k << l + m * n",
         "(= a (? b c (|| d (&& e (| f (^ g (& h (== i (< j (<< k (+ l (* m n))))))))))))"},
        {"a * b + c << d < e == f & g ^ h | i && j || k",
         "(|| (&& (| (^ (& (== (< (<< (+ (* a b) c) d) e) f) g) h) i) j) k)"},
        // Left grouping within a level, right grouping for assignment and "?:".
        {"a - b - c", "(- (- a b) c)"},
        {"a / b % c * d", "(* (% (/ a b) c) d)"},
        {"a != b == c", "(== (!= a b) c)"},
        {"a >= b > c <= d", "(<= (> (>= a b) c) d)"},
        {"a >> b << c", "(<< (>> a b) c)"},
        {"a = b += c", "(= a (+= b c))"},
        {"a -= b *= c /= d %= e", "(-= a (*= b (/= c (%= d e))))"},
        {"a &= b |= c ^= d <<= e >>= f", "(&= a (|= b (^= c (<<= d (>>= e f)))))"},
        {"a ? b : c ? d : e", "(? a b (? c d e))"},
        {"a ? b, c : d", "(? a (, b c) d)"},
        {"a , b , c", "(, (, a b) c)"},
        // Prefix, postfix and "#".
        {"! ~ - + a", "(!u (~u (-u (+u a))))"},
        {"++ a --", "(++x (x-- a))"},
        {"-- a [1]", "(--x ([] a 1))"},
        {"a - - b", "(- a (-u b))"},
        {"# a ++", "(x++ (# a))"},
        {"# - a", "(# (-u a))"},
        {"- # a . b", "(-u (. (# a) b))"},
        {"a [1] [2] . b ++", "(x++ (. ([] ([] a 1) 2) b))"},
    };
    for (const TreeCase &c : cases) EXPECT_EQ(treeOf(c.input), c.tree) << c.input;
}

// The same comma builds different trees by context. Parentheses, an index, a condition and a block
// hold one expression, so the comma makes a sequence node there; braces and argument lists split
// at it. "{a, b = c, (d, e)}" therefore has three elements, the last a parentheses node around a
// sequence.
TEST_F(ReaderGrammar, CommasSequenceInParenthesesAndSeparateInLists) {
    const TreeCase cases[] = {
        {"(a, b)", "(() (, a b))"},
        {"x[a, b]", "([] x (, a b))"},
        {"{a, b = c, (d, e)}", "{a (= b c) (() (, d e))}"},
        {"{}", "{}"},
        {"{{1}, {}}", "{{1} {}}"},
        {"int(a, b)", "(int a b)"},
        {"new()", "(new)"},
        {"a.f(1, 2, 3).g", "(. (. a f (1 2 3)) g)"},
        {"a.f()", "(. a f ())"},
        {".f(x, y)", "(. _ f (x y))"},
        {".f", "(. _ f)"},
        {"self.f", "(. self f)"},
        {"if a, b { c, d } else { e }", "(? (, a b) (, c d) e)"},
        {"if a { b }", "(? a b)"},
        {"if a { if b { c } } else { d }", "(? a (? b c) d)"},
        {"while a { b, c }", "(while a (, b c))"},
        {"scan ($a; nil) { $a, 1 }", "(scan $a nil (, $a 1))"},
        {"scan($j; {1,2}){$j}", "(scan $j {1 2} $j)"},
    };
    for (const TreeCase &c : cases) EXPECT_EQ(treeOf(c.input), c.tree) << c.input;
}

// A number's spelling must survive wherever its value would print differently: "019" or "00"
// rebuilt from the value would lose its leading zero.
TEST_F(ReaderGrammar, LeavesKeepTheirTexts) {
    const TreeCase cases[] = {
        {"@sym_1", "@sym_1"},
        {"$0 + $9 + $a + $j", "(+ (+ (+ $0 $9) $a) $j)"},
        {"err == nil", "(== err nil)"},
        {"self", "self"},
        {"019", "019"},
        {"0", "0"},
        {"2147483647", "2147483647"},
        {"2147483648", "2147483648"},
        {"4294967296", "4294967296"},
        {"00", "00"},
        // Equal leaves are shared by a load; one text as string, name and extern stays three leaves.
        {"\"x\" == x + @x + x + \"x\" + 7 + 7", "(== \"x\" (+ (+ (+ (+ (+ x @x) x) \"x\") 7) 7))"},
        {"0X1E", "0X1E"},
        {"0x1e5", "0x1e5"},
        {".5e-3", ".5e-3"},
        {"12E+4", "12E+4"},
        {"3.25", "3.25"},
        // A point needs a digit after it to belong to the number.
        {"5.e3", "(. 5 e3)"},
        {"1.5.x", "(. 1.5 x)"},
        // Identifiers may hold keywords and start with an underscore.
        {"_if.typeX", "(. _if typeX)"},
    };
    for (const TreeCase &c : cases) EXPECT_EQ(treeOf(c.input), c.tree) << c.input;
}

// dump puts quotes around the stored text without escaping it, so the expected column shows the
// raw contents: a stored quote appears bare, and each backslash there is one that the reader kept.
TEST_F(ReaderGrammar, StringContentsFollowTheBackslashRules) {
    const TreeCase cases[] = {
        {R"("plain")", "\"plain\""},
        {R"("")", "\"\""},
        {R"("say \"hi\"")", "\"say \"hi\"\""},          // \" holds the quote alone
        {R"("a\\\"b")", "\"a\\\"b\""},                  // three before a quote: one and the quote
        {R"("ends\\")", "\"ends\\\""},                   // two at the end: one
        {R"("ends\\\\")", "\"ends\\\\\""},               // four at the end: two
        {R"("a\nb")", "\"a\\nb\""},                      // elsewhere: unchanged
        {R"("a\\b")", "\"a\\\\b\""},
        {"\"two\nlines\"", "\"two\nlines\""},           // line ends are part of it
        {"\"a//b/*c*/\"", "\"a//b/*c*/\""},             // no comments inside
    };
    for (const TreeCase &c : cases) EXPECT_EQ(treeOf(c.input), c.tree) << c.input;
}

// Classes count as declarations but not as modules, so C and D are missing from the second list.
// An extern name is listed once, where it is first read: @x in C, then @y and @z in B, and the
// later uses add nothing. A names D before D is declared, so inheritance is settled only after the
// whole text is read.
TEST_F(ReaderGrammar, CollectsTheThreeListsInReadingOrder) {
    ASSERT_EQ(loadText("class C { global g prop P :: @x }\n"
                       "type B { inst i :: @y + @x prop Q :: @z }\n"
                       "object b1 :: B { param i :: @y }\n"
                       "type A { isa C isa D global h :: = 1 { prop R :: 2 prop S :: 3 } }\n"
                       "class D { inst j }\n"),
              0);
    Db *db = currentDb();
    std::string declarations, modules, externs;
    // The items of all three lists are read through Record, which carries the name token.
    for (ListNode *n = db->declarations.head; n; n = n->next)
        declarations += std::string(tokenText(static_cast<Record *>(n->item)->name)) + " ";
    for (ListNode *n = db->modules.head; n; n = n->next)
        modules += std::string(tokenText(static_cast<Record *>(n->item)->name)) + " ";
    for (ListNode *n = db->externs.head; n; n = n->next)
        externs += std::string(tokenText(static_cast<Record *>(n->item)->name)) + " ";
    EXPECT_EQ(declarations, "C B b1 A D ");
    EXPECT_EQ(modules, "B A ");
    EXPECT_EQ(externs, "x y z ");

    auto *a = static_cast<Module *>(db->modules.tail->item);
    // Asserted rather than expected, because the next lines take the head and tail as two separate
    // names.
    ASSERT_EQ(a->isa.count, 2u);
    EXPECT_STREQ(tokenText(*static_cast<Token *>(a->isa.head->item)), "C");
    EXPECT_STREQ(tokenText(*static_cast<Token *>(a->isa.tail->item)), "D");
    auto *h = static_cast<Field *>(a->globalFields.head->item);
    EXPECT_STREQ(tokenText(h->name), "h");
    EXPECT_TRUE(h->derived);
    EXPECT_TRUE(h->isGlobal);
    EXPECT_EQ(h->properties.count, 2u);
    EXPECT_EQ(a->instanceFields.count, 1u);   // j, inherited from D
    EXPECT_EQ(a->globalFields.count, 2u);     // h, then g from C

    auto *c = static_cast<Module *>(db->declarations.head->item);
    EXPECT_TRUE(c->isClass);
    auto *g = static_cast<Field *>(c->globalFields.head->item);
    // "global g" has no "::" part, which leaves a null default instead of a nil constant.
    EXPECT_EQ(g->defaultExpr, nullptr);
    EXPECT_FALSE(g->derived);
}

TEST_F(ReaderGrammar, TokensCarryTheLineTheyStartOn) {
    ASSERT_EQ(loadText("/* one\n two */ type\nT\n{\n global g :: \"a\nb\" inst\n i // c\n"
                       "prop P :: 1 }\n"),
              0);
    auto *t = static_cast<Module *>(currentDb()->modules.head->item);
    EXPECT_EQ(t->name.line, 3u);
    auto *g = static_cast<Field *>(t->globalFields.head->item);
    EXPECT_EQ(g->name.line, 5u);
    EXPECT_EQ(g->defaultExpr->line, 5u);
    // The line end inside the string is not counted.
    auto *i = static_cast<Field *>(t->instanceFields.head->item);
    EXPECT_EQ(i->name.line, 6u);
    auto *p = static_cast<Property *>(t->properties.head->item);
    EXPECT_EQ(p->name.line, 7u);
    EXPECT_EQ(std::string(currentDb()->fileName), "t.cdb");
}

// These checks compare Name pointers, not characters. The module name, the contents of the string
// and the identifier are all T and must be one entry; a string is entered without its quotes, or
// it could not match.
TEST_F(ReaderGrammar, TextsAreEnteredOnceAndPermanent) {
    ASSERT_EQ(loadText("type T { global a :: \"T\" global b :: T.a prop T :: 1 }"), 0);
    auto *t = static_cast<Module *>(currentDb()->modules.head->item);
    auto *a = static_cast<Field *>(t->globalFields.head->item);
    auto *b = static_cast<Field *>(t->globalFields.tail->item);
    Name *typeName = t->name.text;
    EXPECT_EQ(static_cast<LeafNode *>(a->defaultExpr)->text, typeName);
    auto *member = static_cast<MemberNode *>(b->defaultExpr);
    EXPECT_EQ(static_cast<LeafNode *>(member->object)->text, typeName);
    EXPECT_EQ(member->name, a->name.text);
    EXPECT_TRUE(typeName->permanent);
}

} // namespace
