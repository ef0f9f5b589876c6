// Platform tests: the registry peer process (peer.h).
#include "peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>

#include "testutil.h"

// Runs a child process with its standard input and output on two pipes and trades lines with it.
// If the pipes cannot be made, the descriptors stay -1, so asking gives "<no answer>" and the
// destructor has nothing to close or reap.
extern char **environ;

namespace testutil {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow the strings of `argv`, which must outlive the result; posix_spawn needs the
// closing null.
std::vector<char *> argvOf(const std::vector<std::string> &argv) {
    std::vector<char *> out;
    for (const auto &a : argv) out.push_back(const_cast<char *>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

Peer::Peer(const std::vector<std::string> &argv) {
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends out of the child: holding its own copy of in[1], it
    // would never see end of input. The dup2 copies on 0 and 1 stay open.
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    pid_t pid = -1;
    auto args = argvOf(argv);
    if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
}

Peer::~Peer() {
    if (to_ >= 0) ::close(to_);  // end of input: the peer ends
    if (from_ >= 0) ::close(from_);
    if (pid_ > 0) waitChild(pid_, 10000);
}

std::string Peer::ask(const std::string &line, int timeoutMs) {
    std::string text = line + "\n";
    // Writing to an ended peer then fails with EPIPE instead of killing the test; the setting is
    // process-wide and stays.
    signal(SIGPIPE, SIG_IGN);
    if (to_ < 0 || ::write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "<no answer>";
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pending_.find('\n') == std::string::npos) {
        // Recomputed each round, so an answer arriving in pieces shares one deadline.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        struct pollfd p = {from_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0) return "<no answer>";
        char buf[512];
        ssize_t n = ::read(from_, buf, sizeof buf);
        if (n <= 0) return "<no answer>";
        pending_.append(buf, static_cast<size_t>(n));
    }
    // Bytes after the newline wait for the next call: "a\nb" returns "a" and keeps "b".
    size_t eol = pending_.find('\n');
    std::string answer = pending_.substr(0, eol);
    pending_.erase(0, eol + 1);
    return answer;
}

}  // namespace testutil
