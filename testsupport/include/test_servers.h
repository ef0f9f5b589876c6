// Test support: the server processes a test started, found by their
// program and by the scratch registry in their environment (never by a
// command line, which other runs' servers share). Touches only those.
#ifndef ORV_TEST_SERVERS_H
#define ORV_TEST_SERVERS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace testutil {

// The running processes (not zombies) of `program` whose ORVANE_REGISTRY,
// as /proc/PID/environ holds it, is `registry`.
std::vector<pid_t> serverPids(const std::string &program, const std::string &registry);
// Waits up to `limitMs` for `pid` to end, reaping it when it is our child;
// true when it ended.
bool waitGone(pid_t pid, int limitMs);
// Kills and reaps the servers of serverPids(program, registry), so that a
// test that failed half-way leaves none behind; how many there were.
int reapServers(const std::string &program, const std::string &registry);
// Makes this process the reaper of orphaned descendants, so that servers
// whose client was killed are reaped here.
void becomeSubreaper();

}  // namespace testutil

#endif
