// Script server: the registry entries of the server (its application
// identifier, class, ProgIDs and type library) written by -RegServer and
// removed by -UnregServer, with the registrar's rules: a NoRemove key is
// never deleted, a ForceRemove key is deleted and made anew when
// registering and deleted whole when unregistering, any other key goes
// when it has no subkeys left (else only the values it was given go).
// Touches HKEY_CLASSES_ROOT only.
#ifndef ORV_CFGSVR_REGISTRATION_H
#define ORV_CFGSVR_REGISTRATION_H

#include <string>

#include "orvcom.h"

namespace cfgsvr {

// Writes the entries; `exePath` is the server's absolute path
// (LocalServer32). On failure `failedKey` names the key; when the registry
// file itself cannot be used the result is REGDB_E_READREGDB (or
// REGDB_E_WRITEREGDB when it cannot be written) and `problem` names the file
// and what is wrong with it, else the result is the registry's error as an
// HRESULT and `problem` is empty.
HRESULT RegisterServer(const std::string &exePath, std::string &failedKey, std::string &problem);
// Removes them.
HRESULT UnregisterServer(std::string &failedKey, std::string &problem);

// The command line's switch: the first token that follows a "-" or "/" in
// an argument and equals, ignoring case, "RegServer" or "UnregServer".
enum class Switch { Serve, Register, Unregister };
Switch FindSwitch(int argc, const char *const *argv);

}  // namespace cfgsvr

#endif
