// Benchmark harness: runs one program and reports what it and its children
// took: wall seconds, CPU seconds (user and system), the peak resident set
// of the largest of them, and the exit status. Starts only that program;
// its output goes where this program's goes, or to the null device.
//   run-measured [--quiet] PROGRAM ARGS...   prints "<wall> <cpu> <peak kB> <status>"
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    int first = 1;
    bool quiet = argc > 1 && std::strcmp(argv[1], "--quiet") == 0;
    if (quiet) first = 2;
    if (first >= argc || std::strcmp(argv[1], "--help") == 0) {
        std::fputs("usage: run-measured [--quiet] PROGRAM ARGS...\n"
                   "Runs PROGRAM and prints \"<wall s> <cpu s> <peak kB> <exit status>\" of it and\n"
                   "its children (--quiet: their standard output and error to /dev/null).\n",
                   first >= argc ? stderr : stdout);
        return first >= argc ? 2 : 0;
    }
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0) {
        std::perror("run-measured: fork");
        return 2;
    }
    if (child == 0) {
        if (quiet) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
        }
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "run-measured: %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) < 0) {
        std::perror("run-measured: wait");
        return 2;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The one child and every descendant it waited for (quarn under cdbupd).
    struct rusage all {};
    getrusage(RUSAGE_CHILDREN, &all);
    double cpu = double(all.ru_utime.tv_sec + all.ru_stime.tv_sec) +
                 double(all.ru_utime.tv_usec + all.ru_stime.tv_usec) / 1e6;
    long peak = all.ru_maxrss;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.6f %.6f %ld %d\n", wall, cpu, peak, code);
    return 0;
}
