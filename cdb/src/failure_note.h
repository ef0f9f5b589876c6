// Evaluator support: where the latest property call first failed, kept as
// printed text for tools that report a failure in one line (cdb_diag.h).
// Touches nothing but its own note.
#pragma once

#include "expr.h"

namespace cdb {

// Forgets the note; CDB_prop calls it before an outermost evaluation.
void failureNoteClear();

// Notes `node`, whose value was err, inside `root`, the expression its frame
// computes; only the first failure after a clear is kept. Called for every
// failing node, at every diagnostic level, so it returns at once when a
// failure is noted already.
void failureNote(const Node *root, const Node *node);

// The noted texts (empty when nothing failed since the clear).
const char *failureNoteWhere();
const char *failureNoteWithin();

} // namespace cdb
