// Benchmark harness: timing and peak memory of one operation in this process.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace bench {

// CPU seconds (user and system) of this process since construction: what
// Lua's os.clock counts, and unlike wall time not inflated by the other
// work of a shared machine.
class Stopwatch {
public:
    Stopwatch() : start(now()) {}
    double seconds() const { return now() - start; }

private:
    static double now() {
        struct timespec t {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    double start;
};

// Peak resident set of this process so far, in kilobytes.
inline long peakKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Every measurement prints one line: "<seconds> <peak kB>".
inline void report(double seconds, long kb) { std::printf("%.6f %ld\n", seconds, kb); }

}  // namespace bench
