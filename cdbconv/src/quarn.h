// Converter layer: the files and the process that follow a written script:
// the options file tcfopts.dat and the Quarn run. Touches the current
// directory and starts one child process.
#pragma once

#include <sys/types.h>

namespace cdbconv {

// Creates (or overwrites) tcfopts.dat in the current directory with the Quarn
// search path of the installation `root`: 0, or 31 (with its message).
int writeTcfOpts(const char *root);
// Starts root + "ynktools/quarn" with the import path and `scriptPath` in the
// current directory, without a shell, tells `started` (when not null) its
// process, and waits for it to end: 0 (whatever its exit code), 33 when it
// cannot be started, -2 when memory runs out.
int runQuarn(const char *root, const char *scriptPath, void (*started)(pid_t child) = nullptr);
// The Quarn process runQuarn waits for, else 0 (async-signal-safe).
pid_t runningQuarn();

}  // namespace cdbconv
