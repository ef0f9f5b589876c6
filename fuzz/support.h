// Fuzzing: what every target shares. Standard streams kept quiet during a
// call (the engine prints load messages, the converter its progress), with
// the sanitizers' reports still reaching the original standard error; inputs
// as streams and scratch files; and the one way a target reports a broken
// promise. The engine targets add engine.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// A scratch folder of the target's own ("orv-fuzz-NAME-XXXXXX" in /dev/shm
// when it can be written, else in the temporary folder), removed when the
// process exits normally.
std::string scratchFolder(const char *name);

// Files as byte strings; violated when a scratch file cannot be written.
std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);
bool fileExists(const std::string &path);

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
