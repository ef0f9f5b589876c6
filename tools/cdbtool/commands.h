// cdbtool: the commands. Each takes its arguments after the command word and
// returns the exit status (0 success, 1 load failure or element not found,
// 2 usage).
#pragma once

#include <string>
#include <vector>

namespace cdbtool {

enum ExitStatus { kSuccess = 0, kNotFound = 1, kUsage = 2 };

using Args = std::vector<std::string>;

// Options that may stand anywhere on the command line (main.cpp reads them).
struct GlobalOptions {
    bool trace = false;   // --trace: the evaluator's failing-expression traces
    bool force = false;   // --force: a save may replace a read-only file
};
extern GlobalOptions gOptions;

int cmdCheck(const Args &args);
int cmdVersion(const Args &args);
int cmdModules(const Args &args);
int cmdInstances(const Args &args);
int cmdFields(const Args &args);
int cmdGet(const Args &args);
int cmdProp(const Args &args);
int cmdSet(const Args &args);
int cmdSave(const Args &args);
// The values that differ between two databases (diff.cpp); 0 equal, 1
// different, 2 usage or a file that does not load.
int cmdDiff(const Args &args);

// Prints "cdbtool: <message>" on standard error.
void complain(const std::string &message);

// Saves the current database to `out` with the messages of save and set; a
// read-only file is replaced only with --force. The exit status.
int saveTo(const std::string &file, const std::string &out);

}  // namespace cdbtool
