// Platform tests: the interfaces of the tests' own COM classes, written the
// way a component's interface header is: the declarations, the identifiers,
// and the proxy and stub entered in the marshaling table by including it.
#ifndef ORV_PLAT_TESTITF_H
#define ORV_PLAT_TESTITF_H

#include "orvcom.h"

// {6F1D3B70-51A2-4C55-9E1B-2D7A7C0F0A01}
inline constexpr CLSID CLSID_TestLocal = {0x6F1D3B70, 0x51A2, 0x4C55, {0x9E, 0x1B, 0x2D, 0x7A, 0x7C, 0x0F, 0x0A, 0x01}};
// {6F1D3B70-51A2-4C55-9E1B-2D7A7C0F0A02}
inline constexpr CLSID CLSID_TestInproc = {0x6F1D3B70, 0x51A2, 0x4C55, {0x9E, 0x1B, 0x2D, 0x7A, 0x7C, 0x0F, 0x0A, 0x02}};
// {6F1D3B70-51A2-4C55-9E1B-2D7A7C0F0A10}
inline constexpr IID IID_ITestEcho = {0x6F1D3B70, 0x51A2, 0x4C55, {0x9E, 0x1B, 0x2D, 0x7A, 0x7C, 0x0F, 0x0A, 0x10}};
// {6F1D3B70-51A2-4C55-9E1B-2D7A7C0F0A11}
inline constexpr IID IID_ITestOther = {0x6F1D3B70, 0x51A2, 0x4C55, {0x9E, 0x1B, 0x2D, 0x7A, 0x7C, 0x0F, 0x0A, 0x11}};

struct ITestEcho : IUnknown {
    // out = in (null stays null, empty stays empty); S_FALSE for a null in.
    virtual HRESULT STDMETHODCALLTYPE Echo(BSTR in, BSTR *out) = 0;
    // sum = a + b + c + d (as an integer).
    virtual HRESULT STDMETHODCALLTYPE Add(short a, int b, DWORD c, double d, int *sum) = 0;
    // Returns `hr` as it is.
    virtual HRESULT STDMETHODCALLTYPE Fail(int hr) = 0;
    // The serving process's id.
    virtual HRESULT STDMETHODCALLTYPE Pid(int *pid) = 0;
    // Sleeps `ms`, then S_OK.
    virtual HRESULT STDMETHODCALLTYPE Sleep(int ms) = 0;
    // Ends the serving process at once with `code`.
    virtual HRESULT STDMETHODCALLTYPE Exit(int code) = 0;
    // Throws a C++ exception.
    virtual HRESULT STDMETHODCALLTYPE Throw() = 0;
    // E_POINTER when out is null, else out = "set".
    virtual HRESULT STDMETHODCALLTYPE Fill(BSTR *out) = 0;
    // Writes a broken frame onto the connection before its answer.
    virtual HRESULT STDMETHODCALLTYPE Garble() = 0;
};

struct ITestOther : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Name(BSTR *out) = 0;
};

struct ITestEchoProxy final : orvcom::Proxy<ITestEcho> {
    using Proxy::Proxy;
    HRESULT STDMETHODCALLTYPE Echo(BSTR in, BSTR *out) override { return Invoke(1, in, out); }
    HRESULT STDMETHODCALLTYPE Add(short a, int b, DWORD c, double d, int *sum) override {
        return Invoke(2, a, b, c, d, sum);
    }
    HRESULT STDMETHODCALLTYPE Fail(int hr) override { return Invoke(3, hr); }
    HRESULT STDMETHODCALLTYPE Pid(int *pid) override { return Invoke(4, pid); }
    HRESULT STDMETHODCALLTYPE Sleep(int ms) override { return Invoke(5, ms); }
    HRESULT STDMETHODCALLTYPE Exit(int code) override { return Invoke(6, code); }
    HRESULT STDMETHODCALLTYPE Throw() override { return Invoke(7); }
    HRESULT STDMETHODCALLTYPE Fill(BSTR *out) override { return Invoke(8, out); }
    HRESULT STDMETHODCALLTYPE Garble() override { return Invoke(9); }
};

struct ITestOtherProxy final : orvcom::Proxy<ITestOther> {
    using Proxy::Proxy;
    HRESULT STDMETHODCALLTYPE Name(BSTR *out) override { return Invoke(1, out); }
};

inline const bool orvcomMarshal_ITestEcho = orvcom::RegisterInterface<
    ITestEcho, ITestEchoProxy, orvcom::Method<1, &ITestEcho::Echo>, orvcom::Method<2, &ITestEcho::Add>,
    orvcom::Method<3, &ITestEcho::Fail>, orvcom::Method<4, &ITestEcho::Pid>, orvcom::Method<5, &ITestEcho::Sleep>,
    orvcom::Method<6, &ITestEcho::Exit>, orvcom::Method<7, &ITestEcho::Throw>, orvcom::Method<8, &ITestEcho::Fill>,
    orvcom::Method<9, &ITestEcho::Garble>>(IID_ITestEcho);

inline const bool orvcomMarshal_ITestOther =
    orvcom::RegisterInterface<ITestOther, ITestOtherProxy, orvcom::Method<1, &ITestOther::Name>>(IID_ITestOther);

#endif
