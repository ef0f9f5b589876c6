// Help registration control: wrappers of the IDE's automation objects the
// command object holds. A wrapper may be empty; a call through an empty one
// raises TLComWrapperError with the wrapper's name.
#ifndef ORVANEHELP_IDE_WRAPPERS_H
#define ORVANEHELP_IDE_WRAPPERS_H

#include <exception>
#include <string>

#include "OrvaneHelpCmdObject.h"

namespace orvanehelp {

// "<wrapper>: COM wrapper object is not valid\r\n", status 0x80040200.
class TLComWrapperError : public std::exception {
public:
    explicit TLComWrapperError(const char *wrapper);
    const char *what() const noexcept override { return text_.c_str(); }
    const std::string &Text() const { return text_; }
    HRESULT Status() const { return status_; }

private:
    std::string text_;
    HRESULT status_;
};

// Owns one reference of an interface pointer (or none).
template <class I> class TLWrapper {
public:
    TLWrapper() = default;
    explicit TLWrapper(I *taken) : itf_(taken) {}  // takes over one reference
    ~TLWrapper() { Reset(); }
    TLWrapper(const TLWrapper &) = delete;
    TLWrapper &operator=(const TLWrapper &) = delete;
    TLWrapper(TLWrapper &&other) noexcept : itf_(other.itf_) { other.itf_ = nullptr; }
    TLWrapper &operator=(TLWrapper &&other) noexcept {
        if (this != &other) {
            Reset();
            itf_ = other.itf_;
            other.itf_ = nullptr;
        }
        return *this;
    }
    bool IsValid() const { return itf_ != nullptr; }
    void Reset() {
        if (itf_) itf_->Release();
        itf_ = nullptr;
    }

protected:
    I *itf_ = nullptr;
};

class TLDebugControlWindow : public TLWrapper<ITrellonDebugControlWindow> {
public:
    using TLWrapper::TLWrapper;
    // The window's data object (the caller releases it), or null when the
    // window has none.
    IUnknown *GetDataObject() const;
};

class TLDspTask : public TLWrapper<ITrellonTask> {
public:
    using TLWrapper::TLWrapper;
    // The wrapper of `task`'s IDE task interface; empty when the object
    // does not answer it.
    static TLDspTask FromObject(IUnknown *task);
    // The task's debug control window (an empty wrapper when it has none).
    TLDebugControlWindow GetDebugControlWindow() const;
};

}  // namespace orvanehelp

#endif
