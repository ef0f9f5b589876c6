// Model layer: helpers the reader's passes call to build a loaded database.
// They fill slots and cells; the passes decide what to report.
#pragma once

#include "records.h"

namespace cdb {

// Notes an extern name used in an expression: appended to the extern list
// on its first use in the file. False when memory runs out.
bool externNoteFileUse(const Token &name);

// Pass 2, step 2: numbers the module's global and instance fields from 0 in
// list order (recording each field's slot in its binding in the module) and
// makes one global cell per global field (nil, the field's default). False
// when the cells cannot be allocated.
bool moduleBuildCells(Module *module);

// Pass 3, step 2: records the module in the instance, appends the instance
// to the module's instance list and allocates its cells (all empty: no field
// yet). False when memory runs out.
bool instanceAttach(Instance *instance, Module *module);

// Pass 3, step 3: the cell of an instance field for a parameter, found
// through the field's binding in the module. Null when `field` has no slot.
Cell *instanceCellForField(Instance *instance, Field *field);

// Pass 3, step 4: every cell without a parameter gets its field and the
// field's default expression.
void instanceFillDefaults(Instance *instance);

} // namespace cdb
