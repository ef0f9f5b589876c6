// Platform tests: helpers shared by the test files — a scratch folder with
// its own registry (ORVANE_REGISTRY), file helpers, and running a program
// with a bounded wait (a hung program is killed and the test fails).
#ifndef ORV_PLAT_TESTUTIL_H
#define ORV_PLAT_TESTUTIL_H

#include <string>
#include <vector>

namespace testutil {

// A fresh folder under $TMPDIR that goes with the object; ORVANE_REGISTRY
// points at registry.db inside it while the object lives.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::string registry() const { return path("registry.db"); }

private:
    std::string dir_;
    std::string oldRegistry_;
    bool hadRegistry_ = false;
};

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &text);
bool fileExists(const std::string &path);

struct Result {
    int status = -1;       // exit status, or 128 + signal
    std::string out, err;
    bool timedOut = false;
};

// Runs argv[0] (a path) with the arguments, the test's environment and
// `input` on standard input; kills it after `timeoutMs`.
Result run(const std::vector<std::string> &argv, const std::string &input = "",
           int timeoutMs = 20000);

// Starts a program in the background (no shell); its pid.
int spawn(const std::vector<std::string> &argv);
// Waits for a child up to `timeoutMs`; its exit status, or -1 when it did
// not end (it is then killed and reaped).
int waitChild(int pid, int timeoutMs);
// Whether `pid` is gone (no such process, or a zombie).
bool processGone(int pid);

// A program that answers one line for each line it is sent (reg_peer),
// running beside the test; it is ended and reaped when the object goes.
class Peer {
public:
    explicit Peer(const std::vector<std::string> &argv);
    ~Peer();
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    int pid() const { return pid_; }
    // Sends a line and returns the answer ("<no answer>" after `timeoutMs`).
    std::string ask(const std::string &line, int timeoutMs = 20000);

private:
    int pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string pending_;
};

}  // namespace testutil

#endif
