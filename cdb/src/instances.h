// Model layer: instances made and removed after loading.
// Used by CDB_new and CDB_rem, by the built-in "new" and by the pending
// removals at the end of CDB_prop. Removal writes its change log record;
// CDB_new writes the record of a creation itself.
#pragma once

#include "records.h"

namespace cdb {

// Creates an instance of `module` named `name` (counted texts), binds it,
// appends it to the declaration list and the module's instances, and
// computes every cell once. CDB_OK, CDB_NOMEMORY or CDB_NAMEUSED; on failure
// nothing is left behind.
int instanceCreate(const char *name, Module *module, Instance **out);

// Removes an instance: out of the declaration list and its module's list,
// unbound, its texts released, its parameters and cells freed. The record
// stays as a tombstone (marked removed) so values that still refer to it stay
// safe. CDB_OK, or CDB_FAILURE when it is not in the declaration list.
int instanceRemove(Instance *instance);

} // namespace cdb
