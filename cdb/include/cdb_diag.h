/* Engine layer: what a tool may learn of a property call that yielded err,
 * and the engine's trace switches, beside the CDB_ interface of cdb.h. Exported from libcdb.so like the rest
 * of it. */
#ifndef ORV_CDB_DIAG_H
#define ORV_CDB_DIAG_H

#include <stddef.h>

#include "cdb.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where the latest CDB_prop first failed: `where` gets the printed form of
 * the first expression whose value was err (the innermost one of the first
 * failure), `within` the whole expression it belongs to (the property's, or
 * that of a field or property it reached). Each text is cut to `size` - 1
 * characters; a long expression already ends in "..." after about 160.
 * Noted at every diagnostic level, so a tool may switch the failing-
 * expression traces off (CDB_setDiagLevel(0)) and still say where. Returns
 * 1 when the call's evaluation failed somewhere, else 0 with empty texts.
 * Either buffer may be NULL. */
CDB_API int CDB_lastFailure(char *where, char *within, size_t size);

/* Applies a trace mask text ("CD+0", "YM-1, CD=2", "*=") to the engine's own
 * trace objects. Each library carries its own copy of the trace facility, so
 * a host that switches traces (the Java bridge's JCDB_status) hands the mask
 * to the engine through this call as well. A null mask does nothing. */
CDB_API void CDB_setTraceMask(const char *mask);

#ifdef __cplusplus
}
#endif

#endif
