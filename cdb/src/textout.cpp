// Support layer: the text output stream (see textout.h).
// Touches only the file it was given.
#include "textout.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace cdb {
namespace {

// Columns count from 1 and the indent from 0, so after a line feed an indent of 4 gives three
// blanks and leaves the column at 4; indents 0 and 1 give none.
void padToIndent(TextOut *out) {
    while (out->column < out->indent) {
        std::fputc(' ', out->file);
        ++out->column;
    }
}

} // namespace

void textOutInit(TextOut *out, FILE *file) {
    out->file = file;
    out->column = 1;
    out->indent = 0;
    out->line = 1;
}

void textOutWriteN(TextOut *out, const char *text, size_t length) {
    padToIndent(out);
    std::fwrite(text, 1, length, out->file);
    out->column += int(length);
}

void textOutWrite(TextOut *out, const char *text) { textOutWriteN(out, text, std::strlen(text)); }

void textOutPrintf(TextOut *out, const char *format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) return;
    // The length excludes the terminator, so 255 characters still fit the stack buffer and 256 go
    // to the heap. That path needs its own va_start, because the first vsnprintf has used up the
    // argument list.
    if (size_t(length) < sizeof small) {
        textOutWriteN(out, small, size_t(length));
        return;
    }
    std::vector<char> large(size_t(length) + 1);
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    textOutWriteN(out, large.data(), size_t(length));
}

// No indent is written here; the next write pads, so an empty line carries no trailing blanks.
void textOutNewline(TextOut *out) {
    std::fputc('\n', out->file);
    out->column = 1;
    ++out->line;
}

void textOutSetIndent(TextOut *out, int n) {
    out->indent = n;
    padToIndent(out);
}

} // namespace cdb
