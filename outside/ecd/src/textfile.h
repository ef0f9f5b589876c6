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

// Reads `path` (a regular file) into `text`: ECD_OK, ECD_ENOMEM or ECD_EREAD
// (the reason on standard error). With `missing` not null, a file that does
// not exist is no failure: ECD_OK, empty text, *missing true.
int readWhole(const char *path, std::string &text, bool *missing = nullptr);

// Replaces `path` by `text` (orvfile.h: written beside it and renamed over
// it once complete and synced; a link is followed, the file keeps its
// permissions, a read-only file is refused). ECD_OK or ECD_EWRITE, with the
// system's reason on standard error.
int writeWhole(const char *path, const std::string &text);

// Removes a file, ignoring failure (for undoing a write).
void removeQuietly(const char *path);

}  // namespace ecd
