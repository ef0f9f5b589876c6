// Script server tests: a scratch installation with a copy of the server
// (the server finds its tools six folders above itself, so it must live in
// the tree, not link to it), on the shared test support (testutil.h), and
// its own servers. Touches only the scratch folders it makes and the
// processes its servers run as.
#ifndef ORV_CFGSVR_TEST_SERVER_SUPPORT_H
#define ORV_CFGSVR_TEST_SERVER_SUPPORT_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "testutil.h"

namespace svrtest {

using testutil::ScratchFolder;

// An installation tree holding a copy of the server, the Java runtime link,
// quarnini.tcf, js.jar, config.jar and the Java bridge, with the server
// registered in the tree's own registry, which ORVANE_REGISTRY names while
// the installation lives. Its servers still running at the end are killed.
class ScratchInstall {
public:
    // withJre false: the tree has no ynktools/jre.
    explicit ScratchInstall(bool withJre = true);
    ~ScratchInstall();
    std::string root() const { return tree_.root().string(); }
    std::string server() const;
    std::string registry() const { return tree_.scratch.registry(); }
    // The servers of this installation that are running.
    std::vector<pid_t> servers() const { return testutil::serverPids(server(), registry()); }
    // Kills and reaps them; how many there were.
    int reapServers() const { return testutil::reapServers(server(), registry()); }

private:
    testutil::ScratchInstallation tree_;
};

}  // namespace svrtest

#endif
