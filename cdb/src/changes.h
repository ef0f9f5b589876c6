// Interface layer: the engine's change hook and the change log.
// The hook reports script assignments to the host; the log writes a
// replayable record of interface changes on standard output.
#pragma once

#include "cdb.h"
#include "records.h"
#include "values.h"

namespace cdb {

// The engine's change hook, called by the evaluator after an assignment to
// a field: calls the host callback (if any) and sets the changed flag.
void changeNotify(Record *owner, Field *field, const Value &newValue, const Value &oldValue);

// Change log records (written only when the database's change log is on
// and bit 2 of "CD" is set).
bool changeLogOn();
void changeLogNew(const char *instance, const char *module);
void changeLogDelete(const char *instance);
void changeLogSet(Record *owner, Field *field, const Value &value);
// A property call that assigned fields: `owner` a module, instance or
// field, `self` a module or instance, `args` the bound arguments (slot 0 the count).
void changeLogProp(const char *property, Record *owner, Record *self, const Value *args);

} // namespace cdb
