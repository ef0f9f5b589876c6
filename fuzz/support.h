// Fuzzing: what the targets share. Standard streams kept quiet during a call
// (the engine prints load messages, the converter its progress), with the
// sanitizers' reports still reaching the original standard error; inputs as
// streams; and the one way a target reports a broken promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cdb.h"

namespace fuzz {

// Silences standard output and standard error (the descriptors, so that the
// converter's own reopening of stderr is undone too) until destroyed.
class QuietStreams {
public:
    QuietStreams();
    ~QuietStreams();
    QuietStreams(const QuietStreams &) = delete;
    QuietStreams &operator=(const QuietStreams &) = delete;

private:
    int savedOut_ = -1;
    int savedErr_ = -1;
};

// Points sanitizer reports at a copy of the standard error descriptor taken
// now, so that a silenced or reopened stderr cannot swallow them. Call once.
void keepReportsVisible();

// A read-only stream over the bytes (an empty input reads as an empty file).
FILE *openBytes(const uint8_t *data, size_t size);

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

// The distinct identifiers in the bytes ([A-Za-z_][A-Za-z0-9_]*), in order
// of first appearance, at most `limit` of them.
std::vector<std::string> identifiersIn(const uint8_t *data, size_t size, size_t limit);

// Replays say what each input did (one line on the original standard
// error); fuzzing runs stay silent.
void setVerbose(bool on);
void note(const std::string &what);

// Reports a broken promise on the original standard error and aborts, so
// that the fuzzer keeps the input as a finding.
[[noreturn]] void violated(const std::string &what);

} // namespace fuzz
