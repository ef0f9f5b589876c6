// Help registration control: self-registration of the library — its type
// library and COM class under HKEY_CLASSES_ROOT, then the families' help
// plug-ins — and the library's own path.
#ifndef ORVANEHELP_SELF_REGISTRATION_H
#define ORVANEHELP_SELF_REGISTRATION_H

#include <string>

#include "orvcom.h"

namespace orvanehelp {

// The absolute path of this library's file (normalised, links kept), or ""
// when the loader cannot say.
std::string ModulePath();

// The type library's keys: "TypeLib\{libid}\1.0" with its description,
// "0\win32" (the library's file), "FLAGS" and "HELPDIR".
bool RegisterTypeLibrary(const std::string &modulePath);
// Removes version 1.0, and the library's key when no other version is left.
// A type library that is not registered is no failure.
bool UnregisterTypeLibrary();

// The class's keys: "CLSID\{clsid}" with "InprocServer32" and "ProgID", and
// the ProgID's key with its "CLSID"; unregistering removes both.
bool RegisterMainCmdObjectClass(const std::string &modulePath);
bool UnregisterMainCmdObjectClass();

// DllRegisterServer (registerIt) and DllUnregisterServer: S_OK,
// SELFREG_E_TYPELIB when the type library step fails, SELFREG_E_CLASS when
// the class or a family's help plug-in fails.
HRESULT UpdateRegistry(bool registerIt);

}  // namespace orvanehelp

#endif
