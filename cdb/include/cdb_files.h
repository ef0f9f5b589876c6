/* Engine layer: saving over a read-only file, beside CDB_namedSave of
 * cdb.h, for a tool whose user asked for it (cdbtool --force). Exported
 * from libcdb.so like the rest of the interface. */
#ifndef ORV_CDB_FILES_H
#define ORV_CDB_FILES_H

#include "cdb.h"

#ifdef __cplusplus
extern "C" {
#endif

/* As CDB_namedSave, but a read-only regular file is replaced too (it keeps
 * its mode); CDB_namedSave refuses one with -1 and errno EACCES. */
CDB_API int CDB_namedSaveForced(const char *path);

#ifdef __cplusplus
}
#endif

#endif
