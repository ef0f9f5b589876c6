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

/* The statuses of UPD_cdbupd2, with the product's numbers (the update of
 * the user-interface library and cdbupd turn them into words:
 * cdbconv_status.h). */
typedef enum UPD_Status {
    UPD_OK = 0,                       /* script written, Quarn started and finished */
    UPD_NO_MEMORY = -2,               /* an allocation failed */
    UPD_PKB_NO_MEMORY = 1,            /* the chip-support generator could not allocate its header table */
    UPD_FILE_FAILED = 3,              /* a chip-support source, the backup or the journal cannot be written */
    UPD_PKB_TEMPLATE_FAILED = 4,      /* a chip-support generation template could not be evaluated */
    UPD_ORIGINAL_SEED_NOT_FOUND = 20, /* the original seed file does not exist */
    UPD_ORIGINAL_SEED_NOT_LOADED = 21,
    UPD_INPUT_NOT_FOUND = 22,         /* the input file cannot be opened */
    UPD_INPUT_NOT_LOADED = 23,        /* the input file cannot be loaded as a database */
    UPD_NEW_SEED_NOT_FOUND = 24,      /* the seed path contains no "packages" */
    UPD_NEW_SEED_NOT_LOADED = 25,
    UPD_BAD_VERSION_LINE = 26,        /* the input file has no usable version line */
    UPD_VERSIONS_DIFFER = 27,         /* the version lines of input and original seed differ */
    UPD_VERSION_5X = 28,              /* they differ, and the input's is that of a 5.x database */
    UPD_SCRIPT_EXISTS = 29,           /* the script file already exists beside the application */
    UPD_SCRIPT_NOT_WRITTEN = 30,      /* the script file cannot be created or written */
    UPD_TCFOPTS_NOT_WRITTEN = 31,     /* tcfopts.dat cannot be written */
    UPD_NO_EXTENSION = 32,            /* the application path has no extension */
    UPD_QUARN_NOT_STARTED = 33,       /* the Quarn process cannot be started */
    UPD_NOT_SUPPORTED = 34,           /* the bridge module, or a device this converter does not support */
    UPD_MISSING_VALUE = 35,           /* a required value is missing (clock rate, task module lookup) */
    UPD_CHANGES_FAILED = 36           /* change collection, comparison or application failed */
} UPD_Status;

/* Converts the database `input` (the application database or a copy of it)
 * into a script beside `application`, on top of the seeds of the installation
 * that `seed` lies in (only the part before its last "packages" is used), then
 * runs Quarn on the script and waits for it.
 *
 * All three buffers are writable and zero-terminated; every backslash in them
 * is turned into a slash in place. Returns UPD_OK (0) on success or another
 * UPD_Status (-2, 1, 3, 4, 20 to 36). Not re-entrant: the call changes the
 * process's current directory and points its standard error stream at
 * /dev/null for the rest of the process. */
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
