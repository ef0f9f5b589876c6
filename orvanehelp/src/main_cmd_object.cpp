// Help registration control: the command object.
#include <new>

#include "main_cmd_object.h"

namespace orvanehelp {

namespace {
std::atomic<long> g_moduleUsers{0};
}  // namespace

void ModuleAddRef() { ++g_moduleUsers; }
void ModuleRelease() { --g_moduleUsers; }
bool ModuleInUse() { return g_moduleUsers.load() != 0; }

CMainCmdObject::CMainCmdObject() { ModuleAddRef(); }

// The task is released first, so the module still counts as in use while that outside call runs.
CMainCmdObject::~CMainCmdObject() {
    DropTask();
    ModuleRelease();
}

HRESULT CMainCmdObject::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    // Both interfaces derive from IUnknown, so the cast must name one base. COM identity requires
    // the same pointer for every IUnknown query.
    if (riid == IID_IUnknown || riid == IID_ITrellonCommandTool)
        *ppv = static_cast<ITrellonCommandTool *>(this);
    else if (riid == IID_ITrellonCommandObject)
        *ppv = static_cast<ITrellonCommandObject *>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CMainCmdObject::AddRef() { return ++refs_; }

ULONG CMainCmdObject::Release() {
    // The count is copied because the members are gone after the delete.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

void CMainCmdObject::DropTask() {
    dspTask_.Reset();
    if (task_) task_->Release();
    task_ = nullptr;
}

// A task that does not answer the IDE task interface is still kept and reported as S_OK; the empty
// dspTask_ makes GetObjectInterface fail later.
HRESULT CMainCmdObject::SetTask(IUnknown *task) {
    if (task) task->AddRef();  // before dropping: the same task may come again
    DropTask();
    task_ = task;
    dspTask_ = TLDspTask::FromObject(task);
    return S_OK;
}

HRESULT CMainCmdObject::GetObjectInterface(IID *iid, IUnknown **object) {
    if (!iid || !object) return E_POINTER;
    *object = nullptr;
    try {
        TLDebugControlWindow window = dspTask_.GetDebugControlWindow();
        // The data object is only fetched and released again; a null one does not fail the call,
        // but an empty task or window wrapper throws.
        if (IUnknown *data = window.GetDataObject()) data->Release();
    } catch (const TLComWrapperError &e) {
        return e.Status();
    } catch (const std::bad_alloc &) {  // no exception leaves a COM method
        return E_OUTOFMEMORY;
    }
    *iid = IID_ITrellonCommandTool;
    *object = static_cast<ITrellonCommandTool *>(this);
    AddRef();
    return S_OK;
}

}  // namespace orvanehelp
