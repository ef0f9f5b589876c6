// Converter layer: the context of one conversion, handed by the driver to
// every step (device, platform section, chip-support sources, changes).
// Plain data; the driver owns it for the length of one call.
#pragma once

#include <cstddef>

#include "owned_text.h"

namespace cdbconv {

class TextStream;

constexpr size_t kVersionTextSize = 80;  // the engine's version buffer: 79 characters + end
constexpr size_t kSeedNameSize = 50;     // seed name: at most 49 characters
constexpr size_t kVersionWordSize = 80;  // version word: at most 79 characters
constexpr size_t kDeviceNameSize = 20;   // device name: at most 19 characters

struct Conversion {
    const char *application = nullptr;  // the user's database (slashes only)
    const char *root = nullptr;         // installation root, normally ending in '/'
    const char *input = nullptr;        // the database file that is converted
    char seedName[kSeedNameSize] = "";       // version line: text before the first '.'
    char versionWord[kVersionWordSize] = ""; // version line: first word after the first space
    OwnedText originalSeed;                  // the seed the application was made from
    char deviceName[kDeviceNameSize] = "";   // worked out by the device step
    char familySeed[kSeedNameSize] = "";     // family seed that replaces "k8977" (device step)
    OwnedText originalChipType;              // a "k8xxx" chip type replaced by its base device;
    bool keptOriginalChipType = false;       // released once written, but its having been kept counts
    OwnedText newSeed;                       // the current seed for the device
    OwnedText baseName;                      // application file name without extension
    OwnedText configName;                    // baseName + "cfg"
    TextStream *script = nullptr;            // the script being written
};

}  // namespace cdbconv
