// User-interface library: InitCfgLaunchDLL, the entry the host calls once
// after loading the library. Qt registers the resources compiled into the
// library when it is loaded, so there is nothing left to chain in; the call
// stays for hosts that make it.
#include "CfgLaunch.h"

extern "C" void InitCfgLaunchDLL(void) {}
