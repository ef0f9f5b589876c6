// Platform tests: the test object's methods (test_object.h).
#include "test_object.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

// Implements one COM object seen through two interfaces, whose methods each give a caller a fixed,
// checkable outcome: a computed value, a delay, a failure code, an exception or a process exit.
// Construction raises the server process count and destruction lowers it. The destructor that
// brings the count to zero runs the action chosen in the static settings, so these must be set
// before the last object goes.
CTestObject::OnUnlocked CTestObject::onUnlocked = CTestObject::OnUnlocked::Nothing;
void (*CTestObject::wakeMonitor)() = nullptr;
std::atomic<int> CTestObject::live{0};

// Opens and closes the file on each call, so a line is already on disk if the process later ends
// abruptly.
void note(const char *what) {
    const char *log = std::getenv("ORV_COMTEST_LOG");
    if (!log) return;
    if (FILE *f = std::fopen(log, "a")) {
        std::fprintf(f, "%s %d\n", what, static_cast<int>(::getpid()));
        std::fclose(f);
    }
}

CTestObject::CTestObject() {
    live++;
    CoAddRefServerProcess();
    note("created");
}

CTestObject::~CTestObject() {
    live--;
    note("released");
    // Logging comes first, so the line is written before any shutdown starts. A non-zero count
    // means other objects or locks remain.
    if (CoReleaseServerProcess() != 0) return;
    if (onUnlocked == OnUnlocked::PostQuit) PostQuitMessage(0);
    if (onUnlocked == OnUnlocked::WakeMonitor && wakeMonitor) wakeMonitor();
}

HRESULT CTestObject::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    // Both bases derive from IUnknown; answering it through ITestEcho every time keeps the
    // object's COM identity pointer the same.
    if (riid == IID_IUnknown || riid == IID_ITestEcho) {
        *ppv = static_cast<ITestEcho *>(this);
    } else if (riid == IID_ITestOther) {
        *ppv = static_cast<ITestOther *>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// A null input gives S_FALSE and a null output; otherwise the caller owns the new string.
HRESULT CTestObject::Echo(BSTR in, BSTR *out) {
    if (!out) return E_POINTER;
    *out = in ? SysAllocString(in) : nullptr;
    return in ? S_OK : S_FALSE;
}

// The double is truncated toward zero: 1, 2, 3 and 4.9 give 10.
HRESULT CTestObject::Add(short a, int b, DWORD c, double d, int *sum) {
    if (!sum) return E_POINTER;
    *sum = a + b + static_cast<int>(c) + static_cast<int>(d);
    return S_OK;
}

HRESULT CTestObject::Pid(int *pid) {
    if (!pid) return E_POINTER;
    *pid = static_cast<int>(::getpid());
    return S_OK;
}

HRESULT CTestObject::Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return S_OK;
}

// Skips destructors and exit handlers, so live objects leave no "released" line.
HRESULT CTestObject::Exit(int code) { ::_exit(code); }

HRESULT CTestObject::Throw() { throw std::runtime_error("thrown by the test object"); }

HRESULT CTestObject::Fill(BSTR *out) {
    if (!out) return E_POINTER;
    *out = SysAllocString("set");
    return S_OK;
}

HRESULT CTestObject::Garble() {
    // A frame whose return answer is two bytes short of its HRESULT, written
    // where the local server's connection is.
    const unsigned char broken[] = {3, 0, 0, 0, 6, 0x12, 0x34};
    (void)!::write(3, broken, sizeof broken);
    return S_OK;
}

HRESULT CTestObject::Name(BSTR *out) {
    if (!out) return E_POINTER;
    *out = SysAllocString("other");
    return S_OK;
}
