// Script server: the process-wide host and the installation paths
// (process_host.h). Calls the script shell host layer (tcf.h) only.
#include "process_host.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "OrvaneConfigSvrOutOfProc.h"
#include "orvlayout.h"

namespace cfgsvr {

namespace {

constexpr const char kToolsFolder[] = "/" ORV_LAYOUT_YNKTOOLS;
constexpr const char kShelfJava[] = "/" ORV_LAYOUT_TOOLS_SHELF_JAVA;

// The strings own the characters that the pointer arrays refer to, so a string may change only
// while no host exists, and its array entries must then be set again.
struct HostState {
    TCF_Host *host = nullptr;
    std::string timeLimitOption;  // "-Dconfig.timeLimit=S", or ""
    // The list ends at the first null: slot 1 stays null as the terminator, and with no time limit
    // slot 0 is null too, so the list is empty.
    const char *options[2] = {nullptr, nullptr};
    bool layerStarted = false;
    int liveObjects = 0;
    void (*lastObjectGone)() = nullptr;
    // What the attributes point to, kept as long as the host may read them.
    std::string toolsDir;
    std::string shelfDir;
    const char *dirs[3] = {nullptr, nullptr, nullptr};
    const char *lastError = nullptr;  // of the last TCF_create that failed
};

HostState &state() {
    static HostState s;
    return s;
}

const char *const kJars[] = {"js.jar", "config.jar", nullptr};

}  // namespace

std::string ExecutablePath() {
    char *path = ::realpath("/proc/self/exe", nullptr);
    if (path == nullptr) return "";
    std::string result = path;
    std::free(path);
    return result;
}

std::string InstallRootFor(const std::string &exeDir) {
    if (exeDir.empty()) return "";
    char *root = ::realpath((exeDir + "/" ORV_LAYOUT_UP_TO_ROOT).c_str(), nullptr);
    if (root == nullptr) return "";
    std::string result = root;
    std::free(root);
    return result;
}

std::string ToolsDirectory() {
    std::string exe = ExecutablePath();
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return "";
    // For "/server" the last slash is at 0 and the substring would be empty, which InstallRootFor
    // refuses, so the folder is given as "/".
    std::string root = InstallRootFor(slash == 0 ? "/" : exe.substr(0, slash));
    if (root.empty()) return "";
    return (root == "/" ? "" : root) + kToolsFolder;
}

std::string TimeLimitOption(const char *seconds) {
    if (seconds == nullptr || *seconds == '\0') return "";
    char *end = nullptr;
    errno = 0;
    double value = std::strtod(seconds, &end);
    // `end` must reach the terminator, so "30" gives "-Dconfig.timeLimit=30" while "30s" gives no
    // option. An overflowing number sets errno, and "inf" or "nan" parses but fails the finite
    // test.
    if (*end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0) return "";
    char option[64];
    std::snprintf(option, sizeof option, "-Dconfig.timeLimit=%g", value);
    return option;
}

TCF_Host *CurrentHost() { return state().host; }

bool EnsureHost() {
    HostState &s = state();
    if (s.host != nullptr) return true;
    // The early return above means these strings are reassigned only when no host is reading them.
    s.toolsDir = ToolsDirectory();
    if (s.toolsDir.empty()) return false;
    s.shelfDir = s.toolsDir + kShelfJava;
    s.dirs[0] = s.toolsDir.c_str();
    s.dirs[1] = s.shelfDir.c_str();
    TCF_Attrs attrs = TCF_ATTRS;
    attrs.dirs = s.dirs;
    attrs.jars = kJars;
    s.timeLimitOption = TimeLimitOption(std::getenv(ORVCFG_TIME_LIMIT_VARIABLE));
    s.options[0] = s.timeLimitOption.empty() ? nullptr : s.timeLimitOption.c_str();
    attrs.options = s.options;
    attrs.rootDir = s.toolsDir.c_str();
    // The layer has its own flag because a failed TCF_create leaves it started; the next attempt
    // then skips TCF_init, and CountObjectOut stops the layer even if no host was made.
    if (!s.layerStarted) {
        TCF_init();
        s.layerStarted = true;
    }
    s.host = TCF_create(nullptr, &attrs, &s.lastError);
    return s.host != nullptr;
}

// Works out the paths afresh, so it can be asked before EnsureHost. One readable library in either
// folder ends the search, and the answer is then the stored creation error, or "" if there is
// none.
std::string HostProblem() {
    std::string exe = ExecutablePath();
    std::string tools = ToolsDirectory();
    if (tools.empty())
        return "the installation root, six folders above " + exe.substr(0, exe.rfind('/') + 1) +
               ", cannot be found";
    const std::string folders[] = {tools, tools + kShelfJava};
    std::string looked;
    for (const char *const *library = TCF_vmLibraries(); *library != nullptr; library++) {
        for (const std::string &folder : folders)
            if (::access((folder + "/" + *library).c_str(), R_OK) == 0) {
                const char *error = state().lastError;
                return error ? std::string("the script host (Java) cannot be created: ") + error : "";
            }
        looked += (looked.empty() ? "" : ", ") + std::string(*library);
    }
    return "no Java virtual machine was found: looked for " + looked + " in " + folders[0] + " and " + folders[1];
}

void CountObjectIn() { state().liveObjects++; }

// The host goes before the layer it runs on, and the hook comes last, when both are already
// cleared. Resetting the pointer and the flag lets a later EnsureHost start again from the
// beginning.
void CountObjectOut() {
    HostState &s = state();
    if (s.liveObjects > 0) s.liveObjects--;
    if (s.liveObjects > 0) return;
    if (s.host != nullptr) {
        TCF_delete(s.host);
        s.host = nullptr;
    }
    if (s.layerStarted) {
        TCF_exit();
        s.layerStarted = false;
    }
    if (s.lastObjectGone) s.lastObjectGone();
}

int LiveObjects() { return state().liveObjects; }

void OnLastObjectGone(void (*hook)()) { state().lastObjectGone = hook; }

HRESULT ProcessResult(int status) {
    static const HRESULT kByStatus[] = {ORVCFG_E_STATUS2, ORVCFG_E_STATUS3, ORVCFG_E_STATUS4,
                                        ORVCFG_E_STATUS5, ORVCFG_E_STATUS6, ORVCFG_E_STATUS7};
    if (status == 0) return S_OK;
    // The table starts at status 2, so status 5 reads entry 3, ORVCFG_E_STATUS5. Status 1,
    // negative values and values above 7 get the general error.
    if (status >= 2 && status <= 7) return kByStatus[status - 2];
    return ORVCFG_E_PROCESS;
}

}  // namespace cfgsvr
