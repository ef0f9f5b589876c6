// Quarn tests: scratch folders and programs run as child processes with a
// bounded wait (a hung child is killed with its process group and fails the
// test). Touches only the scratch folders it makes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qtest {

namespace fs = std::filesystem;

std::string readFile(const fs::path &path);
void writeFile(const fs::path &path, const std::string &text);

// A fresh folder under the system's temporary folder, removed at the end.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

private:
    fs::path path_;
};

struct Result {
    int status = -1;       // exit status; -1 when it was killed or did not start
    bool timedOut = false;
    std::string out, err;
};

// Runs `args` (args[0] a path) in `cwd` with this process's environment
// changed by `env` (an empty value removes a variable), killing it (and its
// process group) after `seconds`.
Result run(const std::vector<std::string> &args, const fs::path &cwd,
           const std::map<std::string, std::string> &env, int seconds);

// Stages the installation of the build folder `buildDir` into `prefix`
// (cmake --install with the program `cmake`): "" when it is there, else
// what failed.
std::string stageInstallation(const std::string &cmake, const std::string &buildDir, const fs::path &prefix,
                              int seconds);

// The environment the tests give quarn and the converter: a scratch
// registry, no dialogs, and the sanitizer options under which a process
// may create a Java virtual machine.
std::map<std::string, std::string> childEnvironment(const Scratch &scratch);

}  // namespace qtest
