// Converter layer: the chip-support (PKB) configuration saved as C sources
// beside the application, generated while the application database is loaded.
#pragma once

// Writes configName + "_pkb.c" and "_pkb.h" into the application's folder when
// the application configures chip support: 0; 1 when the header table cannot
// be allocated; 3 when a file cannot be opened or written; 4 when a template
// argument cannot be evaluated.
int UPD_writePkbSources(const char *application, const char *configName);
