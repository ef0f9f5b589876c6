// Platform tests: an in-process server library of CLSID_TestInproc with the
// self-registration entry points that regsvr calls. ORV_COMTEST_REGFAIL set:
// DllRegisterServer fails with SELFREG_E_CLASS.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "orvreg.h"
#include "test_object.h"

namespace {

const char kClassKey[] = "CLSID\\{6F1D3B70-51A2-4C55-9E1B-2D7A7C0F0A02}";

// Looks up which loaded file contains this function's own address, so the registration names the
// library wherever it was loaded from. Gives an empty text when the lookup fails.
std::string ownPath() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&ownPath), &info) || !info.dli_fname) return "";
    return info.dli_fname;
}

}  // namespace

// The factory is static, so the pointer handed out stays valid after the call. `*ppv` is cleared
// before the class is checked, so a refused class leaves null behind.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv) {
    static orvcom::ClassFactory<CTestObject> factory;
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_TestInproc) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(riid, ppv);
}

// The library may be unloaded once no test object is alive.
STDAPI DllCanUnloadNow() { return CTestObject::live == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
    if (std::getenv("ORV_COMTEST_REGFAIL")) return SELFREG_E_CLASS;
    HKEY key = nullptr;
    std::string path = std::string(kClassKey) + "\\InprocServer32";
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return SELFREG_E_CLASS;
    }
    std::string self = ownPath();
    LONG rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(self.c_str()),
                             static_cast<DWORD>(self.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

// A key that is already gone counts as success, so unregistering twice does no harm.
STDAPI DllUnregisterServer() {
    LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
