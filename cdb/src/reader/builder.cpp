// Reader layer: the parser's actions (see builder.h).
// Makes records through the model's constructors and links them into the
// current database's lists; allocates the parser's stack from the runtime.
#include "builder.h"

#include <cstring>
#include <new>

#include "gs.h"

namespace cdb {

bool builderBeginModule(ReaderState *rs, const Token &name, bool isClass) {
    rs->field = nullptr;
    rs->module = moduleNew(name, isClass);
    if (!rs->module) return false;
    if (!listAppend(&rs->db->declarations, rs->module)) return false;
    return isClass || listAppend(&rs->db->modules, rs->module);
}

bool builderModuleProperty(ReaderState *rs, Property *property) {
    return listAppend(&rs->module->properties, property) != nullptr;
}

bool builderIsa(ReaderState *rs, const Token &className) {
    Token *kept = dbNew<Token>();
    if (!kept) return false;
    *kept = className;
    return listAppend(&rs->module->isa, kept) != nullptr;
}

bool builderField(ReaderState *rs, const Token &name, bool isGlobal, Node *defaultExpr, bool derived) {
    rs->field = fieldNew(name, isGlobal, derived, defaultExpr);
    if (!rs->field) return false;
    List *fields = isGlobal ? &rs->module->globalFields : &rs->module->instanceFields;
    return listAppend(fields, rs->field) != nullptr;
}

bool builderFieldProperty(ReaderState *rs, Property *property) {
    return listAppend(&rs->field->properties, property) != nullptr;
}

bool builderBeginInstance(ReaderState *rs, const Token &name, const Token &moduleName) {
    rs->params.clear();
    rs->module = nullptr;
    rs->field = nullptr;
    rs->instance = instanceNew(name, moduleName);
    if (!rs->instance) return false;
    rs->instance->declNode = listAppend(&rs->db->declarations, rs->instance);
    return rs->instance->declNode != nullptr;
}

bool builderParam(ReaderState *rs, const Token &name, Node *expr) {
    if (!name.text || !expr) return false;
    Param param{};
    param.name = name.text;
    param.line = name.line;
    param.kind = VK_NIL;
    param.expr = expr;
    try {
        rs->params.push_back(param);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool builderEndInstance(ReaderState *rs) {
    Instance *instance = rs->instance;
    size_t count = rs->params.size();
    if (count) {
        auto *params = static_cast<Param *>(dbAlloc(sizeof(Param) * count));
        if (!params) return false;
        std::memcpy(params, rs->params.data(), sizeof(Param) * count);
        instance->params = params;
        instance->paramCount = uint32_t(count);
    }
    rs->params.clear();
    return true;
}

namespace {

// Direct-mapped: a slot remembers the last leaf made for the keys that
// share it, so repeats close together are shared and nothing is searched.
constexpr size_t kLeafSlots = 4096;

Node **leafSlot(ReaderState *rs, uint64_t key) {
    if (rs->leaves.empty()) {
        try {
            rs->leaves.assign(kLeafSlots, nullptr);
        } catch (const std::bad_alloc &) {
            return nullptr;   // no sharing then
        }
    }
    uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
    return &rs->leaves[mixed >> 52];   // the top 12 bits
}

} // namespace

Node *builderLeaf(ReaderState *rs, NodeKind kind, const Token &token) {
    Node **slot = leafSlot(rs, (reinterpret_cast<uintptr_t>(token.text) >> 3) * 4 + kind);
    if (slot && *slot && (*slot)->kind == kind && (*slot)->aux == uint16_t(token.code) &&
        static_cast<LeafNode *>(*slot)->text == token.text && token.text)
        return *slot;
    Node *node = kind == NK_IDENT ? mkIdent(token) : kind == NK_EXTERN ? mkExtern(token) : mkString(token);
    if (slot && node) *slot = node;
    return node;
}

Node *builderInteger(ReaderState *rs, int32_t value) {
    Node **slot = leafSlot(rs, (uint64_t(uint32_t(value)) << 3) | 7);
    if (slot && *slot && (*slot)->kind == NK_CONST && (*slot)->op == CK_NUMBER &&
        !static_cast<LeafNode *>(*slot)->text && (*slot)->aux == VK_INT && (*slot)->numberBits == uint32_t(value))
        return *slot;
    Node *node = mkConstInteger(value);
    if (slot && node) *slot = node;
    return node;
}

bool builderNode(ReaderState *rs, ExprValue *out, Node *node, uint32_t depth) {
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

void builderFailed(ReaderState *rs) {
    rs->db->outOfMemory = 1;
    reportSyntax(rs, "parse error");
}

void parserError(ReaderState *rs, const char *message) {
    if (std::strcmp(message, "memory exhausted") == 0)
        reportSyntax(rs, "parser stack overflow");
    else
        reportSyntax(rs, "parse error");
}

void *parserStackAlloc(ReaderState *rs, size_t size) {
    void *block = GS_alloc(size);
    if (!block) {
        rs->db->outOfMemory = 1;
        return nullptr;
    }
    rs->parserStack = block;
    return block;
}

void parserStackFree(ReaderState *rs, void *block) {
    if (block == rs->parserStack) rs->parserStack = nullptr;
    GS_free(block);
}

} // namespace cdb
