// Reader layer: the parser of .cdb files, written by hand. Reads the tokens
// of the scanner (scanner.h) and builds through the builder (builder.h);
// reports syntax errors and never recovers from them.
#pragma once

#include "reader_state.h"

namespace cdb {

// Parses the whole input of `rs` (whose scanner is open): true when it is a
// database, false after the message of its first error.
//
// The parser behaves as an LALR(1) parser of the grammar would, step for
// step: it asks for a token only where such a parser needs one to decide
// (so a message names the same token and line), runs each action at the
// same point, and counts the states such a parser would stack: 200 at
// first, doubled up to kParserStackLimit, beyond which the input is refused
// with "parser stack overflow".
bool parseDatabase(ReaderState *rs);

} // namespace cdb
