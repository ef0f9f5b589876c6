/* Platform layer, COM subset: the class factory every server of the tool
 * set uses, local or in-process. Part of orvcom.h, which clients include.
 *
 * A local server, in outline:
 *   int main(int argc, char **argv) {        // started with -Embedding
 *       CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
 *       static orvcom::ClassFactory<CFoo> factory;
 *       DWORD cookie;
 *       CoRegisterClassObject(CLSID_Foo, &factory, CLSCTX_LOCAL_SERVER,
 *                             REGCLS_SINGLEUSE, &cookie);
 *       MSG msg;
 *       while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
 *       CoRevokeClassObject(cookie);
 *       CoUninitialize();
 *   }
 * The object's constructor calls CoAddRefServerProcess and its destructor
 * CoReleaseServerProcess; when that gives 0 the server posts WM_QUIT to its
 * main thread, at once (PostQuitMessage) or later from a monitor thread
 * (PostThreadMessageA with the main thread's GetCurrentThreadId()). A
 * server that keeps a lock count of its own (an in-process library's, for
 * DllCanUnloadNow) names it as the factory's second parameter. */
#ifndef ORV_COM_FACTORY_H
#define ORV_COM_FACTORY_H

#include <new>

#include "calls.h"
#include "types.h"

namespace orvcom {

/* The lock count LockServer changes by default: the process's module lock
 * count. Another lock count is a type with the same two static members. */
struct ServerProcessLock {
    static void lock() { CoAddRefServerProcess(); }
    static void unlock() { CoReleaseServerProcess(); }
};

/* A class factory for a class T with a default constructor whose objects
 * start with one reference (ready for QueryInterface then Release). It has
 * static lifetime (its references are not counted); LockServer counts in
 * LockCount. */
template <class T, class LockCount = ServerProcessLock> class ClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static lifetime
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        T *object = new (std::nothrow) T();
        if (!object) return E_OUTOFMEMORY;
        HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) LockCount::lock();
        else LockCount::unlock();
        return S_OK;
    }
};

}  // namespace orvcom

#endif
