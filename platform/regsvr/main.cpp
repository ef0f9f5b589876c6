// regsvr: registers an in-process server library by calling its
// DllRegisterServer (with -u: DllUnregisterServer), as the system's
// registration tool does. Writes to the registry that ORVANE_REGISTRY names.
#include <cstdio>
#include <string>

#include "gld.h"
#include "orvcli.h"
#include "orvcom.h"

namespace {

constexpr const char kUsage[] = "usage: regsvr [-u] [-s] LIBRARY\n";
constexpr const char kHelp[] =
    "Loads LIBRARY and calls its DllRegisterServer, or with -u its\n"
    "DllUnregisterServer, and reports the result. LIBRARY is a path, a file\n"
    "in the current folder, or a name without suffix looked up as libNAME.so.\n"
    "\n"
    "  -u         unregister instead of register\n"
    "  -s         silent: print nothing\n"
    "  --help     show this text\n"
    "  --version  show the tool set's version\n"
    "\n"
    "Exit status: 0 the entry point returned S_OK, 1 it failed or the library\n"
    "does not load or lacks the entry point, 2 usage error.\n";

int usageError(const std::string &problem) {
    return orv_cli_usage_error("regsvr", problem.c_str(), kUsage);
}

}  // namespace

int main(int argc, char **argv) {
    orv_cli_check_output("regsvr");
    bool unregister = false, silent = false;
    std::string library;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (orv_cli_answered(argv[i], "regsvr", kUsage, kHelp)) return 0;
        if (arg == "-u") {
            unregister = true;
        } else if (arg == "-s") {
            silent = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            return usageError("unknown option " + arg);
        } else {
            if (arg == "--") {
                if (++i >= argc) break;
                arg = argv[i];
            }
            if (!library.empty()) return usageError("name one LIBRARY");
            library = arg;
        }
    }
    if (library.empty()) return usageError("name a LIBRARY");

    const char *entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT hr;
    // The loader's rules: a name without a slash or suffix is libNAME.so; a
    // name without a slash is looked for in the current folder first, then
    // by the system's own search; a path is loaded as it stands.
    GLD_init();
    GLD_setpath(library.find('/') == std::string::npos ? "." : nullptr);
    std::string reason;  // the loader's words, for a library that gives no code of its own
    GLD_Handle handle = GLD_create(library.c_str());
    if (!handle) {
        hr = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        const char *why = GLD_error();
        reason = std::string("regsvr: ") + library + " cannot be loaded: " + (why ? why : "unknown reason");
    } else if (auto fn = reinterpret_cast<LPFNREGISTERSERVER>(GLD_getFxn(handle, entry))) {
        hr = fn();
    } else {
        hr = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        reason = std::string("regsvr: ") + library + " has no entry point " + entry;
    }
    CoUninitialize();
    if (hr == S_OK) {
        if (!silent) std::printf("%s in %s succeeded.\n", entry, library.c_str());
        return 0;
    }
    if (!silent) {
        std::fprintf(stderr, "%s in %s failed. Return code was: 0x%08x\n", entry, library.c_str(),
                     static_cast<unsigned>(hr));
        if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
    }
    return 1;
}
