// Platform layer, file module: the fault-injection point every file
// operation passes (tests only; see orvfile.h). Touches only the log file
// that ORVANE_FILE_FAULT_LOG names, and only when it is set.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orvfile.h"

namespace orvplat {
namespace {

// Counts the lines of the open log (the operations so far).
long linesIn(int fd) {
    long lines = 0;
    char buffer[4096];
    ssize_t got;
    if (lseek(fd, 0, SEEK_SET) < 0) return 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < got; i++) lines += buffer[i] == '\n';
    return lines;
}

// Appends this operation to the log; its number (from 1), or 0 without a log.
long logOperation(const char *log, const char *point, const std::string &path) {
    int fd = open(log, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    long number = linesIn(fd) + 1;
    std::string line = std::to_string(getpid()) + " " + point + " " + path + "\n";
    ssize_t written = write(fd, line.data(), line.size());
    (void)written;
    flock(fd, LOCK_UN);
    close(fd);
    return number;
}

}  // namespace

int FileFaultPoint(const char *point, const std::string &path) {
    const char *log = std::getenv("ORVANE_FILE_FAULT_LOG");
    if (log == nullptr || *log == '\0') return 0;
    int saved = errno;
    long number = logOperation(log, point, path);
    errno = saved;
    const char *fault = std::getenv("ORVANE_FILE_FAULT");
    if (fault == nullptr || number == 0) return 0;
    char action[16] = "";
    long at = 0;
    if (std::sscanf(fault, "%ld %15s", &at, action) != 2 || at != number) return 0;
    if (std::strcmp(action, "kill") == 0) raise(SIGKILL);
    if (std::strcmp(action, "term") == 0) raise(SIGTERM);
    if (std::strcmp(action, "int") == 0) raise(SIGINT);
    if (std::strcmp(action, "fail") == 0) return ENOSPC;
    return 0;
}

}  // namespace orvplat
