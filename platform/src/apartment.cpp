// Platform layer: CoInitializeEx / CoUninitialize counts per thread and the
// thread message queues (PostThreadMessageA, GetMessageA, ...). A queue is
// a list of messages and an eventfd that wakes its GetMessageA; the thread
// that serves a local server's connection also wakes for its requests. A
// queue ends with its thread's last CoUninitialize, or with the thread.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "comimpl.h"

namespace {

void dropQueue(DWORD thread);

// Keeps a per-thread initialisation count and gives threads a message queue that others can post
// to. Posting appends under the queue's mutex and then signals its eventfd; the reading thread
// takes queued messages first and otherwise sleeps in poll, where a request on its server
// connection can wake it too. The map of queues has its own mutex, held just for the lookup, and
// shared pointers keep a queue alive for whoever is using it.
struct ThreadApartment {
    int count = 0;
    DWORD model = 0;
};
thread_local ThreadApartment apartment;

// The calling thread's queue goes with the thread, so that its eventfd is
// closed and a later thread that gets the same id starts with no messages.
struct QueueOwner {
    DWORD thread = 0;
    ~QueueOwner() {
        if (thread) dropQueue(thread);
    }
};
thread_local QueueOwner queueOwner;

struct Queue {
    std::mutex mutex;
    std::deque<MSG> messages;
    int wake = -1;  // eventfd
    ~Queue() {
        if (wake >= 0) ::close(wake);
    }
};

struct Queues {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<Queue>> byThread;
};

Queues &queues() {
    static Queues *q = new Queues;  // lives to the end of the process
    return *q;
}

std::shared_ptr<Queue> queueOf(DWORD thread, bool make) {
    Queues &q = queues();
    std::lock_guard<std::mutex> lock(q.mutex);
    auto it = q.byThread.find(thread);
    if (it != q.byThread.end()) return it->second;
    if (!make) return nullptr;
    auto fresh = std::make_shared<Queue>();
    fresh->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fresh->wake < 0) return nullptr;
    q.byThread[thread] = fresh;
    queueOwner.thread = thread;  // queues are only made for the calling thread
    return fresh;
}

void dropQueue(DWORD thread) {
    std::shared_ptr<Queue> gone;  // closed once no GetMessageA or post holds it
    Queues &q = queues();
    std::lock_guard<std::mutex> lock(q.mutex);
    auto it = q.byThread.find(thread);
    if (it == q.byThread.end()) return;
    gone = std::move(it->second);
    q.byThread.erase(it);
}

}  // namespace

namespace orvcom::impl {
bool threadInitialised() { return apartment.count > 0; }
}  // namespace orvcom::impl

extern "C" {

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
    DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    // The model is fixed only while the count is above zero; after the last CoUninitialize the
    // thread may choose the other one.
    if (apartment.count > 0 && apartment.model != model) return RPC_E_CHANGED_MODE;
    orvcom::impl::takeOverConnection();
    queueOf(GetCurrentThreadId(), true);
    apartment.model = model;
    // The first call returns S_OK and takes the count from 0 to 1; a second returns S_FALSE and
    // makes it 2. Both count, so two CoUninitialize calls are needed to get back to 0.
    return apartment.count++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

// The last CoUninitialize ends the thread's queue (its unread messages go).
void CoUninitialize(void) {
    if (apartment.count > 0 && --apartment.count == 0) {
        dropQueue(GetCurrentThreadId());
        queueOwner.thread = 0;
    }
}

DWORD GetCurrentThreadId(void) { return static_cast<DWORD>(::syscall(SYS_gettid)); }

BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // Posting does not make a queue: the target thread must already have one, from CoInitializeEx,
    // GetMessageA or PostQuitMessage.
    std::shared_ptr<Queue> q = queueOf(idThread, false);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        MSG m = {};
        m.message = Msg;
        m.wParam = wParam;
        m.lParam = lParam;
        q->messages.push_back(m);
    }
    // Signalled after the push, so a reader woken by it finds the message in the queue.
    uint64_t one = 1;
    (void)!::write(q->wake, &one, sizeof one);
    return TRUE;
}

void PostQuitMessage(int nExitCode) {
    queueOf(GetCurrentThreadId(), true);
    PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(nExitCode), 0);
}

BOOL GetMessageA(LPMSG lpMsg, HWND, UINT, UINT) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // -1 is non-zero, so a loop that tests only for zero would take this error for a message.
        return -1;
    }
    std::shared_ptr<Queue> q = queueOf(GetCurrentThreadId(), true);
    if (!q) {
        SetLastError(ERROR_OUTOFMEMORY);
        return -1;
    }
    while (true) {
        {
            std::lock_guard<std::mutex> lock(q->mutex);
            if (!q->messages.empty()) {
                *lpMsg = q->messages.front();
                q->messages.pop_front();
                // WM_QUIT is still copied out, which leaves the exit code in wParam.
                return lpMsg->message == WM_QUIT ? 0 : 1;
            }
        }
        int served = orvcom::impl::servedConnection();
        struct pollfd fds[2] = {{q->wake, POLLIN, 0}, {served, POLLIN, 0}};
        int n = ::poll(fds, served >= 0 ? 2 : 1, -1);
        if (n < 0 && errno != EINTR) {
            SetLastError(ERROR_INVALID_HANDLE);
            return -1;
        }
        if (n <= 0) continue;
        // Reading resets the counter. Messages taken without a poll leave it set, which costs one
        // extra pass through the loop before the thread really sleeps.
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            (void)!::read(q->wake, &count, sizeof count);
        }
        // Hang-up and error count as well: poll reports them unasked, and ignoring them would make
        // this loop spin.
        if (served >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) orvcom::impl::serveRequest();
    }
}

BOOL TranslateMessage(const MSG *) { return FALSE; }

LRESULT DispatchMessageA(const MSG *) { return 0; }  // no windows: nothing to dispatch to

}  // extern "C"
