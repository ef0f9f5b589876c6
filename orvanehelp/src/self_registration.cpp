// Help registration control: self-registration (type library, COM class,
// families' help plug-ins) into the registry (orvreg.h).
#include <dlfcn.h>

#include "help_families.h"
#include "orvreg.h"
#include "self_registration.h"
#include "type_library.h"

namespace orvanehelp {

namespace {

// Sets the text value `name` (null: the default value) of HKCR\path,
// creating the key.
bool SetClassesText(const std::string &path, const char *name, const std::string &text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size of a REG_SZ value includes the terminating null, hence the + 1: "1.0" is stored as
    // 4 bytes. The status is kept so that the key is closed on failure too.
    LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// Removes HKCR\path with its subkeys; a missing key is no failure.
bool DeleteClassesTree(const std::string &path) {
    LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

std::string TypeLibraryKey() { return std::string("TypeLib\\") + HelpTypeLibrary().libid; }

// Registration and unregistration both build their path here, so they address the same key.
// Version 1 and 0 give "TypeLib\<libid>\1.0".
std::string TypeLibraryVersionKey() {
    const TypeLibraryInfo &lib = HelpTypeLibrary();
    return TypeLibraryKey() + "\\" + std::to_string(lib.majorVersion) + "." +
           std::to_string(lib.minorVersion);
}

// The folder of a file path, without its trailing "/".
std::string FolderOf(const std::string &path) {
    // "/opt/lib/a.so" gives "/opt/lib" and a bare file name gives "". A file in the root, "/a.so",
    // gives "/", because cutting at position 0 would leave an empty text that reads as no folder.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string ModulePath() {
    // The loader is asked which file contains the address of this very function, which finds the
    // library itself and not the program that loaded it.
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&ModulePath), &info) || !info.dli_fname ||
        !*info.dli_fname)
        return std::string();
    return FullPath(info.dli_fname);
}

bool RegisterTypeLibrary(const std::string &modulePath) {
    const TypeLibraryInfo &lib = HelpTypeLibrary();
    std::string version = TypeLibraryVersionKey();
    // The chain stops at the first value that cannot be written. Values written before it stay, as
    // nothing is rolled back.
    return SetClassesText(version, nullptr, lib.description) &&
           SetClassesText(version + "\\0\\win32", nullptr, modulePath) &&
           SetClassesText(version + "\\FLAGS", nullptr, std::to_string(lib.flags)) &&
           SetClassesText(version + "\\HELPDIR", nullptr, FolderOf(modulePath));
}

bool UnregisterTypeLibrary() {
    if (!DeleteClassesTree(TypeLibraryVersionKey())) return false;
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, TypeLibraryKey().c_str(), 0, KEY_READ, &key);
    // The library's key stands above the version key, so when it is missing there is nothing left
    // to remove.
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) return false;
    DWORD subkeys = 0;
    // Only the subkey count is asked for. It is read after this version's tree is gone, so a count
    // other than 0 means that something else is still registered under the library, and its key
    // must stay.
    rc = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
    return subkeys != 0 || DeleteClassesTree(TypeLibraryKey());
}

bool RegisterMainCmdObjectClass(const std::string &modulePath) {
    const CoClassInfo &cls = MainCmdObjectClass();
    std::string clsidKey = std::string("CLSID\\") + cls.clsid;
    // The ProgID and CLSID keys refer to each other, so a lookup works from either side.
    // InprocServer32 comes last and names the file to load; "Apartment" has COM run the objects in
    // a single-threaded apartment.
    return SetClassesText(cls.progId, nullptr, cls.progId) &&
           SetClassesText(std::string(cls.progId) + "\\CLSID", nullptr, cls.clsid) &&
           SetClassesText(clsidKey, nullptr, cls.progId) &&
           SetClassesText(clsidKey + "\\ProgID", nullptr, cls.progId) &&
           SetClassesText(clsidKey + "\\InprocServer32", nullptr, modulePath) &&
           SetClassesText(clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment");
}

bool UnregisterMainCmdObjectClass() {
    const CoClassInfo &cls = MainCmdObjectClass();
    return DeleteClassesTree(cls.progId) &&
           DeleteClassesTree(std::string("CLSID\\") + cls.clsid);
}

HRESULT UpdateRegistry(bool registerIt) {
    std::string module = ModulePath();
    std::string folder = FolderOf(module);
    // The families' step gets the folder with a trailing "/". The root folder already ends in one,
    // so "/opt/lib" becomes "/opt/lib/" while "/" stays as it is.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (registerIt) {
        // An empty path fails only registration, which has to store it. Unregistration goes on
        // without it, since the type library and class keys are found by their identifiers alone.
        if (module.empty() || !RegisterTypeLibrary(module)) return SELFREG_E_TYPELIB;
        if (!RegisterMainCmdObjectClass(module)) return SELFREG_E_CLASS;
    } else {
        // The steps run in the same order as in registration, and the first failure ends the call,
        // so a type library that cannot be removed leaves the class and the families registered.
        if (!UnregisterTypeLibrary()) return SELFREG_E_TYPELIB;
        if (!UnregisterMainCmdObjectClass()) return SELFREG_E_CLASS;
    }
    // The error text of a failed family is shown to no one.
    if (!RegisterHelpFamilies(registerIt, folder, HelpFamilySteps(), nullptr))
        return SELFREG_E_CLASS;
    return S_OK;
}

}  // namespace orvanehelp
