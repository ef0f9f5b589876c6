/* User-interface library: CWnd, the plain base of the exported classes that
 * the original framework made windows. None of them is ever shown; the base
 * only gives them a common type and a virtual destructor. Dialogs are Qt
 * widgets of their own. Included through CfgLaunch.h. */
#ifndef CFGLAUNCH_WND_H
#define CFGLAUNCH_WND_H

#include "../CfgLaunch.h"

class CFGLAUNCH_API CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd &) = delete;
    CWnd &operator=(const CWnd &) = delete;
};

#endif
