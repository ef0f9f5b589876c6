// Quarn tests: programs run as they run quarn and the converter, on the
// shared test support (testutil.h): in a folder of the test's choosing, in
// a process group of their own that goes with them, with a bounded wait
// (a hung child is killed with its group and fails the test), and with the
// environment childEnvironment() gives. Touches only the scratch folders
// the tests make.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testutil.h"

namespace qtest {

namespace fs = std::filesystem;

using testutil::readFile;
using testutil::Result;
using testutil::ScratchFolder;
using testutil::writeFile;

// Runs `args` (args[0] a path) in `cwd` with this process's environment
// changed by `env` (an empty value removes a variable), killing it (and its
// process group) after `seconds`.
Result run(const std::vector<std::string> &args, const fs::path &cwd,
           const std::map<std::string, std::string> &env, int seconds);

// The environment the tests give quarn and the converter: a scratch
// registry, no dialogs, and the sanitizer options under which a process
// may create a Java virtual machine.
std::map<std::string, std::string> childEnvironment(const ScratchFolder &scratch);

}  // namespace qtest
