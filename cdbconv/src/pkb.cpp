// Converter layer: the chip-support source generator. Reads the application's
// chip-support modules through the engine and writes the two PKB sources.
// No sources are generated yet: every application counts as having no
// chip-support configuration, which leaves no files behind.
#include "pkb.h"

int UPD_writePkbSources(const char *application, const char *configName) {
    (void)application;
    (void)configName;
    return 0;
}
