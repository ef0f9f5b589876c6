// Test support: environment variables set for a while, the sanitizer
// options of a process that creates a Java virtual machine, and this
// build's staged installation. Touches only the variables it is given.
#ifndef ORV_TEST_ENVIRONMENT_H
#define ORV_TEST_ENVIRONMENT_H

#include <string>

namespace testutil {

// Sets an environment variable while the object lives (a null value unsets
// it) and puts the old state back after.
class EnvVar {
public:
    EnvVar(const char *name, const char *value);
    ~EnvVar();
    EnvVar(const EnvVar &) = delete;
    EnvVar &operator=(const EnvVar &) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

// ASAN_OPTIONS for a child that creates a Java virtual machine (the machine
// handles SIGSEGV itself; its leaks are not ours): ORV_JVM_ASAN_OPTIONS of
// cmake/Orvane.cmake, which orv_test_program(... JVM) gives whole programs.
extern const char kJvmAsanOptions[];

// This build's staged installation (BUILD/install, which scripts/setup and
// scripts/test stage), or the one ORVANE_STAGED_INSTALL names, whether it
// is there or not.
std::string stagedRoot();
// stagedRoot() when the file `probe` (a path inside it) is there, else "".
std::string stagedInstallation(const std::string &probe);
// What a test says when it skips for want of the staged installation.
std::string notStaged(const std::string &probe);

}  // namespace testutil

#endif
