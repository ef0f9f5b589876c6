// Writer layer: cell values as constants of a saved file (see save_constants.h).
// Number texts follow the evaluator's conversion (eval_ops.h), so that what
// is written here is what the reader and the evaluator give back.
#include "save_constants.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "bindings.h"
#include "cdb.h"
#include "eval_ops.h"
#include "printer.h"
#include "reader/reader.h"
#include "records.h"

namespace cdb {
namespace {

// Larger than any float: the conversion of this text overflows to infinity.
constexpr char kInfinityText[] = "1e39";
constexpr char kNotANumberText[] = "(1e39 - 1e39)";

// The shortest text that reads back as the same float (locale-free). A
// text without "." or exponent would read as an integer: ".0" makes it a float.
void writeFloat(TextOut *out, float value) {
    if (std::isnan(value)) {
        textOutWrite(out, kNotANumberText);
        return;
    }
    if (std::isinf(value)) {
        if (value < 0) textOutWrite(out, "-");
        textOutWrite(out, kInfinityText);
        return;
    }
    char text[64];
    auto result = std::to_chars(text, text + sizeof text - 3, value);
    char *end = result.ptr;
    *end = '\0';
    if (!std::strpbrk(text, ".e")) std::memcpy(end, ".0", 3);
    textOutWrite(out, text);
}

bool sameValue(const Value &a, const Value &b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case VK_ERR:
    case VK_NIL: return true;
    case VK_INT: return a.i == b.i;
    case VK_FLOAT: return std::memcmp(&a.f, &b.f, sizeof a.f) == 0;   // -0.0 is not 0.0
    case VK_EXTERN:
    case VK_STRING: return a.text == b.text;   // texts are shared
    case VK_REF: return a.ref == b.ref && !a.ref->removed;
    case VK_SEQ: return a.seq == b.seq;
    default: return false;
    }
}

// The value of a constant form without running the evaluator; false for
// every other form.
bool constantOf(const Node *node, Value *value) {
    while (node && node->kind == NK_PARENS) node = static_cast<const UnaryNode *>(node)->a;
    if (!node) return false;
    auto *leaf = static_cast<const LeafNode *>(node);
    switch (node->kind) {
    case NK_CONST:
        if (leaf->op == CK_NUMBER) *value = numberConstValue(leaf);
        else if (leaf->op == CK_NIL) *value = valNil();
        else if (leaf->op == CK_ERR) *value = valErr();
        else return false;   // an argument register
        return true;
    case NK_STRING: *value = valString(leaf->text); return true;
    case NK_EXTERN: *value = valExtern(leaf->text); return true;
    case NK_IDENT: {
        if (!leaf->text) return false;   // self
        Record *record = bindingRecord(leaf->text, globalScope());
        *value = record ? valRef(record) : valNil();
        return true;
    }
    case NK_SEQLIT: *value = valSeq(static_cast<const SeqLitNode *>(node)->elements); return true;
    case NK_PREFIX: {
        auto *prefix = static_cast<const UnaryNode *>(node);
        if (prefix->op != OP_SUB && prefix->op != OP_ADD) return false;
        const Node *operand = prefix->a;
        if (operand->kind != NK_CONST || operand->op != CK_NUMBER) return false;
        *value = applyPrefix(Op(prefix->op), numberConstValue(operand));
        return true;
    }
    default: return false;
    }
}

} // namespace

int writeConstant(TextOut *out, const Value &value) {
    switch (value.kind) {
    case VK_ERR: textOutWrite(out, "err"); return CDB_OK;
    case VK_INT: textOutPrintf(out, "%d", value.i); return CDB_OK;
    case VK_FLOAT: writeFloat(out, value.f); return CDB_OK;
    case VK_EXTERN:
        if (!readerIsName(value.text->text)) return CDB_INVALID;
        textOutWrite(out, "@");
        textOutWrite(out, value.text->text);
        return CDB_OK;
    case VK_NIL: textOutWrite(out, "nil"); return CDB_OK;
    case VK_REF: {
        if (value.ref->removed) {
            textOutWrite(out, "nil");   // what a removed instance reads as
            return CDB_OK;
        }
        const char *name = tokenText(value.ref->name);
        if (!readerIsName(name)) return CDB_INVALID;
        textOutWrite(out, name);
        return CDB_OK;
    }
    case VK_SEQ:
        textOutWrite(out, "{");
        if (!printElementsForFile(out, value.seq)) return CDB_NOMEMORY;
        textOutWrite(out, "}");
        return CDB_OK;
    case VK_STRING: printQuoted(out, value.text->text, value.text->length); return CDB_OK;
    default: return CDB_INVALID;
    }
}

bool exprGives(const Node *expr, const Value &value) {
    Value constant;
    return constantOf(expr, &constant) && sameValue(constant, value);
}

} // namespace cdb
