// Test support: programs run as child processes with a bounded wait (a
// program still running at the end of it is killed and the run says so).
// Touches only the processes it starts.
#ifndef ORV_TEST_RUN_H
#define ORV_TEST_RUN_H

#include <map>
#include <string>
#include <vector>

namespace testutil {

struct Result {
    int status = -1;       // exit status, or 128 + signal; -1 when it did not start
    std::string out, err;
    bool timedOut = false;
};

struct RunOptions {
    std::string input;                       // standard input, then its end
    std::string cwd;                         // "": this process's folder
    // Changes to this process's environment; an empty value removes one.
    std::map<std::string, std::string> env;
    int timeoutMs = 20000;
    // The program gets a process group of its own, which is killed when the
    // program ends or is killed: nothing it started outlives the run. Without
    // it the run ends when the program and whatever holds its output end.
    bool ownGroup = false;
};

// Runs argv[0] (a path) with the arguments, its output and errors
// collected.
Result run(const std::vector<std::string> &argv, const RunOptions &options);
Result run(const std::vector<std::string> &argv, const std::string &input = "", int timeoutMs = 20000);

// Starts a program in the background (no shell); its pid, or -1.
int spawn(const std::vector<std::string> &argv);
// Waits for a child up to `timeoutMs`; its exit status, or -1 when it did
// not end (it is then killed and reaped).
int waitChild(int pid, int timeoutMs);
// Whether `pid` is gone (no such process, or a zombie).
bool processGone(int pid);

}  // namespace testutil

#endif
