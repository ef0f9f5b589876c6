// Script server: registration (registration.h). The entries are a small
// tree in the registrar's terms, walked one way to register and the other
// way to unregister.
#include "registration.h"

#include <strings.h>

#include <vector>

#include "OrvaneConfigSvrOutOfProc.h"
#include "orvreg.h"

namespace cfgsvr {

namespace {

// Writing treats Plain and NoRemove alike; they differ only when removing. ForceRemove matters
// both ways.
enum class Keep { Plain, NoRemove, ForceRemove };

struct Value {
    std::string name;  // "" is the default value
    std::string text;
};

struct Key {
    std::string name;
    Keep keep = Keep::Plain;
    std::vector<Value> values;
    std::vector<Key> subkeys;
};

constexpr const char kAppName[] = "OrvaneConfigSvrOutOfProc";
constexpr const char kClassText[] = "OrvaneConfigOutOfProc Class";
constexpr const char kProgId[] = "OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc.1";
constexpr const char kIndependentProgId[] = "OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc";
constexpr const char kTypeLibText[] = "OrvaneConfigSvrOutOfProc 1.0 Type Library";

std::string text(const GUID &guid) {
    char buffer[40];
    StringFromGUID2(guid, buffer, sizeof buffer);
    return buffer;
}

Key key(std::string name, std::vector<Value> values = {}, std::vector<Key> subkeys = {},
        Keep keep = Keep::Plain) {
    return Key{std::move(name), keep, std::move(values), std::move(subkeys)};
}

// The application identifier's entries.
std::vector<Key> appIdEntries() {
    // The same identifier text names the application's key and is the value under the ".EXE" key,
    // which is how COM gets from an executable's name to its AppID.
    std::string appId = text(APPID_OrvaneConfigSvrOutOfProc);
    return {key("AppID", {},
                {key(appId, {{"", kAppName}}), key(std::string(kAppName) + ".EXE", {{"AppID", appId}})},
                Keep::NoRemove)};
}

// The class, its ProgIDs and the type library.
std::vector<Key> classEntries(const std::string &exePath) {
    std::string clsid = text(CLSID_OrvaneConfigOutOfProc);
    std::string libid = text(LIBID_ORVANECONFIGSVROUTOFPROCLib);
    size_t slash = exePath.rfind('/');
    // "/opt/x/server" gives "/opt/x", "/server" gives "/", and a path without a slash, such as the
    // empty one UnregisterServer passes, gives "".
    std::string folder = slash == std::string::npos ? "" : slash == 0 ? "/" : exePath.substr(0, slash);
    // The shared "CLSID" and "TypeLib" parents are NoRemove because other classes and libraries
    // are registered there; the server's own class key and its "1.0" key are ForceRemove, so
    // nothing old survives below them when registering.
    return {
        key(kProgId, {{"", kClassText}}, {key("CLSID", {{"", clsid}})}),
        key(kIndependentProgId, {{"", kClassText}},
            {key("CLSID", {{"", clsid}}), key("CurVer", {{"", kProgId}})}),
        key("CLSID", {},
            {key(clsid, {{"", kClassText}, {"AppID", text(APPID_OrvaneConfigSvrOutOfProc)}},
                 {key("ProgID", {{"", kProgId}}),
                  key("VersionIndependentProgID", {{"", kIndependentProgId}}),
                  key("Programmable", {}, {}, Keep::ForceRemove),
                  key("LocalServer32", {{"", exePath}}),
                  key("TypeLib", {{"", libid}})},
                 Keep::ForceRemove)},
            Keep::NoRemove),
        key("TypeLib", {},
            {key(libid, {},
                 {key("1.0", {{"", kTypeLibText}},
                      {key("0", {}, {key("win32", {{"", exePath}})}), key("FLAGS", {{"", "0"}}),
                       key("HELPDIR", {{"", folder}})},
                      Keep::ForceRemove)})},
            Keep::NoRemove),
    };
}

struct Walk {
    std::string failedKey;
    LONG rc = ERROR_SUCCESS;

    // The result is always false, so callers can record the key and code and give up in one
    // expression.
    bool fail(const std::string &path, LONG code) {
        failedKey = "HKEY_CLASSES_ROOT\\" + path;
        rc = code;
        return false;
    }

    // Writes a key before its subkeys and stops at the first failure, leaving the keys written so
    // far. A ForceRemove tree is deleted first; not finding it is fine, as on a first registration
    // or for "Programmable", whose parent has just been made anew.
    bool write(const Key &k, const std::string &parent) {
        std::string path = parent.empty() ? k.name : parent + "\\" + k.name;
        if (k.keep == Keep::ForceRemove) {
            LONG gone = RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
            if (gone != ERROR_SUCCESS && gone != ERROR_FILE_NOT_FOUND) return fail(path, gone);
        }
        HKEY h = nullptr;
        LONG code = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_WRITE, nullptr, &h, nullptr);
        if (code != ERROR_SUCCESS) return fail(path, code);
        for (const Value &v : k.values) {
            // REG_SZ data counts its terminating null, hence the 1 added to the size.
            code = RegSetValueExA(h, v.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(v.text.c_str()),
                                  static_cast<DWORD>(v.text.size() + 1));
            if (code != ERROR_SUCCESS) break;
        }
        // The loop breaks on an error instead of returning, so that the handle is closed on both
        // paths.
        RegCloseKey(h);
        if (code != ERROR_SUCCESS) return fail(path, code);
        for (const Key &sub : k.subkeys)
            if (!write(sub, path)) return false;
        return true;
    }

    // Removes the values this key was given, from a key that stays.
    bool removeValues(const Key &k, const std::string &path) {
        HKEY h = nullptr;
        LONG code = RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_WRITE, &h);
        if (code != ERROR_SUCCESS) return fail(path, code);
        for (const Value &v : k.values) {
            code = RegDeleteValueA(h, v.name.c_str());
            // A value already gone counts as removed, so unregistering can be repeated.
            if (code == ERROR_FILE_NOT_FOUND) code = ERROR_SUCCESS;
            if (code != ERROR_SUCCESS) break;
        }
        RegCloseKey(h);
        return code == ERROR_SUCCESS || fail(path, code);
    }

    // Takes the listed subkeys away before the key itself, so that whatever the later count finds
    // below it is not from this tree. A missing key ends its branch with success, since nothing
    // below it can exist.
    bool remove(const Key &k, const std::string &parent) {
        std::string path = parent.empty() ? k.name : parent + "\\" + k.name;
        if (k.keep == Keep::ForceRemove) {
            LONG code = RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
            return code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND || fail(path, code);
        }
        HKEY h = nullptr;
        LONG code = RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &h);
        if (code == ERROR_FILE_NOT_FOUND) return true;
        if (code != ERROR_SUCCESS) return fail(path, code);
        RegCloseKey(h);
        for (const Key &sub : k.subkeys)
            if (!remove(sub, path)) return false;
        // By now the listed subkeys of a NoRemove key are gone; the key itself stays, with its
        // values.
        if (k.keep == Keep::NoRemove) return true;
        code = RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &h);
        if (code != ERROR_SUCCESS) return fail(path, code);
        DWORD subkeys = 0;
        code = RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
        RegCloseKey(h);
        if (code != ERROR_SUCCESS) return fail(path, code);
        // If the type library also has a "2.0" key, deleting "1.0" leaves one subkey, so the
        // library's key stays and only its listed values, here none, are taken off.
        if (subkeys > 0) return removeValues(k, path);  // someone else's keys live below it
        code = RegDeleteKeyA(HKEY_CLASSES_ROOT, path.c_str());
        return code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND || fail(path, code);
    }
};

// The walk's outcome; a registry file that cannot be used is the registry's
// own failure, with what is wrong with the file.
HRESULT result(const Walk &walk, std::string &problem) {
    problem.clear();
    if (walk.rc == ERROR_SUCCESS) return S_OK;
    char text[1024];
    // Zero here means the code does not come from an unusable registry file, so the plain error is
    // passed on and `problem` stays empty.
    if (ORV_RegFileProblem(walk.rc, text, sizeof text) == 0) return HRESULT_FROM_WIN32(walk.rc);
    problem = text;
    bool writing = walk.rc == ERROR_CANTWRITE || walk.rc == ERROR_BUSY || walk.rc == ERROR_ACCESS_DENIED;
    return writing ? REGDB_E_WRITEREGDB : REGDB_E_READREGDB;
}

}  // namespace

HRESULT RegisterServer(const std::string &exePath, std::string &failedKey, std::string &problem) {
    Walk walk;
    for (const Key &k : appIdEntries())
        if (!walk.write(k, "")) break;
    // The class entries are tried only after the AppID entries have all gone in, so `walk` holds
    // the first failure.
    if (walk.rc == ERROR_SUCCESS) {
        for (const Key &k : classEntries(exePath))
            if (!walk.write(k, "")) break;
    }
    failedKey = walk.failedKey;
    return result(walk, problem);
}

HRESULT UnregisterServer(std::string &failedKey, std::string &problem) {
    Walk walk;
    for (const Key &k : appIdEntries())
        if (!walk.remove(k, "")) break;
    if (walk.rc == ERROR_SUCCESS) {
        // Removal looks only at key and value names, and none of them depends on the path, so an
        // empty one will do.
        for (const Key &k : classEntries(""))
            if (!walk.remove(k, "")) break;
    }
    failedKey = walk.failedKey;
    return result(walk, problem);
}

// Scanning skips argv[0], whose path may hold slashes of its own. Every "-" or "/" begins a new
// token: "--RegServer" gives "" and then "RegServer", which matches, and "-x/unregserver" gives
// "x" and then "unregserver". A longer token such as "RegServerX" does not match.
Switch FindSwitch(int argc, const char *const *argv) {
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i] ? argv[i] : "";
        size_t pos = arg.find_first_of("-/");
        while (pos != std::string::npos) {
            size_t next = arg.find_first_of("-/", pos + 1);
            std::string token = arg.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
            if (strcasecmp(token.c_str(), "UnregServer") == 0) return Switch::Unregister;
            if (strcasecmp(token.c_str(), "RegServer") == 0) return Switch::Register;
            pos = next;
        }
    }
    return Switch::Serve;
}

}  // namespace cfgsvr
