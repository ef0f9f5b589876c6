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
// A value from the interface: CDB_OK (an unknown tag gives err);
// CDB_INVALID for a reference or sequence whose descriptor is stale or
// foreign, a string without text, or an extern whose text is no identifier;
// CDB_NOMEMORY when the text or the "<user>" extern entry cannot be made.
// Nothing is entered unless the result is CDB_OK.
int valueFromCdb(const CDB_Value *in, Value *out);
// Gives back what a value overwritten through the interface held: the
// count of a counted string, the use of a "<user>" extern entry.
void valueRelease(const Value &value);
// Counts one more holder of a value's counted text (a string entered through
// the interface, a "<user>" extern entry). Scripts copy values from cell to
// cell; each copy stored in a cell holds its text this way, so that a later
// CDB_set of the cell it came from cannot free a text still in use.
void valueRetain(const Value &value);

} // namespace cdb
