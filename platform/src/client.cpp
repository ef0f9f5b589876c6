// Platform layer: the client side of a local server — the marshaling
// table, starting the server (posix_spawn, no shell, a socket pair), the
// channel that carries one object's calls, the proxies' shared core, and
// reaping the server process.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "comimpl.h"
#include "wire.h"

extern char **environ;

namespace orvcom {

namespace {

using Clock = std::chrono::steady_clock;

std::string key(const IID &iid) { return std::string(reinterpret_cast<const char *>(&iid), sizeof iid); }

struct Table {
    std::mutex mutex;
    std::map<std::string, impl::InterfaceEntry> entries;
};

Table &table() {
    static Table *t = new Table;  // lives to the end of the process
    return *t;
}

// Reaps a server in the background: a local server outlives its last
// Release by its own shutdown delay, which the client does not wait out.
void reap(pid_t pid) {
    if (pid <= 0) return;
    pid_t got = ::waitpid(pid, nullptr, WNOHANG);
    if (got == pid || (got < 0 && errno == ECHILD)) return;
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the server stays a zombie until this process ends.
    }
}

// Kills a server that failed to start properly and reaps it.
void discard(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

HRESULT transportFailure(wire::Io io) {
    switch (io) {
    case wire::Io::TimedOut: return RPC_E_TIMEOUT;
    case wire::Io::Malformed: return RPC_E_INVALID_DATA;
    default: return RPC_E_DISCONNECTED;
    }
}

// The local server's program and its arguments: a quoted path may be
// followed by arguments; an unquoted text is the path as a whole.
bool splitCommand(const std::string &command, std::vector<std::string> &argv) {
    argv.clear();
    if (command.empty()) return false;
    if (command[0] != '"') {
        argv.push_back(command);
        return true;
    }
    size_t close = command.find('"', 1);
    if (close == std::string::npos || close == 1) return false;
    argv.push_back(command.substr(1, close - 1));
    size_t pos = close + 1;
    while (pos < command.size()) {
        size_t start = command.find_first_not_of(" \t", pos);
        if (start == std::string::npos) break;
        size_t end = command.find_first_of(" \t", start);
        argv.push_back(command.substr(start, end == std::string::npos ? std::string::npos : end - start));
        pos = end == std::string::npos ? command.size() : end;
    }
    return true;
}

// Starts the server with its end of the connection at the agreed descriptor.
HRESULT startServer(const std::vector<std::string> &args, int childEnd, pid_t &pid) {
    if (args[0].empty() || args[0][0] != '/') return CO_E_SERVER_EXEC_FAILURE;
    std::vector<char *> argv;
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    std::string embedding = "-Embedding";
    argv.push_back(embedding.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    std::string prefix = std::string(wire::kChannelVariable) + "=";
    for (char **e = environ; e && *e; e++) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.push_back(*e);
    }
    env.push_back(prefix + std::to_string(wire::kChildChannelFd));
    std::vector<char *> envp;
    for (auto &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, childEnd, wire::kChildChannelFd);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Standard input, output, error and the channel, nothing else: a
    // descriptor the client left without close-on-exec (a listening socket,
    // a pipe's write end) must not live on in the server.
    static_assert(wire::kChildChannelFd == 3, "the channel follows the standard streams");
    posix_spawn_file_actions_addclosefrom_np(&actions, wire::kChildChannelFd + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? S_OK : CO_E_SERVER_EXEC_FAILURE;
}

}  // namespace

// One connection to one server object, shared by the object's proxies.
class Channel {
public:
    Channel(int fd, pid_t pid) : fd_(fd), pid_(pid) {}

    // Makes the proxy of `iid` (lock held), which counts itself in.
    void *makeProxy(const IID &iid, const impl::InterfaceEntry &entry) {
        void *p = entry.proxy(this, iid);
        if (p) proxies_[key(iid)] = p;
        return p;
    }

    HRESULT queryInterface(REFIID riid, void **ppv) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = proxies_.find(key(riid));
        if (it != proxies_.end()) {
            static_cast<IUnknown *>(it->second)->AddRef();
            *ppv = it->second;
            return S_OK;
        }
        impl::InterfaceEntry entry;
        if (!impl::findInterface(riid, entry)) return E_NOINTERFACE;
        std::string reply;
        HRESULT hr = exchange(wire::kQuery, key(riid), wire::kQueried, reply, callTimeout());
        if (hr == S_OK && reply.size() != sizeof(HRESULT)) hr = fail(RPC_E_INVALID_DATA);
        if (hr != S_OK) return hr;
        std::memcpy(&hr, reply.data(), sizeof hr);
        if (FAILED(hr)) return hr;
        void *p = makeProxy(riid, entry);
        if (!p) return E_OUTOFMEMORY;
        *ppv = p;
        return S_OK;
    }

    HRESULT call(const IID &iid, DISPID dispid, Buffer &request, Buffer &reply, bool &answered) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string body = key(iid);
        body.append(reinterpret_cast<const char *>(&dispid), sizeof dispid);
        body += request.bytes();
        std::string answer;
        HRESULT hr = exchange(wire::kCall, body, wire::kReturn, answer, callTimeout());
        if (hr != S_OK) return hr;
        if (answer.size() < sizeof(HRESULT)) return fail(RPC_E_INVALID_DATA);
        std::memcpy(&hr, answer.data(), sizeof hr);
        reply.bytes() = answer.substr(sizeof hr);
        reply.rewind();
        answered = true;
        return hr;
    }

    // A proxy's count fell to 0: it leaves the table under the lock that
    // queryInterface takes, so a dying proxy is never handed out.
    ULONG release(std::atomic<ULONG> &refs, const IID &iid) {
        std::lock_guard<std::mutex> lock(mutex_);
        ULONG left = --refs;
        if (left == 0) proxies_.erase(key(iid));
        return left;
    }

    void addProxy() { proxyCount_++; }
    // The last proxy went: the server releases its object, the connection
    // closes and the server is reaped.
    void dropProxy() {
        if (--proxyCount_ > 0) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::string reply;
            if (!broken_) exchange(wire::kRelease, "", wire::kReleased, reply, callTimeout());
            ::close(fd_);
            fd_ = -1;
        }
        reap(pid_);
        delete this;
    }

private:
    static int callTimeout() {
        return wire::limitFromEnvironment("ORVANE_COM_CALL_TIMEOUT_MS", wire::kCallTimeoutMs);
    }

    HRESULT fail(HRESULT hr) {
        broken_ = true;
        return hr;
    }

    // Sends a request and reads its answer; any transport failure leaves the
    // channel disconnected for good (a late answer could not be told apart).
    HRESULT exchange(uint8_t kind, const std::string &body, uint8_t expect, std::string &reply, int timeoutMs) {
        if (broken_ || fd_ < 0) return RPC_E_DISCONNECTED;
        wire::Io io = wire::sendFrame(fd_, kind, body, timeoutMs);
        if (io != wire::Io::Ok) return fail(transportFailure(io));
        uint8_t got = 0;
        io = wire::recvFrame(fd_, got, reply, timeoutMs);
        if (io != wire::Io::Ok) return fail(transportFailure(io));
        if (got != expect) return fail(RPC_E_INVALID_DATA);
        return S_OK;
    }

    std::mutex mutex_;
    int fd_;
    pid_t pid_;
    bool broken_ = false;
    std::atomic<int> proxyCount_{0};
    std::map<std::string, void *> proxies_;
};

ProxyCore::ProxyCore(Channel *channel, const IID &iid, void *self) : channel_(channel), iid_(iid), self_(self) {
    channel_->addProxy();
}

ProxyCore::~ProxyCore() { channel_->dropProxy(); }

HRESULT ProxyCore::queryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == iid_) {
        addRef();
        *ppv = self_;
        return S_OK;
    }
    return channel_->queryInterface(riid, ppv);
}

ULONG ProxyCore::addRef() { return ++refs_; }

ULONG ProxyCore::release() { return channel_->release(refs_, iid_); }

HRESULT ProxyCore::call(DISPID dispid, Buffer &request, Buffer &reply, bool &answered) {
    answered = false;
    return channel_->call(iid_, dispid, request, reply, answered);
}

namespace detail {

bool registerInterface(const IID &iid, ProxyFactoryFn proxy, StubFn stub) {
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.entries[key(iid)] = {proxy, stub};
    return true;
}

}  // namespace detail

namespace impl {

bool findInterface(const IID &iid, InterfaceEntry &out) {
    static const bool unknownEntered = RegisterInterface<IUnknown, Proxy<IUnknown>>(IID_IUnknown);
    (void)unknownEntered;
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.entries.find(key(iid));
    if (it == t.entries.end()) return false;
    out = it->second;
    return true;
}

HRESULT activateLocal(const CLSID &clsid, const std::string &command, REFIID riid, void **ppv) {
    InterfaceEntry entry;
    if (!findInterface(riid, entry)) return E_NOINTERFACE;
    std::vector<std::string> args;
    if (!splitCommand(command, args)) return CO_E_SERVER_EXEC_FAILURE;
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return E_OUTOFMEMORY;
    if (sv[1] == wire::kChildChannelFd) {  // dup2 onto itself would keep close-on-exec
        int moved = ::fcntl(sv[1], F_DUPFD_CLOEXEC, 10);
        ::close(sv[1]);
        sv[1] = moved;
    }
    pid_t pid = -1;
    HRESULT hr = sv[1] >= 0 ? startServer(args, sv[1], pid) : E_OUTOFMEMORY;
    if (sv[1] >= 0) ::close(sv[1]);
    if (FAILED(hr)) {
        ::close(sv[0]);
        return hr;
    }
    int startLimit = wire::limitFromEnvironment("ORVANE_COM_START_TIMEOUT_MS", wire::kStartTimeoutMs);
    std::string reply;
    uint8_t kind = 0;
    wire::Io io = wire::sendFrame(sv[0], wire::kActivate, key(clsid) + key(riid), startLimit);
    if (io == wire::Io::Ok) io = wire::recvFrame(sv[0], kind, reply, startLimit);
    if (io != wire::Io::Ok || kind != wire::kActivated || reply.size() != sizeof(HRESULT)) {
        ::close(sv[0]);
        discard(pid);
        return CO_E_SERVER_EXEC_FAILURE;
    }
    std::memcpy(&hr, reply.data(), sizeof hr);
    if (FAILED(hr)) {
        ::close(sv[0]);  // the server sees its client go before any object
        reap(pid);
        return hr;
    }
    Channel *channel = new (std::nothrow) Channel(sv[0], pid);
    if (!channel) {
        ::close(sv[0]);
        reap(pid);
        return E_OUTOFMEMORY;
    }
    void *proxy = channel->makeProxy(riid, entry);
    if (!proxy) {  // no proxy ever counted in: close by hand
        ::close(sv[0]);
        reap(pid);
        delete channel;
        return E_OUTOFMEMORY;
    }
    *ppv = proxy;
    return S_OK;
}

}  // namespace impl

}  // namespace orvcom
