/* Platform layer: the COM subset of the tool set (C++ only).
 *
 * What is here, with the Windows names and call shapes:
 *  - HRESULT and its codes, GUID with its "{XXXXXXXX-XXXX-XXXX-XXXX-
 *    XXXXXXXXXXXX}" text form, BSTR (UTF-8 text with a length prefix; a null
 *    BSTR and an empty one stay different), IUnknown, IClassFactory;
 *  - CoInitializeEx / CoUninitialize, counted per thread; CoCreateInstance
 *    and CoGetClassObject, which look the class up in the registry
 *    (orvreg.h) under HKEY_CLASSES_ROOT\CLSID\{...}:
 *      InprocServer32 (default value: absolute path of a .so) is loaded with
 *        dlopen and asked through its DllGetClassObject;
 *      LocalServer32 (default value: the program's path; a path in double
 *        quotes may be followed by arguments) is started for every
 *        activation with posix_spawn (no shell), as a child of the caller
 *        with the caller's environment, the argument "-Embedding" and one end
 *        of a connected Unix socket pair; the caller gets a proxy whose calls
 *        travel as frames (DISPID, arguments) and come back as HRESULT and
 *        results. The server is reaped (waitpid) once it ends.
 *  - the server side: CoRegisterClassObject (REGCLS_SINGLEUSE: the class
 *    object serves one activation), the module lock count
 *    (CoAddRefServerProcess / CoReleaseServerProcess), and a thread message
 *    queue with GetMessageA / PostThreadMessageA / PostQuitMessage /
 *    DispatchMessageA. GetMessageA on the thread that registered the class
 *    objects also serves the incoming activation and calls, one at a time
 *    (a single-threaded apartment). See "A local server" below.
 *
 * Failures, each with the out pointer null:
 *  REGDB_E_CLASSNOTREG       no InprocServer32 / LocalServer32 for the class
 *                            in the contexts asked for
 *  REGDB_E_READREGDB         the registry file cannot be used (damaged, a
 *                            folder, another database, locked...);
 *                            ORV_RegFileProblem (orvreg.h) on the status of
 *                            a registry call says what is wrong with it
 *  CO_E_SERVER_EXEC_FAILURE  the server program is missing or not
 *                            executable, exits without answering, does not
 *                            answer within 30 s, or does not serve the class
 *  CO_E_DLLNOTFOUND / CO_E_ERRORINDLL  the library is missing or not an
 *                            absolute path / does not load or lacks
 *                            DllGetClassObject
 *  E_NOINTERFACE             the object, or the marshaling table, has no
 *                            such interface
 *  CO_E_NOTINITIALIZED       the thread did not call CoInitializeEx
 * A call through a proxy gives RPC_E_DISCONNECTED when the server is gone
 * (killed, or it closed the connection), RPC_E_TIMEOUT when the server does
 * not answer within the call limit, RPC_E_INVALID_DATA for a malformed
 * answer; after any of these the proxy stays disconnected.
 *
 * Limits (bounded waits, so a stuck peer cannot hang its caller forever):
 *  activation         30 s   (ORVANE_COM_START_TIMEOUT_MS overrides)
 *  one call           300 s  (ORVANE_COM_CALL_TIMEOUT_MS overrides): a
 *                            script may run long, a dead peer is seen at once
 *  rest of a frame    10 s   once its first byte has arrived
 *  frame size         64 MiB larger frames are refused as malformed
 *
 * Lifetime. The last Release of every proxy of an object sends the release
 * to the server, which drops its references there (the object's final
 * Release runs in the server), then closes the connection. A client that
 * dies closes the socket, which the server takes as that last Release, so a
 * server that ends when its lock count falls to 0 never outlives its client
 * for long. A server whose client goes away before asking for any object
 * gets WM_QUIT posted to its serving thread.
 *
 * Marshaling. Calls cross through a table of interfaces: for each IID a
 * proxy factory (client side) and a stub (server side). An interface header
 * fills the table itself through a C++17 inline variable initialised at
 * start-up, so that including the header in the client and in the server is
 * all either needs. Parameter types that cross: short (I2), int/LONG (I4),
 * DWORD/ULONG (UI4), double (R8), BSTR ([in]: its text up to the first NUL,
 * null kept apart from empty), and pointers to each of these as [out]
 * parameters (a null out pointer reaches the server as null; an [out] BSTR
 * handed back belongs to the caller, who frees it with SysFreeString).
 * Example, for  struct IFoo : IUnknown { virtual HRESULT Put(BSTR) = 0;
 *                                        virtual HRESULT Get(short, BSTR *) = 0; };
 *
 *   struct IFooProxy final : orvcom::Proxy<IFoo> {
 *       using Proxy::Proxy;
 *       HRESULT Put(BSTR text) override { return Invoke(1, text); }
 *       HRESULT Get(short n, BSTR *out) override { return Invoke(2, n, out); }
 *   };
 *   inline const bool orvcomMarshal_IFoo = orvcom::RegisterInterface<
 *       IFoo, IFooProxy, orvcom::Method<1, &IFoo::Put>,
 *       orvcom::Method<2, &IFoo::Get>>(IID_IFoo);
 *
 * The DISPIDs tie the two sides; the stub checks the number and types of
 * the arguments that arrive (DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH,
 * DISP_E_MEMBERNOTFOUND for an unknown DISPID) and a method that throws
 * gives RPC_E_SERVERFAULT. IUnknown is in the table from the start.
 *
 * A local server, in outline:
 *   int main(int argc, char **argv) {        // started with -Embedding
 *       CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
 *       static orvcom::ClassFactory<CFoo> factory;
 *       DWORD cookie;
 *       CoRegisterClassObject(CLSID_Foo, &factory, CLSCTX_LOCAL_SERVER,
 *                             REGCLS_SINGLEUSE, &cookie);
 *       MSG msg;
 *       while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
 *       CoRevokeClassObject(cookie);
 *       CoUninitialize();
 *   }
 * The object's constructor calls CoAddRefServerProcess and its destructor
 * CoReleaseServerProcess; when that gives 0 the server posts WM_QUIT to its
 * main thread, at once (PostQuitMessage) or later from a monitor thread
 * (PostThreadMessageA with the main thread's GetCurrentThreadId()). */
#ifndef ORV_COM_H
#define ORV_COM_H

#ifndef __cplusplus
#error "orvcom.h is a C++ header"
#endif

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "orvtypes.h"

typedef LONG HRESULT;
typedef LONG DISPID;
typedef char OLECHAR;
typedef OLECHAR *LPOLESTR;
typedef const OLECHAR *LPCOLESTR;
typedef OLECHAR *BSTR;
typedef short VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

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
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))
#define HRESULT_FROM_WIN32(x) \
    ((HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)((((uint32_t)(x)) & 0x0000FFFFu) | 0x80070000u))

#define S_OK ((HRESULT)0)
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
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define REGCLS_MULTI_SEPARATE 2

/* ---- thread message queue ---- */
typedef struct HWND__ *HWND;
typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;
#define WM_NULL 0x0000
#define WM_QUIT 0x0012
#define WM_USER 0x0400

extern "C" {

/* Counted per thread: S_OK for the first call, S_FALSE for the others,
 * RPC_E_CHANGED_MODE when the thread asked for the other model before.
 * Each successful call needs its CoUninitialize. The first call of a
 * process started as a local server takes over its connection. */
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize(void);

/* Makes an object of the class and asks it for riid (see above). */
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

/* The calling thread's identifier (its Linux thread id). */
DWORD GetCurrentThreadId(void);
/* Queues a message for a thread that has a queue (a thread gets one with
 * CoInitializeEx or its first GetMessageA, and loses it, with its unread
 * messages, at its last CoUninitialize or when it ends); FALSE with
 * ERROR_INVALID_THREAD_ID otherwise. Safe from any thread. */
BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int nExitCode);
/* Waits for the next queued message, serving incoming COM requests while it
 * waits when this thread registered class objects. 0 for WM_QUIT, -1 on
 * error, else non-zero. hWnd and the filters are ignored. */
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL TranslateMessage(const MSG *lpMsg);
LRESULT DispatchMessageA(const MSG *lpMsg);

}  // extern "C"

#define GetMessage GetMessageA
#define PostThreadMessage PostThreadMessageA
#define DispatchMessage DispatchMessageA

/* ---- marshaling ---- */
namespace orvcom {

class Channel;  // one connection to a server object (inside the library)

/* The bytes of a call's arguments or results. Reading past the end marks
 * the buffer bad instead of reading on. */
class Buffer {
public:
    void putBytes(const void *p, size_t n) { bytes_.append(static_cast<const char *>(p), n); }
    template <class T> void put(T v) {
        static_assert(std::is_trivially_copyable_v<T>);
        putBytes(&v, sizeof v);
    }
    bool getBytes(void *p, size_t n) {
        if (!ok_ || n > bytes_.size() - pos_) return ok_ = false;
        std::memcpy(p, bytes_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    template <class T> bool get(T &v) { return getBytes(&v, sizeof v); }
    /* A text: 0 for null, or 1, its length and its bytes. */
    void putText(const char *text) {
        put<uint8_t>(text ? 1 : 0);
        if (!text) return;
        uint32_t n = static_cast<uint32_t>(std::strlen(text));
        put(n);
        putBytes(text, n);
    }
    /* Reads a text into a new BSTR (null stays null); false when malformed
     * or memory runs out. */
    bool getText(BSTR &out) {
        out = nullptr;
        uint8_t present = 0;
        uint32_t n = 0;
        if (!get(present) || present > 1) return ok_ = false;
        if (!present) return true;
        if (!get(n) || n > bytes_.size() - pos_) return ok_ = false;
        out = SysAllocStringLen(bytes_.data() + pos_, n);
        if (!out) return ok_ = false;
        pos_ += n;
        return true;
    }
    bool atEnd() const { return ok_ && pos_ == bytes_.size(); }
    bool ok() const { return ok_; }
    std::string &bytes() { return bytes_; }
    void rewind() { pos_ = 0; ok_ = true; }

private:
    std::string bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

namespace detail {

/* How one parameter type crosses. Tags: lower case for [in] values, upper
 * case for [out] pointers. */
template <class T, char Tag> struct ValueSlot {
    using Storage = T;
    static constexpr bool out = false;
    static void request(Buffer &b, T v) { b.put<char>(Tag); b.put(v); }
    static void clear(T) {}
    static bool answer(Buffer &, T) { return true; }
    static void discard(T) {}
    static HRESULT receive(Buffer &b, Storage &s) {
        char tag = 0;
        if (!b.get(tag)) return RPC_E_INVALID_DATA;
        if (tag != Tag) return DISP_E_TYPEMISMATCH;
        return b.get(s) ? S_OK : RPC_E_INVALID_DATA;
    }
    static T arg(Storage &s) { return s; }
    static void reply(Buffer &, Storage &) {}
    static void release(Storage &) {}
};

struct TextSlot {
    using Storage = BSTR;
    static constexpr bool out = false;
    static void request(Buffer &b, const char *v) { b.put<char>('s'); b.putText(v); }
    static void clear(const char *) {}
    static bool answer(Buffer &, const char *) { return true; }
    static void discard(const char *) {}
    static HRESULT receive(Buffer &b, Storage &s) {
        char tag = 0;
        if (!b.get(tag)) return RPC_E_INVALID_DATA;
        if (tag != 's') return DISP_E_TYPEMISMATCH;
        return b.getText(s) ? S_OK : RPC_E_INVALID_DATA;
    }
    static BSTR arg(Storage &s) { return s; }
    static void reply(Buffer &, Storage &) {}
    static void release(Storage &s) { SysFreeString(s); s = nullptr; }
};

template <class T, char Tag> struct OutSlot {
    struct Storage {
        T value{};
        bool isNull = true;
    };
    static constexpr bool out = true;
    static void request(Buffer &b, T *p) { b.put<char>(Tag); b.put<uint8_t>(p ? 0 : 1); }
    static void clear(T *p) { if (p) *p = T{}; }
    static bool answer(Buffer &b, T *p) {
        char tag = 0;
        T v{};
        if (!b.get(tag) || tag != Tag || !b.get(v)) return false;
        if (p) *p = v;
        return true;
    }
    static void discard(T *p) { if (p) *p = T{}; }
    static HRESULT receive(Buffer &b, Storage &s) {
        char tag = 0;
        uint8_t isNull = 0;
        if (!b.get(tag)) return RPC_E_INVALID_DATA;
        if (tag != Tag) return DISP_E_TYPEMISMATCH;
        if (!b.get(isNull) || isNull > 1) return RPC_E_INVALID_DATA;
        s.isNull = isNull != 0;
        return S_OK;
    }
    static T *arg(Storage &s) { return s.isNull ? nullptr : &s.value; }
    static void reply(Buffer &b, Storage &s) { b.put<char>(Tag); b.put(s.value); }
    static void release(Storage &) {}
};

struct OutTextSlot {
    struct Storage {
        BSTR value = nullptr;
        bool isNull = true;
    };
    static constexpr bool out = true;
    static void request(Buffer &b, BSTR *p) { b.put<char>('S'); b.put<uint8_t>(p ? 0 : 1); }
    static void clear(BSTR *p) { if (p) *p = nullptr; }
    static bool answer(Buffer &b, BSTR *p) {
        char tag = 0;
        BSTR v = nullptr;
        if (!b.get(tag) || tag != 'S' || !b.getText(v)) return false;
        if (p) *p = v;
        else SysFreeString(v);
        return true;
    }
    static void discard(BSTR *p) {
        if (p) { SysFreeString(*p); *p = nullptr; }
    }
    static HRESULT receive(Buffer &b, Storage &s) {
        char tag = 0;
        uint8_t isNull = 0;
        if (!b.get(tag)) return RPC_E_INVALID_DATA;
        if (tag != 'S') return DISP_E_TYPEMISMATCH;
        if (!b.get(isNull) || isNull > 1) return RPC_E_INVALID_DATA;
        s.isNull = isNull != 0;
        return S_OK;
    }
    static BSTR *arg(Storage &s) { return s.isNull ? nullptr : &s.value; }
    static void reply(Buffer &b, Storage &s) { b.put<char>('S'); b.putText(s.value); }
    static void release(Storage &s) { SysFreeString(s.value); s.value = nullptr; }
};

template <class T> struct Slot {
    static_assert(sizeof(T) == 0,
                  "this parameter type does not cross: use short, int/LONG, DWORD, double, "
                  "BSTR or a pointer to one of them");
};
template <> struct Slot<int16_t> : ValueSlot<int16_t, 'h'> {};
template <> struct Slot<int32_t> : ValueSlot<int32_t, 'i'> {};
template <> struct Slot<uint32_t> : ValueSlot<uint32_t, 'u'> {};
template <> struct Slot<double> : ValueSlot<double, 'd'> {};
template <> struct Slot<BSTR> : TextSlot {};
template <> struct Slot<const char *> : TextSlot {};
template <> struct Slot<int16_t *> : OutSlot<int16_t, 'H'> {};
template <> struct Slot<int32_t *> : OutSlot<int32_t, 'I'> {};
template <> struct Slot<uint32_t *> : OutSlot<uint32_t, 'U'> {};
template <> struct Slot<double *> : OutSlot<double, 'D'> {};
template <> struct Slot<BSTR *> : OutTextSlot {};

template <class M> struct Invoker;
template <class I, class... A> struct Invoker<HRESULT (I::*)(A...)> {
    using Interface = I;
    template <auto PM, size_t... N>
    static HRESULT run(I *obj, Buffer &args, Buffer &results,
                       std::tuple<typename Slot<A>::Storage...> &st, std::index_sequence<N...>) {
        HRESULT bad = S_OK;
        ((bad == S_OK ? (void)(bad = Slot<A>::receive(args, std::get<N>(st))) : (void)0), ...);
        if (bad == S_OK && !args.atEnd()) bad = DISP_E_BADPARAMCOUNT;
        if (bad != S_OK) {
            (Slot<A>::release(std::get<N>(st)), ...);
            return bad;
        }
        HRESULT hr;
        try {
            hr = (obj->*PM)(Slot<A>::arg(std::get<N>(st))...);
        } catch (...) {
            (Slot<A>::release(std::get<N>(st)), ...);
            throw;
        }
        (Slot<A>::reply(results, std::get<N>(st)), ...);
        (Slot<A>::release(std::get<N>(st)), ...);
        return hr;
    }
    template <auto PM> static HRESULT call(void *itf, Buffer &args, Buffer &results) {
        uint16_t count = 0;
        if (!args.get(count)) return RPC_E_INVALID_DATA;
        if (count != sizeof...(A)) return DISP_E_BADPARAMCOUNT;
        std::tuple<typename Slot<A>::Storage...> st;
        return run<PM>(static_cast<I *>(itf), args, results, st, std::index_sequence_for<A...>{});
    }
};

/* The server side of one interface: runs the method of `dispid` on `itf`. */
typedef HRESULT (*StubFn)(void *itf, DISPID dispid, Buffer &args, Buffer &results);
/* The client side: a new proxy (one reference) speaking over `channel`. */
typedef void *(*ProxyFactoryFn)(Channel *channel, const IID &iid);

bool registerInterface(const IID &iid, ProxyFactoryFn proxy, StubFn stub);

}  // namespace detail

/* One method of an interface, the DISPID its calls carry and the member
 * function that serves them. */
template <DISPID Id, auto PM> struct Method {
    static constexpr DISPID dispid = Id;
    using Interface = typename detail::Invoker<decltype(PM)>::Interface;
    static HRESULT call(void *itf, Buffer &args, Buffer &results) {
        return detail::Invoker<decltype(PM)>::template call<PM>(itf, args, results);
    }
};

/* What every proxy shares: its reference count and its channel. `self` is
 * the proxy as a pointer to its interface. */
class ProxyCore {
public:
    ProxyCore(Channel *channel, const IID &iid, void *self);
    ~ProxyCore();
    ProxyCore(const ProxyCore &) = delete;
    ProxyCore &operator=(const ProxyCore &) = delete;
    HRESULT queryInterface(REFIID riid, void **ppv);
    ULONG addRef();
    /* 0 when this was the last reference: the proxy then deletes itself. */
    ULONG release();
    /* Sends one call and waits for its answer. `answered` is false when no
     * answer came (the result is then the transport's failure). */
    HRESULT call(DISPID dispid, Buffer &request, Buffer &reply, bool &answered);

private:
    Channel *channel_;
    IID iid_;
    void *self_;
    std::atomic<ULONG> refs_{1};
};

/* Base of every proxy: IUnknown is done; a derived class writes each
 * method of I as one Invoke. */
template <class I> class Proxy : public I {
public:
    Proxy(Channel *channel, const IID &iid) : core_(channel, iid, static_cast<I *>(this)) {}
    virtual ~Proxy() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        return core_.queryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return core_.addRef(); }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = core_.release();
        if (left == 0) delete this;
        return left;
    }

protected:
    template <class... A> HRESULT Invoke(DISPID dispid, A... args) {
        Buffer request;
        request.put<uint16_t>(sizeof...(A));
        (detail::Slot<A>::request(request, args), ...);
        (detail::Slot<A>::clear(args), ...);
        Buffer reply;
        bool answered = false;
        HRESULT hr = core_.call(dispid, request, reply, answered);
        if (!answered) return hr;
        bool ok = true;
        ((ok = ok && detail::Slot<A>::answer(reply, args)), ...);
        if (!ok || !reply.atEnd()) {
            (detail::Slot<A>::discard(args), ...);
            return RPC_E_INVALID_DATA;
        }
        return hr;
    }

private:
    ProxyCore core_;
};

namespace detail {
template <class P, class I> void *makeProxy(Channel *channel, const IID &iid) {
    P *p = new (std::nothrow) P(channel, iid);
    return p ? static_cast<void *>(static_cast<I *>(p)) : nullptr;
}
template <class... M> HRESULT stubFor(void *itf, DISPID dispid, Buffer &args, Buffer &results) {
    (void)itf, (void)dispid, (void)args, (void)results;  // an interface without methods uses none
    HRESULT hr = DISP_E_MEMBERNOTFOUND;
    ((M::dispid == dispid ? (void)(hr = M::call(itf, args, results)) : (void)0), ...);
    return hr;
}
}  // namespace detail

/* Enters interface I in the marshaling table: P is its proxy class (derived
 * from Proxy<I>), M... its methods. Returns true; meant to initialise an
 * inline variable in the interface's header. */
template <class I, class P, class... M> bool RegisterInterface(const IID &iid) {
    static_assert(std::is_base_of_v<Proxy<I>, P>, "the proxy class must derive from Proxy<I>");
    static_assert((std::is_same_v<typename M::Interface, I> && ...),
                  "every method must be a member of the interface");
    return detail::registerInterface(iid, &detail::makeProxy<P, I>, &detail::stubFor<M...>);
}

/* A class factory for a class T with a default constructor whose objects
 * start with one reference (ready for QueryInterface then Release).
 * LockServer counts in the module lock count. */
template <class T> class ClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static lifetime
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        T *object = new (std::nothrow) T();
        if (!object) return E_OUTOFMEMORY;
        HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) CoAddRefServerProcess();
        else CoReleaseServerProcess();
        return S_OK;
    }
};

}  // namespace orvcom

#endif
