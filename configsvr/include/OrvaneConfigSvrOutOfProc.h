/* Script server: the interface of the class OrvaneConfigOutOfProc, served by
 * the local server OrvaneConfigSvrOutOfProc, as its type library describes
 * it — identifiers, the interface, the empty event interface, the client
 * proxy and server stub (entered in orvcom.h's marshaling table by
 * including this header), and the server's result codes.
 *
 * A client needs only this header, orvcom.h and liborvplat.a:
 *   IOrvaneConfigOutOfProc *p = nullptr;
 *   CoCreateInstance(CLSID_OrvaneConfigOutOfProc, nullptr, CLSCTX_LOCAL_SERVER,
 *                    IID_IOrvaneConfigOutOfProc, (void **)&p);
 *   p->Create(dir); p->Start(args); p->Process(line); p->GetOutput(1, &text);
 *   p->Stop(); p->Release();
 * Texts are BSTRs the caller allocates and frees (SysAllocString,
 * SysFreeString); an [out] BSTR belongs to the caller. */
#ifndef ORV_CONFIGSVR_OUTOFPROC_H
#define ORV_CONFIGSVR_OUTOFPROC_H

#include "orvcom.h"

/* ---- identifiers ---- */

/* Type library ORVANECONFIGSVROUTOFPROCLib 1.0,
 * {BD0A2C8B-62D5-11D6-AE74-00B0D0A149FA} */
inline constexpr GUID LIBID_ORVANECONFIGSVROUTOFPROCLib = {
    0xBD0A2C8B, 0x62D5, 0x11D6, {0xAE, 0x74, 0x00, 0xB0, 0xD0, 0xA1, 0x49, 0xFA}};
/* Application identifier, {BD0A2C8C-62D5-11D6-AE74-00B0D0A149FA} */
inline constexpr GUID APPID_OrvaneConfigSvrOutOfProc = {
    0xBD0A2C8C, 0x62D5, 0x11D6, {0xAE, 0x74, 0x00, 0xB0, 0xD0, 0xA1, 0x49, 0xFA}};
/* Class OrvaneConfigOutOfProc, {BD0A2C98-62D5-11D6-AE74-00B0D0A149FA} */
inline constexpr CLSID CLSID_OrvaneConfigOutOfProc = {
    0xBD0A2C98, 0x62D5, 0x11D6, {0xAE, 0x74, 0x00, 0xB0, 0xD0, 0xA1, 0x49, 0xFA}};
/* Interface IOrvaneConfigOutOfProc, {BD0A2C97-62D5-11D6-AE74-00B0D0A149FA} */
inline constexpr IID IID_IOrvaneConfigOutOfProc = {
    0xBD0A2C97, 0x62D5, 0x11D6, {0xAE, 0x74, 0x00, 0xB0, 0xD0, 0xA1, 0x49, 0xFA}};
/* Event interface _IOrvaneConfigOutOfProcEvents (the class's default source),
 * {BD0A2C99-62D5-11D6-AE74-00B0D0A149FA} */
inline constexpr IID DIID__IOrvaneConfigOutOfProcEvents = {
    0xBD0A2C99, 0x62D5, 0x11D6, {0xAE, 0x74, 0x00, 0xB0, 0xD0, 0xA1, 0x49, 0xFA}};

/* ---- interfaces ---- */

struct IOrvaneConfigOutOfProc : IUnknown {
    /* DISPID 5. Sets the working directory; the first Create of the process
     * creates its script host (the Java virtual machine). */
    virtual HRESULT STDMETHODCALLTYPE Create(BSTR bstrCurrentDir) = 0;
    /* DISPID 1. Pending output of stream 1 (printed text) or 2 (error
     * reports), at most 1022 bytes a call; "" when there is none. */
    virtual HRESULT STDMETHODCALLTYPE GetOutput(short nStream, BSTR *pbstrOutput) = 0;
    /* DISPID 3. Runs one script line in the working directory. */
    virtual HRESULT STDMETHODCALLTYPE Process(BSTR bstrScriptCommand) = 0;
    /* DISPID 6. Starts a shell with the arguments of the text (null: none).
     * A start-up file or statement (-f, -e) that fails gives
     * ORVCFG_E_START with the shell kept: its error reports can be read with
     * GetOutput, and Stop ends it. */
    virtual HRESULT STDMETHODCALLTYPE Start(BSTR bstrArgs) = 0;
    /* DISPID 7. Ends the shell; Start may run again. */
    virtual HRESULT STDMETHODCALLTYPE Stop(void) = 0;
};

/* Dispatch-only and without members: clients that want the class's events
 * implement it; there are none to receive. */
struct _IOrvaneConfigOutOfProcEvents : IUnknown {};

/* ---- result codes of the server ---- */

#define ORVCFG_E_PROCESS ((HRESULT)0xA0000501u)    /* Process: another non-zero shell status */
#define ORVCFG_E_NOHOST ((HRESULT)0xA0000502u)     /* no host in the process, or no shell */
#define ORVCFG_E_NOOBJECT ((HRESULT)0xA0000503u)   /* client side: no server object */
#define ORVCFG_E_STREAM ((HRESULT)0xA0000504u)     /* GetOutput: stream other than 1 or 2 */
#define ORVCFG_E_CREATE ((HRESULT)0xA0000506u)     /* Create: null or missing folder, or no host */
#define ORVCFG_E_START ((HRESULT)0xA0000507u)      /* Start: the shell cannot be started, or its -f/-e failed */
#define ORVCFG_E_STARTED ((HRESULT)0xA0000508u)    /* Start: the object already has a shell */
/* Process: the shell returned status 2 to 7 (the digits read like decimal
 * numbers: 2 -> 0xA0000509, 3 -> 0xA0000510, ..., 7 -> 0xA0000514). */
#define ORVCFG_E_STATUS2 ((HRESULT)0xA0000509u)
#define ORVCFG_E_STATUS3 ((HRESULT)0xA0000510u)
#define ORVCFG_E_STATUS4 ((HRESULT)0xA0000511u)
#define ORVCFG_E_STATUS5 ((HRESULT)0xA0000512u)
#define ORVCFG_E_STATUS6 ((HRESULT)0xA0000513u)
#define ORVCFG_E_STATUS7 ((HRESULT)0xA0000514u)

/* ---- the server's environment ---- */

/* A server inherits its client's environment. When this variable holds a
 * number of seconds above 0, the server's shells stop a script line that
 * runs longer (the shell's own time limit, the property config.timeLimit):
 * Process reports status 3 (0xA0000510). cfgsh --time-limit sets it. */
#define ORVCFG_TIME_LIMIT_VARIABLE "ORVANE_SCRIPT_TIME_LIMIT"

/* ---- marshaling: proxy and stub, by DISPID ---- */

struct IOrvaneConfigOutOfProcProxy final : orvcom::Proxy<IOrvaneConfigOutOfProc> {
    using Proxy::Proxy;
    HRESULT STDMETHODCALLTYPE Create(BSTR dir) override { return Invoke(5, dir); }
    HRESULT STDMETHODCALLTYPE GetOutput(short stream, BSTR *out) override { return Invoke(1, stream, out); }
    HRESULT STDMETHODCALLTYPE Process(BSTR command) override { return Invoke(3, command); }
    HRESULT STDMETHODCALLTYPE Start(BSTR args) override { return Invoke(6, args); }
    HRESULT STDMETHODCALLTYPE Stop() override { return Invoke(7); }
};

inline const bool orvcomMarshal_IOrvaneConfigOutOfProc = orvcom::RegisterInterface<
    IOrvaneConfigOutOfProc, IOrvaneConfigOutOfProcProxy,
    orvcom::Method<5, &IOrvaneConfigOutOfProc::Create>, orvcom::Method<1, &IOrvaneConfigOutOfProc::GetOutput>,
    orvcom::Method<3, &IOrvaneConfigOutOfProc::Process>, orvcom::Method<6, &IOrvaneConfigOutOfProc::Start>,
    orvcom::Method<7, &IOrvaneConfigOutOfProc::Stop>>(IID_IOrvaneConfigOutOfProc);

#endif
