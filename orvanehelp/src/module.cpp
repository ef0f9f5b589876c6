// Help registration control: the library's four exports — self-registration
// and the class factory of CMainCmdObject. No exception leaves them.
#include <new>

#include "main_cmd_object.h"
#include "self_registration.h"

namespace orvanehelp {

namespace {

// The class object of CMainCmdObject; static, so only its locks count.
class MainCmdObjectFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory *>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the factory is the static g_factory: no Release may destroy it,
    // and QueryInterface can hand out the pointer without counting it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        CMainCmdObject *object = new (std::nothrow) CMainCmdObject();
        if (!object) return E_OUTOFMEMORY;
        HRESULT hr = object->QueryInterface(riid, ppv);
        // A new object starts with one reference. A successful QueryInterface makes it two, and
        // this Release leaves the caller's one; after a failed QueryInterface it drops the last
        // reference, so the object does not leak.
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) ModuleAddRef();
        else ModuleRelease();
        return S_OK;
    }
};

MainCmdObjectFactory g_factory;

HRESULT GuardedUpdate(bool registerIt) {
    // The exports are called through a C interface that exceptions must not cross, so they become
    // HRESULTs here. The bad_alloc handler has to stand before the catch-all to keep its own code.
    try {
        return UpdateRegistry(registerIt);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace

}  // namespace orvanehelp

STDAPI DllRegisterServer(void) { return orvanehelp::GuardedUpdate(true); }

STDAPI DllUnregisterServer(void) { return orvanehelp::GuardedUpdate(false); }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_MainCmdObject) return CLASS_E_CLASSNOTAVAILABLE;
    return orvanehelp::g_factory.QueryInterface(riid, ppv);
}

// S_OK allows the unloading, so it may be returned only while no object and no lock is left.
STDAPI DllCanUnloadNow(void) { return orvanehelp::ModuleInUse() ? S_FALSE : S_OK; }
