/* Runtime layer: trace facility (GT_).
 * Two-letter trace objects switched bit by bit through textual masks, and
 * assertion reports. Every component links its own copy, so masks set in one
 * shared library are not seen by another. Not thread-safe. */
#ifndef ORV_GT_H
#define ORV_GT_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A trace object: a two-letter name bound to one byte of the mask table. */
typedef struct GT_Obj {
    const char *name;
    unsigned char *mask;
} GT_Obj;

/* printf-style output with the arguments already collected. */
typedef int (*GT_PrintFxn)(const char *format, va_list args);
typedef int (*GT_TimeFormatFxn)(int time);
typedef int (*GT_TimeFxn)(void);

/* Where the facility's output goes. `timeFormat` and `time` may be null. */
typedef struct GT_Hooks {
    GT_PrintFxn print;           /* trace lines */
    GT_TimeFormatFxn timeFormat; /* time value -> number in the prefix */
    GT_TimeFxn time;             /* current time value */
    GT_PrintFxn error;           /* assertion reports */
} GT_Hooks;

/* Defaults of the engine and converter libraries: print to standard output,
 * no time, reports through `print`. */
const GT_Hooks *GT_engineHooks(void);
/* Defaults of the script server and the Java bridge: print to standard
 * output, time 0, reports to standard error followed by a line end. */
const GT_Hooks *GT_serverHooks(void);
/* The hooks in force (the engine defaults until a component chooses). */
GT_Hooks *GT_hooks(void);
/* Replaces the hooks in force by a copy of `hooks`. */
void GT_setHooks(const GT_Hooks *hooks);

/* Sets up the mask table (all 0); only the first call in a process counts. */
void GT_init(void);
/* Binds `obj` to the mask byte of `name` (two capital letters). Other names
 * bind to a private byte that no mask text reaches, so they never trace. */
void GT_create(GT_Obj *obj, const char *name);
/* Applies a mask text such as "CD+0", "*=", "YM-1, CD=2"; null does nothing. */
void GT_set(const char *mask);
/* True when `bit` (0-7) is set in the object's mask byte. */
int GT_query(const GT_Obj *obj, int bit);
/* Prints the prefix "%s - %d: " (or "%s - %d(%d): " with a time format) and
 * then the caller's line; the format supplies its own line end. Returns 0. */
int GT_trace(const GT_Obj *obj, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* Reports "assertion violation: %s, line %d\n" through the error hook. */
void GT_assert(const char *source, int line);

#ifdef __cplusplus
}
#endif

#endif
