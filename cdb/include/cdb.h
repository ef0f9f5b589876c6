/* Engine layer: the public CDB_ interface of the configuration database.
 * The only door into the engine for tools, the converter, the Java bridge and
 * the user-interface library. C linkage; every call acts on the current database. */
#ifndef ORV_CDB_H
#define ORV_CDB_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Only functions marked CDB_API leave the library; everything else is hidden. */
#if defined(CDB_BUILDING)
#define CDB_API __attribute__((visibility("default")))
#else
#define CDB_API
#endif

/* Element kinds (CDB_Elem.kind). */
enum {
    CDB_KIND_MODULE = 0,      /* a module (type) */
    CDB_KIND_GLOBAL = 1,      /* a global field */
    CDB_KIND_INSTFIELD = 2,   /* an instance field */
    CDB_KIND_INSTANCE = 3,    /* an instance (object) */
    CDB_KIND_EXTERN = 4       /* an extern name */
};

/* Value tags (CDB_Value.tag). */
enum {
    CDB_TAG_ERR = 0,
    CDB_TAG_INTEGER = 1,
    CDB_TAG_FLOAT = 2,
    CDB_TAG_EXTERN = 3,
    CDB_TAG_NIL = 4,
    CDB_TAG_REFERENCE = 5,
    CDB_TAG_SEQUENCE = 6,
    CDB_TAG_STRING = 7
};

/* Status codes of the functions that return a status. */
enum {
    CDB_OK = 0,
    CDB_FAILURE = -1,      /* load failed, stream missing, instance not found, no database */
    CDB_NOMEMORY = -2,
    CDB_NAMEUSED = -3,     /* the name is already used in the global scope */
    CDB_INVALID = -4,      /* a required record is missing, of the wrong kind, stale or foreign */
    CDB_NOTFOUND = -5,
    CDB_NOTLOADED = -6
};

/* An element of a database. `name` and `desc` belong to the engine; desc 0 is none. */
typedef struct CDB_Elem {
    int32_t kind;
    const char *name;
    uint32_t desc;
} CDB_Elem;

/* A value; which fields count depends on `tag` (see the tag list above). */
typedef struct CDB_Value {
    int32_t tag;
    int32_t ival;
    float fval;
    const char *sval;
    uint32_t desc;
} CDB_Value;

typedef struct CDB_Db *CDB_Handle; /* opaque; NULL is "no database" */

/* Host change callback: called after a property script assigned a field. */
typedef void (*CDB_UpdateFxn)(void *data, CDB_Elem *owner, CDB_Elem *field,
                              CDB_Value *newValue, CDB_Value *oldValue);

/* Counted start and stop of the engine; the first start makes the default
 * database current, the last stop deletes it. */
CDB_API void CDB_init(void);
CDB_API void CDB_exit(void);

/* A new empty database (NULL when memory runs out); the current one stays. */
CDB_API CDB_Handle CDB_create(void);
/* Frees a database; NULL is ignored. Deleting the current one leaves none. */
CDB_API void CDB_delete(CDB_Handle db);
/* Makes a database current. */
CDB_API void CDB_setHandle(CDB_Handle db);
/* Installs (or with NULL removes) the host change callback of the current database. */
CDB_API void CDB_argUpdate(CDB_UpdateFxn fxn, void *data);
/* Sets the diagnostic level; 0 switches off the failing-expression traces.
 * Returns the previous level (0 without a current database). */
CDB_API int CDB_setDiagLevel(int level);

/* Loads a stream (`name` is used in messages) or a file; 0 or -1. A load
 * asked for while a load or a property script runs (from a host callback)
 * is refused with -1 and changes nothing. */
CDB_API int CDB_load(FILE *stream, const char *name);
CDB_API int CDB_namedLoad(const char *path);
/* Writes the current database as .cdb text that loads back with the same
 * modules, classes, fields, properties, instances and values, headed by its
 * tool ("//!") and version ("//#") lines. Cell values are written as
 * constants; nothing is computed. 0; -1 no database, no stream or a write
 * error; -2 out of memory; -6 not loaded. The stream gets the whole text or,
 * unless its writes fail, nothing. */
CDB_API int CDB_save(FILE *stream);
/* The same into a file: written to a temporary file beside it and renamed
 * over it only when complete and synced, so a failure leaves the old file
 * as it was. A symbolic link is followed; the file keeps its permissions.
 * What is not a regular file is never replaced: a folder is refused (-1,
 * errno EISDIR), and a device, FIFO or socket is written through directly
 * (a FIFO waits for its reader; /dev/full fails with ENOSPC). A read-only
 * file is refused (-1, errno EACCES; CDB_namedSaveForced of cdb_files.h
 * replaces it). On -1, errno holds the system's reason. */
CDB_API int CDB_namedSave(const char *path);
/* Copies the version line's text into `buffer` (>= 80 bytes); 0, or -1 when
 * the file cannot be opened. */
CDB_API int CDB_getVersion(const char *path, char *buffer);

/* Looks a name up in a scope (NULL: modules and instances; a module: its
 * fields; a field: nothing an element can name). 0, -5 or -6; -4 without a
 * name or out record, or with a scope whose descriptor names nothing. */
CDB_API int CDB_find(const char *name, CDB_Elem *scope, CDB_Elem *out);
/* The module of an instance; 0 or -4. */
CDB_API int CDB_getType(CDB_Elem *instance, CDB_Elem *out);
/* Sets elem->desc, and fills kind and name when name is NULL or begins with '<'. */
CDB_API void CDB_desc2Elem(uint32_t desc, CDB_Elem *elem);
/* Starts a walk of one kind of element; returns how many will come. */
CDB_API int CDB_scan(int kind, CDB_Elem *scope);
/* Delivers the next element of a walk; returns the count before the call, 0 at the end. */
CDB_API int CDB_next(int kind, CDB_Elem *out);
/* Creates an instance of a module and computes its fields; 0, -2, -3 or
 * -6 (-2 and -3 leave the database as it was); -4 when `module` is no module
 * or the name is no identifier of the file format (letters, digits and
 * underscores, not a reserved word), since it could not be saved. */
CDB_API int CDB_new(const char *name, CDB_Elem *module, CDB_Elem *out);
/* Removes an instance; 0, -1 (its descriptor names nothing: 0, removed,
 * stale or of another database), -4 (no element, or not an instance) or -6.
 * The record stays behind as a tombstone: values that refer to it read as
 * nil (CDB_get, scripts, the saved file), and its descriptor is refused. */
CDB_API int CDB_rem(CDB_Elem *instance);

/* Reads a field of a module or instance (computing it when needed); 0 or
 * -6; -4 for a missing record or a pair that does not match (a module with
 * one of its global fields, or an instance with a field of its module); -2
 * when the instance's values, kept compactly until it is first used, cannot
 * be given their memory. */
CDB_API int CDB_get(CDB_Elem *owner, CDB_Elem *field, CDB_Value *out);
/* Stores a value in a field of a module or instance as it is (nothing is
 * computed, no callback is made; nil makes the cell uncomputed); 0 or -6;
 * -4 as for CDB_get, or for a value that cannot be stored (a stale
 * descriptor, a string without text, an extern name that is no identifier);
 * -2 when memory for the text (or, as for CDB_get, the instance's values)
 * runs out. On -2 and -4 the cell keeps its value. */
CDB_API int CDB_set(CDB_Elem *owner, CDB_Elem *field, CDB_Value *value);
/* The most arguments a property takes: a script names them "$1" to "$9",
 * one digit after the "$". */
#define CDB_MAX_ARGS 9

/* Binds the arguments (at most CDB_MAX_ARGS) of the following property
 * calls; 0; -4 for a count outside 0-9 or a value CDB_set would refuse, -2
 * out of memory (the arguments bound before stay); -1 without a database. */
CDB_API int CDB_bind(int count, CDB_Value *values);
/* Calls a property of a module or field for `self`; 0, -4, -5 or -6.
 * A failing script still gives 0, with out->tag err. */
CDB_API int CDB_prop(const char *name, CDB_Elem *owner, CDB_Elem *self, CDB_Value *out);

#ifdef __cplusplus
}
#endif

#endif
