// Converter layer: the text output stream. Writes only to the file it was
// given (and to the copy it is asked to keep); knows nothing of what the
// text means.
#include "text_stream.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Formatted texts up to this size are made on the stack; longer ones (a
// chip-support value, say) in a block of their own.
constexpr size_t kFormatBuffer = 1024;

size_t countFeeds(const char *text, size_t length) {
    size_t feeds = 0;
    for (const char *p = text; (p = static_cast<const char *>(std::memchr(p, '\n', length - (p - text))));
         p++)
        feeds++;
    return feeds;
}

}  // namespace

void TextStream::keepCopy(const char *text, size_t length) {
    try {
        copy_->append(text, length);
    } catch (...) {   // no memory for the copy: the file still gets everything
        copy_->clear();
        copy_ = nullptr;
    }
}

void TextStream::put(const char *text, size_t length) {
    size_t written = std::fwrite(text, 1, length, file_);
    if (written != length) failed_ = true;
    column_ += static_cast<int>(written);
    feeds_ += static_cast<long>(countFeeds(text, written));
    if (copy_ != nullptr) keepCopy(text, written);
}

void TextStream::padToIndent() {
    while (column_ < indent_) {
        if (std::fputc(' ', file_) == EOF) {
            failed_ = true;
            return;
        }
        column_++;
        if (copy_ != nullptr) keepCopy(" ", 1);
    }
}

void TextStream::write(const char *text) {
    padToIndent();
    put(text, std::strlen(text));
}

void TextStream::writef(const char *format, ...) {
    padToIndent();
    char local[kFormatBuffer];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(local, sizeof local, format, args);
    if (length < 0) {
        failed_ = true;
    } else if (static_cast<size_t>(length) < sizeof local) {
        put(local, static_cast<size_t>(length));
    } else if (char *block = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1))) {
        std::vsnprintf(block, static_cast<size_t>(length) + 1, format, again);
        put(block, static_cast<size_t>(length));
        std::free(block);
    } else {
        // No room to look at the text: it still goes out whole, uncounted.
        int written = std::vfprintf(file_, format, again);
        if (written < 0) failed_ = true;
        else column_ += written;
    }
    va_end(again);
    va_end(args);
}

void TextStream::newline() {
    if (std::fputc('\n', file_) == EOF) {
        failed_ = true;
    } else {
        feeds_++;
        if (copy_ != nullptr) keepCopy("\n", 1);
    }
    column_ = 1;
    line_++;
}

void TextStream::setIndent(int column) {
    indent_ = column;
    padToIndent();
}
