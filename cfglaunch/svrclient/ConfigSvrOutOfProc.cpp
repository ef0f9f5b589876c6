// User-interface library: CConfigSvrOutOfProc, the client of the script
// server. Keeps the process's one server object and the count of live
// instances; turns texts into COM strings (orv::OwnedBstr) and the two
// conveniences into script statements. Reaches the server only through the
// platform's COM layer; touches the wait cursor while it makes the object.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "CfgLaunch.h"
#include "OrvaneConfigSvrOutOfProc.h"
#include "orvbstr.h"
#include "uiservices.h"

namespace {

// Pause after each failed attempt to make the server object (two attempts).
constexpr int kRetryPauseMs = 5000;
constexpr int kAttempts = 2;

// Process-wide state shared by every instance (user-interface thread only).
IOrvaneConfigOutOfProc *g_server = nullptr;
int g_instances = 0;
bool g_comStarted = false;

// The pause between attempts; ORVANE_CFGSVR_RETRY_MS may shorten it (tests).
int retryPauseMs() {
    const char *text = std::getenv("ORVANE_CFGSVR_RETRY_MS");
    if (!text || !*text) return kRetryPauseMs;
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 0 && value <= kRetryPauseMs ? static_cast<int>(value) : kRetryPauseMs;
}

// A result code as the class hands it out: its 32 bits, unsigned.
long resultCode(HRESULT hr) { return static_cast<long>(static_cast<uint32_t>(hr)); }

// A script string literal's contents: a backslash before every backslash
// and every single quote.
std::string quoted(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out;
}

void releaseServer() {
    if (!g_server) return;
    g_server->Release();
    g_server = nullptr;
}

}  // namespace

CConfigSvrOutOfProc::CConfigSvrOutOfProc() {
    if (g_instances++ == 0) g_comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

CConfigSvrOutOfProc::~CConfigSvrOutOfProc() {
    if (--g_instances > 0) return;
    releaseServer();
    if (g_comStarted) CoUninitialize();
    g_comStarted = false;
}

int CConfigSvrOutOfProc::CreateConfigObject(CString directory) {
    if (g_instances > 1) return 1;
    releaseServer();

    cfgui::WaitCursor wait;
    for (int attempt = 0; attempt < kAttempts && !g_server; ++attempt) {
        void *object = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_OrvaneConfigOutOfProc, nullptr,
                                      CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                      IID_IOrvaneConfigOutOfProc, &object);
        if (SUCCEEDED(hr) && object) {
            g_server = static_cast<IOrvaneConfigOutOfProc *>(object);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(retryPauseMs()));
    }
    if (!g_server) return 0;

    orv::OwnedBstr folder(directory);
    if (!folder.get()) return 0;
    return g_server->Create(folder.get()) == S_OK;
}

int CConfigSvrOutOfProc::Start(CString arguments) {
    orv::OwnedBstr text(arguments);
    if (!text.get()) return 0;
    HRESULT hr = g_server ? g_server->Start(text.get()) : E_FAIL;
    return hr == S_OK;
}

long CConfigSvrOutOfProc::Process(CString command) {
    if (!g_server) return resultCode(ORVCFG_E_NOOBJECT);
    orv::OwnedBstr text(command);
    if (!text.get()) return resultCode(E_OUTOFMEMORY);
    return resultCode(g_server->Process(text.get()));
}

long CConfigSvrOutOfProc::GetOutput(short stream, CString *output) {
    if (!g_server) return resultCode(ORVCFG_E_NOOBJECT);
    if (stream != 1 && stream != 2) return resultCode(ORVCFG_E_STREAM);
    if (!output) return resultCode(E_POINTER);
    orv::OwnedBstr text;
    HRESULT hr = g_server->GetOutput(stream, text.out());
    if (hr == S_OK) *output = text.get();
    return resultCode(hr);
}

int CConfigSvrOutOfProc::Stop() {
    if (!g_server) return 1;
    return g_server->Stop() == S_OK;
}

long CConfigSvrOutOfProc::SetEnvironmentVar(CString assignment) {
    const std::string &text = assignment.str();
    size_t equals = text.find('=');
    if (text.empty() || equals == std::string::npos) return resultCode(E_FAIL);
    std::string command = "environment['" + quoted(text.substr(0, equals)) + "']='" +
                          quoted(text.substr(equals + 1)) + "';";
    return Process(command);
}

long CConfigSvrOutOfProc::SetImportSearchPath(CString directory) {
    std::string folder = directory.str();
    for (char &c : folder)
        if (c == '\\') c = '/';
    std::string command = "environment['config.importPath']='" + quoted(folder) +
                          ";' + environment['config.importPath']";
    return Process(command);
}
