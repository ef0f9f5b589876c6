// Quarn, the run: finds the installation's tools folder, creates the script
// shell host (TCF_) with the virtual machine, runs the script in one shell
// and hands its output to standard output and standard error.
#pragma once

#include "invocation.h"

#include <string>

namespace quarn {

// Exit statuses of quarn.
enum ExitStatus {
    kSucceeded = 0,      // the script ran and nothing was reported
    kScriptFailed = 1,   // the script did not compile, threw, or reported an error
    kUsage = 2,          // the command line cannot be used
    kNoShell = 3,        // the shell cannot be started (tools folder, virtual machine, jars)
    kStopped = 4,        // the script did not stop after its time limit and was ended
};

// A stopped script gets this long past its time limit before quarn ends the
// process (the shell stops a running script itself; this is for one stuck
// in a Java or native call).
constexpr int kGraceSeconds = 10;

// The tools folder quarn works from: its own folder in an installation
// (ynktools, with quarnini.tcf); in the build tree, the tools folder the
// build made for it. "" with a message in `error` when there is none.
std::string findToolsFolder(std::string &error);

// Runs the script; the exit status.
int runScript(const Invocation &run, const std::string &toolsFolder);

}  // namespace quarn
