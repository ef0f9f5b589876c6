// Test support: environment variables, the virtual machine's sanitizer
// options and the staged installation (test_environment.h). Touches only
// the variables it is given.
#include "test_environment.h"

#include <cstdlib>

#include "test_files.h"

namespace testutil {

const char kJvmAsanOptions[] = ORV_JVM_ASAN_OPTIONS;

EnvVar::EnvVar(const char *name, const char *value) : name_(name) {
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    old_ = old ? old : "";
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

EnvVar::~EnvVar() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
    else ::unsetenv(name_.c_str());
}

std::string stagedRoot() {
    const char *named = std::getenv("ORVANE_STAGED_INSTALL");
    return named && *named ? named : ORV_TEST_BUILD_DIR "/install";
}

std::string stagedInstallation(const std::string &probe) {
    std::string root = stagedRoot();
    return fileExists(root + "/" + probe) ? root : "";
}

std::string notStaged(const std::string &probe) {
    return "no staged installation with " + probe + " at " + stagedRoot() + " (scripts/setup and scripts/test stage it: " +
           "cmake --install " ORV_TEST_BUILD_DIR " --prefix " ORV_TEST_BUILD_DIR "/install)";
}

}  // namespace testutil
