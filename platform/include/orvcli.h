/* Platform layer: what every command-line program of the tool set does
 * alike: answers --help and --version on standard output, writes its usage
 * error, and fails when its standard output could not be written. Each
 * program keeps its own texts and the spellings it takes. Header only, C or
 * C++; reached through the INTERFACE target `orvcli` (with orv_version.h). */
#ifndef ORV_CLI_H
#define ORV_CLI_H

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "orv_version.h"

/* What a word of the command line asks of any program. */
enum orv_cli_request { ORV_CLI_NONE, ORV_CLI_HELP, ORV_CLI_VERSION };

/* Spellings of the help request besides --help, for orv_cli_request_of. */
#define ORV_CLI_HELP_SHORT 1u /* -h */
#define ORV_CLI_HELP_WORD 2u  /* help, where the first word names a command */

/* ORV_CLI_HELP for --help (and the `spellings` taken), ORV_CLI_VERSION for
 * --version, otherwise ORV_CLI_NONE. */
static inline enum orv_cli_request orv_cli_request_of(const char *arg, unsigned spellings) {
    if (strcmp(arg, "--help") == 0) return ORV_CLI_HELP;
    if ((spellings & ORV_CLI_HELP_SHORT) && strcmp(arg, "-h") == 0) return ORV_CLI_HELP;
    if ((spellings & ORV_CLI_HELP_WORD) && strcmp(arg, "help") == 0) return ORV_CLI_HELP;
    if (strcmp(arg, "--version") == 0) return ORV_CLI_VERSION;
    return ORV_CLI_NONE;
}

/* Answers `request` on standard output: the usage and help texts (`help`
 * may be NULL when `usage` is the whole text), or the version line. True
 * when it answered; the program then exits 0. */
static inline int orv_cli_answer(enum orv_cli_request request, const char *program, const char *usage,
                                 const char *help) {
    if (request == ORV_CLI_HELP) {
        fputs(usage, stdout);
        if (help != NULL) fputs(help, stdout);
        return 1;
    }
    if (request == ORV_CLI_VERSION) {
        orv_print_version(stdout, program);
        return 1;
    }
    return 0;
}

/* True when `arg` is --help, -h or --version: it has then been answered on
 * standard output (the usage and help texts, or the version line) and the
 * program exits 0. */
static inline int orv_cli_answered(const char *arg, const char *program, const char *usage, const char *help) {
    return orv_cli_answer(orv_cli_request_of(arg, ORV_CLI_HELP_SHORT), program, usage, help);
}

/* Writes "<program>: <problem>", a line end and the usage text on standard
 * error; returns 2, the usage exit status of every program. */
static inline int orv_cli_usage_error(const char *program, const char *problem, const char *usage) {
    fprintf(stderr, "%s: %s\n%s", program, problem, usage);
    return 2;
}

/* The program that orv_cli_check_output watches (one per process). */
static const char *orv_cli_output_program = "";

/* At exit: standard output flushed and closed; a failure (a full disk,
 * /dev/full) is said on standard error and the exit status becomes 1, as
 * cat does. */
static inline void orv_cli_close_output(void) {
    int failed = fflush(stdout) != 0 || ferror(stdout);
    int error = errno;
    if (fclose(stdout) != 0 && !failed && errno != EBADF) {
        failed = 1;
        error = errno;
    }
    if (!failed) return;
    fprintf(stderr, "%s: write error: %s\n", orv_cli_output_program, strerror(error != 0 ? error : EIO));
    _exit(1);
}

/* Makes the program fail (exit status 1, with a message) when writing or
 * closing its standard output fails; call it first in main. */
static inline void orv_cli_check_output(const char *program) {
    orv_cli_output_program = program;
    atexit(orv_cli_close_output);
}

#endif
