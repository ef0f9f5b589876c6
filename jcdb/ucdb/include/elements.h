// Session layer: elements from bare descriptors, for the session's own
// code and for a caller that goes on with CDB_ calls after UCDB_select
// (the editor's undo). Inline over cdb.h; acts on the current database.
#pragma once

#include "cdb.h"

namespace ucdb {

// An element made from a bare descriptor; `kind` and `name` come from the
// engine, or stay "<Unknown>" when the descriptor names nothing.
inline CDB_Elem elemOf(uint32_t desc) {
    CDB_Elem e{};
    e.name = "<Unknown>";
    CDB_desc2Elem(desc, &e);
    return e;
}

// True when the descriptor names a live element of the current database.
inline bool isLive(uint32_t desc) {
    if (desc == 0) return false;
    CDB_Elem e = elemOf(desc);
    return e.name != nullptr && e.name[0] != '<';
}

}  // namespace ucdb
