// Sample installation tests: this build's installation staged into a
// scratch installation (testutil.h), its programs, and running them with the
// tests' environment (a scratch registry, no dialogs, the sanitizer options
// a Java virtual machine needs). Touches only the scratch folder it makes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace extest {

namespace fs = std::filesystem;
using qtest::Result;

// Seconds one program may run before the test fails (Quarn, a conversion
// with its Quarn run, a server round trip).
constexpr int kRunWait = 120;

class StagedInstall {
public:
    // Stages the installation; problem() is empty when that worked.
    StagedInstall();
    const std::string &problem() const { return problem_; }
    const fs::path &root() const { return tree_.root(); }
    // A path inside the installation, e.g. "ynktools/quarn".
    std::string at(const std::string &relative) const { return tree_.at(relative); }
    // The folder of the current seeds and one of them by name.
    std::string currentSeed(const std::string &name) const;
    // A new empty folder under the scratch folder.
    fs::path folder(const std::string &name) const;
    std::string registry() const { return tree_.scratch.registry(); }
    // Runs a program (args[0] a path) in `cwd` with the tests' environment.
    Result run(const std::vector<std::string> &args, const fs::path &cwd) const;

private:
    testutil::ScratchInstallation tree_;
    std::string problem_;
};

// A test suite over one installation, staged once for the suite.
class StagedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { staged = new StagedInstall; }
    static void TearDownTestSuite() {
        delete staged;
        staged = nullptr;
    }
    void SetUp() override { ASSERT_EQ(staged->problem(), ""); }
    static StagedInstall *staged;
};

// The lines of a text, without their line ends (CR LF or LF).
std::vector<std::string> linesOf(const std::string &text);

}  // namespace extest
