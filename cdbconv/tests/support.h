// Converter tests: a small installation tree built from the fixtures in a
// scratch folder (testutil.h), and conversions run in a child process (the
// converter changes the process's directory and standard error for good).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testutil.h"

namespace fs = std::filesystem;

using testutil::readFile;
using testutil::writeFile;
// The text of a fixture file.
std::string fixture(const std::string &name);
// `text` with its version line ("//#...") replaced by `line` (which carries
// its own line end; an empty `line` removes the version line).
std::string withVersionLine(const std::string &text, const std::string &line);

// A fresh folder under the temporary folder, removed at the end.
using Scratch = testutil::ScratchFolder;

// An installation tree: root/packages/kor/orvane/config/{update/VERSION,cdb}
// and root/ynktools/quarn (the Quarn stand-in of the examples).
struct Install {
    explicit Install(const fs::path &root);
    void addOriginalSeed(const std::string &version, const std::string &seed,
                         const std::string &text) const;
    void addNewSeed(const std::string &seed, const std::string &text) const;
    // The seed argument of a conversion: root + "/packages/kor/orvane/config/cdb/".
    std::string seedArg() const;
    fs::path root;
};

// The seed argument of a conversion against the examples' sample
// installation: a scratch root, made once per test program, whose packages/
// is a link to the sample installation's and whose ynktools/quarn is the
// Quarn stand-in.
std::string sampleSeedArg();

struct ConversionCall;

// One conversion's world: an installation under `installFolder` of a scratch
// folder, the application work/app.cdb made from seed k95xx 1.00 (with the
// original seed 1.00 and the new seed 2.00 installed), and a log for the
// Quarn stand-in.
struct World {
    explicit World(const std::string &installFolder = "prod");
    // The arguments of a conversion of work/app.cdb, with the Quarn log.
    ConversionCall call() const;
    // The names in the work folder, sorted.
    std::vector<std::string> workFiles() const;
    std::string quarnLog() const;
    std::string root() const;  // the installation root, ending in '/'
    std::string originalSeed(const std::string &version = "1.00") const;
    std::string newSeed() const;

    Scratch scratch;
    Install install;
    fs::path work, app, log;
};

struct ConversionRun {
    int status = 0;              // UPD_cdbupd2's result
    bool finished = false;       // the child returned normally
    std::string out;             // the child's standard output
    std::string err;             // the child's standard error before it was silenced
    std::string input, application, seed;  // the argument buffers after the call
};

struct ConversionCall {
    std::string input, application, seed;
    std::string cwd;                   // the child's directory before the call ("" stays)
    std::string quarnLog;              // ORVANE_QUARN_LOG for the stand-in ("" none)
    std::function<void()> before;      // runs in the child just before the call
    std::function<void()> after;       // runs in the child just after the call
};

// Runs UPD_cdbupd2 in a child process and reports what it did.
ConversionRun runConversion(const ConversionCall &call);
// Runs `body` in a child process; its result (0..255) or -1 when it crashed.
int runInChild(const std::function<int()> &body);
