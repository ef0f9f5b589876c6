/* Script shell host (TCF_): brings the Java script shell "config/Shell" into
 * a native process over the JNI invocation interface. Finds the Java runtime
 * and jars of an installation, creates the virtual machine once per process,
 * starts shells, feeds them lines, collects their output per stream.
 * Traces under "TC": bit 0 operations, bit 1 details, bit 6 truncations.
 * Not thread-safe; every call for one shell comes from the thread that
 * started it. */
#ifndef ORV_TCF_H
#define ORV_TCF_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TCF_Host TCF_Host;    /* one per process: the virtual machine */
typedef struct TCF_Shell TCF_Shell;  /* one started config/Shell object */

/* The virtual machine's "exit" and "abort" hooks. */
typedef void (*TCF_ExitFxn)(int code);
typedef void (*TCF_AbortFxn)(void);

/* The most extra virtual machine options TCF_create passes: the original
 * host's 64 option slots less the 11 it fills itself. */
#define TCF_MAX_OPTIONS 53

/* Creation attributes, copied by TCF_create. Arrays end with a null entry.
 * Start from TCF_ATTRS and change what differs. */
#pragma pack(push, 2)
typedef struct TCF_Attrs {
    const char *const *dirs;    /* folders searched for every file the host needs
                                   (jars, quarnini.tcf, jre/...); default {"."} */
    const char *const *jars;    /* class path entries by file name, looked up in dirs;
                                   default {"js.jar", "config.jar", "xbean.jar"} */
    const char *const *options; /* extra virtual machine options, passed first
                                   (at most TCF_MAX_OPTIONS); default none */
    const char *rootDir;        /* property config.rootDir; default "." */
    const char *classPath;      /* appended after the jars found; default none */
    const char *libPath;        /* put first into java.library.path; default none */
    TCF_ExitFxn exitFxn;        /* default none */
    TCF_AbortFxn abortFxn;      /* default none */
    int16_t debug;              /* 1: "jsd.jar" in place of "js.jar" when found */
    int16_t verbose;            /* 1: trace mask "TC+7" applied at creation */
    int16_t noInit;             /* 1: shells start without "quarnini.tcf" */
    const char *gopts;          /* property config.gopts; default "" */
} TCF_Attrs;
#pragma pack(pop)

/* The defaults. */
extern const TCF_Attrs TCF_ATTRS;

/* Counted start and stop of the layer (allocator, trace, loader, "TC"). */
void TCF_init(void);
void TCF_exit(void);

/* Creates the host and its virtual machine on the calling thread. `script`
 * (may be null) becomes config.scriptName; `attrs` null means TCF_ATTRS.
 * Null on failure, with a constant text stored through `error` (which is
 * cleared first and may be null): "too many options for JVM", "out of
 * memory", "specified script is not a file", "can't create JVM library
 * path", "can't find JVM", "create of JVM failed", or "JVM already created
 * in this process" (a process can create its virtual machine only once). */
TCF_Host *TCF_create(const char *script, const TCF_Attrs *attrs, const char **error);

/* Stops the host's remaining shells, destroys the virtual machine and
 * releases the host. An unknown or stale handle is ignored. */
void TCF_delete(TCF_Host *host);

/* Attaches the calling thread and constructs a shell with the arguments
 * ("-f <found quarnini.tcf>" first unless noInit). Null on failure, with
 * "out of memory", "can't attach to the current thread", "exception
 * occured" (the shell class or its constructor threw) or "can't create
 * configuration shell" through `error`. */
TCF_Shell *TCF_start(TCF_Host *host, int argc, const char *const *argv, const char **error);

/* Runs one line (UTF-8). 0 success, otherwise the shell's status; 1 when
 * the shell threw out of processLine; 7 when the calling thread is not
 * attached, the line cannot be passed or the handle is unknown. Statuses of
 * our config.Shell: 2 does not compile, 3 threw, 4 the shell has ended,
 * 5 a file to run cannot be read (outside/java/config/Shell.java). */
int TCF_process(TCF_Shell *shell, const char *line);

/* The virtual machine libraries TCF_create looks for, in this order, in
 * each folder of the attributes' dirs ("can't find JVM" when none is
 * there); null-terminated. */
const char *const *TCF_vmLibraries(void);

/* Copies pending output of a stream into `buffer` (UTF-8, at most size - 1
 * bytes and a terminating NUL) and returns the length of the text the
 * shell handed out (longer than size - 1 only when the shell ignored the
 * limit; the text is then cut and an assertion is reported). 0 without
 * calling the shell when buffer is null or size is below 2. Streams of our
 * config.Shell: 1 printed text, 2 error reports, 3 the status of the start
 * arguments (how a host learns that "-f FILE" failed), 4 the exit code. */
int TCF_getOutput(TCF_Shell *shell, int stream, char *buffer, int size);

/* Ends the shell (its exit method), releases it, and detaches the calling
 * thread when the host has no started shell left. */
void TCF_stop(TCF_Shell *shell);

#ifdef __cplusplus
}
#endif

#endif
