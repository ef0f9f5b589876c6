// Script server: the process-wide state the objects share — the number of
// live objects and the one script host (TCF_Host) with the attributes it is
// made from — and the installation paths the host is found by. Main thread
// only.
#ifndef ORV_CFGSVR_PROCESS_HOST_H
#define ORV_CFGSVR_PROCESS_HOST_H

#include <string>

#include "orvcom.h"
#include "tcf.h"

namespace cfgsvr {

// The absolute path of the running executable, or "" when it is unknown.
std::string ExecutablePath();
// The installation root of an executable in `exeDir`: the folder six
// parent steps up, normalised by the file system; "" when it cannot be.
std::string InstallRootFor(const std::string &exeDir);
// The tools folder of this server's installation ("<root>/ynktools"), or ""
// when the root cannot be found.
std::string ToolsDirectory();

// The virtual machine option of the shell's time limit for the value of
// ORVCFG_TIME_LIMIT_VARIABLE: "-Dconfig.timeLimit=S" for a number of
// seconds above 0, else "" (no limit).
std::string TimeLimitOption(const char *seconds);

// The process's host, or null.
TCF_Host *CurrentHost();
// Makes the process's host over the tools folder (once; an existing host
// is kept). False when it cannot be made; the reason goes to the trace,
// and HostProblem says it in words.
bool EnsureHost();
// Why no host can be made here, for people: the installation root that
// cannot be found, or the Java virtual machine that is not in the tools
// folders (what was looked for and where), or the host's own error after
// a failed EnsureHost; "" when nothing is known to be wrong.
std::string HostProblem();

// Live objects: an object counts itself in once and out once; when the
// count falls to 0 the host is deleted, the layer stopped and the hook
// given here (if any) runs.
void CountObjectIn();
void CountObjectOut();
int LiveObjects();
void OnLastObjectGone(void (*hook)());

// Process's result for a shell status: 0 S_OK, 2..7 ORVCFG_E_STATUS2..7,
// anything else ORVCFG_E_PROCESS.
HRESULT ProcessResult(int status);

}  // namespace cfgsvr

#endif
