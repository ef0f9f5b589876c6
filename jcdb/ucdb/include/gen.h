/* Generator layer (GEN_): runs a generator library on the engine's current
 * database. Built on the engine's CDB_ interface and the runtime loader
 * (GLD_); traces under "GN". Single-threaded; the loaded library is
 * process-wide state. */
#ifndef ORV_GEN_H
#define ORV_GEN_H

#include "cdb.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The library used when GlobalStatus.GENLIB names none. */
#define GEN_DEFAULT_LIBRARY "orvanecfg"

/* Results of GEN_config besides 0 and the generator's own non-zero status. */
enum {
    GEN_NOBUFFER = 1,   /* no buffer, or GlobalStatus.DATE cannot be set */
    GEN_NOLIBRARY = 5,  /* the library does not load or lacks CFG_init / CFG_generate */
    GEN_INVALID = 6     /* an instance's "validate" reported a problem */
};

/* Counted start; the first starts the engine, the runtime and the loader. */
void GEN_init(void);
/* Counted stop. Every call unloads a generator left loaded (calling its
 * CFG_exit first); the call that reaches 0 stops the loader and the engine. */
void GEN_exit(void);

/* Validates every instance, stamps GlobalStatus (VELLVERS, DATE), loads the
 * generator named by GlobalStatus.GENLIB (default "orvanecfg") through the
 * loader's search path and calls CFG_generate(path, arg, 0). `buffer` holds
 * UCDB_MESSAGE_SIZE bytes: the validation lines for 6, a text saying why
 * generation failed otherwise. The library stays loaded until the next call
 * or GEN_exit. */
int GEN_config(const char *path, const char *arg, char *buffer);

/* Called for each instance whose "validate" reports a problem, with the
 * line GEN_config would write for it (without its line end). */
typedef void (*GEN_ProblemFxn)(void *data, const CDB_Elem *instance, const char *line);
/* Runs the validation of GEN_config on the current database alone: every
 * instance's "validate", every problem reported (no length limit). Returns
 * how many instances reported one. Stamps nothing, loads nothing. */
int GEN_validate(GEN_ProblemFxn fxn, void *data);

/* The version stamp written into GlobalStatus.VELLVERS. */
const char *GEN_versionStamp(void);

#ifdef __cplusplus
}
#endif

#endif
