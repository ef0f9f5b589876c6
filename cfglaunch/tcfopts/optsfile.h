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

// Reads a regular file whole (a FIFO or device is refused, never waited for).
ReadResult ReadWhole(const std::string &path, std::string &text);
// Writes `text` as the whole of `path` (orvfile.h: beside it, then renamed
// over it; a link stays a link, the file keeps its permissions, a read-only
// file is refused). False on failure, with nothing changed.
bool Replace(const std::string &path, const std::string &text);

}  // namespace cfgopts
