// User-interface library tests: the message-box log and the headless test
// environment.
#include "support.h"

#include <gtest/gtest.h>

#include <sstream>

UiLog::UiLog() : file_(dir_ / "ui.log"), variable_("ORVANE_UI_LOG", file_.c_str()) {}

std::vector<std::string> UiLog::lines() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(file_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string UiLog::only() const {
    std::vector<std::string> all = lines();
    EXPECT_EQ(all.size(), 1u) << readFile(file_);
    return all.size() == 1 ? all[0] : "";
}

namespace {

// The headless environment of every test program that links this file, set
// while the program loads, before any test or library code runs.
struct Headless {
    Headless() {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("ORVANE_UI_LOG", (folder.path() / "ui.log").c_str(), 1);
        // The user's own settings (vell.ini) are never read or written.
        setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
        // A private runtime folder, as a desktop session gives one.
        setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    }
    Scratch folder;  // also points ORVANE_REGISTRY at a scratch registry
};

const Headless headless;

}  // namespace
