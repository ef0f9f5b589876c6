// User-interface library tests: the message-box log, on the shared test
// support (testutil.h: scratch folders, variables set for a while, bounded
// program runs, file helpers). Every test program that links this starts
// headless, before any test runs: no display, QT_QPA_PLATFORM=offscreen,
// ORVANE_REGISTRY and ORVANE_UI_LOG in a scratch folder, so no test can show
// a dialog or touch the user's registry.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"

namespace fs = std::filesystem;

using testutil::EnvVar;
using testutil::readFile;
using testutil::run;
using testutil::Scratch;  // a scratch folder with its own registry
using testutil::writeFile;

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
