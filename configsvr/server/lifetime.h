// Script server: the process's lifetime — the module lock count, the
// shutdown event and activity flag, the shutdown monitor thread that posts
// the quit to the main thread, and the watch on the client's connection
// that ends a process whose client is gone while a call never returns.
// Shared by the main thread and the monitor; the lock count is atomic.
#ifndef ORV_CFGSVR_LIFETIME_H
#define ORV_CFGSVR_LIFETIME_H

#include "orvcom.h"

namespace cfgsvr {

// The monitor's wait after the last unlock without new activity, and the
// pause between the end of the message loop and the end of the process.
constexpr int kShutdownDelayMs = 5000;
constexpr int kQuitPauseMs = 1000;

// Raises the module lock count.
void ModuleLock();
// Lowers it (never below 0); the unlock that brings it to 0 sets the
// activity flag and signals the shutdown event.
void ModuleUnlock();
// The lock count now.
long ModuleLockCount();
// The module lock count as a class factory's lock count (LockServer).
struct ModuleLocks {
    static void lock() { ModuleLock(); }
    static void unlock() { ModuleUnlock(); }
};

// Starts the shutdown monitor, which posts WM_QUIT to the calling (main)
// thread once the event stopped being signalled for kShutdownDelayMs with
// no lock held. StopMonitor ends and joins it (also when the loop ended for
// another reason).
void StartMonitor();
void StopMonitor();

// Watches `fd` (owned: the copy of the client connection that
// ORV_ComClientConnection gives) on a thread of its own: once the client
// has hung up, a main thread that then stays busy (in a call, or ending the
// virtual machine while the script's own threads run on) for
// kShutdownDelayMs ends the process after kQuitPauseMs, since the lifetime
// rules cannot run.
void WatchClient(int fd);

// Runs task(arg) on the main thread once its message loop is back in
// GetMessageA (the loop hands each message to RunDeferred), so that work
// which may block — ending the virtual machine — never holds up the client
// whose call started it. Without a serving loop (StartMonitor not called)
// the task runs at once.
void DeferToMainLoop(void (*task)(void *), void *arg);
// Runs the task a message carries; false when the message carries none.
bool RunDeferred(const MSG &msg);

// Marks the main thread busy in a call of the object for its lifetime.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

}  // namespace cfgsvr

#endif
