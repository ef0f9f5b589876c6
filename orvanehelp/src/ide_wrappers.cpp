// Help registration control: the IDE object wrappers.
#include "ide_wrappers.h"

namespace orvanehelp {

namespace {
const HRESULT kInvalidWrapperStatus = static_cast<HRESULT>(0x80040200u);
}  // namespace

TLComWrapperError::TLComWrapperError(const char *wrapper)
    : text_(std::string(wrapper) + ": COM wrapper object is not valid\r\n"),
      status_(kInvalidWrapperStatus) {}

// An empty wrapper throws, whereas a failed call on a valid window only returns null.
IUnknown *TLDebugControlWindow::GetDataObject() const {
    if (!itf_) throw TLComWrapperError("TLDebugControlWindow");
    IUnknown *data = nullptr;
    if (FAILED(itf_->GetDataObject(&data))) return nullptr;
    return data;
}

// QueryInterface already added the reference that the wrapper takes over, so no AddRef is needed
// here.
TLDspTask TLDspTask::FromObject(IUnknown *task) {
    void *itf = nullptr;
    if (!task || FAILED(task->QueryInterface(IID_ITrellonTask, &itf)) || !itf)
        return TLDspTask();
    return TLDspTask(static_cast<ITrellonTask *>(itf));
}

// A failed call gives an empty window wrapper instead of an exception; the error then arises at
// the next call made through that wrapper.
TLDebugControlWindow TLDspTask::GetDebugControlWindow() const {
    if (!itf_) throw TLComWrapperError("TLDspTask");
    ITrellonDebugControlWindow *window = nullptr;
    if (FAILED(itf_->GetDebugControlWindow(&window))) return TLDebugControlWindow();
    return TLDebugControlWindow(window);
}

}  // namespace orvanehelp
