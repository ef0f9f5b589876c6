/* User-interface library: CConfigSvrOutOfProc, the client of the script
 * server (class OrvaneConfigOutOfProc, reached through COM activation, one
 * server process per object). All instances of a process share one server
 * object: the first instance initialises COM for its thread, the last one
 * releases the object and uninitialises COM.
 *
 * `long` results are the server's 32-bit result codes as unsigned values
 * (0 success; 0xA0000503 no server object; 0xA0000504 a stream other than 1
 * or 2; 0x80004003 a null output; 0x80004005 a malformed environment
 * assignment; 0x8007000E out of memory; the server's own 0xA00005xx codes).
 * `int` results are non-zero on success. Included through CfgLaunch.h. */
#ifndef CFGLAUNCH_CONFIGSVROUTOFPROC_H
#define CFGLAUNCH_CONFIGSVROUTOFPROC_H

#include "../CfgLaunch.h"

class CFGLAUNCH_API CConfigSvrOutOfProc : public CWnd {
public:
    CConfigSvrOutOfProc();
    ~CConfigSvrOutOfProc() override;

    /* Makes the process's server object (two attempts, each failure followed
     * by a 5000 ms pause, under the wait cursor) and gives it `directory` as
     * working folder; does nothing and succeeds while more than one instance
     * is alive. ORVANE_CFGSVR_RETRY_MS may shorten the pause (tests). */
    int CreateConfigObject(CString directory);
    /* Starts the shell with `arguments` (split by the server). */
    int Start(CString arguments);
    /* Runs one script command. */
    long Process(CString command);
    /* Pending output of stream 1 (printed text) or 2 (errors), one call. */
    long GetOutput(short stream, CString *output);
    /* Ends the shell; succeeds when there is no server object. */
    int Stop();
    /* "NAME=VALUE" (split at the first "="): sends
     * environment['NAME']='VALUE'; with "\" and "'" escaped. */
    long SetEnvironmentVar(CString assignment);
    /* Puts `directory` (backslashes as "/") in front of the shell's
     * config.importPath. */
    long SetImportSearchPath(CString directory);
};

#endif
