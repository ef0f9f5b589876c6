// Script server tests: what the tests that run real server processes share,
// on top of the platform tests' helpers (testutil.h: scratch folder with its
// own registry, bounded runs) — a scratch installation with a copy of the
// server (the server finds its tools six folders above itself, so it must
// live in the tree, not link to it), a plain scratch folder, and finding and
// reaping the server processes of one installation. Touches only the
// scratch folders it makes and the processes it starts.
#ifndef ORV_CFGSVR_TEST_SERVER_SUPPORT_H
#define ORV_CFGSVR_TEST_SERVER_SUPPORT_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "testutil.h"

namespace svrtest {

// A folder under the system's temporary folder, removed with its contents;
// unlike testutil::Scratch it leaves ORVANE_REGISTRY alone.
class ScratchDir {
public:
    explicit ScratchDir(const char *prefix = "cfgsvr-test");
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    // Writes a file (folders made as needed) and returns its path.
    std::string write(const std::string &name, const std::string &text) const;

private:
    std::string path_;
};

// An installation tree holding a copy of the server, the Java runtime link,
// quarnini.tcf, js.jar, config.jar and the Java bridge, with the server
// registered in the tree's own registry, which ORVANE_REGISTRY names while
// the installation lives. Its servers still running at the end are killed.
class ScratchInstall {
public:
    // withJre false: the tree has no ynktools/jre.
    explicit ScratchInstall(bool withJre = true);
    ~ScratchInstall();
    const std::string &root() const { return scratch_.dir(); }
    std::string server() const;

private:
    testutil::Scratch scratch_;
};

// Processes whose program is `exe`, started with -Embedding (still running,
// not zombies); with `registry`, only those whose ORVANE_REGISTRY names it
// (the servers of one test, when tests share an installation).
std::vector<pid_t> ServerPids(const std::string &exe, const std::string &registry = "");
// Waits up to `limitMs` for `pid` to end, reaping it when it is our child;
// true when it ended.
bool WaitGone(pid_t pid, int limitMs);
// Kills and reaps every server of `exe` still running (a test that failed
// half-way leaves none behind), with `registry` only those that use it;
// returns how many there were.
int ReapServers(const std::string &exe, const std::string &registry = "");

// Makes this process the reaper of orphaned descendants, so servers whose
// client was killed are reaped here.
void BecomeSubreaper();

}  // namespace svrtest

#endif
