// Platform layer, internal: what the COM files share — the interface table,
// the thread state of CoInitializeEx, the server side's hooks into the
// message loop, and reading registry values.
#ifndef ORV_PLAT_COMIMPL_H
#define ORV_PLAT_COMIMPL_H

#include <string>

#include "orvcom.h"

namespace orvcom::impl {

struct InterfaceEntry {
    detail::ProxyFactoryFn proxy = nullptr;
    detail::StubFn stub = nullptr;
};
// The marshaling table's entry for `iid`; false when it has none.
bool findInterface(const IID &iid, InterfaceEntry &out);

// Whether the calling thread called CoInitializeEx (and not yet the last
// CoUninitialize).
bool threadInitialised();

// Server side: takes the connection a local-server process was started with
// (once per process); the thread that registers class objects serves it.
void takeOverConnection();
// For a harness that serves many connections in one process (the fuzz
// target of the frames): serves `fd`, one end of a connected socket, as the
// connection the process was started with, ready for a new activation.
// Call it on the serving thread once the previous connection has ended.
void adoptConnection(int fd);
// The connection the calling thread serves, or -1.
int servedConnection();
// Serves one request that has arrived on the connection.
void serveRequest();
// A class object registered in this process for `clsid`, with a reference.
IUnknown *registeredClassObject(const CLSID &clsid);

// The default value of HKEY_CLASSES_ROOT\<path>: ERROR_SUCCESS, else the
// registry's status (ERROR_FILE_NOT_FOUND for a missing key or text).
LONG readClassesValue(const std::string &path, std::string &out);
// What a failed class lookup gives: REGDB_E_READREGDB when the registry
// file itself cannot be used, else REGDB_E_CLASSNOTREG.
HRESULT classLookupFailure(LONG status);
// "CLSID\{...}" for a class.
std::string classKey(const CLSID &clsid);

// Activation of an in-process and of a local-server class.
HRESULT inprocClassObject(const CLSID &clsid, const std::string &library, REFIID riid, void **ppv);
HRESULT activateLocal(const CLSID &clsid, const std::string &command, REFIID riid, void **ppv);

}  // namespace orvcom::impl

#endif
