// Converter layer: switch statements around segment moves. Reads the new
// seed; writes only to the script.
#include "memory_switches.h"

#include "changes_engine.h"
#include "text_stream.h"

namespace cdbconv {

MemSwitches::Flip MemSwitches::flip(const char *module, const char *param, int32_t when, int32_t to) {
    Flip flip;
    CDB_Value value;
    if (!findModule(module, flip.module) || CDB_find(param, &flip.module, &flip.param) != CDB_OK ||
        !readField(flip.module, flip.param, value) || !isInteger(value, when))
        return flip;
    flip.before = when;
    write(flip, to);
    return flip;
}

void MemSwitches::write(Flip &flip, int32_t value) {
    script_.writef("orvane.%s.%s = %d", scriptName(flip.module, flip.module),
                   scriptName(flip.param, flip.module), value);
    script_.write(";\n\n");
    flip.written = true;
}

void MemSwitches::back(Flip &flip) {
    if (!flip.written) return;
    // write() sets the flag again, so it is cleared afterwards; a second back() then does nothing.
    write(flip, flip.before);
    flip.written = false;
}

}  // namespace cdbconv
