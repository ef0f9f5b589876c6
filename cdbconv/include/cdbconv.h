/* Converter layer: the public door of the legacy-database-to-script converter.
 * One entry point; the converter keeps a private engine of its own and never
 * shares a loaded database with the caller's engine. */
#ifndef ORV_CDBCONV_H
#define ORV_CDBCONV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The one export marker of the library; everything else stays hidden. */
#if defined(CDBCONV_BUILDING)
#define UPD_API __attribute__((visibility("default")))
#else
#define UPD_API
#endif

/* Converts the database `input` (the application database or a copy of it)
 * into a script beside `application`, on top of the seeds of the installation
 * that `seed` lies in (only the part before its last "packages" is used), then
 * runs Quarn on the script and waits for it.
 *
 * All three buffers are writable and zero-terminated; every backslash in them
 * is turned into a slash in place. Returns 0 on success or a converter status
 * (-2, 1, 3, 4, 20 to 36). Not re-entrant: the call changes the process's
 * current directory and points its standard error stream at /dev/null for the
 * rest of the process. */
UPD_API int32_t UPD_cdbupd2(char *input, char *application, char *seed);

#ifdef __cplusplus
}
#endif

#endif
