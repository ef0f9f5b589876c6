// Script server: the process's lifetime (lifetime.h). The monitor and the
// client watch are the only threads besides the main thread; they share the
// lock count, the event and the busy mark with it.
#include "lifetime.h"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "orvcom.h"

namespace cfgsvr {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWatchTickMs = 100;          // how often the watch looks at a busy call
constexpr UINT kDeferredTask = WM_USER + 1; // wParam: the task, lParam: its argument

// An auto-reset event: a wait that sees it signalled resets it.
class Event {
public:
    void set() {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
        wake_.notify_one();
    }
    // True when signalled within `ms` (negative: without limit), or stopping.
    bool wait(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto ready = [this] { return signalled_ || stopping_; };
        if (ms < 0) {
            wake_.wait(lock, ready);
        } else if (!wake_.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
            return false;
        }
        signalled_ = false;
        return true;
    }
    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        wake_.notify_one();
    }
    bool stopping() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool signalled_ = false;
    bool stopping_ = false;
};

std::atomic<long> lockCount{0};
std::atomic<bool> activity{false};
// Never destroyed: a script that calls System.exit ends the process through
// exit() while the monitor still waits, and a joinable std::thread or an
// event in use must not meet the static destructors then.
Event &shutdownEvent = *new Event;
std::thread *monitorThread = nullptr;
DWORD mainThread = 0;
// When the main thread entered the call it is in, in steady-clock
// milliseconds; 0 while it is not in one.
std::atomic<long long> busySince{0};

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() + 1;
}

// The monitor: after the event, waits for it to stay quiet for the delay;
// then, with no activity and no lock, asks the main thread to quit.
void monitor() {
    while (true) {
        shutdownEvent.wait(-1);
        if (shutdownEvent.stopping()) return;
        do {
            activity = false;
        } while (shutdownEvent.wait(kShutdownDelayMs) && !shutdownEvent.stopping());
        if (shutdownEvent.stopping()) return;
        if (!activity && lockCount.load() == 0) {
            PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
            return;
        }
    }
}

// Waits until the client hangs up, then ends the process when a call stays
// busy past the delay after that.
void watch(int fd) {
    struct pollfd p = {fd, POLLRDHUP, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {}
    long long gone = nowMs();
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kWatchTickMs));
        long long since = busySince.load();
        if (since == 0) continue;
        long long from = since > gone ? since : gone;
        if (nowMs() - from < kShutdownDelayMs) continue;
        std::fputs("OrvaneConfigSvrOutOfProc: the client is gone and the script does not finish; "
                   "the server ends\n", stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(kQuitPauseMs));
        std::_Exit(0);
    }
}

}  // namespace

void ModuleLock() { ++lockCount; }

void ModuleUnlock() {
    long now = lockCount.load();
    while (now > 0 && !lockCount.compare_exchange_weak(now, now - 1)) {}
    if (now == 1) {
        activity = true;
        shutdownEvent.set();
    }
}

long ModuleLockCount() { return lockCount.load(); }

void StartMonitor() {
    mainThread = GetCurrentThreadId();
    monitorThread = new std::thread(monitor);
}

void StopMonitor() {
    shutdownEvent.stop();
    if (monitorThread == nullptr) return;
    if (monitorThread->joinable()) monitorThread->join();
    delete monitorThread;
    monitorThread = nullptr;
}

void WatchClient(int fd) {
    if (fd < 0) return;
    std::thread(watch, fd).detach();
}

void DeferToMainLoop(void (*task)(void *), void *arg) {
    if (mainThread != 0 &&
        PostThreadMessageA(mainThread, kDeferredTask, reinterpret_cast<WPARAM>(task), reinterpret_cast<LPARAM>(arg)))
        return;
    task(arg);
}

bool RunDeferred(const MSG &msg) {
    if (msg.message != kDeferredTask || msg.wParam == 0) return false;
    reinterpret_cast<void (*)(void *)>(msg.wParam)(reinterpret_cast<void *>(msg.lParam));
    return true;
}

BusyScope::BusyScope() { busySince = nowMs(); }

BusyScope::~BusyScope() { busySince = 0; }

}  // namespace cfgsvr
