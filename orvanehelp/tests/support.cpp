// Help registration control tests: the support helpers.
#include "support.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace helptest {

// Supplies the tests with a valid sample description and with small registry readers and a writer.
// FullDescription builds a new object on each call, so a test can spoil its own copy without
// touching another's. Values, SubKeys and KeyExists open a key for reading and turn a failed open
// into an ordinary result, while SetText throws, so a test cannot go on with half its setup.
const char kClsid[] = "{11111111-2222-3333-4444-555555555555}";
const char kCommandClsid[] = "{66666666-7777-8888-9999-AAAAAAAAAAAA}";

TLXRegistry::CommandToolRegistration FullDescription() {
    using namespace TLXRegistry;
    CommandToolRegistration d;
    d.keyName = "Probe Tool";
    d.clsid = kClsid;
    d.families = "VQ900K95XX;VQ900K36XX";
    d.group = {"Probe", "Probe Group", "Probe tools", "SKU1"};
    d.task = {1, "Orvane", "5.0", true};
    d.menu = {"Probe", "Probe things", "", "Tools", kSeparatorAfter, true};
    // Repeats the menu's description text, because Validate refuses a menu and a toolbar whose
    // descriptions differ.
    d.toolbar = {"Probe Bar", "Probe things", "Probe it", 101, "/opt/probe/res.so", 3,
                 kSeparatorBefore, true};
    d.submenus = {{"Run", "", "Stop", kSeparatorNone}, {"Stop", "Run", "", kSeparatorBoth}};
    d.help = {"/doc/probe.hlp", 77, "/doc/probe.cnt", "/doc/probe.hlp", "Probe", "/doc/extra.hlp",
              true};
    d.command = {kCommandClsid, 7, kStateDisabledChecked, true, true};
    return d;
}

bool IsInstallTime(const std::string &text) {
    int mon, day, year, hour, min, sec, end = 0;
    // The %n conversion stores how many characters were read and does not count towards the result
    // of 6. Comparing it with the size rejects trailing text.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%n", &mon, &day, &year, &hour, &min, &sec,
                    &end) != 6 ||
        end != static_cast<int>(text.size()))
        return false;
    // Printing the numbers again and comparing rejects spellings sscanf tolerates: "01-2-2024
    // 3:04:05" comes back as "1-2-2024 3:4:5" and fails.
    char again[64];
    std::snprintf(again, sizeof again, "%d-%d-%d %d:%d:%d", mon, day, year, hour, min, sec);
    return text == again && mon >= 1 && mon <= 12 && day >= 1 && day <= 31 && year >= 1970 &&
           hour >= 0 && hour <= 23 && min >= 0 && min <= 59 && sec >= 0 && sec <= 60;
}

std::vector<std::string> Values(HKEY root, const std::string &path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {"<missing>"};
    std::vector<std::string> out;
    for (DWORD i = 0;; ++i) {
        char name[512];
        BYTE data[4096];
        // RegEnumValueA overwrites both sizes with the lengths it found, so they are set to the
        // full buffer sizes for each value.
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        if (type == REG_DWORD) {
            DWORD v;
            std::memcpy(&v, data, sizeof v);
            out.push_back(std::string(name) + "=dword:" + std::to_string(v));
        } else {
            out.push_back(std::string(name) + "=" + reinterpret_cast<char *>(data));
        }
    }
    RegCloseKey(key);
    return out;
}

std::vector<std::string> SubKeys(HKEY root, const std::string &path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {"<missing>"};
    std::vector<std::string> out;
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        out.push_back(name);
    }
    RegCloseKey(key);
    return out;
}

bool KeyExists(HKEY root, const std::string &path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void SetText(HKEY root, const std::string &path, const char *name, const std::string &text) {
    // A null name writes the key's default value. The stored size includes the terminating zero,
    // which Values needs when it reads the data as a C string.
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS ||
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set " + path);
    RegCloseKey(key);
}

}  // namespace helptest
