// Reader layer: the header lines of a .cdb file (see reader.h).
// Reads the file line by line without parsing it; touches nothing but the
// caller's text buffer.
#include <cctype>
#include <cstring>
#include <sys/stat.h>

#include "reader.h"

namespace cdb {
namespace {

// Lines are examined through a buffer of this size: at most 83 characters of
// a line count, the rest of a longer line is skipped.
constexpr size_t kLineBuffer = 84;
constexpr size_t kMaxHeaderText = kTextBuffer - 1;   // 79 characters

// Reads one line as a text-mode stream delivers it (a carriage return before
// a line feed is dropped, so Windows-made files read as they do there), at
// most size-1 characters, the line feed included when it fits. The rest of a
// longer line is skipped. False at the end of the file. Reads byte by byte
// without the stream's lock (the engine is single-threaded), since a file
// without the marker is read to its end.
bool readLine(FILE *file, char *line, size_t size) {
    size_t used = 0;
    int c = EOF;
    while (used + 1 < size) {
        c = getc_unlocked(file);
        if (c == EOF) break;
        if (c == '\r') {
            int next = getc_unlocked(file);
            if (next == '\n') c = '\n';
            else if (next != EOF) std::ungetc(next, file);
        }
        line[used++] = char(c);
        if (c == '\n') break;
    }
    line[used] = '\0';
    if (used == 0 && c == EOF) return false;
    if (used + 1 == size && line[used - 1] != '\n') {
        while ((c = getc_unlocked(file)) != EOF && c != '\n') {}
    }
    return true;
}

} // namespace

int readHeaderText(const char *path, const char *marker, char *text) {
    text[0] = '\0';
    if (!path) return -1;
    FILE *file = std::fopen(path, "r");
    if (!file) return -1;
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(file);   // a folder is no file to read
        return -1;
    }
    char line[kLineBuffer];
    size_t markerLength = std::strlen(marker);
    while (readLine(file, line, sizeof line)) {
        const char *p = line;
        while (*p == '\r') ++p;
        if (std::strncmp(p, marker, markerLength) != 0) continue;
        p += markerLength;
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        std::strncpy(text, p, kMaxHeaderText);
        text[kMaxHeaderText] = '\0';
        break;
    }
    std::fclose(file);
    return 0;
}

} // namespace cdb
