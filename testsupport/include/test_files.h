// Test support: whole files read and written by the tests themselves (the
// product's own writing goes through orvfile.h). Touches only the paths it
// is given.
#ifndef ORV_TEST_FILES_H
#define ORV_TEST_FILES_H

#include <string>

namespace testutil {

// The bytes of a file; "" when it cannot be read.
std::string readFile(const std::string &path);
// Writes a file whole, making its folders first; a failure shows in what
// the test reads back.
void writeFile(const std::string &path, const std::string &text);
bool fileExists(const std::string &path);

}  // namespace testutil

#endif
