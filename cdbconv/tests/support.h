// Converter tests: scratch folders, a small installation tree built from the
// fixtures, and conversions run in a child process (the converter changes the
// process's directory and standard error for good).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

std::string readFile(const fs::path &path);
void writeFile(const fs::path &path, const std::string &text);
// The text of a fixture file.
std::string fixture(const std::string &name);
// `text` with its version line ("//#...") replaced by `line` (which carries
// its own line end; an empty `line` removes the version line).
std::string withVersionLine(const std::string &text, const std::string &line);

// A fresh folder under the system's temporary folder, removed at the end.
class Scratch {
public:
    Scratch();
    ~Scratch();
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

// An installation tree: root/packages/kor/orvane/config/{update/VERSION,cdb}
// and root/ynktools/quarn (the stand-in of the sample installation).
struct Install {
    explicit Install(const fs::path &root);
    void addOriginalSeed(const std::string &version, const std::string &seed,
                         const std::string &text) const;
    void addNewSeed(const std::string &seed, const std::string &text) const;
    // The seed argument of a conversion: root + "/packages/kor/orvane/config/cdb/".
    std::string seedArg() const;
    fs::path root;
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
