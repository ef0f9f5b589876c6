// Platform tests: a client process for "a killed client frees the server":
// activates CLSID_TestLocal, prints the server's pid and waits (60 s at
// most) to be killed.
#include <unistd.h>

#include <cstdio>

#include "orvtestitf.h"

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    ITestEcho *echo = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_LOCAL_SERVER, IID_ITestEcho,
                                  reinterpret_cast<void **>(&echo));
    int pid = 0;
    if (SUCCEEDED(hr)) hr = echo->Pid(&pid);
    std::printf("%d\n", SUCCEEDED(hr) ? pid : -1);
    std::fflush(stdout);
    ::sleep(60);
    return 0;
}
