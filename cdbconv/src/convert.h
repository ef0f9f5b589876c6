// Converter layer: the conversion driver, from the version line to
// tcfopts.dat (Quarn is started by the entry point).
#pragma once

#include <sys/types.h>

namespace cdbconv {

// Converts `input` for `application` on top of the installation `root`, in the
// current directory (the application's folder): 0 or a converter status.
// A failure after the application database was renamed to its backup puts
// it back and removes the script, so a failed conversion leaves the folder as
// a failure before the rename does (the status stays the failure's own).
int convert(const char *application, const char *root, const char *input);

// Ends the conversion convert() made, once nothing more follows it (Quarn
// has run or could not be started): after a failure (`status` not 0) the
// application database is put back under its own name and the script and
// the conversion journal are removed, when the database had been renamed
// (should it not go back, the script stays beside the backup). After a
// success the journal stays for the caller (conversion_journal.h). An
// interruption from the rename on does the same as a failure. convert()
// ends a conversion that fails itself.
void endConversion(int status);

// Records the Quarn process in the journal, so that a next run waits for a
// Quarn that outlived its killed caller (it may still write the database).
void recordQuarn(pid_t child);

// Once Quarn has run: for a claimed journal, records what Quarn left under
// the application's name (missing, loads, does not load) for the caller.
void recordOutcome();

// Before a conversion of `application`: finishes what a killed earlier
// conversion of it left (conversion_journal.h): its journal is removed when
// the new database it made loads, else the application is put back under
// its own name; temporaries of killed runs in its folder are removed.
void recoverInterrupted(const char *application);

}  // namespace cdbconv
