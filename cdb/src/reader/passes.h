// Reader layer: the four passes that build a loaded database from what the
// parser collected (declarations, bindings, inheritance, cells, early values).
// Touches the current database only; reports through the load's messages.
#pragma once

#include "reader_state.h"

namespace cdb {

// Runs the passes in order; a pass that prints any message is the last one
// run. True when no message was printed.
bool runBuildPasses(ReaderState *rs);

} // namespace cdb
