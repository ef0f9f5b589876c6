// Model layer: the binding table of a database.
// Maps a (name, scope) pair to one record; pairs are unique. Names and scopes
// compare by identity. Grows with its contents; the global scope's records
// are kept in the names themselves (Name::global).
#pragma once
#include <cstdint>

#include "names.h"
#include "records.h"

namespace cdb {

// A scope is the identity of a record (module, class or field) or one of
// the database's two own scopes below.
using Scope = const void *;

Scope globalScope();   // modules and instances
Scope classScope();    // classes
// The scope of the "<user>" entries of the extern list (the file's own are
// marked in their names: Name::fileExtern).
Scope externUserScope();

struct Binding {
    Name *name;
    Scope scope;
    Record *record;
    uint32_t slot;     // for a field bound in a module: its slot there
};

enum BindResult { BIND_OK = 0, BIND_TAKEN = 1, BIND_NOMEMORY = 2 };

// Binds (name, scope) to `record`; a taken pair is left as it was.
BindResult bindingAdd(Name *name, Scope scope, Record *record);
// The binding of (name, scope), or null. The pointer is valid until the
// next change of the table; for the global scope (whose records the names
// keep themselves) until a few more global lookups.
Binding *bindingFind(const Name *name, Scope scope);
// The record bound to (name, scope), or null: what most lookups want.
Record *bindingRecord(const Name *name, Scope scope);
// Removes the binding of (name, scope) if there is one.
void bindingRemove(const Name *name, Scope scope);

} // namespace cdb
