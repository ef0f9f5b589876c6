// Script server: the class OrvaneConfigOutOfProc — one object per server
// process, running the Java script shell for its client (Create, Start,
// Process, GetOutput, Stop), with the connection-point container of its
// empty event interface, a site, and the external-connection hooks. Runs on
// the main thread's apartment; calls the process host and the TCF_ layer.
#ifndef ORV_CFGSVR_CONFIG_OBJECT_H
#define ORV_CFGSVR_CONFIG_OBJECT_H

#include <atomic>
#include <map>
#include <string>

#include "OrvaneConfigSvrOutOfProc.h"
#include "lifetime.h"
#include "ole_interfaces.h"
#include "tcf.h"

namespace cfgsvr {

// GetOutput's buffer: the shell is asked for at most one less at a time.
constexpr int kOutputBuffer = 1023;

class COrvaneConfigOutOfProc;

// The object's one connection point, for _IOrvaneConfigOutOfProcEvents; it
// lives inside the object and counts its references there.
class CEventsPoint final : public IConnectionPoint {
public:
    explicit CEventsPoint(COrvaneConfigOutOfProc &owner) : owner_(owner) {}
    ~CEventsPoint();
    CEventsPoint(const CEventsPoint &) = delete;
    CEventsPoint &operator=(const CEventsPoint &) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID *pIID) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer **ppCPC) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown *pUnkSink, DWORD *pdwCookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections **ppEnum) override;

    // Lets every sink go (the object's release).
    void UnadviseAll();

private:
    COrvaneConfigOutOfProc &owner_;
    std::map<DWORD, IUnknown *> sinks_;
    DWORD nextCookie_ = 1;
};

class COrvaneConfigOutOfProc final : public IOrvaneConfigOutOfProc,
                                     public IConnectionPointContainer,
                                     public IObjectWithSite,
                                     public IExternalConnection {
public:
    // Starts with one reference; counts itself among the live objects and
    // in the module lock.
    COrvaneConfigOutOfProc();
    COrvaneConfigOutOfProc(const COrvaneConfigOutOfProc &) = delete;
    COrvaneConfigOutOfProc &operator=(const COrvaneConfigOutOfProc &) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Create(BSTR bstrCurrentDir) override;
    HRESULT STDMETHODCALLTYPE GetOutput(short nStream, BSTR *pbstrOutput) override;
    HRESULT STDMETHODCALLTYPE Process(BSTR bstrScriptCommand) override;
    HRESULT STDMETHODCALLTYPE Start(BSTR bstrArgs) override;
    HRESULT STDMETHODCALLTYPE Stop() override;

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints **ppEnum) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP) override;

    // A null site runs the release steps (the shell stops, the object
    // counts itself out).
    HRESULT STDMETHODCALLTYPE SetSite(IUnknown *pUnkSite) override;
    HRESULT STDMETHODCALLTYPE GetSite(REFIID riid, void **ppvSite) override;

    // Passed on to the site's external connection when it has one; 0 always.
    DWORD STDMETHODCALLTYPE AddConnection(DWORD extconn, DWORD reserved) override;
    DWORD STDMETHODCALLTYPE ReleaseConnection(DWORD extconn, DWORD reserved, BOOL fLastReleaseCloses) override;

private:
    ~COrvaneConfigOutOfProc();
    // Stops the shell and counts the object out (once).
    void ReleaseSteps();

    std::atomic<ULONG> refs_{1};
    std::string workingDir_;
    TCF_Shell *shell_ = nullptr;
    IUnknown *site_ = nullptr;
    bool counted_ = true;
    CEventsPoint events_;
};

// The class factory of the server: single objects of the class;
// LockServer counts in the module lock.
using CConfigClassFactory = orvcom::ClassFactory<COrvaneConfigOutOfProc, ModuleLocks>;

}  // namespace cfgsvr

#endif
