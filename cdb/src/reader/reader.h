// Reader layer: the reader's door for the engine's interface.
// Reads a .cdb stream into a database (reset first, then parsed and built by
// the four passes) and reads the two header lines of a .cdb file.
#pragma once
#include <cstdint>
#include <cstdio>

#include "database.h"

namespace cdb {

// Loads `stream` into `db` (which must be current), naming it `name` in
// messages: 0, or -1 after the messages on standard error. Sets the
// database's loaded flag only on success.
int readerLoad(Db *db, FILE *stream, const char *name);
// True while a load or an evaluation runs: a load asked for then (from a host
// callback) is refused with -1 and changes nothing.
bool readerBusy();

// The scanner's work since the process started: bytes read from streams and
// bytes of unfinished tokens carried over (and scanned again) between reads.
// Counted for tests, which check that the carries stay in proportion to what
// is read, however long a token or line is.
struct ScanWork {
    uint64_t read;
    uint64_t carried;
};
ScanWork readerScanWork();

// True when the scanner reads `text` as one identifier: a letter or
// underscore, then letters, digits and underscores, and not a reserved word.
// Names of instances and extern names must be such texts to be saved.
bool readerIsName(const char *text);

// The header markers: the version line and the tool line.
constexpr char kVersionMarker[] = "//#";
constexpr char kToolMarker[] = "//!";

// Copies the text of the first line that begins with `marker` (after any
// carriage returns) into `text` (kTextBuffer bytes): the text after the
// marker and its leading white space, at most 79 characters, its line end
// included when it fits; empty when no line carries the marker. 0, or -1
// (and an empty text) when the file cannot be opened.
int readHeaderText(const char *path, const char *marker, char *text);

} // namespace cdb
