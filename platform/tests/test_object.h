// Platform tests: the object behind both test classes (local server and
// in-process library). Each object counts in the module lock count and
// notes "created PID" / "released PID" in the file ORV_COMTEST_LOG names.
#ifndef ORV_PLAT_TEST_OBJECT_H
#define ORV_PLAT_TEST_OBJECT_H

#include <atomic>

#include "orvtestitf.h"

// Adds "WHAT PID" to the file ORV_COMTEST_LOG names (nothing without it).
void note(const char *what);

class CTestObject final : public ITestEcho, public ITestOther {
public:
    // In the local server: what happens when the lock count falls to 0.
    enum class OnUnlocked { Nothing, PostQuit, WakeMonitor };
    static OnUnlocked onUnlocked;
    static void (*wakeMonitor)();
    static std::atomic<int> live;

    CTestObject();
    ~CTestObject();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Echo(BSTR in, BSTR *out) override;
    HRESULT STDMETHODCALLTYPE Add(short a, int b, DWORD c, double d, int *sum) override;
    HRESULT STDMETHODCALLTYPE Fail(int hr) override { return hr; }
    HRESULT STDMETHODCALLTYPE Pid(int *pid) override;
    HRESULT STDMETHODCALLTYPE Sleep(int ms) override;
    HRESULT STDMETHODCALLTYPE Exit(int code) override;
    HRESULT STDMETHODCALLTYPE Throw() override;
    HRESULT STDMETHODCALLTYPE Fill(BSTR *out) override;
    HRESULT STDMETHODCALLTYPE Garble() override;
    HRESULT STDMETHODCALLTYPE Name(BSTR *out) override;

private:
    std::atomic<ULONG> refs_{1};
};

#endif
