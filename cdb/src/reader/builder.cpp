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
// The slot keeps the key beside the leaf: a load makes millions of leaves,
// and comparing with the leaf itself would reach into memory long cold.
constexpr size_t kLeafSlots = 4096;

// The tags of the two sorts of keys.
constexpr uint32_t kNamedLeaf = 1u << 24;     // with the node kind and the token code << 8
constexpr uint32_t kIntegerLeaf = 2u << 24;

SharedLeaf *leafSlot(ReaderState *rs, uint64_t key, uint32_t tag) {
    if (rs->leaves.empty()) {
        try {
            rs->leaves.assign(kLeafSlots, SharedLeaf{});
        } catch (const std::bad_alloc &) {
            return nullptr;   // no sharing then
        }
    }
    uint64_t mixed = (key ^ (uint64_t(tag) << 40)) * 0x9E3779B97F4A7C15ull;
    return &rs->leaves[mixed >> 52];   // the top 12 bits
}

// The leaf kept for (key, tag), or null; `slot` receives where a new one goes.
Node *sharedLeaf(ReaderState *rs, uint64_t key, uint32_t tag, SharedLeaf **slot) {
    *slot = leafSlot(rs, key, tag);
    SharedLeaf *kept = *slot;
    return kept && kept->node && kept->key == key && kept->tag == tag ? kept->node : nullptr;
}

void keepLeaf(SharedLeaf *slot, uint64_t key, uint32_t tag, Node *node) {
    if (slot && node) *slot = SharedLeaf{key, tag, node};
}

} // namespace

Node *builderLeaf(ReaderState *rs, NodeKind kind, const Token &token) {
    // The name keeps the first leaf made for it; a leaf of another kind for
    // the same text (an identifier also used as an extern name) is looked
    // for among the recent ones.
    Name *text = token.text;
    if (text && text->leaf && text->leafKind == kind) return text->leaf;
    uint64_t key = reinterpret_cast<uintptr_t>(token.text);
    uint32_t tag = kNamedLeaf | kind | uint32_t(uint16_t(token.code)) << 8;
    SharedLeaf *slot = nullptr;
    if (token.text)
        if (Node *kept = sharedLeaf(rs, key, tag, &slot)) return kept;
    Node *node = kind == NK_IDENT ? mkIdent(token) : kind == NK_EXTERN ? mkExtern(token) : mkString(token);
    keepLeaf(slot, key, tag, node);
    if (text && node && !text->leaf) {
        text->leaf = node;
        text->leafKind = kind;
    }
    return node;
}

Node *builderInteger(ReaderState *rs, int32_t value) {
    uint64_t key = uint32_t(value);
    SharedLeaf *slot = nullptr;
    if (Node *kept = sharedLeaf(rs, key, kIntegerLeaf, &slot)) return kept;
    Node *node = mkConstInteger(value);
    keepLeaf(slot, key, kIntegerLeaf, node);
    return node;
}

void builderFailed(ReaderState *rs) {
    rs->db->outOfMemory = 1;
    reportSyntax(rs, "parse error");
}


} // namespace cdb
