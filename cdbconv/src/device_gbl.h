// Converter layer: the application's GBL values as the device step and the
// platform section read them, and the warnings for missing ones. Reads the
// loaded database through the engine; prints only the warnings.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cdbconv {

// GBL texts are kept in buffers of the device name's size: at most 19
// characters; a longer text is reported as such, never cut or overrun.
constexpr size_t kGblTextSize = 20;
using GblText = char[kGblTextSize];

enum class GblTextRead { found, missing, tooLong };
// GBL.<name> when it holds a string; `text` is set only when found.
GblTextRead readGblText(const char *name, GblText &text);

// GBL.<name> as an integer; a float is truncated toward zero. False when the
// value is missing, is neither, or is a float outside the integer range.
bool readGblInteger(const char *name, int32_t &value);

// GBL.<name> as it is held, for the clock rate: an integer or a float.
struct GblNumber {
    enum Kind { none, integer, real } kind = none;
    int32_t integerValue = 0;
    float realValue = 0;
};
GblNumber readGblNumber(const char *name);

// GBL.CHIPTYPE: missing (or not a string), "custom" or "other" (it does not
// count), any other text (it counts), or one too long for the device buffer.
enum class ChipType { missing, notCounting, counts, tooLong };
ChipType readChipType(GblText &chip);

// The warnings for missing GBL values, each printed as its two texts.
void warnNoChipTypeOrSubtype();  // W1
void warnNoChipType();           // W2
void warnNoSubtype();            // W3

}  // namespace cdbconv
