// Interface layer: writing databases (CDB_save, CDB_namedSave).
// Present so that libcdb.so carries the whole interface.
#include "api.h"

extern "C" {

// The writer comes with the next issue; until then saving fails.
int CDB_save(FILE *stream) { return -1; }

// The writer comes with the next issue; until then saving fails.
int CDB_namedSave(const char *path) { return -1; }

} // extern "C"
