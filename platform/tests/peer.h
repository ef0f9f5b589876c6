// Platform tests: a second process that keeps the registry open beside the
// test (reg_peer) and answers one line for each line it is sent. Touches
// only the process it starts.
#ifndef ORV_PLAT_TEST_PEER_H
#define ORV_PLAT_TEST_PEER_H

#include <string>
#include <vector>

namespace testutil {

// The peer runs while the object lives; it is ended (its input closed) and
// reaped when the object goes.
class Peer {
public:
    explicit Peer(const std::vector<std::string> &argv);
    ~Peer();
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    int pid() const { return pid_; }
    // Sends a line and returns the answer ("<no answer>" after `timeoutMs`).
    std::string ask(const std::string &line, int timeoutMs = 20000);

private:
    int pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string pending_;
};

}  // namespace testutil

#endif
