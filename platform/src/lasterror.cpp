// Platform layer: the thread's last-error code (orvtypes.h).
#include "orvtypes.h"

namespace {
thread_local DWORD lastError = 0;
}

extern "C" {
DWORD GetLastError(void) { return lastError; }
void SetLastError(DWORD code) { lastError = code; }
}
