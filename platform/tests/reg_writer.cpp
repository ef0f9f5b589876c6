// Platform tests: a second process for the registry's concurrency test.
// Usage: reg_writer PREFIX COUNT — makes COUNT keys SOFTWARE\Race\PREFIX<i>,
// each with a value, one transaction each; exit 1 on the first failure.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "orvreg.h"

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    int count = std::atoi(argv[2]);
    for (int i = 0; i < count; i++) {
        std::string path = std::string("SOFTWARE\\Race\\") + argv[1] + std::to_string(i);
        HKEY key = nullptr;
        LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr);
        if (rc == ERROR_SUCCESS) {
            DWORD n = static_cast<DWORD>(i);
            rc = RegSetValueExA(key, "n", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&n), sizeof n);
            RegCloseKey(key);
        }
        if (rc != ERROR_SUCCESS) {
            std::fprintf(stderr, "reg_writer: %s: status %d\n", path.c_str(), static_cast<int>(rc));
            return 1;
        }
    }
    return 0;
}
