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

// Counts the lines of the open log (the operations so far), or only those
// of operations at `point` when it is not empty.
long linesIn(int fd, const std::string &point) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    if (lseek(fd, 0, SEEK_SET) < 0) return 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(got));
    long lines = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        size_t space = text.find(' ', at);
        if (point.empty() || (space < end && text.compare(space + 1, point.size() + 1, point + " ") == 0)) lines++;
        at = end + 1;
    }
    return lines;
}

// Appends this operation to the log; its number (from 1) among all
// operations or those at `filter`, or 0 without a log.
long logOperation(const char *log, const char *point, const std::string &path, const std::string &filter) {
    int fd = open(log, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string line = std::to_string(getpid()) + " " + point + " " + path + "\n";
    ssize_t written = write(fd, line.data(), line.size());
    (void)written;
    long number = linesIn(fd, filter);
    flock(fd, LOCK_UN);
    close(fd);
    return number;
}

}  // namespace

int FileFaultPoint(const char *point, const std::string &path) {
    const char *log = std::getenv("ORVANE_FILE_FAULT_LOG");
    if (log == nullptr || *log == '\0') return 0;
    int saved = errno;
    const char *fault = std::getenv("ORVANE_FILE_FAULT");
    char action[16] = "", only[16] = "";
    long at = 0;
    int words = fault != nullptr ? std::sscanf(fault, "%ld %15s %15s", &at, action, only) : 0;
    if (words == 3 && std::strcmp(only, point) != 0) {
        logOperation(log, point, path, "");
        errno = saved;
        return 0;
    }
    long number = logOperation(log, point, path, words == 3 ? only : "");
    errno = saved;
    if (words < 2 || number == 0 || at != number) return 0;
    if (std::strcmp(action, "kill") == 0) raise(SIGKILL);
    if (std::strcmp(action, "term") == 0) raise(SIGTERM);
    if (std::strcmp(action, "int") == 0) raise(SIGINT);
    if (std::strcmp(action, "hup") == 0) raise(SIGHUP);
    if (std::strcmp(action, "fail") == 0) return ENOSPC;
    return 0;
}

}  // namespace orvplat
