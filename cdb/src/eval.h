// Evaluator layer: computing expressions, cells and properties.
// Reads and assigns the current database's cells; prints traces on standard
// error. Every failure is a value of kind VK_ERR.
#pragma once

#include "database.h"
#include "expr.h"
#include "records.h"
#include "values.h"

namespace cdb {

// Evaluates `expr` in a new frame with `self` (a module or instance) and the
// argument array `args` (kArgSlots values; null: no arguments). A null
// expression gives nil. Used by cell reads, pass 4 and CDB_prop.
Value evalExpression(Node *expr, Record *self, const Value *args);

// The same for a property's expression, run by its compiled form (made by
// the property's first call) where it can: CDB_prop and property calls.
Value evalProperty(Property *property, Record *self, const Value *args);

// Computes a cell's expression with `owner` as self: sets the evaluating
// flag, evaluates, clears the flag. Does not store. Pass 4 stores the result
// of every parameter cell itself with cellStore.
Value cellCompute(Cell *cell, Record *owner);

// Stores a computed or assigned value in a cell; the cell then holds the
// value's counted text (convert.h, valueRetain).
void cellHold(Cell *cell, const Value &value);

// Reads a cell: its value when computed; otherwise computes it and stores
// the result unless the field is derived or the result is nil. A reference
// to a removed instance reads as nil.
Value cellRead(Cell *cell, Record *owner);

// The cell of `field` for `owner` (an instance, or a module for a global
// field; a global field through an instance gives the module's cell and sets
// *cellOwner to the module). Null when the pair does not match.
Cell *cellOf(Record *owner, Field *field, Record **cellOwner);

// True while an evaluation runs (a host callback may call back into the
// engine then; loading or deleting the database must be refused).
bool evalBusy();

// Clears the evaluator's process-wide state (frames, flags, trace level);
// used when a database is reset.
void evalResetState();

// The process-wide counter of names made by the built-in "new".
extern unsigned long gNewCounter;

} // namespace cdb
