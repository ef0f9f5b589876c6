// Platform tests: a second process that keeps the registry open and does
// what the test asks, one command a line on standard input, one answer a
// line on standard output:
//   open KEY            open or create HKLM\KEY as the current handle -> status
//   set NAME TEXT       set a text value through the current handle  -> status
//   get KEY NAME        the text value of HKLM\KEY                   -> text or <status>
//   quit
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "orvreg.h"

namespace {

std::string getText(const std::string &path, const std::string &name) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) return "<" + std::to_string(rc) + ">";
    char buf[512];
    DWORD size = sizeof buf;
    rc = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(buf) : "<" + std::to_string(rc) + ">";
}

}  // namespace

int main() {
    HKEY current = nullptr;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command, a, b;
        in >> command >> a;
        std::getline(in >> std::ws, b);
        std::string answer;
        if (command == "open") {
            answer = std::to_string(RegCreateKeyExA(HKEY_LOCAL_MACHINE, a.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                    nullptr, &current, nullptr));
        } else if (command == "set") {
            answer = std::to_string(RegSetValueExA(current, a.c_str(), 0, REG_SZ,
                                                   reinterpret_cast<const BYTE *>(b.c_str()),
                                                   static_cast<DWORD>(b.size() + 1)));
        } else if (command == "get") {
            answer = getText(a, b);
        } else if (command == "quit") {
            return 0;
        } else {
            answer = "?";
        }
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
    }
    return 0;
}
