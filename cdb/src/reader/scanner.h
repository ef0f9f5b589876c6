// Reader layer: the scanner of .cdb files, written by hand (a loop over
// character classes, as Lua's and SQLite's scanners are). Hands tokens to the
// parser; texts are entered in the current database's name table.
#pragma once
#include <cstddef>

#include "reader_state.h"
#include "tokens.h"

namespace cdb {

// Makes the scanner's buffer for one load (the input is rs->input); false
// when there is no memory for it.
bool scanOpen(ReaderState *rs);
// Gives the buffer back, however the load ended.
void scanClose(ReaderState *rs);

// The next token: its code, with its text entered and its line in `lval`.
// 0 at the end of the input; T_READFAILED after a failed read or when the
// buffer cannot grow for a long token (rs->inputFailed is then set).
// Only the parser calls it, once per token: scanner.cpp is compiled in the
// parser's unit (reader.cmake) and the call is inlined there.
[[gnu::always_inline]] inline int scanToken(ReaderState *rs, SymbolValue *lval);

} // namespace cdb
