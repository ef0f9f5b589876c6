// Quarn tests: scratch folders and child processes (support.h).
#include "support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

namespace qtest {

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path &path, const std::string &text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

Scratch::Scratch() {
    std::string pattern = (fs::temp_directory_path() / "quarn-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
}

Scratch::~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

Result run(const std::vector<std::string> &args, const fs::path &cwd,
           const std::map<std::string, std::string> &env, int seconds) {
    Result result;
    std::map<std::string, std::string> merged;
    for (char **e = environ; *e != nullptr; e++) {
        const char *equals = std::strchr(*e, '=');
        if (equals != nullptr) merged[std::string(*e, static_cast<size_t>(equals - *e))] = equals + 1;
    }
    for (const auto &[name, value] : env) {
        if (value.empty())
            merged.erase(name);
        else
            merged[name] = value;
    }
    std::vector<std::string> envTexts;
    for (const auto &[name, value] : merged) envTexts.push_back(name + "=" + value);
    std::vector<char *> envp, argv;
    for (std::string &text : envTexts) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argTexts = args;
    for (std::string &text : argTexts) argv.push_back(text.data());
    argv.push_back(nullptr);

    char outName[] = "/tmp/quarn-test-out-XXXXXX", errName[] = "/tmp/quarn-test-err-XXXXXX";
    int out = mkstemp(outName), err = mkstemp(errName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    int failed = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed == 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        for (;;) {
            pid_t done = waitpid(child, &status, WNOHANG);
            if (done == child) break;
            if (std::chrono::steady_clock::now() > deadline) {
                result.timedOut = true;
                kill(-child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!result.timedOut && WIFEXITED(status)) result.status = WEXITSTATUS(status);
        kill(-child, SIGKILL);   // whatever the child left running in its group
    } else {
        result.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(failed);
    }
    close(out);
    close(err);
    result.out = readFile(outName);
    result.err += readFile(errName);
    unlink(outName);
    unlink(errName);
    return result;
}

std::string stageInstallation(const std::string &cmake, const std::string &buildDir, const fs::path &prefix,
                              int seconds) {
    Result r = run({cmake, "--install", buildDir, "--prefix", prefix.string()}, prefix.parent_path(), {}, seconds);
    return r.status == 0 ? "" : "cmake --install " + buildDir + " failed:\n" + r.out + r.err;
}

std::map<std::string, std::string> childEnvironment(const Scratch &scratch) {
    return {
        {"ORVANE_REGISTRY", (scratch / "registry.db").string()},
        {"ORVANE_UI_LOG", (scratch / "ui.log").string()},
        {"QT_QPA_PLATFORM", "offscreen"},
        // The virtual machine handles SIGSEGV itself; its leaks are not ours.
        {"ASAN_OPTIONS", "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:halt_on_error=1:"
                         "abort_on_error=0:detect_stack_use_after_return=0"},
    };
}

}  // namespace qtest
