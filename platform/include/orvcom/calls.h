/* Platform layer, COM subset: the calls — apartments (CoInitializeEx),
 * activation (CoCreateInstance, CoGetClassObject), the server side's class
 * objects, module lock count and client connection, task memory, GUID
 * text and BSTR. Declarations only (the library implements them); part of
 * orvcom.h, which clients include. */
#ifndef ORV_COM_CALLS_H
#define ORV_COM_CALLS_H

#include <cstddef>

#include "types.h"

extern "C" {

/* Counted per thread: S_OK for the first call, S_FALSE for the others,
 * RPC_E_CHANGED_MODE when the thread asked for the other model before.
 * Each successful call needs its CoUninitialize. The first call of a
 * process started as a local server takes over its connection. */
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize(void);

/* Makes an object of the class and asks it for riid (see orvcom.h). */
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, DWORD dwClsContext,
                         REFIID riid, LPVOID *ppv);
/* The class object of an in-process class (CLSCTX_INPROC_SERVER) or of a
 * class registered in this process with CoRegisterClassObject. */
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                         LPVOID *ppv);
/* Unloads the in-process libraries whose DllCanUnloadNow answers S_OK. */
void CoFreeUnusedLibraries(void);

/* Server side: offers pUnk (an IClassFactory) for activations of rclsid;
 * *lpdwRegister receives the cookie for CoRevokeClassObject. */
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown *pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister);
HRESULT CoRevokeClassObject(DWORD dwRegister);
/* The module lock count: each returns the count after the change (never
 * below 0). */
ULONG CoAddRefServerProcess(void);
ULONG CoReleaseServerProcess(void);
/* Our own, for a local server: its connection to its client as a new
 * descriptor of the caller's (close-on-exec; the caller closes it), so the
 * server can watch for the client hanging up; -1 when the process was not
 * started by COM activation or the client is already gone. Callable before
 * or after CoInitializeEx. */
int ORV_ComClientConnection(void);

LPVOID CoTaskMemAlloc(size_t cb);
void CoTaskMemFree(LPVOID pv);

/* GUID text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex when
 * written, either case when read. StringFromGUID2 returns the characters
 * written with the NUL (39), or 0 when cchMax is too small.
 * StringFromCLSID hands out a CoTaskMemAlloc text. A malformed text gives
 * CO_E_CLASSSTRING (IIDFromString: E_INVALIDARG) and a zero GUID. */
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR *lplpsz);
HRESULT StringFromIID(REFIID rclsid, LPOLESTR *lplpsz);
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID *pclsid);
HRESULT IIDFromString(LPCOLESTR lpsz, IID *lpiid);

/* BSTR: UTF-8 text behind a 4-byte length; SysStringLen counts bytes.
 * SysAllocString(null) is null; SysAllocString("") is an empty, non-null
 * BSTR. Null when memory runs out. SysFreeString(null) does nothing. */
BSTR SysAllocString(const OLECHAR *psz);
BSTR SysAllocStringLen(const OLECHAR *strIn, UINT ui);
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
int SysReAllocString(BSTR *pbstr, const OLECHAR *psz);
void SysFreeString(BSTR bstrString);
UINT SysStringLen(BSTR pbstr);
UINT SysStringByteLen(BSTR bstr);

}  // extern "C"

#endif
