// Editor, model layer: engine helpers (see engine.h). Acts on the engine's
// current database only.
#include "engine.h"

namespace cfgedit::engine {

std::vector<CDB_Elem> scan(int kind, const CDB_Elem *scope) {
    std::vector<CDB_Elem> all;
    CDB_Elem copy{};
    if (scope) copy = *scope;
    int total = CDB_scan(kind, scope ? &copy : nullptr);
    if (total <= 0) return all;
    all.reserve(size_t(total));
    for (CDB_Elem e{}; int(all.size()) < total && CDB_next(kind, &e) > 0;) all.push_back(e);
    return all;
}

bool prop(const char *name, uint32_t owner, uint32_t self, CDB_Value &out, const CDB_Value *arg) {
    CDB_Value bound{};
    if (arg != nullptr) {
        bound = *arg;
        if (CDB_bind(1, &bound) != CDB_OK) return false;
    } else {
        bound.tag = CDB_TAG_NIL;
        if (CDB_bind(0, &bound) != CDB_OK) return false;
    }
    CDB_Elem o = elemOf(owner), s = elemOf(self);
    out = CDB_Value{};
    return CDB_prop(name, &o, &s, &out) == CDB_OK;
}

const char *propText(const char *name, uint32_t owner, uint32_t self) {
    CDB_Value v{};
    if (!prop(name, owner, self, v) || v.tag != CDB_TAG_STRING || v.sval == nullptr) return "";
    return v.sval;
}

}  // namespace cfgedit::engine
