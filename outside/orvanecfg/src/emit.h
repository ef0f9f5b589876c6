// Generator library: the texts of the two generated files, made from the
// configuration read by model.h. Pure text; no engine, no files.
#pragma once

#include "model.h"

#include <string>

namespace orvanecfg {

// The C header: constants of every module's global values and the
// declarations of the configured objects.
std::string headerText(const Configuration &c, const std::string &fileName, const std::string &database);
// The linker command file: the memory segments and the sections placed in them.
std::string linkerText(const Configuration &c, const std::string &fileName, const std::string &database);

}  // namespace orvanecfg
