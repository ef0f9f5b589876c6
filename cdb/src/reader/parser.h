// Reader layer: the parser of .cdb files, an LALR(1) parser that bison makes
// from grammar.y at build time. Reads the tokens of the scanner (scanner.h)
// and builds through the builder (builder.h); never recovers from an error.
#pragma once

#include "reader_state.h"

namespace cdb {

// Parses the whole input of `rs` (whose scanner is open): true when it is a
// database, false after the message of its first error. The parser's stack
// holds 200 states at first and doubles up to kParserStackLimit, beyond
// which the input is refused with "parser stack overflow".
bool parseDatabase(ReaderState *rs);

} // namespace cdb
