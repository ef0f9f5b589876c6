// Converter layer: warnings, errors and load messages (problems.h).
// Keeps one descriptor, a copy of the standard error the process had when
// the first conversion began; everything else goes through stdout and fd 2.
// Every warning and error is told to the conversion's record too.
#include "problems.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cdb.h"
#include "record.h"

namespace {

int gKeptError = -1;   // the process's standard error before the first conversion

// True when the kept standard error is the file standard output writes to.
bool sameAsOutput() {
    struct stat out, err;
    return fstat(STDOUT_FILENO, &out) == 0 && fstat(gKeptError, &err) == 0 && out.st_dev == err.st_dev &&
           out.st_ino == err.st_ino;
}

}  // namespace

void UPD_keepStandardError() {
    if (gKeptError < 0) gKeptError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
}

int UPD_keptStandardError() { return gKeptError; }

void UPD_problem(const char *format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    char *text = nullptr;
    if (vasprintf(&text, format, args) < 0) text = nullptr;
    if (text != nullptr) {
        std::fputs(text, stdout);
        if (gKeptError >= 0 && !sameAsOutput()) {
            std::fflush(stdout);   // the two streams may be watched side by side
            dprintf(gKeptError, "%s", text);
        }
        UPD_recordProblem(text);
        std::free(text);
    } else {  // no memory to keep the text: it is still shown
        va_list third;
        va_copy(third, again);
        std::vprintf(format, again);
        if (gKeptError >= 0 && !sameAsOutput()) {
            std::fflush(stdout);
            vdprintf(gKeptError, format, third);
        }
        va_end(third);
    }
    va_end(again);
    va_end(args);
}

void UPD_reason(const char *path, int error) {
    if (error == 0 || gKeptError < 0) return;
    std::fflush(stdout);
    dprintf(gKeptError, "%s: %s\n", path, std::strerror(error));
    UPD_recordProblem(path);
    UPD_recordProblem(": ");
    UPD_recordProblem(std::strerror(error));
    UPD_recordProblem("\n");
}

int UPD_loadShowingMessages(const char *path) {
    // The engine writes its messages to fd 2: for the load, fd 2 is the kept
    // copy, then the null device (or whatever it was) again.
    int silenced = gKeptError >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (silenced < 0) return CDB_namedLoad(path);
    std::fflush(stderr);
    dup2(gKeptError, STDERR_FILENO);
    int status = CDB_namedLoad(path);
    std::fflush(stderr);
    dup2(silenced, STDERR_FILENO);
    close(silenced);
    return status;
}
