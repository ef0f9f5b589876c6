// User-interface library: the plain window base of the exported classes.
#include "CfgLaunch.h"

CWnd::CWnd() = default;
CWnd::~CWnd() = default;
