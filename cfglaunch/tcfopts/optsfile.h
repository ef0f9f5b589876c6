// User-interface library, options file utility: reading and replacing
// whole files (internal to CTcfOptsUtil).
#pragma once

#include <string>

namespace cfgopts {

enum class ReadResult {
    Read,        // `text` holds the whole file
    NotFound,    // the file does not exist in an existing folder
    OpenFailed,  // anything else that stops opening or reading it
    TooLarge,    // larger than kMaxOptionsFile, or memory ran out
};

// An options file is a few lines; a larger one is refused with the memory
// message rather than read into memory.
inline constexpr long kMaxOptionsFile = 16L << 20;

ReadResult ReadWhole(const std::string &path, std::string &text);
// Writes `text` to a new file beside `path` and renames it over `path`, so
// that a failed write leaves the old file whole. The file keeps the old
// file's permissions (a new one gets 0666 less the umask). False on failure,
// with nothing changed.
bool Replace(const std::string &path, const std::string &text);

}  // namespace cfgopts
