// User-interface library: Extension::FindXmodsToAdd, the registered
// extension modules. Reads the registry (read access only), asks libecd.so
// for each module file's version and the file system for its time.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "ecd.h"
#include "orvreg.h"
#include "paths.h"

namespace {

constexpr const char kTrellonKey[] = "SOFTWARE\\PARVO\\Trellon";
constexpr const char kExtensionsKey[] = "\\Extensions";
// "ModFileName" and "ModDescription" are read into buffers of this size; a
// longer value counts as absent.
constexpr DWORD kValueSize = 256;
// Seconds from 1601-01-01 (the file time's epoch) to 1970-01-01.
constexpr unsigned long long kFileTimeEpoch = 11644473600ULL;

// Closes a registry key when it goes.
class Key {
public:
    Key() = default;
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    bool open(HKEY parent, const std::string &path) {
        return RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key_) == ERROR_SUCCESS;
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::vector<std::string> subkeys(HKEY key) {
    std::vector<std::string> names;
    char name[ORV_REG_MAX_KEY_NAME + 1];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        LONG status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status == ERROR_SUCCESS) names.emplace_back(name, length);
    }
    return names;
}

// A text value that fits the buffer, or false.
bool textValue(HKEY key, const char *name, std::string &value) {
    char buffer[kValueSize];
    DWORD type = 0, size = sizeof buffer;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    buffer[size < kValueSize ? size : kValueSize - 1] = '\0';
    value = buffer;
    return true;
}

unsigned long long fileTimeOf(const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return 0;
    return (static_cast<unsigned long long>(info.st_mtim.tv_sec) + kFileTimeEpoch) * 10000000ULL +
           static_cast<unsigned long long>(info.st_mtim.tv_nsec) / 100;
}

}  // namespace

void Extension::FindXmodsToAdd() {
    addList_.clear();
    Key trellon;
    if (!trellon.open(HKEY_LOCAL_MACHINE, kTrellonKey)) return;
    CDspInfo catalogue;
    for (const VELL_DspInfo &family : catalogue.GetDspInfoList()) {
        Key extensions;
        if (!extensions.open(trellon.get(), family.family.str() + kExtensionsKey)) continue;
        for (const std::string &vendorName : subkeys(extensions.get())) {
            Key vendor;
            if (!vendor.open(extensions.get(), vendorName)) continue;
            for (const std::string &moduleName : subkeys(vendor.get())) {
                Key module;
                std::string file;
                if (!module.open(vendor.get(), moduleName) || !textValue(module.get(), "ModFileName", file)) continue;
                ECD_ModInfo info;
                info.moduleName = moduleName;
                info.family = family.family;
                info.moduleFile = cfgpath::ForwardSlashes(file);
                info.vendor = vendorName;
                char version[ECD_VERSION_SIZE];
                ECD_init();
                ECD_getVersion(info.moduleFile, version);
                ECD_exit();
                if (version[0] == '\0') continue;   // not a module file
                info.version = version;
                info.fileTime = fileTimeOf(info.moduleFile.str());
                std::string description;
                if (textValue(module.get(), "ModDescription", description)) info.description = description;
                addList_.push_back(info);
            }
        }
    }
}
