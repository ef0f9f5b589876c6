// Fuzzing: what the engine targets share (the reader, the property calls and
// the converter): the engine started once with a step limit, and a database
// of its own for each input that must give every byte back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdb.h"

namespace fuzz {

// Loads the bytes into the current database under `name`; CDB_load's result.
int loadBytes(const uint8_t *data, size_t size, const char *name);

// The engine targets: starts the engine once, with a step limit on every
// evaluation (a load computes parameters, so even a load can loop forever).
void startEngine(long stepLimit);

// A database of its own for one input, current while the object lives (an
// inner one hands back to the outer one). Deleting the outermost must give
// the engine back every byte the input made it take (else violated), and
// switches off the traces a GBL.TRACE value may have switched on.
class InputDatabase {
public:
    InputDatabase();
    ~InputDatabase();
    InputDatabase(const InputDatabase &) = delete;
    InputDatabase &operator=(const InputDatabase &) = delete;

private:
    void *handle_;
};

} // namespace fuzz
