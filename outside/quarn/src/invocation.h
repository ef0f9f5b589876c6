// Quarn, the command line: what one run is asked to do (the -D options of
// the script's local options file and of the command line, the script, the
// time limit). Reads the options file; starts nothing.
#pragma once

#include <string>
#include <vector>

#include "orvcli.h"
#include "tcf.h"

namespace quarn {

// A script longer than this without ending is stopped (seconds; 0: never).
constexpr double kDefaultTimeLimit = 300;
// The script shell host passes at most TCF_MAX_OPTIONS options to the Java
// virtual machine; quarn adds the time limit, and start-up options as long
// as they fit.
constexpr size_t kMaxHostOptions = TCF_MAX_OPTIONS;
constexpr size_t kMaxOptions = kMaxHostOptions - 1;
// A local options file holds a few lines; a bigger one is refused, not read.
constexpr long kMaxOptionsFileBytes = 1 << 20;

struct Invocation {
    std::vector<std::string> options;   // "-DNAME=VALUE", the options file's first
    std::string script;                 // the script as given (messages name it so)
    std::string scriptPath;             // its absolute path (config.scriptName)
    std::string optionsFile;            // the .tco read, or ""
    double timeLimit = kDefaultTimeLimit;
    bool writeArchive = false;          // --write-class-archive
    orv_cli_request request = ORV_CLI_NONE;   // --help, -h or --version
};

// Reads the arguments (without the program name). False with a message for
// the user in `error` when they cannot be used.
bool parseArguments(const std::vector<std::string> &args, Invocation &run, std::string &error);

// The options line of a local options file's text: the first line that is
// not empty, does not begin with "#" and holds "-D"; "" when there is none.
std::string optionsLine(const std::string &text);

// Splits an options line into "-DNAME=VALUE" options: each from "-D" to
// the next blank, or to the closing quote of a value that begins with one;
// trailing ";", blanks and quotes are dropped from values; options without
// a name or a value are skipped.
std::vector<std::string> splitOptions(const std::string &line);

// The value of the last -DNAME=... among the options; false when absent.
bool optionValue(const std::vector<std::string> &options, const std::string &name, std::string &value);

}  // namespace quarn
