// Script server tests: scratch installations and server processes
// (server_support.h).
#include "server_support.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace svrtest {

namespace {

// Builds throw-away installation trees around a copied server and kills the servers that were
// started from them. ScratchInstall lays out the tree and registers the server; its destructor
// hands the same path to ReapServers, which kills what ServerPids finds in /proc and waits for
// each in WaitGone. That path ties an installation to its processes, as it is compared with the
// first command-line entry.
void link(const std::string &target, const std::string &name) {
    fs::create_directories(fs::path(name).parent_path());
    fs::create_symlink(target, name);
}

// The NUL-separated entries of a /proc/PID file (cmdline, environ).
std::vector<std::string> entriesOf(const std::string &pid, const char *file) {
    std::string text = testutil::readFile("/proc/" + pid + "/" + file);
    std::vector<std::string> entries;
    for (size_t start = 0; start < text.size();) {
        size_t nul = text.find('\0', start);
        // A last entry without a closing NUL still counts: nul becomes the text's size, and start
        // then lies past the end.
        if (nul == std::string::npos) nul = text.size();
        entries.push_back(text.substr(start, nul - start));
        start = nul + 1;
    }
    return entries;
}

// The value of ORVANE_REGISTRY in the environment of process `pid`.
std::string registryOf(const std::string &pid) {
    // The = is part of the key, so a longer name such as ORVANE_REGISTRY2 does not match.
    const std::string key = "ORVANE_REGISTRY=";
    for (const std::string &entry : entriesOf(pid, "environ"))
        if (entry.compare(0, key.size(), key) == 0) return entry.substr(key.size());
    return "";
}

}  // namespace

ScratchDir::ScratchDir(const char *prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("test setup: mkdtemp");
    // mkdtemp has replaced the six X in place, so pattern now holds the real name.
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string &name, const std::string &text) const {
    std::string file = *this / name;
    fs::create_directories(fs::path(file).parent_path());
    testutil::writeFile(file, text);
    return file;
}

ScratchInstall::ScratchInstall(bool withJre) {
    std::string bin = scratch_.path("packages/kor/orvane/config/vell/bin");
    fs::create_directories(bin);
    fs::copy_file(CFGSVR_SERVER, bin + "/OrvaneConfigSvrOutOfProc");
    if (withJre) link(CFGSVR_JDK_HOME, scratch_.path("ynktools/jre"));
    link(CFGSVR_QUARNINI, scratch_.path("ynktools/quarnini.tcf"));
    link(CFGSVR_RHINO_JAR, scratch_.path("ynktools/packages/ynk/shelf/java/js.jar"));
    link(CFGSVR_CONFIG_JAR, scratch_.path("ynktools/packages/ynk/shelf/java/config.jar"));
    link(CFGSVR_JCDB, scratch_.path("ynktools/packages/ynk/shelf/bin/libjcdb.so"));
    testutil::Result r = testutil::run({server(), "-RegServer"});
    // A throw here skips ~ScratchInstall, but scratch_ is complete by now and is still destroyed.
    if (r.status != 0) throw std::runtime_error("test setup: OrvaneConfigSvrOutOfProc -RegServer: " + r.err);
}

// Runs before scratch_ is destroyed, so the servers are killed while their tree still exists.
ScratchInstall::~ScratchInstall() { ReapServers(server()); }

std::string ScratchInstall::server() const {
    return scratch_.path("packages/kor/orvane/config/vell/bin/OrvaneConfigSvrOutOfProc");
}

std::vector<pid_t> ServerPids(const std::string &exe, const std::string &registry) {
    std::vector<pid_t> pids;
    for (const auto &entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::vector<std::string> args = entriesOf(name, "cmdline");
        // A zombie's cmdline is empty, so it gives no entries and is dropped here; the size test
        // also guards args[0].
        if (args.size() < 2 || args[0] != exe) continue;
        if (!registry.empty() && registryOf(name) != registry) continue;
        for (const std::string &a : args)
            if (a == "-Embedding") pids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return pids;
}

bool WaitGone(pid_t pid, int limitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (true) {
        ::waitpid(pid, nullptr, WNOHANG);
        // The process is looked at before the clock, so a limit of 0 still checks once; the 50 ms
        // sleep can carry the wait past the limit.
        if (testutil::processGone(pid)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int ReapServers(const std::string &exe, const std::string &registry) {
    std::vector<pid_t> pids = ServerPids(exe, registry);
    for (pid_t pid : pids) {
        ::kill(pid, SIGKILL);
        WaitGone(pid, 5000);
    }
    // Counts the processes found, including one that WaitGone gave up on after five seconds.
    return static_cast<int>(pids.size());
}

void BecomeSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

}  // namespace svrtest
