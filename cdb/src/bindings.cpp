// Model layer: the binding table of the current database (see bindings.h).
// Open addressing with linear probing and backward-shift removal; doubles
// before it is half full, so lookups stay constant time. A name's binding in
// the global scope is a field of its name-table entry instead: a large file
// binds an instance name there once for every instance.
#include "bindings.h"

#include "database.h"
#include "memory.h"
#include "open_table.h"

namespace cdb {
namespace {

constexpr uint32_t kFirstCapacity = 256;   // power of two; doubled at half full

// The two scopes of the database itself, and the scope of the "<user>" externs.
// Distinct addresses; nothing is stored in them.
char gOwnScopes[3];

uint32_t hashPair(const Name *name, Scope scope) {
    uint64_t key = reinterpret_cast<uintptr_t>(name) * 0x9E3779B97F4A7C15ull ^
                   reinterpret_cast<uintptr_t>(scope) * 0xC2B2AE3D27D4EB4Full;
    return uint32_t(key >> 32) ^ uint32_t(key);
}

Binding *probe(Db *db, const Name *name, Scope scope) {
    uint32_t mask = db->bindingCapacity - 1;
    for (uint32_t i = hashPair(name, scope) & mask;; i = (i + 1) & mask) {
        Binding *b = &db->bindings[i];
        if (!b->name || (b->name == name && b->scope == scope)) return b;
    }
}

bool grow(Db *db) {
    uint32_t oldCapacity = db->bindingCapacity;
    Binding *old = db->bindings;
    auto *fresh = static_cast<Binding *>(dbAlloc(sizeof(Binding) * oldCapacity * 2));
    if (!fresh) return false;
    db->bindings = fresh;
    db->bindingCapacity = oldCapacity * 2;
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].name) *probe(db, old[i].name, old[i].scope) = old[i];
    dbFree(old, sizeof(Binding) * oldCapacity);
    return true;
}

// Global lookups through bindingFind answer with one of these views of the
// name's record, used in turn.
constexpr int kGlobalViews = 8;
Binding gGlobalViews[kGlobalViews];
int gNextGlobalView = 0;

} // namespace

Scope globalScope() { return &gOwnScopes[0]; }
Scope classScope() { return &gOwnScopes[1]; }
Scope externUserScope() { return &gOwnScopes[2]; }

// The table is made by the first binding, so that a reset cannot fail.
bool bindingsInit(Db *db) {
    db->bindings = nullptr;
    db->bindingCapacity = 0;
    db->bindingCount = 0;
    return true;
}

BindResult bindingAdd(Name *name, Scope scope, Record *record) {
    Db *db = currentDb();
    if (!db || !name) return BIND_NOMEMORY;
    if (scope == globalScope()) {
        if (name->global) return BIND_TAKEN;
        name->global = record;
        return BIND_OK;
    }
    if (!db->bindings) {
        db->bindings = static_cast<Binding *>(dbAlloc(sizeof(Binding) * kFirstCapacity));
        if (!db->bindings) return BIND_NOMEMORY;
        db->bindingCapacity = kFirstCapacity;
    }
    Binding *slot = probe(db, name, scope);
    if (slot->name) return BIND_TAKEN;
    if ((db->bindingCount + 1) * 2 > db->bindingCapacity) {
        if (!grow(db)) return BIND_NOMEMORY;
        slot = probe(db, name, scope);
    }
    slot->name = name;
    slot->scope = scope;
    slot->record = record;
    slot->slot = 0;
    ++db->bindingCount;
    return BIND_OK;
}

Binding *bindingFind(const Name *name, Scope scope) {
    Db *db = currentDb();
    if (!db || !name) return nullptr;
    if (scope == globalScope()) {
        if (!name->global) return nullptr;
        Binding *view = &gGlobalViews[gNextGlobalView];
        gNextGlobalView = (gNextGlobalView + 1) % kGlobalViews;
        *view = Binding{const_cast<Name *>(name), scope, name->global, 0};
        return view;
    }
    if (!db->bindings) return nullptr;
    Binding *b = probe(db, name, scope);
    return b->name ? b : nullptr;
}

Record *bindingRecord(const Name *name, Scope scope) {
    if (!name) return nullptr;
    if (scope == globalScope()) return currentDb() ? name->global : nullptr;
    Binding *b = bindingFind(name, scope);
    return b ? b->record : nullptr;
}

void bindingRemove(const Name *name, Scope scope) {
    Db *db = currentDb();
    if (!db || !name) return;
    if (scope == globalScope()) {
        const_cast<Name *>(name)->global = nullptr;
        return;
    }
    if (!db->bindings) return;
    Binding *hole = probe(db, name, scope);
    if (!hole->name) return;
    openTableVacate(db->bindings, db->bindingCapacity, uint32_t(hole - db->bindings),
                    [](const Binding &b) { return b.name != nullptr; },
                    [](const Binding &b) { return hashPair(b.name, b.scope); });
    --db->bindingCount;
}

} // namespace cdb
