// Help registration control: the command object CMainCmdObject the IDE may
// create through COM. Its only state is the IDE task object it holds; it
// writes nothing to the registry or to files.
#ifndef ORVANEHELP_MAIN_CMD_OBJECT_H
#define ORVANEHELP_MAIN_CMD_OBJECT_H

#include <atomic>

#include "OrvaneHelpCmdObject.h"
#include "ide_wrappers.h"

namespace orvanehelp {

class CMainCmdObject final : public ITrellonCommandTool, public ITrellonCommandObject {
public:
    CMainCmdObject();  // one reference, counted in the module's objects
    CMainCmdObject(const CMainCmdObject &) = delete;
    CMainCmdObject &operator=(const CMainCmdObject &) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetTask(IUnknown *task) override;
    HRESULT STDMETHODCALLTYPE GetObjectInterface(IID *iid, IUnknown **object) override;

private:
    ~CMainCmdObject();
    void DropTask();

    std::atomic<ULONG> refs_{1};
    IUnknown *task_ = nullptr;  // the IDE's task object, as handed over
    TLDspTask dspTask_;         // its IDE task interface (empty if it has none)
};

// Objects alive and class-factory locks of the library (DllCanUnloadNow).
void ModuleAddRef();
void ModuleRelease();
bool ModuleInUse();

}  // namespace orvanehelp

#endif
