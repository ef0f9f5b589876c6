// Help registration control tests: a scratch registry for each test
// (ORVANE_REGISTRY never names the user's), readers of keys and values, and
// running a program with a bounded wait.
#ifndef ORVANEHELP_TEST_SUPPORT_H
#define ORVANEHELP_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "orvreg.h"
#include "tlx_registry.h"

namespace helptest {

// A fresh folder under $TMPDIR; ORVANE_REGISTRY names registry.db inside it
// while the object lives. The folder goes with the object.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::string registry() const { return path("registry.db"); }

private:
    std::string dir_;
    std::string oldRegistry_;
    bool hadRegistry_ = false;
};

// The values of root\path, one "name=text" or "name=dword:N" each, in the
// order the registry keeps them; {"<missing>"} when the key does not exist.
std::vector<std::string> Values(HKEY root, const std::string &path);
// The names of the subkeys of root\path; {"<missing>"} when it does not exist.
std::vector<std::string> SubKeys(HKEY root, const std::string &path);
bool KeyExists(HKEY root, const std::string &path);
// Sets a text value, creating the key.
void SetText(HKEY root, const std::string &path, const char *name, const std::string &text);

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &text);

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
    bool timedOut = false;
};

// CLSIDs of the test descriptions.
extern const char kClsid[];
extern const char kCommandClsid[];

// A command tool description with every part present and valid: key
// "Probe Tool", families "VQ900K95XX;VQ900K36XX".
TLXRegistry::CommandToolRegistration FullDescription();

// Runs argv[0] (a path, no shell) with the test's environment; a program
// that has not ended after `timeoutMs` is killed and the result says so.
Result Run(const std::vector<std::string> &argv, int timeoutMs = 20000);

}  // namespace helptest

#endif
