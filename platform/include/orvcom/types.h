/* Platform layer, COM subset: the Win32 types and result codes — HRESULT
 * and its codes, GUID with its comparisons, BSTR and the other text types,
 * IUnknown, IClassFactory, the class contexts and registration flags.
 * Declarations only; part of orvcom.h, which clients include. */
#ifndef ORV_COM_TYPES_H
#define ORV_COM_TYPES_H

#include <cstring>

#include "../orvtypes.h"

/* Gives COM code the fixed-width result type, identifiers and abstract interfaces that clients and
   servers must agree on bit for bit. A result is a signed 32-bit number whose top bit marks
   failure, so the success tests need only its sign. Classes and interfaces are named by 16-byte
   GUIDs compared as raw memory, and an object is reached through the virtual functions that begin
   with those of IUnknown. A class factory adds creation and locking to that base, and the function
   pointer types describe the entry points through which a loaded library is asked for one, or to
   register itself. */
typedef LONG HRESULT;
typedef LONG DISPID;
typedef char OLECHAR;
typedef OLECHAR *LPOLESTR;
typedef const OLECHAR *LPCOLESTR;
typedef OLECHAR *BSTR;
typedef short VARIANT_BOOL;
/* All sixteen bits are set, so this equals -1 and not TRUE (1); comparing a VARIANT_BOOL with TRUE
   fails even when it holds true. */
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

/* The fields take 4 + 2 + 2 + 8 = 16 bytes with no padding between them, which the bytewise
   comparison relies on. */
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID &REFGUID;
typedef const IID &REFIID;
typedef const CLSID &REFCLSID;

inline bool operator==(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool operator!=(const GUID &a, const GUID &b) { return !(a == b); }
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

/* ---- HRESULT ---- */
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
/* The parts are not masked: a code above 0xFFFF would run into the facility bits. MAKE_HRESULT(1,
   7, 5) gives 0x80070005, the value of E_ACCESSDENIED. */
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))
/* Zero stays S_OK and a value already negative as an HRESULT passes through unchanged; 126 (0x7E)
   becomes 0x8007007E. The argument is evaluated more than once, so it must have no side effects. */
#define HRESULT_FROM_WIN32(x) \
    ((HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)((((uint32_t)(x)) & 0x0000FFFFu) | 0x80070000u))

#define S_OK ((HRESULT)0)
/* Passes SUCCEEDED although it differs from S_OK, so a test for equality with S_OK treats it as a
   failure. */
#define S_FALSE ((HRESULT)1)
#define NOERROR S_OK
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_POINTER ((HRESULT)0x80004003u)
#define E_ABORT ((HRESULT)0x80004004u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFu)
#define E_ACCESSDENIED ((HRESULT)0x80070005u)
#define E_HANDLE ((HRESULT)0x80070006u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111u)
#define REGDB_E_READREGDB ((HRESULT)0x80040150u)
#define REGDB_E_WRITEREGDB ((HRESULT)0x80040151u)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154u)
#define SELFREG_E_TYPELIB ((HRESULT)0x80040200u)
#define SELFREG_E_CLASS ((HRESULT)0x80040201u)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0u)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3u)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8u)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9u)
#define CO_E_SERVER_EXEC_FAILURE ((HRESULT)0x80080005u)
#define RPC_E_INVALID_DATA ((HRESULT)0x8001000Fu)
#define RPC_E_SERVERFAULT ((HRESULT)0x80010105u)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106u)
#define RPC_E_DISCONNECTED ((HRESULT)0x80010108u)
#define RPC_E_TIMEOUT ((HRESULT)0x8001011Fu)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003u)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005u)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000Eu)

/* ---- interfaces ---- */
#define STDMETHODCALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
/* Exported entry points of an in-process server (DllGetClassObject, ...):
 * visible even from a library built with hidden symbols. */
#define STDAPI extern "C" __attribute__((visibility("default"))) HRESULT STDMETHODCALLTYPE

/* The declaration order fixes the virtual table slots, so methods must not be reordered or
   inserted. There is no virtual destructor: a holder gives up its pointer through Release, not
   delete. */
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown *LPUNKNOWN;

struct IClassFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *pUnkOuter, REFIID riid,
                                                     void **ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000,
                                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

/* Entry points an in-process server library exports. */
typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID, REFIID, void **);
typedef HRESULT (*LPFNCANUNLOADNOW)(void);
typedef HRESULT (*LPFNREGISTERSERVER)(void);

/* Class contexts, apartment models, class-object registration flags. */
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_HANDLER | CLSCTX_SERVER)
/* Being zero, this cannot be detected with a bit test; it is the absence of
   COINIT_APARTMENTTHREADED. */
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define REGCLS_MULTI_SEPARATE 2

#endif
