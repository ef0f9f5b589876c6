/* Engine layer: which field cells an evaluation reads and which ones are
 * written, for a caller that keeps the results of evaluations and computes
 * again only those whose cells changed (the checked sessions' member tests),
 * beside the CDB_ interface of cdb.h. Exported from libcdb.so like the rest
 * of it. A cell is named by an opaque key, the same for its whole life: from
 * the creation of its module or instance to its removal or the next load. */
#ifndef ORV_CDB_TRACKING_H
#define ORV_CDB_TRACKING_H

#include <stdint.h>

#include "cdb.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t CDB_CellKey;

/* Starts noting what evaluations read, forgetting an earlier note. Returns 1,
 * or 0 when the engine's traces of its calls or names are on (they print at
 * every call, so no result may be kept in place of one) and nothing is
 * noted. */
CDB_API int CDB_readsBegin(void);

/* Stops noting and hands out the keys of the cells read and of the global
 * names looked up (valid until the next CDB_readsBegin; a key may stand more
 * than once). Returns 1 when those were all the evaluations depended on, 0
 * when they also did what keys cannot follow: assigned a field, scanned
 * modules or instances, or printed a trace. */
CDB_API int CDB_readsEnd(const CDB_CellKey **keys, int *count);

/* What was written in the current database since the last CDB_takeWrites:
 * the keys of the field cells stored (by CDB_set or a script's assignment,
 * also of an unchanged value); the instances created since, in the order
 * they were made (each is the last of its module's instances when made), with
 * the keys of the global names they took; and `all`, set when anything else
 * may have changed what an evaluation gives (an instance removed, a load,
 * more writes than are noted, or noting only begun): every kept result is
 * then to be computed again. The arrays stay valid until the next call. */
typedef struct CDB_Writes {
    const CDB_CellKey *cells;
    int cellCount;
    const CDB_Elem *created;
    const CDB_CellKey *names;   /* one for each created instance */
    int createdCount;
    int all;
} CDB_Writes;

/* Hands out and forgets the writes of the current database; the first call
 * on a database starts noting them and answers `all`. Returns 0, -1 without
 * a current database, -2 when memory runs out, -4 for a null `out` (`all`
 * is set whenever `out` is given). */
CDB_API int CDB_takeWrites(CDB_Writes *out);

#ifdef __cplusplus
}
#endif

#endif
