// Converter layer: the warnings and errors of a conversion, and the engine's
// load messages. Both print where a person running the conversion sees them,
// though the converter silences the process's standard error. Touches
// standard output and a copy of the standard error the process started with.
#pragma once

namespace cdbconv {

// Keeps a copy of the process's standard error before the first conversion
// sends it to the null device (later calls find it silenced already and keep
// the first copy).
void keepStandardError();

// The kept copy of the standard error (a descriptor, close-on-exec), or -1
// when none was kept: Quarn's error reports go there.
int keptStandardError();

// Prints a warning or an error (or a part of one) on standard output, as all
// converter messages go, and the same text on the kept standard error unless
// that is where standard output goes already (one terminal shows it once).
void problem(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes the system's reason for a failure with `path` ("PATH: reason") on
// the kept standard error only, after the product's own message (nothing
// for 0).
void reason(const char *path, int error);

// CDB_namedLoad with the engine's load messages (" *** ERR file, line n: ...")
// shown on the kept standard error instead of the null device.
int loadShowingMessages(const char *path);

}  // namespace cdbconv
