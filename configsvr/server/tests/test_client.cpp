// Script server tests: a client process that the lifetime tests kill. It
// makes one object, starts its shell, prints "ready <server pid>" and then
// idles ("idle") or runs a script that never ends ("loop"). Links only the
// platform library, as an outside client does.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "OrvaneConfigSvrOutOfProc.h"

int main(int argc, char **argv) {
    if (argc != 2 || (std::strcmp(argv[1], "idle") != 0 && std::strcmp(argv[1], "loop") != 0)) {
        std::fputs("usage: cfgsvr_test_client idle|loop\n", stderr);
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    IOrvaneConfigOutOfProc *p = nullptr;
    if (FAILED(CoCreateInstance(CLSID_OrvaneConfigOutOfProc, nullptr, CLSCTX_LOCAL_SERVER,
                                IID_IOrvaneConfigOutOfProc, reinterpret_cast<void **>(&p))))
        return 1;
    BSTR dir = SysAllocString("/");
    BSTR pidLine = SysAllocString("print(java.lang.ProcessHandle.current().pid())");
    BSTR out = nullptr;
    if (p->Create(dir) != S_OK || p->Start(nullptr) != S_OK || p->Process(pidLine) != S_OK ||
        p->GetOutput(1, &out) != S_OK)
        return 1;
    std::printf("ready %s", out);
    std::fflush(stdout);
    SysFreeString(out);
    if (std::strcmp(argv[1], "loop") == 0) {
        BSTR loop = SysAllocString("while (true) {}");
        p->Process(loop);
    }
    ::sleep(120);  // the test kills this process long before
    return 0;
}
