/* Converter layer: the public door of the legacy-database-to-script converter.
 * One entry point and, when asked for, the record of what its last call did; the converter
 * keeps a private engine of its own and never shares a loaded database with
 * the caller's engine. */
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

/* From now on (`on` non-zero) each call of UPD_cdbupd2 keeps a record of
 * what it did and decided, for UPD_conversionRecord; 0 (the default) keeps
 * none, since a record of a large application costs time and memory.
 * Recording never changes what a conversion prints or writes. */
UPD_API void UPD_recordConversions(int on);

/* What the last call of UPD_cdbupd2 did and decided, as a JSON object in
 * UTF-8: its status, the steps it reached, the seeds, the device and the
 * platform, the files it wrote, Quarn's end, the fate of every user change
 * (written, warned, dropped, kept), the objects created and removed, the
 * lines each rule of the converter wrote and the warnings and errors it
 * printed. docs/report.md describes every member. Null when the last call
 * kept no record (none was asked for, or before the first call); the text
 * belongs to the library and stays valid until the next call of any of the
 * three functions. */
UPD_API const char *UPD_conversionRecord(void);

#ifdef __cplusplus
}
#endif

#endif
