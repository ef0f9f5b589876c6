/* Engine layer: limits a tool may put on the evaluator, beside the CDB_
 * interface of cdb.h. Exported from libcdb.so like the rest of it. */
#ifndef ORV_CDB_LIMITS_H
#define ORV_CDB_LIMITS_H

#include "cdb.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Caps the work of one evaluation started by the interface: a property call
 * (CDB_prop) or a cell computation (CDB_get, CDB_new, pass 4 of a load).
 * Every loop iteration (while, scan) and every property call or field
 * computation inside it is a step; past `steps` steps the evaluation yields
 * err, as a failing script does. 0, the default, is no limit. Returns 0, or
 * -4 for a negative count (the limit stays as it was). The limit belongs to
 * the engine, not to a database: it holds for every database until it is
 * set again. */
CDB_API int CDB_setStepLimit(long steps);

#ifdef __cplusplus
}
#endif

#endif
