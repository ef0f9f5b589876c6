// Reader layer: what the parser's actions do with what they recognised.
// Appends records to the current database's three lists and to their owners'
// lists, in reading order; reports failures as syntax errors.
#pragma once
#include <cstddef>

#include "reader_state.h"

namespace cdb {

// A module (`type`) or class head: the record, appended to the declaration
// list (and, for a module, to the module list); its members follow.
bool builderBeginModule(ReaderState *rs, const Token &name, bool isClass);
// Members of the module being read.
bool builderModuleProperty(ReaderState *rs, Property *property);
bool builderIsa(ReaderState *rs, const Token &className);
bool builderField(ReaderState *rs, const Token &name, bool isGlobal, Node *defaultExpr, bool derived);
// A property of the field read last.
bool builderFieldProperty(ReaderState *rs, Property *property);
// An instance head (`object`): the record, appended to the declaration list.
bool builderBeginInstance(ReaderState *rs, const Token &name, const Token &moduleName);
// A parameter of the instance being read, kept until the instance ends.
bool builderParam(ReaderState *rs, const Token &name, Node *expr);
// The end of the instance: its parameters move into one block of the database.
bool builderEndInstance(ReaderState *rs);

// Leaves are never changed once made, so a load makes each one once and
// shares it between the trees that hold it: a large database repeats the
// same numbers and names many times (a name keeps its leaf, Name::leaf;
// numbers are shared among recent ones). `kind` is NK_IDENT, NK_EXTERN or
// NK_STRING. Null when memory runs out.
Node *builderLeaf(ReaderState *rs, NodeKind kind, const Token &token);
Node *builderInteger(ReaderState *rs, int32_t value);

// Reports a record, list entry or node that could not be made.
void builderFailed(ReaderState *rs);
// Accepts a node just made with the depth of its tree; false (after the
// message) when it could not be made or is nested too deeply. (Inline: the
// parser accepts every node through it.)
inline bool builderNode(ReaderState *rs, ExprValue *out, Node *node, uint32_t depth) {
    if (!node) {
        builderFailed(rs);
        return false;
    }
    if (depth > kMaxExpressionDepth) {
        reportSyntax(rs, "parser stack overflow");
        return false;
    }
    out->node = node;
    out->depth = depth;
    return true;
}

} // namespace cdb
