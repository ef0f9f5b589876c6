// Converter layer: values in script syntax, written to the script or, with
// the same texts, to standard output. Writes only to the stream it is given.
#pragma once

#include "cdb.h"

namespace cdbconv {

class TextStream;

// Writes `value` as a script expression. `format` (may be null) is the
// parameter's "Format" text, used for floats only.
void writeValue(TextStream &out, const CDB_Value &value, const char *format);

// True when `format` can print one float: no blank, exactly one conversion
// out of a e f g (either case) with optional flags, width and precision.
bool isFloatFormat(const char *format);

}  // namespace cdbconv
