/* Build layer: what every command-line program of the tool set answers
 * alike, --help / -h and --version, and its usage error. Reached through the
 * INTERFACE target `orvversion`, with orv_version.h. */
#ifndef ORV_CLI_H
#define ORV_CLI_H

#include <stdio.h>
#include <string.h>

#include "orv_version.h"

/* True when `arg` is --help, -h or --version: it has then been answered on
 * standard output (the usage and help texts, or the version line) and the
 * program exits 0. */
static inline int orv_cli_answered(const char *arg, const char *program, const char *usage,
                                   const char *help) {
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
        fputs(usage, stdout);
        fputs(help, stdout);
        return 1;
    }
    if (strcmp(arg, "--version") == 0) {
        orv_print_version(stdout, program);
        return 1;
    }
    return 0;
}

/* Writes "<program>: <problem>", a line end and the usage text on standard
 * error; returns 2, the usage exit status of every program. */
static inline int orv_cli_usage_error(const char *program, const char *problem, const char *usage) {
    fprintf(stderr, "%s: %s\n%s", program, problem, usage);
    return 2;
}

#endif
