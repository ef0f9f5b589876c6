// Converter layer: texts from the application database written inside script
// string literals. Writes only to the script stream.
// A text that came from a database must stay one string in the script, which
// Quarn runs: a quote or backslash in it is escaped, never left to end the
// literal. Ordinary device names are written byte for byte.
#include <cstdio>

#include "platform_parts.h"
#include "text_stream.h"

namespace cdbconv {

void writeScriptString(TextStream &script, const char *text) {
    char run[64];  // plain bytes are written in runs of this size
    size_t used = 0;
    auto flush = [&] {
        run[used] = '\0';
        if (used > 0) script.write(run);
        used = 0;
    };
    for (const char *c = text; *c != '\0'; c++) {
        auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            flush();
            script.write(byte == '"' ? "\\\"" : "\\\\");
        } else if (byte < 0x20 || byte == 0x7f) {
            flush();
            script.writef("\\x%02x", byte);
        } else {
            run[used++] = *c;
            if (used == sizeof run - 1) flush();
        }
    }
    flush();
}

}  // namespace cdbconv
