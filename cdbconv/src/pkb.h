// Converter layer: the chip-support (PKB) configuration saved as C sources
// beside the application, generated while the application database is loaded.
#pragma once

namespace cdbconv {

// Generates configName + "_pkb.c" and "_pkb.h" for the application's folder
// ("./" when the path names none) when the application configures chip
// support, into temporaries that placePkbSources puts in place: 0; 1
// when the header table cannot be made; 3 when a file cannot be opened or
// written; 4 when a template argument cannot be evaluated; -2 when memory
// runs out. When no configuration structure or handle was written (and
// after -2) nothing is kept, and files of those names stay as they are.
int writePkbSources(const char *application, const char *configName);
// Puts the generated sources in place: a file of the name that differs from
// what was generated (the user edited it) is first kept beside it as
// NAME.<stamp>, which is said on standard output. 0, or 3 when a source
// cannot be written or a copy kept.
int placePkbSources(const char *stamp);
// Forgets generated sources not put in place (their temporaries go).
void discardPkbSources();

}  // namespace cdbconv
