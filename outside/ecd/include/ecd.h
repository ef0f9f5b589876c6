/* Extension library (libecd.so): adds extension modules to configuration
 * databases and takes them out again. An extension module is a bundle of
 * .cdb declarations (types, classes and the objects of those types) kept in
 * a module file; the format is described in outside/ecd/README.md.
 *
 * Every call except ECD_clean must stand between ECD_init and ECD_exit (the
 * library keeps no state between them). ECD_add and ECD_rem work on files
 * only and leave the engine's current database alone; ECD_xmods reads the
 * engine's current database (libcdb.so). C linkage. */
#ifndef ORV_ECD_H
#define ORV_ECD_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ECD_BUILDING)
#define ECD_API __attribute__((visibility("default")))
#else
#define ECD_API
#endif

/* Status codes. Failures begin at 101, so that they never look like the
 * callers' own result codes. */
enum {
    ECD_OK = 0,
    ECD_ENOTINIT = 101,   /* called before ECD_init or after the last ECD_exit */
    ECD_EARG = 102,       /* a null or empty argument */
    ECD_EREAD = 103,      /* a file cannot be read (or is too large) */
    ECD_EWRITE = 104,     /* an output file cannot be written */
    ECD_EFORMAT = 105,    /* the module file is not a valid module file */
    ECD_EDATABASE = 106,  /* the database file's declarations cannot be read (ECD_rem: or the module's would not add back) */
    ECD_ENOMODULE = 107,  /* the module is not in the module file, or not in the database */
    ECD_EEXISTS = 108,    /* the database already declares a name the module declares */
    ECD_ENOMEM = 109,     /* memory ran out */
    ECD_ENOTLOADED = 110  /* ECD_xmods: the engine has no loaded current database */
};

/* Version texts are at most this many characters; ECD_getVersion's buffer
 * holds at least ECD_VERSION_SIZE bytes. */
#define ECD_VERSION_MAX 63
#define ECD_VERSION_SIZE (ECD_VERSION_MAX + 1)

/* One module present in a database (ECD_xmods); the library owns the list
 * and frees it with ECD_clean. The same declaration stands in CfgLaunch.h. */
#ifndef ECD_OBJ_DECLARED
#define ECD_OBJ_DECLARED
typedef struct ECD_Obj {
    struct ECD_Obj *next;   /* the next module, NULL after the last */
    char *name;             /* the module's name */
    char *version;          /* its version text ("" when the database names none) */
} ECD_Obj;
#endif

/* Counted start and stop; ECD_init returns ECD_OK. */
ECD_API int ECD_init(void);
ECD_API void ECD_exit(void);

/* Writes `input` (a database file) with the declarations of `module` from
 * `moduleFile` added to `output`; the module's types and classes are marked
 * with the properties XmodName and XmodVersion. `output` is replaced whole
 * or not at all and may be `input` itself. The module name is compared
 * ignoring case. */
ECD_API int ECD_add(const char *module, const char *input, const char *moduleFile,
                    const char *output);

/* Writes `input` without the declarations of `module` (its marked types and
 * classes and every object of those types) to `output`, and appends the
 * module, with its objects as they stand in `input`, as one section to the
 * module data file `dataFile` (created when missing). On failure neither
 * file changes. */
ECD_API int ECD_rem(const char *module, const char *input, const char *output,
                    const char *dataFile);

/* The modules present in the engine's current database (every module type
 * with the property XmodName), in the database's order, each name once;
 * *list is NULL when there is none. */
ECD_API int ECD_xmods(ECD_Obj **list);

/* Frees a list from ECD_xmods and sets *list to NULL; NULL is ignored. */
ECD_API void ECD_clean(ECD_Obj **list);

/* Writes the version of the first module of `moduleFile` into `buffer`
 * (ECD_VERSION_SIZE bytes): ECD_OK, or the reason the file is no valid
 * module file, with the empty text in `buffer`. */
ECD_API int ECD_getVersion(const char *moduleFile, char *buffer);

#ifdef __cplusplus
}
#endif

#endif
