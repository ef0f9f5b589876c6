// Reader layer: what the scanner's actions call (see scanner.l).
// Turns matched texts into tokens for the parser, entering their texts in the
// current database's name table; feeds the scanner from the load's stream.
#pragma once
#include <cstddef>

#include "grammar.hpp"

typedef void *yyscan_t;

namespace cdb {

// A letter or underscore word: one of the 24 reserved words, else an identifier.
int scanWord(ReaderState *rs, const char *text, size_t length, CDBR_STYPE *lval);
// A number or other text kept as it was read.
int scanText(ReaderState *rs, const char *text, size_t length, TokenCategory category,
             int code, CDBR_STYPE *lval);
// Digits only. Most numbers in a file are plain decimal integers that print
// back exactly as "%d" prints their value; those are kept as values (token
// T_INTEGER) and their texts are not entered. Others go to scanText.
int scanDecimal(ReaderState *rs, const char *text, size_t length, CDBR_STYPE *lval);
// A complete string literal, quotes included; its contents replace `text`.
int scanString(ReaderState *rs, char *text, size_t length, CDBR_STYPE *lval);
// "$0".."$9" (argument registers) and "$a".."$j" (local registers).
int scanRegister(ReaderState *rs, const char *text, TokenCategory category, int number,
                 int code, CDBR_STYPE *lval);
// Operators and punctuation (the reader's own texts; nothing is entered).
int scanOperator(ReaderState *rs, int code, CDBR_STYPE *lval);
// A compound assignment operator: one token kind carrying its operator.
int scanAssignment(ReaderState *rs, Op op, CDBR_STYPE *lval);
// The end of the input (or a failed read, which no rule accepts).
int scanEnd(ReaderState *rs);

// Fills the scanner's buffer from the load's stream; 0 at the end of the
// input and after a read error (which it records). `carried` is how many
// bytes of an unfinished token the scanner moved to the buffer's front (and
// will scan again) before this read.
int scanRead(ReaderState *rs, char *buffer, size_t size, size_t carried);
// The scanner cannot go on (its memory ran out): abandons the parse.
[[noreturn]] void scanFatal(yyscan_t scanner, const char *message);
// Thrown by scanFatal and caught by the reader around the parse.
struct ScanFailure {};

// The scanner's memory: blocks of the runtime allocator, tracked so that
// scanReleaseAll can free whatever an interrupted scanner left behind.
void *scanAlloc(size_t size);
void *scanGrow(void *block, size_t size);
void scanRelease(void *block);
void scanReleaseAll();

} // namespace cdb
