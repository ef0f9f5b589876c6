// Script server tests: the scratch installation (server_support.h).
#include "server_support.h"

#include <stdexcept>

#include "orvlayout.h"

namespace svrtest {

ScratchInstall::ScratchInstall(bool withJre) : tree_("", "cfgsvr-install") {
    tree_.copy(CFGSVR_SERVER, ORV_LAYOUT_VELL_BIN "/OrvaneConfigSvrOutOfProc");
    if (withJre) tree_.link(CFGSVR_JDK_HOME, ORV_LAYOUT_YNKTOOLS "/jre");
    tree_.link(CFGSVR_QUARNINI, ORV_LAYOUT_YNKTOOLS "/quarnini.tcf");
    tree_.link(CFGSVR_RHINO_JAR, ORV_LAYOUT_SHELF_JAVA "/js.jar");
    tree_.link(CFGSVR_CONFIG_JAR, ORV_LAYOUT_SHELF_JAVA "/config.jar");
    tree_.link(CFGSVR_JCDB, ORV_LAYOUT_SHELF_BIN "/libjcdb.so");
    testutil::Result r = testutil::run({server(), "-RegServer"});
    // Only the exit status counts: a server that finds no usable installation still registers,
    // warns on stderr and ends with 0. A throw here skips this class's destructor, but tree_ is
    // complete by then and is still destroyed.
    if (r.status != 0) throw std::runtime_error("test setup: OrvaneConfigSvrOutOfProc -RegServer: " + r.err);
}

// The body runs before tree_ is destroyed, so the servers are looked up while their tree still
// exists.
ScratchInstall::~ScratchInstall() { reapServers(); }

std::string ScratchInstall::server() const { return tree_.at(ORV_LAYOUT_VELL_BIN "/OrvaneConfigSvrOutOfProc"); }

}  // namespace svrtest
