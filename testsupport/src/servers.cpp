// Test support: a test's own server processes (test_servers.h). Reads
// /proc; signals only the processes it found there.
#include "test_servers.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "test_files.h"
#include "test_run.h"

namespace fs = std::filesystem;

namespace testutil {

namespace {

// The value of ORVANE_REGISTRY in the environment process `pid` started
// with; "" when it has none or the file cannot be read.
std::string registryOf(const std::string &pid) {
    const std::string text = readFile("/proc/" + pid + "/environ"), key = "ORVANE_REGISTRY=";
    for (size_t start = 0; start < text.size();) {
        size_t nul = text.find('\0', start);
        if (nul == std::string::npos) nul = text.size();
        if (text.compare(start, key.size(), key) == 0) return text.substr(start + key.size(), nul - start - key.size());
        start = nul + 1;
    }
    return "";
}

// Whether process `pid` runs `program` (its real path; a program deleted
// since it started is still itself).
bool runs(const std::string &pid, const std::string &program) {
    std::error_code ec;
    std::string exe = fs::read_symlink("/proc/" + pid + "/exe", ec).string();
    return !ec && (exe == program || exe == program + " (deleted)");
}

}  // namespace

std::vector<pid_t> serverPids(const std::string &program, const std::string &registry) {
    std::error_code ec;
    fs::path real = fs::canonical(program, ec);
    const std::string exe = ec ? program : real.string();
    std::vector<pid_t> pids;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (!runs(name, exe) || registryOf(name) != registry) continue;
        pid_t pid = static_cast<pid_t>(std::stol(name));
        if (!processGone(pid)) pids.push_back(pid);
    }
    return pids;
}

bool waitGone(pid_t pid, int limitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (true) {
        ::waitpid(pid, nullptr, WNOHANG);
        if (processGone(pid)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int reapServers(const std::string &program, const std::string &registry) {
    std::vector<pid_t> pids = serverPids(program, registry);
    for (pid_t pid : pids) {
        ::kill(pid, SIGKILL);
        waitGone(pid, 5000);
    }
    return static_cast<int>(pids.size());
}

void becomeSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

}  // namespace testutil
