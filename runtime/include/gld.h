/* Runtime layer: dynamic library loader (GLD_).
 * Finds a library along a ";"-separated search path, loads it and looks up
 * functions. Trace object "GD": bit 0 each operation, bit 1 each candidate.
 * Not thread-safe. */
#ifndef ORV_GLD_H
#define ORV_GLD_H

#ifdef __cplusplus
extern "C" {
#endif

/* A loaded library; usable with dlsym/dlclose directly. */
typedef void *GLD_Handle;

/* Counted start; the first call starts the trace facility and binds "GD". */
void GLD_init(void);
/* Counted stop; nothing is freed. */
void GLD_exit(void);
/* Sets the search path ("dirA;dirB"), or none with null. The loader keeps
 * the caller's pointer: the text must stay alive while the loader is used. */
void GLD_setpath(const char *path);
/* Loads a library. A name without a "/" and without a suffix is looked up
 * as lib<name>.so. A candidate found along the search path is loaded from
 * there; otherwise the plain name is left to the system's own search.
 * Null when it cannot be loaded. */
GLD_Handle GLD_create(const char *name);
/* Why the last GLD_create or GLD_getFxn that gave null failed, as the
 * system's loader says it (dlerror), or null; read once, then cleared. */
const char *GLD_error(void);
/* The address of `fxn` in the library, or null. */
void *GLD_getFxn(GLD_Handle lib, const char *fxn);
/* Unloads the library. */
void GLD_delete(GLD_Handle lib);

#ifdef __cplusplus
}
#endif

#endif
