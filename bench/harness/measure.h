// Benchmark harness: timing and peak memory of one operation in this process.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace bench {

// Wall-clock seconds since construction.
class Stopwatch {
public:
    Stopwatch() : start(std::chrono::steady_clock::now()) {}
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::chrono::steady_clock::time_point start;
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
