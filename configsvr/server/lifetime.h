// Script server: the process's lifetime — the module lock count, the
// shutdown event and activity flag, the shutdown monitor thread that posts
// the quit to the main thread, and the watch on the client's connection
// that ends a process whose client is gone while a call never returns.
// Shared by the main thread and the monitor; the lock count is atomic.
#ifndef ORV_CFGSVR_LIFETIME_H
#define ORV_CFGSVR_LIFETIME_H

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

// Starts the shutdown monitor, which posts WM_QUIT to the calling (main)
// thread once the event stopped being signalled for kShutdownDelayMs with
// no lock held. StopMonitor ends and joins it (also when the loop ended for
// another reason).
void StartMonitor();
void StopMonitor();

// The local server's connection to its client as a descriptor of its own,
// or -1 when the process was not started by COM activation. Must run
// before CoInitializeEx, which takes the connection over.
int ClientConnection();
// Watches `fd` (owned) on a thread of its own: once the client has hung up,
// a call that then stays busy for kShutdownDelayMs ends the process after
// kQuitPauseMs, since its main thread can no longer run the release.
void WatchClient(int fd);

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
