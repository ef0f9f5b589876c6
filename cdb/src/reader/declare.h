// Reader layer: binding each declaration's names as soon as the parser has
// read it (the first of the build's steps), so that no later pass walks
// every instance again for it. Messages are held until the parse is over.
#pragma once

#include "reader_state.h"

namespace cdb {

// An instance in the global scope; a module in the global scope or a class
// in the class scope, then its properties, global fields and instance fields
// in its own scope (and each bound field's properties in the field's).
// A name that is taken gets its message (reportLater); a module or class
// whose name is taken has none of its members bound.
void declareRecord(ReaderState *rs, Record *record);

} // namespace cdb
