// Extension library, file layer: whole files in and out. Reads a file into
// memory (refusing what is too large) and replaces a file whole or not at
// all. Returns the library's status codes.
#pragma once

#include <cstddef>
#include <string>

namespace ecd {

// Databases and module files are read whole; a larger file is refused
// instead of being trusted to fit in memory.
constexpr size_t kMaxFileSize = size_t(256) << 20;

// Reads `path` into `text`: ECD_OK or ECD_EREAD. With `missing` not null, a
// file that does not exist is no failure: ECD_OK, empty text, *missing true.
int readWhole(const char *path, std::string &text, bool *missing = nullptr);

// Replaces `path` by `text`: written to a new file beside it and renamed
// over it once complete and flushed. A symbolic link is followed; an
// existing file keeps its permissions, a new one gets 0666 less the umask.
// What is not a regular file is refused. ECD_OK or ECD_EWRITE.
int writeWhole(const char *path, const std::string &text);

// Removes a file, ignoring failure (for undoing a write).
void removeQuietly(const char *path);

}  // namespace ecd
