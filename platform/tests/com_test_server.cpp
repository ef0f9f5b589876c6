// Platform tests: the local server of CLSID_TestLocal, built on the server
// skeleton of orvcom.h. With ORV_COMTEST_MONITOR set, a monitor thread posts
// the quit (as the script server's shutdown monitor does); with
// ORV_COMTEST_HANG set, it never answers.
#include <unistd.h>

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
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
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
    if (monitor.joinable()) {
        wake();  // a quit for another reason still ends the monitor
        monitor.join();
    }
    CoUninitialize();
    return 0;
}
