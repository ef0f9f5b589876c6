// Help registration control, registry classes: a plug-in's key paths and its
// registration or unregistration under HKEY_LOCAL_MACHINE (time stamp of the
// IDE's hive, delete-then-write of the plug-in keys).
#include <cstdio>

#include "orvcom.h"
#include "tlx_registry.h"

namespace TLXRegistry {

// The kind texts and kTrellonKey end in a backslash because ComputeKeyPaths joins them without
// adding one.
const char *const kCommandToolsKind = "Command Tools\\";
const char *const kActiveXToolsKind = "ActiveX Tools\\";
const char *const kServerToolsKind = "Server Tools\\";
const char *const kTrellonKey = "SOFTWARE\\PARVO\\Trellon\\";

namespace {

const char kPluginsKey[] = "Plugins\\";
const char kAllFamilies[] = "*";
const char kFamilySeparator = ';';
const REGSAM kWriteAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// Opens or creates HKEY_LOCAL_MACHINE\path for writing; CKeyAccessDenied
// naming the path when it cannot.
HKEY CreateKey(const std::string &path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kWriteAccess, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw CKeyAccessDenied(path);
    return key;
}

}  // namespace

bool IsClsidForm(const std::string &text) {
    CLSID clsid;
    // Only the status matters here; the converted CLSID is dropped, and the description keeps the
    // text as it was given.
    return CLSIDFromString(text.c_str(), &clsid) == S_OK;
}

std::string FormatInstallTime(time_t when) {
    struct tm local;
    if (!localtime_r(&when, &local)) return std::string();
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900, so tm_mon 2, tm_mday 5 and tm_year 100 give
    // "3-5-2000". Plain %d adds no leading zeros: five past nine reads "9:5:0".
    int n = std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", local.tm_mon + 1,
                          local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min,
                          local.tm_sec);
    // snprintf returns the length it needed, so a result of 64 or more means the text was cut off
    // and is not used.
    return n > 0 && n < static_cast<int>(sizeof text) ? std::string(text) : std::string();
}

void StampInstallTime() {
    HKEY key = CreateKey(kTrellonKey);
    std::string now = FormatInstallTime(time(nullptr));
    if (now.empty()) {
        // No destructor closes the handle, so each way out has to close it before throwing.
        RegCloseKey(key);
        throw CRuntimeError("Cannot convert the curent time to string !");
    }
    LONG rc = RegSetValueExA(key, "LastComponentInstalledOn", 0, REG_SZ,
                             reinterpret_cast<const BYTE *>(now.c_str()),
                             static_cast<DWORD>(now.size() + 1));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) throw CKeyAccessDenied(kTrellonKey);
}

std::string PluginRegistration::VersionText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", formatMajor, formatMinor);
    return text;
}

void PluginRegistration::ComputeKeyPaths() {
    if (keyName.empty()) throw CEmptyParamError("Key Name");
    if (keyName.find('\\') != std::string::npos) throw CSpecialCharsError("Key Name", "back slash");
    if (families.empty()) throw CEmptyParamError("Families");
    if (families.find('\\') != std::string::npos) throw CSpecialCharsError("Families", "back slash");

    // The checks above refuse a backslash because key name and families become parts of a path,
    // where it would start another key level.
    std::string version = VersionText();
    // The version subkey is added to the write paths only. Version 1.41 writes to
    // "...\<keyName>\1.41" but deletes "...\<keyName>", so every version of the plug-in under that
    // name goes.
    std::string versionSubkey = version == "1.0" ? std::string() : "\\" + version;
    std::string tail = std::string(kPluginsKey) + PluginKind() + keyName;
    keysToWrite_.clear();
    keysToDelete_.clear();
    size_t start = 0;
    // With "A;B" the passes start at 0 and 2, and the next start, 4, exceeds the size 3 and ends
    // the loop. With "A;" a last pass starts at 2, the size itself, where substr still gives an
    // empty item that is skipped.
    while (start <= families.size()) {
        size_t end = families.find(kFamilySeparator, start);
        if (end == std::string::npos) end = families.size();
        std::string item = families.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        if (item == kAllFamilies) {
            // "*" replaces whatever was gathered so far and ends the loop: "A;*;B" gives a single
            // path directly below the hive, with no family level.
            keysToDelete_.assign(1, kTrellonKey + tail);
            keysToWrite_.assign(1, kTrellonKey + tail + versionSubkey);
            break;
        }
        std::string path = kTrellonKey + item + "\\" + tail;
        keysToDelete_.push_back(path);
        keysToWrite_.push_back(path + versionSubkey);
    }
}

void PluginRegistration::Validate() {
    ComputeKeyPaths();
    // The set is only a place for CollectValues to write to; what counts is whether a check
    // throws.
    RegistryValueSet values;
    CollectValues(values);
}

void PluginRegistration::WriteKey(const std::string &path, const RegistryValueSet &values) const {
    HKEY key = CreateKey(path);
    LONG rc = values.WriteTo(key);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) throw CKeyAccessDenied(path);
}

int PluginRegistration::Register(bool registerIt, std::string &errorText) {
    errorText.clear();
    try {
        // The stamp is set for unregistration as well. Coming first, it also ends the call before
        // any plug-in key is deleted if the hive cannot be opened for writing; ComputeKeyPaths
        // does the same for a bad key name or family list.
        StampInstallTime();
        ComputeKeyPaths();
        // Depth first, in one go per key; a key that cannot be opened is skipped.
        for (const std::string &path : keysToDelete_)
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str());
        if (registerIt) {
            RegistryValueSet values;
            // The values do not depend on the family, so they are collected once and the same set
            // is written under each path.
            CollectValues(values);
            for (const std::string &path : keysToWrite_) WriteKey(path, values);
        }
        return 1;
    } catch (const CError &e) {
        // Only CError is turned into a text and 0. Other exceptions, such as std::bad_alloc, pass
        // on to the caller.
        errorText = e.GetMessageText();
        return 0;
    }
}

}  // namespace TLXRegistry
