// Test support: programs run with a bounded wait (test_run.h). Touches only
// the processes it starts.
#include "test_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char **environ;

namespace testutil {

namespace {

using Clock = std::chrono::steady_clock;

int statusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// NUL-terminated pointers into `texts`, for posix_spawn.
std::vector<char *> pointersTo(std::vector<std::string> &texts) {
    std::vector<char *> out;
    for (std::string &t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// This process's environment with `changes` made (an empty value removes).
std::vector<std::string> environmentWith(const std::map<std::string, std::string> &changes) {
    std::vector<std::string> out;
    for (char **e = environ; e && *e; e++) {
        const char *equals = std::strchr(*e, '=');
        std::string name = equals ? std::string(*e, static_cast<size_t>(equals - *e)) : *e;
        if (changes.count(name) == 0) out.push_back(*e);
    }
    for (const auto &[name, value] : changes)
        if (!value.empty()) out.push_back(name + "=" + value);
    return out;
}

// Writes `input` to `fd` and closes it, from a thread of its own so that a
// large input cannot block the reading of the output.
std::thread feed(int fd, std::string input) {
    return std::thread([fd, input = std::move(input)] {
        signal(SIGPIPE, SIG_IGN);
        size_t done = 0;
        while (done < input.size()) {
            ssize_t n = ::write(fd, input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
    });
}

// A started child: its pid and the parent's ends of its three streams.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};

int startChild(const std::vector<std::string> &argv, const RunOptions &options, Child &child) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    std::vector<std::string> args = argv, env = environmentWith(options.env);
    std::vector<char *> argp = pointersTo(args), envp = pointersTo(env);
    int rc = args.empty() ? EINVAL : posix_spawn(&child.pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int fd : {in[0], out[1], err[1]}) ::close(fd);
    child.in = in[1];
    child.out = out[0];
    child.err = err[0];
    if (rc != 0) {
        for (int fd : {in[1], out[0], err[0]}) ::close(fd);
        child.pid = -1;
    }
    return rc;
}

// Reaps `pid` within `ms`, else kills and reaps it; false when it had to
// be killed. A child that cannot be waited for counts as ended with 0.
bool reapWithin(pid_t pid, int ms, int &raw) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        pid_t got = ::waitpid(pid, &raw, WNOHANG);
        if (got == pid) return true;
        if (got < 0) {
            raw = 0;
            return true;
        }
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

Result run(const std::vector<std::string> &argv, const RunOptions &options) {
    Result r;
    Child child;
    if (int rc = startChild(argv, options, child)) {
        r.err = std::string("cannot start: ") + std::strerror(rc);
        return r;
    }
    std::thread feeder = feed(child.in, options.input);
    auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
    struct pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    int open = 2, raw = 0;
    bool ended = false;
    // Until its output is closed. A program of its own group that ended
    // takes its group with it; what still holds the output after that (it
    // left the group) gets a short grace, then is no longer read.
    while (open > 0) {
        int left = millisecondsUntil(deadline);
        if (left == 0) {
            if (!ended) {
                r.timedOut = true;
                ::kill(options.ownGroup ? -child.pid : child.pid, SIGKILL);
            }
            break;
        }
        if (options.ownGroup && !ended && ::waitpid(child.pid, &raw, WNOHANG) == child.pid) {
            ended = true;
            ::kill(-child.pid, SIGKILL);
            deadline = std::min(deadline, Clock::now() + std::chrono::seconds(2));
        }
        if (::poll(fds, 2, options.ownGroup && !ended ? std::min(left, 20) : left) < 0) continue;
        for (auto &p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = ::read(p.fd, buf, sizeof buf);
            if (n > 0) {
                (&p == &fds[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
            } else {
                ::close(p.fd);
                p.fd = -1;
                open--;
            }
        }
    }
    for (auto &p : fds)
        if (p.fd >= 0) ::close(p.fd);
    // The output is closed; the program itself gets what is left of the wait.
    if (!ended && !reapWithin(child.pid, r.timedOut ? 10000 : std::max(millisecondsUntil(deadline), 1), raw))
        r.timedOut = true;
    if (options.ownGroup) ::kill(-child.pid, SIGKILL);  // what it left running in its group
    r.status = statusOf(raw);
    feeder.join();
    return r;
}

Result run(const std::vector<std::string> &argv, const std::string &input, int timeoutMs) {
    RunOptions options;
    options.input = input;
    options.timeoutMs = timeoutMs;
    return run(argv, options);
}

int spawn(const std::vector<std::string> &argv) {
    pid_t pid = -1;
    std::vector<std::string> args = argv;
    std::vector<char *> argp = pointersTo(args);
    if (args.empty() || posix_spawn(&pid, argp[0], nullptr, nullptr, argp.data(), environ) != 0) return -1;
    return pid;
}

int waitChild(int pid, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        int raw = 0;
        pid_t got = ::waitpid(pid, &raw, WNOHANG);
        if (got == pid) return statusOf(raw);
        if (got < 0) return -1;
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool processGone(int pid) {
    if (::kill(pid, 0) != 0) return true;
    // Read with the system's calls: a process reaped meanwhile makes the read
    // fail (ESRCH), which a file stream would throw as an exception.
    int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char buffer[512];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return true;
    std::string all(buffer, size_t(n));
    size_t close = all.rfind(')');
    return close == std::string::npos || (close + 2 < all.size() && all[close + 2] == 'Z');
}

}  // namespace testutil
