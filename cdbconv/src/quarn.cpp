// Converter layer: tcfopts.dat and the Quarn process. Writes one file whole
// in the current directory (orvfile.h) and spawns Quarn with an argument
// vector (never a shell).
#include "quarn.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "orvfile.h"
#include "orvlayout.h"
#include "owned_text.h"
#include "problems.h"
#include "record.h"

extern char **environ;

namespace {
constexpr const char kTcfOpts[] = "tcfopts.dat";
// The Quarn process while the converter waits for it (for an interruption
// to end it too), else 0.
volatile pid_t gQuarn = 0;
}

int UPD_writeTcfOpts(const char *root) {
    OwnedText text = UPD_joinText({"# Add the following to the Quarn command line\n", "-Dconfig.importPath=\"", root,
                                   ORV_LAYOUT_PACKAGES "\"\n"});
    if (!text) return -2;
    if (int error = orvplat::WriteWholeFile(kTcfOpts, text.get()); error != 0) {
        UPD_problem("Error: can't open %s.\n", kTcfOpts);
        UPD_reason(kTcfOpts, error);
        return 31;
    }
    return 0;
}

pid_t UPD_runningQuarn() { return gQuarn; }

int UPD_runQuarn(const char *root, const char *scriptPath, void (*started)(pid_t child)) {
    OwnedText program = UPD_joinText({root, ORV_LAYOUT_QUARN});
    OwnedText importPath = UPD_joinText({"-Dconfig.importPath=", root, ORV_LAYOUT_PACKAGES});
    if (!program || !importPath) return -2;
    char *argv[] = {program.get(), importPath.get(), const_cast<char *>(scriptPath), nullptr};

    // Quarn gets no console input and none of the caller's other descriptors;
    // its output joins the converter's progress, and its error reports (a
    // script's file and line) reach the standard error the caller had, not
    // the null device the converter silenced.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return 33;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (UPD_keptStandardError() >= 0)
        posix_spawn_file_actions_adddup2(&actions, UPD_keptStandardError(), STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // The interruptions are held until the child is known, so that an
    // interruption always ends the Quarn it finds running; Quarn itself
    // starts with none held.
    sigset_t interruptions, before, none;
    sigemptyset(&interruptions);
    sigemptyset(&none);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interruptions, sig);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    std::fflush(nullptr);
    pthread_sigmask(SIG_BLOCK, &interruptions, &before);
    pid_t child;
    int failed = posix_spawn(&child, program.get(), &actions, &attributes, argv, environ);
    if (failed == 0) gQuarn = child;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed == 0 && started != nullptr) started(child);
    if (failed != 0) {
        UPD_problem("Error: can't start Quarn %s: %s\n", program.get(), std::strerror(failed));
        UPD_recordQuarnRun(false, -1, -1);
        return 33;
    }

    int status;
    int waited;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    gQuarn = 0;
    if (waited < 0)
        UPD_recordQuarnRun(true, -1, -1);
    else
        UPD_recordQuarnRun(true, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                           WIFSIGNALED(status) ? WTERMSIG(status) : -1);
    return 0;
}
