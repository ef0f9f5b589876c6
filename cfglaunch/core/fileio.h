// User-interface library: writing to file descriptors (internal).
#pragma once

#include <string>

namespace cfgio {

// Writes all of `text` to `fd`, going on after interrupted or partial
// writes; false when a write fails.
bool WriteAll(int fd, const std::string &text);

}  // namespace cfgio
