// Script server: the program OrvaneConfigSvrOutOfProc. With -RegServer or
// -UnregServer it writes or removes its registry entries and exits; started
// by COM activation (-Embedding and a connection) it serves one object of
// OrvaneConfigOutOfProc on its main thread until the lifetime rules end it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "OrvaneConfigSvrOutOfProc.h"
#include "config_object.h"
#include "lifetime.h"
#include "orvcli.h"
#include "process_host.h"
#include "registration.h"

namespace {

constexpr const char kProgram[] = "OrvaneConfigSvrOutOfProc";

constexpr const char kHelp[] =
    "usage: OrvaneConfigSvrOutOfProc [-RegServer | -UnregServer]\n"
    "\n"
    "The local COM server of the class OrvaneConfigOutOfProc: each object runs\n"
    "the Java script shell of this installation for its client, in a server\n"
    "process of its own. Clients (cfgsh, the configuration tools) start it\n"
    "through COM activation; it is not meant to be started by hand.\n"
    "\n"
    "  -RegServer    write the server's registry entries (class, ProgIDs, type\n"
    "                library, application identifier; LocalServer32 is this\n"
    "                program's absolute path)\n"
    "  -UnregServer  remove them\n"
    "  --help        show this text\n"
    "  --version     show the tool set's version\n"
    "\n"
    "Switches may start with \"-\" or \"/\" in any letter case; other arguments\n"
    "are ignored. The registry is the one ORVANE_REGISTRY names. The server\n"
    "inherits its client's environment: ORVANE_SCRIPT_TIME_LIMIT=SECONDS stops\n"
    "a script line that runs longer (cfgsh --time-limit sets it).\n"
    "Exit status: 0 done, 1 the registry could not be changed, or the program\n"
    "was started without a client.\n";

int registration(cfgsvr::Switch which) {
    std::string failedKey, problem;
    HRESULT hr;
    if (which == cfgsvr::Switch::Register) {
        std::string exe = cfgsvr::ExecutablePath();
        if (exe.empty()) {
            std::fprintf(stderr, "%s: -RegServer: cannot tell where this program is\n", kProgram);
            return 1;
        }
        hr = cfgsvr::RegisterServer(exe, failedKey, problem);
        // Registered all the same: the installation may get its Java later.
        std::string noHost = SUCCEEDED(hr) ? cfgsvr::HostProblem() : "";
        if (!noHost.empty())
            std::fprintf(stderr, "%s: -RegServer: registered, but no script can run: %s\n", kProgram, noHost.c_str());
    } else {
        hr = cfgsvr::UnregisterServer(failedKey, problem);
    }
    if (SUCCEEDED(hr)) return 0;
    std::fprintf(stderr, "%s: %s failed at %s: 0x%08X%s\n", kProgram,
                 which == cfgsvr::Switch::Register ? "-RegServer" : "-UnregServer", failedKey.c_str(),
                 static_cast<unsigned>(hr), problem.empty() ? "" : (" (" + problem + ")").c_str());
    return 1;
}

// The server writes to its client's standard output and error (traces, the
// virtual machine's messages). Once its object is gone it lets go of them,
// so that a client whose output is read through a pipe is not held up
// while the server waits out its lifetime.
void releaseClientStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
}

// Serves until the message loop ends: the monitor posted the quit, or the
// client went away before asking for an object.
int serve(int connection) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "%s: COM cannot be initialised\n", kProgram);
        return 1;
    }
    cfgsvr::OnLastObjectGone(releaseClientStreams);
    cfgsvr::StartMonitor();
    cfgsvr::WatchClient(connection);
    static cfgsvr::CConfigClassFactory factory;
    DWORD cookie = 0;
    HRESULT hr = CoRegisterClassObject(CLSID_OrvaneConfigOutOfProc, &factory, CLSCTX_LOCAL_SERVER,
                                       REGCLS_SINGLEUSE, &cookie);
    if (SUCCEEDED(hr)) {
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (!cfgsvr::RunDeferred(msg)) DispatchMessageA(&msg);
        }
        CoRevokeClassObject(cookie);
        std::this_thread::sleep_for(std::chrono::milliseconds(cfgsvr::kQuitPauseMs));
    }
    cfgsvr::StopMonitor();
    CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    // --help or --version alone, spelt out (the other words are COM's:
    // -RegServer, -UnregServer, -Embedding); the answers are all that this
    // program writes on standard output, so only they have it checked.
    if (argc == 2) {
        enum orv_cli_request request = orv_cli_request_of(argv[1], 0);
        if (request != ORV_CLI_NONE) {
            orv_cli_check_output(kProgram);
            orv_cli_answer(request, kProgram, kHelp, nullptr);
            return 0;
        }
    }
    cfgsvr::Switch which = cfgsvr::FindSwitch(argc, argv);
    if (which != cfgsvr::Switch::Serve) return registration(which);
    int connection = ORV_ComClientConnection();
    if (connection < 0) {
        std::fprintf(stderr,
                     "%s: not started by COM activation; register it with -RegServer and let a client "
                     "such as cfgsh start it\n",
                     kProgram);
        return 1;
    }
    return serve(connection);
}
