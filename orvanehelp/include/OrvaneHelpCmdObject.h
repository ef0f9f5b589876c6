/* Help registration control: the COM identity of OrvaneHelpCmdObject and the
 * IDE interfaces its command object speaks, as a type-library header would
 * declare them. The library exports only DllRegisterServer,
 * DllUnregisterServer, DllGetClassObject and DllCanUnloadNow; everything
 * else is reached through COM (orvcom.h).
 *
 * The IDE interfaces belong to the IDE; the shapes below are the ones this
 * control uses of them (each method after IUnknown's three). */
#ifndef ORVANEHELP_CMD_OBJECT_H
#define ORVANEHELP_CMD_OBJECT_H

#include "orvcom.h"

/* The command object: class CMainCmdObject, ProgID "MainCmdObject.X". */
inline constexpr CLSID CLSID_MainCmdObject = {
    0xB084B5AA, 0x011E, 0x4198, {0x88, 0x37, 0x14, 0x1B, 0xF1, 0x18, 0xD4, 0x69}};

/* The type library ORVANEHELPCMDOBJECTLib, version 1.0. */
inline constexpr GUID LIBID_ORVANEHELPCMDOBJECTLib = {
    0xA205AD43, 0x4A1C, 0x4970, {0x93, 0xA2, 0xAA, 0xFE, 0x7E, 0x39, 0x7A, 0x5A}};

/* The IDE's command-tool interface: the IDE hands the command its task. */
inline constexpr IID IID_ITrellonCommandTool = {
    0x7037933C, 0xB77F, 0x11D1, {0xB0, 0x09, 0x00, 0x40, 0x05, 0x5C, 0x19, 0x53}};

/* The IDE's command-object interface: the command hands out its own
 * interface. */
inline constexpr IID IID_ITrellonCommandObject = {
    0xAF66D3AC, 0xDECA, 0x424C, {0x85, 0x0E, 0x0C, 0xED, 0x09, 0x71, 0x96, 0x60}};

/* The IDE's task interface, asked of the task object the IDE hands over. */
inline constexpr IID IID_ITrellonTask = {
    0x7D5E0F53, 0xBEB8, 0x11D1, {0x93, 0x27, 0x00, 0x40, 0x05, 0x5C, 0x19, 0x64}};

/* The task's debug control window (identifier of our stand-in for the IDE). */
inline constexpr IID IID_ITrellonDebugControlWindow = {
    0x71D4F467, 0xE76F, 0x46DB, {0x85, 0x76, 0x78, 0x25, 0x7B, 0xD6, 0x0E, 0xF9}};

struct ITrellonDebugControlWindow : IUnknown {
    /* The window's data object (one reference for the caller). */
    virtual HRESULT STDMETHODCALLTYPE GetDataObject(IUnknown **dataObject) = 0;
};

struct ITrellonTask : IUnknown {
    /* The task's debug control window (one reference for the caller). */
    virtual HRESULT STDMETHODCALLTYPE
    GetDebugControlWindow(ITrellonDebugControlWindow **window) = 0;
};

struct ITrellonCommandTool : IUnknown {
    /* Hands the command the IDE's task object (null: none). The command
     * releases the task it held before and keeps this one. */
    virtual HRESULT STDMETHODCALLTYPE SetTask(IUnknown *task) = 0;
};

struct ITrellonCommandObject : IUnknown {
    /* The command's own interface and its identifier. Asks the held task for
     * its debug control window on the way: without a task that answers
     * IID_ITrellonTask, or without a window, it fails with 0x80040200. */
    virtual HRESULT STDMETHODCALLTYPE GetObjectInterface(IID *iid, IUnknown **object) = 0;
};

#endif
