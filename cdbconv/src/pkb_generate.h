// Converter layer: the chip-support sources' content, assembled from the
// answers of the application's chip-support modules. Reads the loaded
// database through the engine; writes the two open streams it is given.
#pragma once

#include "cdb.h"

namespace cdbconv {

class TextStream;

// One generation: the two streams, the names they mention, the processor
// type and, as a result, whether a structure or a handle was written.
struct PkbGeneration {
    TextStream *c = nullptr;            // the C file
    TextStream *h = nullptr;            // the header
    const char *fileName = nullptr;     // the application file, without folder
    const char *configName = nullptr;   // the configuration name (app + "cfg")
    int dspType = 0;                    // GBL.DSPTYPE; 89 declares the init function far
    bool generated = false;             // a configuration structure or handle was written
};

// Writes both sources: 0; 1 when the header table cannot be made (the
// chip-support module set overflowed, or memory ran out for the table);
// 3 when either stream had a write error; 4 when a template's arguments
// cannot be evaluated; -2 when memory runs out.
int generatePkb(PkbGeneration &gen);

}  // namespace cdbconv
