// Evaluator layer: printed forms (see printer.h).
// An explicit work stack replaces recursion: each node pushes its pieces
// (texts and sub-nodes) in reverse order.
#include "printer.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "records.h"

namespace cdb {
namespace {

// " %s " of an infix or assignment operator.
const char *spacedOpText(Op op) {
    // One slot per operator, plus a last one shared by values outside the enum's range. A slot is
    // filled on first use and then left alone, so the returned pointer stays valid while it waits
    // in a Piece, which holds only the pointer. A filled slot has at least its two blanks, so
    // empty() can only mean "not made yet".
    static std::string spaced[OP_COUNT + 1];
    size_t index = op < OP_COUNT ? op : OP_COUNT;
    if (spaced[index].empty()) spaced[index] = std::string(" ") + opText(op) + " ";
    return spaced[index].c_str();
}

// '+' or '-' when the printed form of a node begins with that sign (a prefix
// sign or a prefix increment or decrement, also down the left operands).
char leadingSign(const Node *n) {
    // Follows the leftmost operand, because that is what gets printed first: for `-x + y` the
    // infix node leads to its left operand, a prefix minus, and the result is '-'.
    while (n) {
        switch (n->kind) {
        case NK_PREFIX:
            return n->op == OP_ADD ? '+' : n->op == OP_SUB ? '-' : 0;
        case NK_INCDEC:
            // A nonzero `aux` marks the prefix form, whose operator comes first. The postfix form
            // begins with its operand, so the walk goes on there.
            if (n->aux) return n->op == OP_INC ? '+' : '-';
            n = static_cast<const UnaryNode *>(n)->a;
            break;
        case NK_ASSIGN:
        case NK_INFIX:
        case NK_SEQUENCE:
        case NK_INDEX: n = static_cast<const BinaryNode *>(n)->a; break;
        case NK_MEMBER: n = static_cast<const MemberNode *>(n)->object; break;
        default: return 0;
        }
    }
    return 0;
}

// A piece of output still to come. `kind` tells what `data` points to: a Node for NODE and
// INTEGER, characters for TEXT, a Name for NAME and QUOTED, an ExprList for LIST. It owns nothing,
// so whatever it points to must outlive its time on the stack.
struct Piece {
    enum Kind : uint8_t { NODE, TEXT, NAME, QUOTED, LIST, INTEGER } kind;
    const void *data;
    const char *separator;   // LIST: between elements
};

// Prints one root piece: run() pops a piece and either writes it or has expand() or pushList()
// replace it by smaller ones. Use a fresh object for each root, since a run stopped by the limit
// leaves its remaining pieces on the stack and the count is not reset.
class Printer {
public:
    // `forFile`: the form a file reads back as the same tree (see printForFile).
    Printer(TextOut *out, size_t limit, bool forFile = false) : out_(out), limit_(limit), forFile_(forFile) {}

    void run(const Piece &first) {
        stack_.push_back(first);
        while (!stack_.empty()) {
            // Tested between pieces, so a piece is never cut in the middle. With limit 5, `abc +
            // def` counts 3, then 6, and comes out as "abc + ...". Output that reaches the limit
            // with its last piece gets no dots, as the stack is empty by then.
            if (written_ >= limit_) {
                textOutWrite(out_, "...");
                return;
            }
            Piece piece = stack_.back();
            stack_.pop_back();
            switch (piece.kind) {
            case Piece::TEXT: write(static_cast<const char *>(piece.data)); break;
            case Piece::NAME: write(static_cast<const Name *>(piece.data)->text); break;
            case Piece::QUOTED: {
                const Name *name = static_cast<const Name *>(piece.data);
                printQuoted(out_, name->text, name->length);
                // Counts the text and its two quotes but not the backslashes added by escaping:
                // `a"b` adds 5 here.
                written_ += name->length + 2;
                break;
            }
            case Piece::INTEGER: {
                // Room enough for the longest 32-bit value, "-2147483648", which takes 12 bytes
                // with its NUL.
                char digits[16];
                std::snprintf(digits, sizeof digits, "%d", int(numberConstValue(static_cast<const Node *>(piece.data)).i));
                write(digits);
                break;
            }
            case Piece::LIST: pushList(static_cast<const ExprList *>(piece.data), piece.separator); break;
            case Piece::NODE: expand(static_cast<const Node *>(piece.data)); break;
            }
        }
    }

private:
    void write(const char *text) {
        size_t length = std::strlen(text);
        textOutWriteN(out_, text, length);
        written_ += length;
    }

    // Pieces are pushed in reverse; these helpers take them in reading order.
    void emit(std::initializer_list<Piece> pieces) {
        // The last piece goes in first, so the first one ends on top and is popped next. Its own
        // expansion is then finished before the second piece is reached.
        for (auto it = pieces.end(); it != pieces.begin();) stack_.push_back(*--it);
    }
    static Piece text(const char *t) { return {Piece::TEXT, t, nullptr}; }
    static Piece node(const Node *n) { return {Piece::NODE, n, nullptr}; }
    static Piece name(const Name *n) { return {Piece::NAME, n, nullptr}; }
    static Piece list(const ExprList *l) { return {Piece::LIST, l, ", "}; }

    void pushList(const ExprList *elements, const char *separator) {
        if (!elements) return;
        // The cells are followed through `next` only, so the nodes are gathered first to be pushed
        // from the back.
        std::vector<const Node *> nodes;
        nodes.reserve(elements->count);
        for (const ExprCell *cell = elements->first; cell; cell = cell->next) nodes.push_back(cell->node);
        // Three elements are pushed as n2, separator, n1, separator, n0, and pop in reading order.
        // Testing before the decrement ends the loop after index 0 without the unsigned index
        // wrapping into the body.
        for (size_t i = nodes.size(); i-- > 0;) {
            stack_.push_back(node(nodes[i]));
            if (i > 0) stack_.push_back(text(separator));
        }
    }

    // "-" before "-x" would read back as "--x": a file gets a blank between.
    const char *signGap(Op op, const Node *operand) const {
        const char *text = opText(op);
        // Compares the operator's last character with the operand's first sign, so "-" before `-x`
        // gives a blank and "-" before `+x` gives none. The test of text[0] keeps an empty
        // operator text from being indexed at -1.
        return forFile_ && text[0] && leadingSign(operand) == text[std::strlen(text) - 1] ? " " : "";
    }

    void expand(const Node *n) {
        // An absent sub-node prints nothing, so callers may push null operands.
        if (!n) return;
        switch (n->kind) {
        case NK_ASSIGN:
        case NK_INFIX: {
            auto *b = static_cast<const BinaryNode *>(n);
            // No parentheses are added for precedence; grouping shows only where the tree holds an
            // NK_PARENS node.
            emit({node(b->a), text(spacedOpText(Op(b->op))), node(b->b)});
            break;
        }
        case NK_BUILTIN: {
            auto *c = static_cast<const CallNode *>(n);
            emit({name(c->name), text("("), list(c->args), text(")")});
            break;
        }
        case NK_TRACE: emit({text("# "), node(static_cast<const UnaryNode *>(n)->a)}); break;
        case NK_COND: {
            auto *t = static_cast<const TernaryNode *>(n);
            // Without an else part the form still ends in a blank after the brace: "if x {y} ".
            if (t->c) emit({text("if "), node(t->a), text(" {"), node(t->b), text("} "), text("else {"), node(t->c), text("}")});
            else emit({text("if "), node(t->a), text(" {"), node(t->b), text("} ")});
            break;
        }
        case NK_SEQUENCE: {
            auto *b = static_cast<const BinaryNode *>(n);
            emit({node(b->a), text(", "), node(b->b)});
            break;
        }
        case NK_CONST: {
            auto *leaf = static_cast<const LeafNode *>(n);
            if (leaf->op == CK_ERR) emit({text("err")});
            else if (leaf->op == CK_NIL) emit({text("nil")});
            else if (leaf->op == CK_NUMBER && !leaf->text) emit({Piece{Piece::INTEGER, leaf, nullptr}});
            else emit({name(leaf->text)});
            break;
        }
        case NK_LREG: emit({name(static_cast<const LeafNode *>(n)->text)}); break;
        case NK_INDEX: {
            auto *b = static_cast<const BinaryNode *>(n);
            emit({node(b->a), text("["), node(b->b), text("]")});
            break;
        }
        case NK_INCDEC: {
            auto *u = static_cast<const UnaryNode *>(n);
            // Only the prefix form needs the gap, since in the postfix form the operator follows
            // its operand.
            if (u->aux) emit({text(opText(Op(u->op))), text(signGap(Op(u->op), u->a)), node(u->a)});
            else emit({node(u->a), text(opText(Op(u->op)))});
            break;
        }
        case NK_EXTERN: emit({text("@"), name(static_cast<const LeafNode *>(n)->text)}); break;
        case NK_PARENS: emit({text("("), node(static_cast<const UnaryNode *>(n)->a), text(")")}); break;
        case NK_IDENT: {
            auto *leaf = static_cast<const LeafNode *>(n);
            if (leaf->text) emit({name(leaf->text)});
            else emit({text("self")});
            break;
        }
        case NK_SCAN: {
            auto *t = static_cast<const TernaryNode *>(n);
            emit({text("scan ("), node(t->a), text("; "), node(t->b), text(") {"), node(t->c), text("}")});
            break;
        }
        case NK_MEMBER: {
            auto *m = static_cast<const MemberNode *>(n);
            // Null `args` means plain access, `x.f`; a list without elements is still a call and
            // prints `x.f()`. A builtin, by contrast, gets its parentheses even when its list is
            // null.
            if (m->args) emit({node(m->object), text("."), name(m->name), text("("), list(m->args), text(")")});
            else emit({node(m->object), text("."), name(m->name)});
            break;
        }
        case NK_SEQLIT: emit({text("{"), list(static_cast<const SeqLitNode *>(n)->elements), text("}")}); break;
        case NK_STRING: emit({Piece{Piece::QUOTED, static_cast<const LeafNode *>(n)->text, nullptr}}); break;
        case NK_PREFIX: {
            auto *u = static_cast<const UnaryNode *>(n);
            emit({text(opText(Op(u->op))), text(signGap(Op(u->op), u->a)), node(u->a)});
            break;
        }
        case NK_WHILE: {
            auto *b = static_cast<const BinaryNode *>(n);
            emit({text("while "), node(b->a), text(" {"), node(b->b), text("}")});
            break;
        }
        default: emit({text("???")}); break;
        }
    }

    TextOut *out_;
    size_t limit_;
    bool forFile_;
    size_t written_ = 0;
    // The top is the next piece in reading order. Growing it may throw std::bad_alloc, which the
    // functions that create a Printer catch.
    std::vector<Piece> stack_;
};

} // namespace

// Only backslashes that stand directly before a quote or at the end are doubled; others stay
// single, so `a\b` is unchanged. A quote after n backslashes comes out after 2n + 1 of them: one
// backslash and a quote become three backslashes and a quote. The length governs, not a NUL.
void printQuoted(TextOut *out, const char *text, size_t length) {
    static const std::string kBackslashes(16, '\\');   // written in runs of up to 16
    auto writeBackslashes = [out](size_t count) {
        for (; count > 16; count -= 16) textOutWriteN(out, kBackslashes.data(), 16);
        textOutWriteN(out, kBackslashes.data(), count);
    };
    textOutWrite(out, "\"");
    size_t start = 0, backslashes = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '"') {
            // One more backslash than stand before the quote.
            textOutWriteN(out, text + start, i - start);
            writeBackslashes(backslashes + 1);
            // The quote itself is still unwritten and goes out with the next run.
            start = i;
        }
        backslashes = text[i] == '\\' ? backslashes + 1 : 0;
    }
    textOutWriteN(out, text + start, length - start);
    // Otherwise the last backslash would escape the closing quote.
    writeBackslashes(backslashes);   // a closing run of backslashes is doubled
    textOutWrite(out, "\"");
}

void printExpr(TextOut *out, const Node *node, size_t limit) {
    try {
        Printer(out, limit).run({Piece::NODE, node, nullptr});
    } catch (const std::bad_alloc &) {
        textOutWrite(out, "...");   // no memory for the work stack: the rest is left out
    }
}

bool printForFile(TextOut *out, const Node *node) {
    try {
        // On failure the pieces already written stay in `out`, so the caller has to discard or
        // report a partial text.
        Printer(out, kPrintUnlimited, true).run({Piece::NODE, node, nullptr});
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool printElementsForFile(TextOut *out, const ExprList *elements) {
    try {
        // The list itself is the root, so no braces are written around the elements, unlike for a
        // sequence literal node.
        Printer(out, kPrintUnlimited, true).run({Piece::LIST, elements, ", "});
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// The limit applies to sequences only; the other kinds are written whole whatever its value.
void printValue(TextOut *out, const Value &value, size_t limit) {
    switch (value.kind) {
    case VK_ERR: textOutWrite(out, "err"); break;
    case VK_INT: textOutPrintf(out, "%ld", long(value.i)); break;
    case VK_FLOAT: textOutPrintf(out, "%f", double(value.f)); break;
    case VK_EXTERN: textOutPrintf(out, "@%s", value.text->text); break;
    case VK_NIL: textOutWrite(out, "nil"); break;
    case VK_REF:
        // A removed instance has lost its name; it reads as nil.
        textOutWrite(out, value.ref->removed ? "nil" : tokenText(value.ref->name));
        break;
    case VK_SEQ:
        try {
            // Uses the plain form, not the one for files, so equal signs are not kept apart here.
            Printer(out, limit).run({Piece::LIST, value.seq, ", "});
        } catch (const std::bad_alloc &) {
            textOutWrite(out, "...");
        }
        break;
    case VK_STRING: printQuoted(out, value.text->text, value.text->length); break;
    default: textOutWrite(out, "???"); break;
    }
}

} // namespace cdb
