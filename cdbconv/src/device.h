// Converter layer: device identification and the new seed path, worked out
// while the application database is loaded. Reads GBL through the engine.
#pragma once

#include "conversion.h"

namespace cdbconv {

// Seeds whose name begins so are one family ("k33ulka7374pg2", ...).
constexpr const char kUlkaSeed[] = "k33ulka7374";

// True when `text` begins with `prefix`.
bool startsWith(const char *text, const char *prefix);
// True for a seed of the ULKA 7374 family.
bool isUlkaSeed(const char *seedName);

// Works out conv.deviceName from the seed name and the application's GBL (and
// conv.originalChipType when a "k8xxx" chip type gives way to its base
// device): 0; 34 for a seed this converter does not support or a chip type
// too long for the device name, each with its message; -2.
int deviceName(Conversion &conv);
// Works out conv.newSeed (and conv.familySeed for "k8977"): 0 or -2.
int newSeedPath(Conversion &conv);

}  // namespace cdbconv
