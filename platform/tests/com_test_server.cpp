// Platform tests: the local server of CLSID_TestLocal, built on the server
// skeleton of orvcom.h. With ORV_COMTEST_MONITOR set, a monitor thread posts
// the quit (as the script server's shutdown monitor does); with
// ORV_COMTEST_HANG set, it never answers; with ORV_COMTEST_WATCH set, it
// watches its client through copies of the connection, as the script
// server's client watch does, and notes what it sees.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "test_object.h"

namespace {

std::mutex monitorMutex;
std::condition_variable monitorWake;
bool unlocked = false;

void wake() {
    std::lock_guard<std::mutex> lock(monitorMutex);
    unlocked = true;
    monitorWake.notify_one();
}

// The client watch's bound: a copy that never sees the hang-up fails the
// test instead of keeping the server.
constexpr int kWatchLimitMs = 10000;

// True when `fd` is a close-on-exec socket descriptor other than `other`.
bool ownCopy(int fd, int other) {
    struct stat st;
    int flags = fd >= 0 ? ::fcntl(fd, F_GETFD) : -1;
    return fd >= 0 && fd != other && flags >= 0 && (flags & FD_CLOEXEC) && ::fstat(fd, &st) == 0 &&
           S_ISSOCK(st.st_mode);
}

// Waits for the client to hang up on the copy `fd` (owned).
void watchClient(int fd) {
    struct pollfd p = {fd, POLLRDHUP, 0};
    int n;
    while ((n = ::poll(&p, 1, kWatchLimitMs)) < 0 && errno == EINTR) {}
    if (n > 0 && (p.revents & (POLLRDHUP | POLLHUP))) note("client hung up");
    ::close(fd);
}

}  // namespace

int main(int argc, char **argv) {
    bool embedding = false;
    for (int i = 1; i < argc; i++) {
        if (strcasecmp(argv[i], "-Embedding") == 0 || strcasecmp(argv[i], "/Embedding") == 0) embedding = true;
    }
    if (!embedding) {
        std::fprintf(stderr, "com_test_server: start me through COM (-Embedding)\n");
        return 2;
    }
    if (std::getenv("ORV_COMTEST_HANG")) {
        ::sleep(60);
        return 0;
    }
    bool watching = std::getenv("ORV_COMTEST_WATCH") != nullptr;
    int before = watching ? ORV_ComClientConnection() : -1;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    std::thread watch;
    if (watching) {
        int after = ORV_ComClientConnection();
        if (ownCopy(before, -1) && ownCopy(after, before)) note("copies before and after CoInitializeEx");
        if (after >= 0) ::close(after);
        if (before >= 0) watch = std::thread(watchClient, before);
    }
    std::thread monitor;
    if (std::getenv("ORV_COMTEST_MONITOR")) {
        CTestObject::onUnlocked = CTestObject::OnUnlocked::WakeMonitor;
        CTestObject::wakeMonitor = wake;
        DWORD mainThread = GetCurrentThreadId();
        monitor = std::thread([mainThread] {
            std::unique_lock<std::mutex> lock(monitorMutex);
            monitorWake.wait(lock, [] { return unlocked; });
            PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
        });
    } else {
        CTestObject::onUnlocked = CTestObject::OnUnlocked::PostQuit;
    }
    static orvcom::ClassFactory<CTestObject> factory;
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_TestLocal, &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie))) {
        return 1;
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    CoRevokeClassObject(cookie);
    if (watch.joinable()) {
        watch.join();
        int gone = ORV_ComClientConnection();
        if (gone < 0) note("no copy once it is gone");
        else ::close(gone);
    }
    if (monitor.joinable()) {
        wake();  // a quit for another reason still ends the monitor
        monitor.join();
    }
    CoUninitialize();
    return 0;
}
