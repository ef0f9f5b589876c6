// Converter layer: how the chip-support source generator writes values: the
// plain forms of writePkbValue and the "Format" texts of parameters.
// Writes to a text output stream; reads properties through the engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdb.h"

namespace cdbconv {

class TextStream;

// Writes `length` characters of `text` (which may hold no end mark there).
void writePkbRun(TextStream &out, const char *text, size_t length);
// Writes a value in its plain form: error "<err>\n", integer "0x%X", float
// "%f", extern/reference/string its text, nil nothing, sequence "<seq>",
// anything else "???".
void writePkbValue(TextStream &out, const CDB_Value &value);

// True when a database "Format" text may be applied to an integer: literal
// text and "%%" with at most one integer conversion (d i o u x X c, flags,
// width and precision of at most kMaxFormatWidth, length h, hh or l). Any
// other text would let the database steer printf, so it counts as no format.
bool isIntegerFormat(const char *format);
// Writes `value` through a format that isIntegerFormat accepted, as the
// 32-bit host wrote it (its long is 32 bits, so "l" changes nothing).
void writeIntegerFormat(TextStream &out, const char *format, int32_t value);

// The usable "Format" text of `field` (asked for `instance`), or null.
const char *pkbFormatOf(CDB_Elem &field, CDB_Elem &instance);
// Writes a member or call argument: the "cPreVal" answer when there is one,
// then the value through the field's "Format" when it has a usable one, else
// in its plain form.
void writePkbArgument(TextStream &out, CDB_Elem &field, CDB_Elem &instance, const CDB_Value &value);

}  // namespace cdbconv
