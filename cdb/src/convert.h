// Interface layer: CDB_Elem and CDB_Value to and from the model.
// Makes descriptors, enters counted texts and keeps the "<user>" extern
// entries with their use counts.
#pragma once

#include "cdb.h"
#include "records.h"
#include "values.h"

namespace cdb {

// The element kind of a record (0 module, 1 global field, 2 instance field,
// 3 instance, 4 extern), or -1 for records that are not elements.
int elemKindOf(const Record *record);
// Fills an element from a record; false when no descriptor can be made.
bool elemFromRecord(Record *record, CDB_Elem *elem);

// A value as the interface shows it (a kind outside 0-7 gives tag 0; a
// reference to a removed instance gives nil).
void valueToCdb(const Value &value, CDB_Value *out);
// A value from the interface. CDB_INVALID for a reference or sequence whose
// descriptor is stale or foreign (nothing is entered then); otherwise
// CDB_OK, with err when an unknown tag or no extern entry can be made.
int valueFromCdb(const CDB_Value *in, Value *out);
// Gives back what a value overwritten through the interface held: the
// count of a counted string, the use of a "<user>" extern entry.
void valueRelease(const Value &value);

} // namespace cdb
