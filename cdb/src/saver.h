// Writer layer: a loaded database written back as .cdb text.
// Reads the current database (never computes a value); writes only to the
// stream it is given. The layout is described at the top of saver.cpp.
#pragma once
#include <cstdio>

#include "database.h"

namespace cdb {

// Writes `db` (the current database, loaded) to `file`: CDB_OK, CDB_NOMEMORY
// when memory for the writer runs out, CDB_INVALID when a value has no text
// the reader takes back (the interface lets no such value in). The output
// is incomplete after a failure; write errors are the caller's to check.
int saveDatabase(Db *db, FILE *file);

} // namespace cdb
