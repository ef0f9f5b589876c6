// Reader layer: the load messages on standard error.
// Every message sets the current database's load-error flag; the load then
// fails. Touches only that flag, the messages the load holds back and the
// standard error stream.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "reader_state.h"

namespace cdb {
namespace {

// Room for one message line, so that it reaches the stream in one write; a
// file name too long for it is written in a part of its own.
constexpr size_t kLineRoom = 1024;

// A text a message quotes (a token, a name) is cut to this many characters
// followed by "...": a token may be megabytes long, and a message is one line
// for a person to read.
constexpr size_t kMaxQuoted = 64;
constexpr char kCutMark[] = "...";

// Formats `format`, whose only conversions are %s (and %%), into `out`
// (`room` bytes, always terminated), each text cut to kMaxQuoted characters.
// Returns the length written.
size_t formatCapped(char *out, size_t room, const char *format, va_list args) {
    size_t used = 0;
    auto put = [&](const char *text, size_t length) {
        if (used + length >= room) length = room - 1 - used;
        std::memcpy(out + used, text, length);
        used += length;
    };
    for (const char *p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            const char *text = va_arg(args, const char *);
            if (!text) text = "";
            size_t length = strnlen(text, kMaxQuoted + 1);
            if (length > kMaxQuoted) {
                put(text, kMaxQuoted);
                put(kCutMark, sizeof kCutMark - 1);
            } else {
                put(text, length);
            }
            ++p;
        } else {
            if (p[0] == '%' && p[1] == '%') ++p;
            put(p, 1);
        }
    }
    out[used] = '\0';
    return used;
}

// Writes the message line, or appends it to `held` when that is given (and
// there is memory for it); false when it was written.
bool writeReport(ReaderState *rs, uint32_t line, std::string *held, const char *format, va_list args) {
    char prefix[kLineRoom];
    int prefixLength = std::snprintf(prefix, sizeof prefix, " *** ERR %s, line %u: ", rs->fileName,
                                     unsigned(line));
    char message[kLineRoom];
    size_t length = formatCapped(message, sizeof message - 1, format, args);
    message[length++] = '\n';
    if (held) {
        try {
            held->append(" *** ERR ").append(rs->fileName).append(", line ").append(std::to_string(line));
            held->append(": ").append(message, length);
            return true;
        } catch (const std::bad_alloc &) {
            // Without memory to hold it, the message is written now.
        }
    }
    if (prefixLength >= 0 && size_t(prefixLength) + length < sizeof prefix) {
        std::memcpy(prefix + prefixLength, message, length);
        std::fwrite(prefix, 1, size_t(prefixLength) + length, stderr);
    } else {  // a file name too long for one buffer
        std::fprintf(stderr, " *** ERR %s, line %u: ", rs->fileName, unsigned(line));
        std::fwrite(message, 1, length, stderr);
    }
    return false;
}

} // namespace

void reportAt(ReaderState *rs, uint32_t line, const char *format, ...) {
    va_list args;
    va_start(args, format);
    writeReport(rs, line, nullptr, format, args);
    va_end(args);
    rs->db->loadError = 1;
}

void reportLater(ReaderState *rs, uint32_t line, const char *format, ...) {
    va_list args;
    va_start(args, format);
    writeReport(rs, line, &rs->heldMessages, format, args);
    va_end(args);
    rs->heldCount++;
}

bool reportHeld(ReaderState *rs) {
    if (rs->heldCount == 0) return false;
    std::fwrite(rs->heldMessages.data(), 1, rs->heldMessages.size(), stderr);
    rs->heldMessages.clear();
    rs->heldCount = 0;
    rs->db->loadError = 1;
    return true;
}

void reportBare(ReaderState *rs, const char *message) {
    std::fprintf(stderr, "%s\n", message);
    rs->db->loadError = 1;
}

void reportSyntax(ReaderState *rs, const char *message) {
    if (rs->inputFailed)
        reportBare(rs, kInputFailedMessage);
    else if (rs->atEnd && std::strcmp(message, "parse error") == 0)
        reportAt(rs, rs->line, "unexpected end of file");
    else {
        // The token's text as a C string (as far as a message quotes it, and
        // up to a NUL it holds).
        char quoted[kMaxQuoted + 2];
        size_t length = rs->lastLength < kMaxQuoted + 1 ? rs->lastLength : kMaxQuoted + 1;
        std::memcpy(quoted, rs->lastText, length);
        quoted[length] = '\0';
        reportAt(rs, rs->line, "%s (\"%s\")", message, quoted);
    }
}

} // namespace cdb
