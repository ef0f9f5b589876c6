// Interface layer: helpers shared by the CDB_ functions (api_*.cpp).
// Nothing here is exported.
#pragma once

#include "cdb.h"
#include "database.h"
#include "descriptors.h"
#include "records.h"
#include "traces.h"

namespace cdb {

// The current database when it is loaded, else null (the "-6" check).
inline Db *loadedDb() {
    Db *db = currentDb();
    return db && db->loaded ? db : nullptr;
}

// The record an element names in the current database; null for a missing
// element, a 0, stale or foreign descriptor, or a removed instance.
inline Record *recordOfElem(const CDB_Elem *elem) {
    if (!elem) return nullptr;
    Record *record = recordOfDesc(elem->desc);
    return record && !record->removed ? record : nullptr;
}

// An address as the entry traces print it.
inline unsigned long traceAddress(const void *pointer) { return (unsigned long)(uintptr_t)pointer; }

} // namespace cdb
