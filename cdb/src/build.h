// Model layer: helpers the reader's passes call to build a loaded database,
// and the making of an instance's cells on first use (which the evaluator,
// the interface and the saver ask for). They fill slots and cells; the
// passes decide what to report.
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

// Pass 3, step 2: records the module in the instance and appends the
// instance to the module's instance list; its cells wait for their first
// use. False when memory runs out.
bool instanceAttach(Instance *instance, Module *module);

// The instance's cells, made on first use: each field's default, then each
// parameter's expression with the value the load gave it (and its
// computing mark). Null for an instance without module or fields, and when
// memory runs out (the out-of-memory flag is then set).
Cell *instanceCells(Instance *instance);

// Pass 4: computes a parameter's value and keeps it (in the parameter, or
// in its cell once the instance's cells are made).
void paramCompute(Instance *instance, Param *param);

} // namespace cdb
