// Platform layer, internal: the frames a COM client and its local server
// exchange over their socket. A frame is a 4-byte length, then a kind byte
// and the kind's body; every read and write has a bounded wait.
#ifndef ORV_PLAT_WIRE_H
#define ORV_PLAT_WIRE_H

#include <cstdint>
#include <string>

namespace orvcom::wire {

enum Kind : uint8_t {
    kActivate = 1,   // client: CLSID, IID
    kActivated = 2,  // server: HRESULT
    kQuery = 3,      // client: IID
    kQueried = 4,    // server: HRESULT
    kCall = 5,       // client: IID, DISPID, arguments
    kReturn = 6,     // server: HRESULT, results
    kRelease = 7,    // client: nothing (the last proxy went)
    kReleased = 8,   // server: nothing
};

constexpr uint32_t kMaxFrame = 64u << 20;    // larger frames are refused as malformed
constexpr int kStartTimeoutMs = 30000;       // a server's start and first answer
constexpr int kCallTimeoutMs = 300000;       // one call (a script may run long)
constexpr int kFrameRestTimeoutMs = 10000;   // the rest of a frame once it started
constexpr int kChildChannelFd = 3;           // where a local server finds its end
constexpr const char kChannelVariable[] = "ORVANE_COM_CHANNEL";

enum class Io { Ok, Closed, TimedOut, Malformed, Failed };

// Sends one frame (no SIGPIPE when the peer is gone).
Io sendFrame(int fd, uint8_t kind, const std::string &body, int timeoutMs);
// Receives one frame: waits up to firstTimeoutMs (-1: without limit) for it
// to start and up to kFrameRestTimeoutMs for the rest.
Io recvFrame(int fd, uint8_t &kind, std::string &body, int firstTimeoutMs);

// A limit in milliseconds from the environment variable, else `fallback`.
int limitFromEnvironment(const char *name, int fallback);

}  // namespace orvcom::wire

#endif
