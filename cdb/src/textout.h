// Support layer: the text output stream.
// A writer over an open file that keeps a column (from 1), an indent column
// (from 0) and a line counter (from 1). Used by the evaluator's traces; the
// converter's script writer follows the same rules.
#pragma once
#include <cstdio>

namespace cdb {

struct TextOut {
    FILE *file;
    int column;   // next column to write, from 1
    int indent;   // texts start at this column at least
    long line;    // lines ended so far + 1
};

void textOutInit(TextOut *out, FILE *file);
// Writes blanks up to the indent, then the text; the column grows by the
// characters written (a line feed inside the text does not reset it).
void textOutWrite(TextOut *out, const char *text);
void textOutWriteN(TextOut *out, const char *text, size_t length);
void textOutPrintf(TextOut *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Writes a line feed; the column becomes 1 and the line counter grows.
void textOutNewline(TextOut *out);
// Sets the indent to n and writes blanks until the column reaches it.
void textOutSetIndent(TextOut *out, int n);

} // namespace cdb
