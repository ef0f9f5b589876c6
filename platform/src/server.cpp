// Platform layer: the server side of COM — class objects registered by
// CoRegisterClassObject, the module lock count, and the one connection a
// local-server process is started with: activation, interface queries,
// calls through the stubs, release; and a copy of it for the server's own
// watch. Requests are served one at a time on the thread that registered
// the class objects, inside its GetMessageA.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "comimpl.h"
#include "wire.h"

namespace {

struct ClassObject {
    DWORD cookie;
    CLSID clsid;
    // Holds the reference CoRegisterClassObject took; CoRevokeClassObject gives it up.
    IUnknown *factory;
    DWORD flags;
    // Set once activate has handed out a REGCLS_SINGLEUSE entry; lookups then skip it, though it
    // stays in the list until revoked.
    bool used;
};

struct Interface {
    IID iid;
    void *pointer;  // one reference, held for the client
};

// The mutex guards every field. Code here lets go of it before calling Release, QueryInterface or
// CreateInstance, because object code may come back into CoRegisterClassObject or
// CoRevokeClassObject, which lock it again.
struct ServerState {
    std::mutex mutex;
    std::vector<ClassObject> classes;
    DWORD nextCookie = 1;
    bool tookOver = false;
    int connection = -1;
    // 0 until the first class object is registered; that thread then keeps the role.
    DWORD servingThread = 0;
    bool activated = false;            // an object was made for the client
    std::vector<Interface> interfaces; // the client's object, by interface
};

// Never deleted, so threads still running during process exit can go on using the mutex and lists.
ServerState &state() {
    static ServerState *s = new ServerState;  // lives to the end of the process
    return *s;
}

std::atomic<ULONG> lockCount{0};

// The highest descriptor number taken for the client's connection; a larger
// one in the variable was not handed over by an activation.
constexpr long kMaxChannelDescriptor = 1023;

std::string hresultBytes(HRESULT hr) { return std::string(reinterpret_cast<const char *>(&hr), sizeof hr); }

// Releases every interface held for the client (the object's final Release
// runs here, on the serving thread).
void releaseInterfaces() {
    // Swapping the list out under the lock empties it at once, and the Release calls then run
    // unlocked, newest interface first.
    std::vector<Interface> held;
    {
        ServerState &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        held.swap(s.interfaces);
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it) static_cast<IUnknown *>(it->pointer)->Release();
}

// The client is gone or spoke nonsense: the connection ends, which counts as
// its last Release. A server that never made an object is told to quit.
void dropConnection() {
    ServerState &s = state();
    bool quit;
    DWORD thread;
    {
        // The lock must end with this block, since releaseInterfaces takes the same non-recursive
        // mutex.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.connection >= 0) ::close(s.connection);
        s.connection = -1;
        quit = !s.activated;
        thread = s.servingThread;
    }
    releaseInterfaces();
    if (quit && thread) PostThreadMessageA(thread, WM_QUIT, 0, 0);
}

// The pointer comes back without an extra reference; it stays valid only while the entry is in the
// list.
void *heldInterface(const IID &iid) {
    ServerState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const Interface &i : s.interfaces) {
        if (i.iid == iid) return i.pointer;
    }
    return nullptr;
}

// Keeps `pointer` for `iid` when a stub can serve it; else releases it.
HRESULT holdInterface(const IID &iid, void *pointer) {
    // Takes over the caller's reference on every path: it is either stored or released, so callers
    // never release `pointer` afterwards.
    orvcom::impl::InterfaceEntry entry;
    if (!orvcom::impl::findInterface(iid, entry)) {
        static_cast<IUnknown *>(pointer)->Release();
        return E_NOINTERFACE;
    }
    // One reference per IID is enough for the client, so a repeated interface gives its new
    // reference back and still succeeds.
    if (heldInterface(iid)) {
        static_cast<IUnknown *>(pointer)->Release();
        return S_OK;
    }
    ServerState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.interfaces.push_back({iid, pointer});
    return S_OK;
}

HRESULT activate(const std::string &body) {
    // The body is exactly two GUIDs, 32 bytes: the CLSID at offset 0 and the IID at offset 16.
    if (body.size() != 2 * sizeof(GUID)) return RPC_E_INVALID_DATA;
    CLSID clsid;
    IID iid;
    std::memcpy(&clsid, body.data(), sizeof clsid);
    std::memcpy(&iid, body.data() + sizeof clsid, sizeof iid);
    ServerState &s = state();
    IUnknown *factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // One object per process: `activated` is never cleared, so a second request fails even
        // after the first object was released.
        if (s.activated) return E_UNEXPECTED;
        for (ClassObject &c : s.classes) {
            if (c.clsid == clsid && !c.used) {
                factory = c.factory;
                // The reference is taken under the lock, so a CoRevokeClassObject on another
                // thread cannot free the factory before it is used below.
                factory->AddRef();
                // Marked before the object is made, so the entry stays used up even if
                // CreateInstance fails.
                if (c.flags == REGCLS_SINGLEUSE) c.used = true;
                break;
            }
        }
    }
    if (!factory) return CO_E_SERVER_EXEC_FAILURE;
    IClassFactory *cf = nullptr;
    HRESULT hr = factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void **>(&cf));
    factory->Release();
    // A success code with a null pointer is turned into E_NOINTERFACE, so the client never sees
    // success without an object.
    if (FAILED(hr) || !cf) return FAILED(hr) ? hr : E_NOINTERFACE;
    void *object = nullptr;
    hr = cf->CreateInstance(nullptr, iid, &object);
    cf->Release();
    if (FAILED(hr) || !object) return FAILED(hr) ? hr : E_NOINTERFACE;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.activated = true;
    }
    return holdInterface(iid, object);
}

HRESULT query(const std::string &body) {
    if (body.size() != sizeof(GUID)) return RPC_E_INVALID_DATA;
    IID iid;
    std::memcpy(&iid, body.data(), sizeof iid);
    // An interface already held needs no second QueryInterface; the client may call through it
    // straight away.
    if (heldInterface(iid)) return S_OK;
    void *any;
    {
        ServerState &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Nothing is held before activation or after a release, so there is no object to ask.
        if (s.interfaces.empty()) return E_UNEXPECTED;
        // All held entries belong to the one activated object, so any of them can answer
        // QueryInterface.
        any = s.interfaces.front().pointer;
    }
    void *pointer = nullptr;
    HRESULT hr = static_cast<IUnknown *>(any)->QueryInterface(iid, &pointer);
    if (FAILED(hr) || !pointer) return FAILED(hr) ? hr : E_NOINTERFACE;
    return holdInterface(iid, pointer);
}

// The body is the IID, the DISPID and then the marshalled arguments, which go to the stub
// untouched. `results` is set only when the stub returns, so it stays empty on every early exit.
HRESULT call(const std::string &body, std::string &results) {
    if (body.size() < sizeof(GUID) + sizeof(DISPID)) return RPC_E_INVALID_DATA;
    IID iid;
    DISPID dispid;
    std::memcpy(&iid, body.data(), sizeof iid);
    std::memcpy(&dispid, body.data() + sizeof iid, sizeof dispid);
    // Only interfaces obtained earlier through activate or query can be called.
    void *pointer = heldInterface(iid);
    orvcom::impl::InterfaceEntry entry;
    if (!pointer || !orvcom::impl::findInterface(iid, entry)) return E_NOINTERFACE;
    orvcom::Buffer args, out;
    args.bytes() = body.substr(sizeof iid + sizeof dispid);
    HRESULT hr;
    try {
        hr = entry.stub(pointer, dispid, args, out);
    } catch (...) {
        return RPC_E_SERVERFAULT;
    }
    results = out.bytes();
    return hr;
}

}  // namespace

namespace orvcom::impl {

void takeOverConnection() {
    ServerState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.tookOver) return;
    s.tookOver = true;
    const char *text = std::getenv(wire::kChannelVariable);
    if (!text) return;
    std::string value = text;
    ::unsetenv(wire::kChannelVariable);  // the server's own children must not see it
    char *end = nullptr;
    long fd = std::strtol(value.c_str(), &end, 10);
    struct stat st;
    if (value.empty() || *end != '\0' || fd < 0 || fd > kMaxChannelDescriptor ||
        ::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        return;
    }
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    s.connection = static_cast<int>(fd);
}

void adoptConnection(int fd) {
    ServerState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.tookOver = true;
    s.connection = fd;
    s.activated = false;
    for (ClassObject &c : s.classes) c.used = false;
}

int servedConnection() {
    ServerState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Other threads get -1, which keeps every request on the thread that registered first.
    return s.servingThread == GetCurrentThreadId() ? s.connection : -1;
}

void serveRequest() {
    int fd = servedConnection();
    if (fd < 0) return;
    uint8_t kind = 0;
    std::string body;
    // The first wait is 0, so call this only when the descriptor is readable: a timeout ends the
    // connection just as a closed peer does.
    if (wire::recvFrame(fd, kind, body, 0) != wire::Io::Ok) {
        dropConnection();
        return;
    }
    uint8_t answer;
    std::string reply;
    switch (kind) {
    case wire::kActivate:
        answer = wire::kActivated;
        reply = hresultBytes(activate(body));
        break;
    case wire::kQuery:
        answer = wire::kQueried;
        reply = hresultBytes(query(body));
        break;
    case wire::kCall: {
        answer = wire::kReturn;
        std::string results;
        HRESULT hr = call(body, results);
        // The results follow the HRESULT even when it is a failure, so a stub can send output
        // along with an error code.
        reply = hresultBytes(hr) + results;
        break;
    }
    case wire::kRelease:
        // Only the interfaces go; the connection stays open until the peer closes it or an error
        // drops it.
        releaseInterfaces();
        answer = wire::kReleased;
        break;
    default:
        // An unknown kind gets no answer frame; the connection is closed instead.
        dropConnection();
        return;
    }
    if (wire::sendFrame(fd, answer, reply, wire::kFrameRestTimeoutMs) != wire::Io::Ok) dropConnection();
}

IUnknown *registeredClassObject(const CLSID &clsid) {
    ServerState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (ClassObject &c : s.classes) {
        if (c.clsid == clsid && !c.used) {
            // The caller owns this reference and must release it.
            c.factory->AddRef();
            return c.factory;
        }
    }
    return nullptr;
}

}  // namespace orvcom::impl

extern "C" {

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown *pUnk, DWORD, DWORD flags, LPDWORD lpdwRegister) {
    if (!pUnk || !lpdwRegister) return E_INVALIDARG;
    *lpdwRegister = 0;
    if (!orvcom::impl::threadInitialised()) return CO_E_NOTINITIALIZED;
    // Must come before the lock below, since it locks the same mutex.
    orvcom::impl::takeOverConnection();
    pUnk->AddRef();
    ServerState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Cookies start at 1, so the 0 stored in the output earlier never names a registration.
    DWORD cookie = s.nextCookie++;
    s.classes.push_back({cookie, rclsid, pUnk, flags, false});
    if (!s.servingThread) s.servingThread = GetCurrentThreadId();
    *lpdwRegister = cookie;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
    IUnknown *factory = nullptr;
    {
        ServerState &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
            if (it->cookie == dwRegister) {
                factory = it->factory;
                s.classes.erase(it);
                break;
            }
        }
    }
    if (!factory) return E_INVALIDARG;
    // Released outside the lock, as this may be the factory's last reference. Objects already held
    // for the client are not affected.
    factory->Release();
    return S_OK;
}

int ORV_ComClientConnection(void) {
    orvcom::impl::takeOverConnection();
    ServerState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.connection >= 0 ? ::fcntl(s.connection, F_DUPFD_CLOEXEC, 0) : -1;
}

ULONG CoAddRefServerProcess(void) { return ++lockCount; }

ULONG CoReleaseServerProcess(void) {
    ULONG now = lockCount.load();
    // A failed exchange reloads `now`, so the loop retries with the current count and never goes
    // below zero. From 2 it stores 1 and returns 1; at 0 it changes nothing and returns 0.
    while (now > 0 && !lockCount.compare_exchange_weak(now, now - 1)) {}
    return now > 0 ? now - 1 : 0;
}

}  // extern "C"
