// User-interface library tests: scratch folders, the message-box log and
// environment variables set for a while; bounded program runs and file
// helpers come from the platform tests' testutil.h. Every test program that
// links this starts headless, before any test runs: no display,
// QT_QPA_PLATFORM=offscreen, ORVANE_REGISTRY and ORVANE_UI_LOG in a scratch
// folder, so no test can show a dialog or touch the user's registry.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"

namespace fs = std::filesystem;

using testutil::run;

inline std::string readFile(const fs::path &path) { return testutil::readFile(path.string()); }
// Writes a file, making its folders first.
void writeFile(const fs::path &path, const std::string &text);

// A fresh folder (its real path, as the library's own paths are), removed
// with everything in it at the end; ORVANE_REGISTRY points into it while
// it lives.
class Scratch {
public:
    Scratch();
    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }
    std::string registry() const { return folder_.registry(); }

private:
    testutil::Scratch folder_;
    fs::path path_;
};

// Sets an environment variable for its lifetime (null value: unsets it).
class EnvVar {
public:
    EnvVar(const char *name, const char *value);
    ~EnvVar();
    EnvVar(const EnvVar &) = delete;
    EnvVar &operator=(const EnvVar &) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_;
};

// Points ORVANE_UI_LOG at a fresh file for its lifetime; lines() gives the
// boxes recorded since.
class UiLog {
public:
    UiLog();
    std::vector<std::string> lines() const;
    // The one recorded line, or "" with a test failure when there is not
    // exactly one.
    std::string only() const;
    const fs::path &path() const { return file_; }

private:
    Scratch dir_;
    fs::path file_;
    EnvVar variable_;
};
