// Platform layer: CoCreateInstance and CoGetClassObject — the class looked
// up under HKEY_CLASSES_ROOT\CLSID, an InprocServer32 library loaded once
// and kept (until CoFreeUnusedLibraries finds it unused), a LocalServer32
// program handed to the local activation (client.cpp).
#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

#include "comimpl.h"

namespace {

// Finds the server of a class and hands out its class object or a new instance. Both entry points
// clear the result, require an initialised thread and read the server from the registry;
// in-process servers then go through inprocClassObject, which opens the library and calls its
// DllGetClassObject. The opened handles sit in one map shared by all threads and used under its
// mutex, and CoFreeUnusedLibraries walks the same map to close them.
struct Libraries {
    std::mutex mutex;
    std::map<std::string, void *> loaded;  // path -> dlopen handle
};

Libraries &libraries() {
    static Libraries *l = new Libraries;  // lives to the end of the process
    return *l;
}

}  // namespace

namespace orvcom::impl {

HRESULT inprocClassObject(const CLSID &clsid, const std::string &library, REFIID riid, void **ppv) {
    struct stat st;
    // Only an absolute path to an existing regular file is accepted, so dlopen does not go
    // searching its library directories for a bare name.
    if (library.empty() || library[0] != '/' || ::stat(library.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return CO_E_DLLNOTFOUND;
    }
    void *handle;
    {
        Libraries &l = libraries();
        std::lock_guard<std::mutex> lock(l.mutex);
        // Lookup and dlopen happen under one lock, so two threads asking for the same path share a
        // single handle. A failed load is not recorded, and the next call tries again.
        auto it = l.loaded.find(library);
        if (it != l.loaded.end()) {
            handle = it->second;
        } else {
            handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) return CO_E_ERRORINDLL;
            l.loaded[library] = handle;
        }
    }
    auto entry = reinterpret_cast<LPFNGETCLASSOBJECT>(::dlsym(handle, "DllGetClassObject"));
    if (!entry) return CO_E_ERRORINDLL;
    return entry(clsid, riid, ppv);
}

}  // namespace orvcom::impl

using namespace orvcom::impl;

extern "C" {

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID *ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!threadInitialised()) return CO_E_NOTINITIALIZED;
    // An object registered for the class comes first, whatever dwClsContext says. The reference
    // obtained here is released once QueryInterface has given the caller its own.
    if (IUnknown *registered = registeredClassObject(rclsid)) {
        HRESULT hr = registered->QueryInterface(riid, ppv);
        registered->Release();
        return hr;
    }
    std::string library;
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    LONG rc = readClassesValue(classKey(rclsid) + "\\InprocServer32", library);
    if (rc != ERROR_SUCCESS) return classLookupFailure(rc);
    return inprocClassObject(rclsid, library, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID *ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!threadInitialised()) return CO_E_NOTINITIALIZED;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    std::string server;
    HRESULT hr = REGDB_E_CLASSNOTREG;
    LONG inproc = (dwClsContext & CLSCTX_INPROC_SERVER)
                      ? readClassesValue(classKey(rclsid) + "\\InprocServer32", server)
                      : ERROR_FILE_NOT_FOUND;
    LONG local = ERROR_FILE_NOT_FOUND;
    // LocalServer32 is read only if the in-process lookup gave nothing, so the in-process server
    // wins when both are registered and allowed.
    if (inproc != ERROR_SUCCESS && (dwClsContext & CLSCTX_LOCAL_SERVER)) {
        local = readClassesValue(classKey(rclsid) + "\\LocalServer32", server);
    }
    if (inproc == ERROR_SUCCESS) {
        IClassFactory *factory = nullptr;
        hr = inprocClassObject(rclsid, server, IID_IClassFactory, reinterpret_cast<void **>(&factory));
        if (SUCCEEDED(hr) && factory) {
            hr = factory->CreateInstance(nullptr, riid, ppv);
            factory->Release();
        } else if (SUCCEEDED(hr)) {
            hr = E_NOINTERFACE;
        }
    } else if (local == ERROR_SUCCESS) {
        hr = activateLocal(rclsid, server, riid, ppv);
    } else {
        // A local lookup that failed for a reason other than a missing entry decides the error.
        // Otherwise the in-process status does, so a registry fault there is not hidden by a
        // missing LocalServer32.
        hr = classLookupFailure(local != ERROR_FILE_NOT_FOUND ? local : inproc);
    }
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

void CoFreeUnusedLibraries(void) {
    Libraries &l = libraries();
    std::lock_guard<std::mutex> lock(l.mutex);
    for (auto it = l.loaded.begin(); it != l.loaded.end();) {
        auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(::dlsym(it->second, "DllCanUnloadNow"));
        // A library without DllCanUnloadNow stays loaded. erase returns the next entry, so the
        // loop does not step on from a removed one.
        if (canUnload && canUnload() == S_OK) {
            ::dlclose(it->second);
            it = l.loaded.erase(it);
        } else {
            ++it;
        }
    }
}

}  // extern "C"
