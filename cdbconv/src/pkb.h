// Converter layer: the chip-support (PKB) configuration saved as C sources
// beside the application, generated while the application database is loaded.
#pragma once

// Writes configName + "_pkb.c" and "_pkb.h" into the application's folder
// ("./" when the path names none) when the application configures chip
// support: 0; 1 when the header table cannot be made; 3 when a file cannot
// be opened or written; 4 when a template argument cannot be evaluated; -2
// when memory runs out. Both files are deleted again when no configuration
// structure or handle was written (and after -2).
int UPD_writePkbSources(const char *application, const char *configName);
