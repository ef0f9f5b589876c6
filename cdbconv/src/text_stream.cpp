// Converter layer: the text output stream. Writes only to the file it was
// given; knows nothing of what the text means.
#include "text_stream.h"

#include <cstdarg>
#include <cstring>

void TextStream::count(int written) {
    if (written < 0)
        failed_ = true;
    else
        column_ += written;
}

void TextStream::padToIndent() {
    while (column_ < indent_) {
        if (std::fputc(' ', file_) == EOF) {
            failed_ = true;
            return;
        }
        column_++;
    }
}

void TextStream::write(const char *text) {
    padToIndent();
    size_t length = std::strlen(text);
    size_t written = std::fwrite(text, 1, length, file_);
    if (written != length) failed_ = true;
    column_ += static_cast<int>(written);
}

void TextStream::writef(const char *format, ...) {
    padToIndent();
    va_list args;
    va_start(args, format);
    count(std::vfprintf(file_, format, args));
    va_end(args);
}

void TextStream::newline() {
    if (std::fputc('\n', file_) == EOF) failed_ = true;
    column_ = 1;
    line_++;
}

void TextStream::setIndent(int column) {
    indent_ = column;
    padToIndent();
}
