// Help registration control: the library's four exports — self-registration
// and the class factory of CMainCmdObject. No exception leaves them.
#include <new>

#include "main_cmd_object.h"
#include "self_registration.h"

namespace orvanehelp {

namespace {

// The library's own lock count (DllCanUnloadNow), for LockServer.
struct ModuleLocks {
    static void lock() { ModuleAddRef(); }
    static void unlock() { ModuleRelease(); }
};

// The class object of CMainCmdObject; static, so only its locks count.
orvcom::ClassFactory<CMainCmdObject, ModuleLocks> g_factory;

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
