/* Session layer (UCDB_): checked editing sessions over engine databases.
 * Built on the engine's CDB_ interface and the runtime (GT_, GS_, GLD_);
 * shared by libjcdb.so and cdbtool. Single-threaded: every call selects its
 * session's database, so sessions may be used alternately from one thread. */
#ifndef ORV_UCDB_H
#define ORV_UCDB_H

#include <stdint.h>

#include "cdb.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Room for a status message, the terminating NUL included. */
#define UCDB_MESSAGE_SIZE 1280

/* Options of a session. Without options: level 1, check 1, error 1. */
typedef struct UCDB_Opts {
    int32_t level;  /* engine diagnostic level (CDB_setDiagLevel) */
    int16_t check;  /* 1: member tests, read-only test, type and enumeration checks */
    int16_t error;  /* 1: violations are errors and every recorded change is undone;
                       0: they come back as "Warning: ..." and the changes stay */
} UCDB_Opts;

typedef struct UCDB_Session UCDB_Session;

/* Counted start and stop. The first start starts the engine and the
 * generator layer; the stop that reaches 0 shuts both down. */
void UCDB_init(void);
void UCDB_exit(void);

/* A new session with its own engine database, made current; null when the
 * engine or memory fails. `opts` may be null. */
UCDB_Session *UCDB_create(const UCDB_Opts *opts);
/* Deletes the session and its database; null is ignored. */
void UCDB_delete(UCDB_Session *session);

/* Status texts: "ok", or a message for the user. A text belongs to the
 * session (or the engine) until the next call on the session. */

/* Loads a .cdb file, registers the member tests (check on), applies a
 * GBL.TRACE mask, and checks the database. A second load replaces the first. */
const char *UCDB_load(UCDB_Session *session, const char *path);
/* Saves the database. The file is replaced only by a complete copy. */
const char *UCDB_save(UCDB_Session *session, const char *path);

/* Lists. The arrays come from the runtime allocator: free them with
 * UCDB_free. Names point into the engine and stay valid until the next call
 * on the session. Null with *count 0 when there is nothing to list. */
/* The instances of a module by visible name; with a null name, the visible
 * modules under their visible names. */
CDB_Elem *UCDB_getInstances(UCDB_Session *session, const char *module, int *count);
/* The visible fields of a kind (1 global, 2 instance) under their visible names. */
CDB_Elem *UCDB_getFields(UCDB_Session *session, const char *module, int kind, int *count);
/* Every extern name. */
CDB_Elem *UCDB_getExterns(UCDB_Session *session, int *count);
/* Frees an array of the lists above; null is ignored. */
void UCDB_free(CDB_Elem *array);

/* Finds a module by visible name, or with `instance` one of its instances
 * (by engine name); 1 found (into *out), 0 not found. */
int UCDB_getElem(UCDB_Session *session, const char *module, const char *instance, CDB_Elem *out);
/* Reads a field of an object (an instance, or the module for a global
 * field); err when anything fails. A reference to a module carries its
 * visible name, and a reference to a hidden module reads as err. */
void UCDB_get(UCDB_Session *session, uint32_t object, uint32_t field, CDB_Value *out);
/* The checked write: read-only test, "Set", type, enumeration and member
 * tests over the change and its side effects, undo when `error` is on. */
const char *UCDB_set(UCDB_Session *session, uint32_t object, uint32_t field, CDB_Value *value);
/* Creates an instance of a module (visible name) through "CanCreate" and "Create". */
const char *UCDB_new(UCDB_Session *session, const char *name, const char *type);
/* Removes an instance (engine name) through "CanDelete" and "Delete". */
const char *UCDB_remove(UCDB_Session *session, const char *name);
/* Calls a property with `count` arguments; *out is err when the session or
 * a descriptor is missing, or the arguments cannot be bound. */
void UCDB_prop(UCDB_Session *session, const char *name, uint32_t owner, uint32_t self,
               CDB_Value *args, int count, CDB_Value *out);
/* The engine's CDB_setDiagLevel for the session's database; 0 without a session. */
int UCDB_setDiagLevel(UCDB_Session *session, int level);
/* Runs the generator on the database and, when it succeeds, saves it to
 * `path` (see gen.h). */
const char *UCDB_gen(UCDB_Session *session, const char *path, const char *arg);

/* For an interactive editor. */

/* Called once for each change an operation keeps (the write itself and
 * every side effect of its "Set", "Create" or "Delete"), oldest first, when
 * the operation ends without undoing them. Elements and values are the
 * session's; copy what must outlive the call. */
typedef void (*UCDB_ChangeFxn)(void *data, const CDB_Elem *object, const CDB_Elem *field,
                               const CDB_Value *oldValue, const CDB_Value *newValue);
/* Installs (or with a null fxn removes) the session's change watcher. */
void UCDB_watch(UCDB_Session *session, UCDB_ChangeFxn fxn, void *data);
/* Checks what UCDB_new or UCDB_remove left recorded (the side effects of
 * "Create" and "Delete") now, as the next write would: "ok" or the
 * violation text, the changes undone when `error` is on. */
const char *UCDB_check(UCDB_Session *session);
/* Makes the session's database the engine's current one, for a caller that
 * goes on with CDB_ calls of its own (storing values back as they were). */
void UCDB_select(UCDB_Session *session);

/* Called once for each problem found, with the object (an instance, or the
 * module for a global field), the field and the session's message text. */
typedef void (*UCDB_ProblemFxn)(void *data, const CDB_Elem *object, const CDB_Elem *field,
                                const char *message);
/* Every violation the checks would report for the database as it is: each
 * value that fails its field's member test, and each value of an
 * enumeration outside its range. Returns how many were found. */
int UCDB_problems(UCDB_Session *session, UCDB_ProblemFxn fxn, void *data);

#ifdef __cplusplus
}
#endif

#endif
