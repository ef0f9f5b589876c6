// User-interface library: writing to file descriptors, reading INI values
// (internal).
#pragma once

#include <string>

namespace cfgio {

// Writes all of `text` to `fd`, going on after interrupted or partial
// writes; false when a write fails.
bool WriteAll(int fd, const std::string &text);

// The value of `key` in `section` of the INI file `file`, read whole however
// long it is ("" when absent or when memory runs out).
std::string ReadIniValue(const std::string &file, const char *section, const char *key);

}  // namespace cfgio
