// Platform tests: scratch folders, files and bounded program runs (testutil.h).
#include "testutil.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Gives tests a private folder and registry setting, and starts child programs whose waits have a
// deadline. A run sends input from a helper thread while the calling thread polls both outputs,
// then reaps the child and turns its wait status into one number. Background children take two
// steps: spawn hands out a pid, and waitChild must later collect it. The registry variable is
// process-wide state, so programs started while a scratch object lives inherit it.
extern char **environ;

namespace testutil {

namespace {

using Clock = std::chrono::steady_clock;

// Folds a signal death into the exit code range as shells do: SIGKILL (9) becomes 137.
int statusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

// The pointers borrow the strings' storage, so the argument vector must outlive the result. The
// closing null is what ends the list for posix_spawn.
std::vector<char *> argvOf(const std::vector<std::string> &argv) {
    std::vector<char *> out;
    for (const auto &a : argv) out.push_back(const_cast<char *>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

Scratch::Scratch() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvplat-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!::mkdtemp(name.data())) std::abort();
    dir_ = name.data();
    const char *old = std::getenv("ORVANE_REGISTRY");
    // Remembers whether the variable existed, since unset and set-but-empty must be restored
    // differently.
    hadRegistry_ = old != nullptr;
    if (old) oldRegistry_ = old;
    ::setenv("ORVANE_REGISTRY", registry().c_str(), 1);
}

Scratch::~Scratch() {
    if (hadRegistry_) ::setenv("ORVANE_REGISTRY", oldRegistry_.c_str(), 1);
    else ::unsetenv("ORVANE_REGISTRY");
    std::error_code ec;
    // A test may have taken away the folder's write permission, which would stop its entries from
    // being removed. The error_code forms keep the destructor from throwing.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

// A file that cannot be opened reads as an empty string; use fileExists to tell the two apart.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool fileExists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

Result run(const std::vector<std::string> &argv, const std::string &input, int timeoutMs) {
    Result r;
    int in[2], out[2], err[2];
    // Close-on-exec leaves the child only the copies made by dup2. If it inherited the write end
    // of its own input, it would never see end of file.
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    pid_t pid = -1;
    auto args = argvOf(argv);
    int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        // posix_spawn returns the error number itself, so errno is not consulted.
        r.err = std::string("cannot start: ") + std::strerror(rc);
        return r;
    }
    // Feed standard input from a thread, so a large input cannot block us.
    std::thread feeder([fd = in[1], input] {
        // Without this, a child that exits before reading its input would kill the test process.
        // Now the write fails and the loop ends.
        signal(SIGPIPE, SIG_IGN);
        size_t done = 0;
        while (done < input.size()) {
            ssize_t n = ::write(fd, input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
    });
    // One deadline covers the whole run, so steady output does not extend it.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0) {
            r.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // An interrupted poll is retried with the time left computed afresh.
        if (::poll(fds, 2, left) < 0) continue;
        for (auto &p : fds) {
            // Closed streams have fd -1, which poll ignores. A hang-up alone must still be read,
            // to drain the data and reach end of file.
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
    for (auto &p : fds) {
        if (p.fd >= 0) ::close(p.fd);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    feeder.join();
    r.status = statusOf(raw);
    return r;
}

int spawn(const std::vector<std::string> &argv) {
    pid_t pid = -1;
    auto args = argvOf(argv);
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

// The status is checked before the clock, so a child that has already ended is reported even with
// a timeout of 0. Success reaps the pid, so a second call for it returns -1.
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
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name in parentheses may itself contain ")", so the last one is taken. In "12 (a)
    // b) Z 1" the state letter is two characters after it.
    size_t close = all.rfind(')');
    return close == std::string::npos || (close + 2 < all.size() && all[close + 2] == 'Z');
}

Peer::Peer(const std::vector<std::string> &argv) {
    int in[2], out[2];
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
    signal(SIGPIPE, SIG_IGN);
    if (to_ < 0 || ::write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "<no answer>";
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pending_.find('\n') == std::string::npos) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        struct pollfd p = {from_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0) return "<no answer>";
        char buf[512];
        ssize_t n = ::read(from_, buf, sizeof buf);
        if (n <= 0) return "<no answer>";
        pending_.append(buf, static_cast<size_t>(n));
    }
    size_t eol = pending_.find('\n');
    std::string answer = pending_.substr(0, eol);
    pending_.erase(0, eol + 1);
    return answer;
}

}  // namespace testutil
