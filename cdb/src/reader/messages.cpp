// Reader layer: the load messages on standard error.
// Every message sets the current database's load-error flag; the load then
// fails. Touches only that flag and the standard error stream.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "reader_state.h"

namespace cdb {
namespace {

// Room for one ordinary message line, so that it reaches the stream in one
// write; longer lines (a name of any length may be quoted) are written in parts.
constexpr size_t kLineRoom = 1024;

void writeMessage(const char *prefix, const char *format, va_list args) {
    char line[kLineRoom];
    size_t used = std::strlen(prefix);
    va_list again;
    va_copy(again, args);
    if (used < kLineRoom) {
        std::memcpy(line, prefix, used);
        int length = std::vsnprintf(line + used, kLineRoom - used, format, args);
        if (length >= 0 && used + size_t(length) + 1 < kLineRoom) {
            line[used + size_t(length)] = '\n';
            std::fwrite(line, 1, used + size_t(length) + 1, stderr);
            va_end(again);
            return;
        }
    }
    std::fputs(prefix, stderr);
    std::vfprintf(stderr, format, again);
    std::fputc('\n', stderr);
    va_end(again);
}

} // namespace

void reportAt(ReaderState *rs, uint32_t line, const char *format, ...) {
    char prefix[kLineRoom];
    std::snprintf(prefix, sizeof prefix, " *** ERR %s, line %u: ", rs->fileName, unsigned(line));
    va_list args;
    va_start(args, format);
    if (std::strlen(prefix) + 1 < sizeof prefix) {
        writeMessage(prefix, format, args);
    } else {  // a file name too long for the buffer
        std::fprintf(stderr, " *** ERR %s, line %u: ", rs->fileName, unsigned(line));
        writeMessage("", format, args);
    }
    va_end(args);
    rs->db->loadError = 1;
}

void reportBare(ReaderState *rs, const char *message) {
    std::fprintf(stderr, "%s\n", message);
    rs->db->loadError = 1;
}

void reportSyntax(ReaderState *rs, const char *message) {
    if (rs->inputFailed)
        reportBare(rs, "input in flex scanner failed");
    else if (rs->atEnd && std::strcmp(message, "parse error") == 0)
        reportAt(rs, rs->line, "unexpected end of file");
    else
        reportAt(rs, rs->line, "%s (\"%s\")", message, rs->lastText);
}

} // namespace cdb
