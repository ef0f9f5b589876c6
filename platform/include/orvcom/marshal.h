/* Platform layer, COM subset: marshaling — how calls of an interface cross
 * between a client and its local server. Part of orvcom.h, which clients
 * include.
 *
 * Calls cross through a table of interfaces: for each IID a proxy factory
 * (client side) and a stub (server side). An interface header fills the
 * table itself through a C++17 inline variable initialised at start-up, so
 * that including the header in the client and in the server is all either
 * needs. Parameter types that cross: short (I2), int/LONG (I4),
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
 * gives RPC_E_SERVERFAULT. IUnknown is in the table from the start. */
#ifndef ORV_COM_MARSHAL_H
#define ORV_COM_MARSHAL_H

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "calls.h"
#include "types.h"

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

}  // namespace orvcom

#endif
