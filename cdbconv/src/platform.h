// Converter layer: the platform section, the first section of the script
// (memory-name environment line, generic platform, component settings),
// written while the application database is loaded.
#pragma once

#include "conversion.h"

namespace cdbconv {

// Writes the platform section to conv.script: 0, or 35 when a required value
// (the clock rate) is missing.
int writePlatformSection(Conversion &conv);

}  // namespace cdbconv
