// Platform layer: frame input and output over a COM connection (wire.h).
// Touches only the descriptor it is given.
#include "wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace orvcom::wire {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` on fd until `deadline` (none: without limit).
Io await(int fd, short events, const Clock::time_point *deadline) {
    while (true) {
        int wait = -1;
        if (deadline) {
            // Recomputed on each pass, so a poll interrupted by a signal does not extend the total
            // wait.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;  // 0: look once
        }
        struct pollfd p = {fd, events, 0};
        int n = ::poll(&p, 1, wait);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Io::Failed;
        if (n == 0) {
            // The milliseconds are rounded down, so poll can return slightly before the deadline;
            // the loop then looks again until it has really passed.
            if (deadline && Clock::now() >= *deadline) return Io::TimedOut;
            continue;
        }
        // A hangup or error also counts as ready, so that the caller's recv or send reports what
        // happened.
        if (p.revents & (events | POLLHUP | POLLERR)) return Io::Ok;
    }
}

// Loops because recv may return fewer bytes than asked. One deadline covers all `n` bytes, so a
// slow peer cannot restart the wait with each byte.
Io readAll(int fd, char *p, size_t n, const Clock::time_point *deadline) {
    while (n > 0) {
        Io io = await(fd, POLLIN, deadline);
        if (io != Io::Ok) return io;
        ssize_t got = ::recv(fd, p, n, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) return errno == ECONNRESET ? Io::Closed : Io::Failed;
        if (got == 0) return Io::Closed;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return Io::Ok;
}

}  // namespace

Io sendFrame(int fd, uint8_t kind, const std::string &body, int timeoutMs) {
    // The length field counts the kind byte as well: a 16-byte body is sent as length 17, 21 bytes
    // in total.
    if (body.size() + 1 > kMaxFrame) return Io::Malformed;
    std::string frame(5, '\0');
    uint32_t length = static_cast<uint32_t>(body.size() + 1);
    std::memcpy(frame.data(), &length, 4);
    frame[4] = static_cast<char>(kind);
    frame += body;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < frame.size()) {
        Io io = await(fd, POLLOUT, &deadline);
        // On failure part of the frame may already be sent, so the stream cannot carry another
        // frame; serveRequest drops the connection then.
        if (io != Io::Ok) return io;
        // MSG_DONTWAIT keeps a large frame from blocking in send beyond the deadline; a full
        // socket buffer leads back to await.
        ssize_t n = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return errno == EPIPE || errno == ECONNRESET ? Io::Closed : Io::Failed;
        done += static_cast<size_t>(n);
    }
    return Io::Ok;
}

Io recvFrame(int fd, uint8_t &kind, std::string &body, int firstTimeoutMs) {
    body.clear();
    auto first = Clock::now() + std::chrono::milliseconds(firstTimeoutMs);
    // A negative timeout passes no deadline and waits for as long as it takes; 0 checks once.
    Io io = await(fd, POLLIN, firstTimeoutMs < 0 ? nullptr : &first);
    if (io != Io::Ok) return io;
    auto rest = Clock::now() + std::chrono::milliseconds(kFrameRestTimeoutMs);
    uint32_t length = 0;
    io = readAll(fd, reinterpret_cast<char *>(&length), 4, &rest);
    if (io != Io::Ok) return io;
    // Checked before the buffer is allocated, so a bad length cannot ask for more than kMaxFrame
    // bytes. Zero is refused because the kind byte must be there.
    if (length == 0 || length > kMaxFrame) return Io::Malformed;
    std::string frame(length, '\0');
    io = readAll(fd, frame.data(), length, &rest);
    if (io != Io::Ok) return io == Io::Closed ? Io::Closed : io;
    kind = static_cast<uint8_t>(frame[0]);
    body = frame.substr(1);
    return Io::Ok;
}

int limitFromEnvironment(const char *name, int fallback) {
    const char *text = std::getenv(name);
    if (!text || !*text) return fallback;
    char *end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Accepts 1 to 86400000, one day, which fits an int. "5000" gives 5000; "5s", "0" and "-1"
    // give the fallback.
    if (*end != '\0' || v <= 0 || v > 24L * 3600 * 1000) return fallback;
    return static_cast<int>(v);
}

}  // namespace orvcom::wire
