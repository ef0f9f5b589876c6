// Editor, model layer: undo and redo through the engine. Values stored as
// they were, instances taken out and made again with their fields and the
// references that pointed at them. Nothing here is checked: each state it
// puts back was accepted by the session when it was made.
#include "document.h"

#include "engine.h"
#include "ucdb.h"

namespace cfgedit {

void Document::store(uint32_t object, uint32_t field, const Value &value) {
    if (!session_) return;
    select();
    CDB_Elem o = engine::elemOf(object), f = engine::elemOf(field);
    CDB_Value v = value.raw();
    CDB_set(&o, &f, &v);
}

Snapshot Document::snapshot(uint32_t instance) const {
    Snapshot shot;
    if (!session_) return shot;
    select();
    CDB_Elem self = engine::elemOf(instance);
    shot.self = instance;
    shot.name = self.name ? self.name : "";
    shot.module = moduleOf(instance);
    select();
    CDB_Elem module = engine::elemOf(shot.module);
    for (const CDB_Elem &f : engine::scan(CDB_KIND_INSTFIELD, &module)) {
        CDB_Elem owner = self, field = f;
        CDB_Value v{};
        if (CDB_get(&owner, &field, &v) == CDB_OK) shot.fields.append(Change{instance, f.desc, Value(), Value(v)});
    }
    // Every value that refers to it: references to a removed instance read
    // as nil, so they are put back when it is.
    auto referring = [&](CDB_Elem owner, const CDB_Elem &f) {
        CDB_Elem field = f;
        CDB_Value v{};
        if (CDB_get(&owner, &field, &v) == CDB_OK && v.tag == CDB_TAG_REFERENCE && v.desc == instance)
            shot.referrers.append(Change{owner.desc, f.desc, Value(), Value(v)});
    };
    for (const CDB_Elem &m : engine::scan(CDB_KIND_MODULE, nullptr)) {
        for (const CDB_Elem &f : engine::scan(CDB_KIND_GLOBAL, &m)) referring(m, f);
        std::vector<CDB_Elem> instanceFields = engine::scan(CDB_KIND_INSTFIELD, &m);
        for (const CDB_Elem &i : engine::scan(CDB_KIND_INSTANCE, &m))
            for (const CDB_Elem &f : instanceFields) referring(i, f);
    }
    return shot;
}

uint32_t Document::remake(const Snapshot &shot) {
    if (!session_) return 0;
    select();
    CDB_Elem module = engine::elemOf(shot.module), made{};
    if (CDB_new(shot.name.c_str(), &module, &made) != CDB_OK) return 0;
    for (const Change &c : shot.fields) store(made.desc, c.field, c.newValue);
    for (const Change &c : shot.referrers) {
        Value v = c.newValue;
        v.setDesc(made.desc);
        store(c.object, c.field, v);
    }
    return made.desc;
}

void Document::drop(uint32_t instance) {
    if (!session_) return;
    select();
    CDB_Elem e = engine::elemOf(instance);
    CDB_rem(&e);
}

}  // namespace cfgedit
