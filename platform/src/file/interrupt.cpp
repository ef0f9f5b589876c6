// Platform layer, file module: interruptions. Keeps the temporaries this
// copy of the module has open and the cleanups callers registered, and
// installs the SIGINT, SIGTERM and SIGHUP handlers that remove and run them
// before the signal goes on. The handler uses async-signal-safe calls only.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>

#include "internal.h"
#include "orvfile.h"

namespace orvplat {
namespace {

// Temporaries open at once in one process: a few per operation (a script,
// two chip-support sources, a database, an update's working copies).
constexpr int kMaxTemporaries = 32;
// Cleanups registered at once: one or two per running operation.
constexpr int kMaxCleanups = 16;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct TemporarySlot {
    std::atomic<int> used{0};
    char path[PATH_MAX];
};
struct CleanupSlot {
    std::atomic<int> used{0};
    InterruptCleanup cleanup = nullptr;
    void *data = nullptr;
};

TemporarySlot gTemporaries[kMaxTemporaries];
CleanupSlot gCleanups[kMaxCleanups];
std::atomic<unsigned> gCleanupOrder[kMaxCleanups];   // registration order, for newest first
std::atomic<unsigned> gNextOrder{1};
struct sigaction gPrevious[3];
std::atomic<int> gCleaning{0};
std::once_flag gInstalled;
std::mutex gSlots;   // serialises the writers; the handler only reads

int signalIndex(int sig) {
    for (int i = 0; i < 3; i++)
        if (kSignals[i] == sig) return i;
    return -1;
}

void runCleanups() {
    if (gCleaning.exchange(1) != 0) return;
    // Newest first: an operation's later steps are undone before its earlier ones.
    bool done[kMaxCleanups] = {};
    for (;;) {
        int pick = -1;
        unsigned newest = 0;
        for (int i = 0; i < kMaxCleanups; i++) {
            if (done[i] || gCleanups[i].used.load() == 0) continue;
            unsigned order = gCleanupOrder[i].load();
            if (pick < 0 || order > newest) pick = i, newest = order;
        }
        if (pick < 0) break;
        done[pick] = true;
        if (gCleanups[pick].cleanup != nullptr) gCleanups[pick].cleanup(gCleanups[pick].data);
    }
    for (TemporarySlot &slot : gTemporaries)
        if (slot.used.load() != 0) unlink(slot.path);
}

void onSignal(int sig, siginfo_t *info, void *context) {
    int saved = errno;
    runCleanups();
    int index = signalIndex(sig);
    const struct sigaction &previous = gPrevious[index < 0 ? 0 : index];
    if (index >= 0 && (previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(sig, info, context);
    } else if (index >= 0 && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
               (previous.sa_flags & SA_SIGINFO) == 0) {
        previous.sa_handler(sig);
    } else {
        _exit(128 + sig);
    }
    errno = saved;
}

void install() {
    for (int i = 0; i < 3; i++) {
        struct sigaction current {};
        if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;  // nohup, background
        struct sigaction mine {};
        mine.sa_sigaction = onSignal;
        mine.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&mine.sa_mask);
        for (int s : kSignals) sigaddset(&mine.sa_mask, s);
        gPrevious[i] = current;
        sigaction(kSignals[i], &mine, nullptr);
    }
}

}  // namespace

void CatchInterruptions() { std::call_once(gInstalled, install); }

int OnInterrupt(InterruptCleanup cleanup, void *data) {
    CatchInterruptions();
    std::lock_guard<std::mutex> lock(gSlots);
    for (int i = 0; i < kMaxCleanups; i++) {
        if (gCleanups[i].used.load() != 0) continue;
        gCleanups[i].cleanup = cleanup;
        gCleanups[i].data = data;
        gCleanupOrder[i].store(gNextOrder++);
        gCleanups[i].used.store(1);
        return i;
    }
    return -1;
}

void ForgetInterrupt(int slot) {
    if (slot < 0 || slot >= kMaxCleanups) return;
    std::lock_guard<std::mutex> lock(gSlots);
    gCleanups[slot].used.store(0);
}

namespace file {

void RememberTemporary(const std::string &path) {
    if (path.size() >= PATH_MAX) return;
    CatchInterruptions();
    std::lock_guard<std::mutex> lock(gSlots);
    for (TemporarySlot &slot : gTemporaries) {
        if (slot.used.load() != 0) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used.store(1);
        return;
    }
}

void ForgetTemporary(const std::string &path) {
    std::lock_guard<std::mutex> lock(gSlots);
    for (TemporarySlot &slot : gTemporaries)
        if (slot.used.load() != 0 && path == slot.path) slot.used.store(0);
}

}  // namespace file
}  // namespace orvplat
