// cfgsh: the meanings of result codes (result_text.h).
#include "result_text.h"

#include "OrvaneConfigSvrOutOfProc.h"
#include "orvreg.h"

namespace {

// Pairs result codes with fixed English texts and sorts out which codes mean the server can no
// longer be reached. ResultMeaning searches the table from the top and hands out the text of the
// first equal code; ConnectionLost compares against its own short list and does not use the table,
// so a new code for a lost connection has to be entered in both places.
struct Meaning {
    HRESULT hr;
    const char *text;
};

// The shell statuses behind 0xA0000509..0xA0000514 are those of our
// config.Shell (2..5) and of the script shell host (7).
const Meaning kMeanings[] = {
    {ORVCFG_E_PROCESS, "the shell failed on the command"},
    {ORVCFG_E_NOHOST, "no script host, or no started shell"},
    {ORVCFG_E_NOOBJECT, "no server object"},
    {ORVCFG_E_STREAM, "no such output stream"},
    {ORVCFG_E_CREATE, "the folder does not exist, or the script host (Java) cannot be created"},
    {ORVCFG_E_START, "the shell cannot be started, or a start argument (-f, -e) failed"},
    {ORVCFG_E_STARTED, "the shell is already started"},
    {ORVCFG_E_STATUS2, "shell status 2: the command does not compile"},
    {ORVCFG_E_STATUS3, "shell status 3: the command threw an error"},
    {ORVCFG_E_STATUS4, "shell status 4: the shell has ended"},
    {ORVCFG_E_STATUS5, "shell status 5: a file to run cannot be read"},
    {ORVCFG_E_STATUS6, "shell status 6: a statement is unfinished"},
    {ORVCFG_E_STATUS7, "shell status 7: the line cannot be passed to the shell"},
    {E_POINTER, "null pointer"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_NOINTERFACE, "the object does not offer the interface"},
    {REGDB_E_CLASSNOTREG, "the class is not registered; OrvaneConfigSvrOutOfProc -RegServer registers it"},
    {REGDB_E_READREGDB, "the registry cannot be read"},
    {CO_E_SERVER_EXEC_FAILURE, "the server program did not start or did not answer"},
    {CO_E_NOTINITIALIZED, "COM is not initialised"},
    {RPC_E_DISCONNECTED, "the server is gone"},
    {RPC_E_TIMEOUT, "the server did not answer in time"},
    {RPC_E_INVALID_DATA, "the server's answer is malformed"},
    {RPC_E_SERVERFAULT, "the server failed inside the call"},
};

}  // namespace

// The result is never null and points to a string literal, so the caller must not free it.
const char *ResultMeaning(HRESULT hr) {
    for (const Meaning &m : kMeanings)
        if (m.hr == hr) return m.text;
    // S_OK has no entry either, so callers should ask only about failures.
    return "unknown result";
}

std::string ResultExplained(HRESULT hr) {
    std::string text = ResultMeaning(hr);
    if (hr != REGDB_E_READREGDB) return text;
    // Ask the registry again, to say what is wrong with its file.
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    char problem[1024];
    if (ORV_RegFileProblem(rc, problem, sizeof problem) > 0) text += std::string(": ") + problem;
    return text;
}

// RPC_E_SERVERFAULT is left out on purpose of the rule: there the call failed, not the connection.
bool ConnectionLost(HRESULT hr) {
    return hr == RPC_E_DISCONNECTED || hr == RPC_E_TIMEOUT || hr == RPC_E_INVALID_DATA;
}
