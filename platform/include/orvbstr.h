/* Platform layer: a BSTR that frees itself, for C++ callers of COM methods
 * (what the Windows class libraries call a "COM string" wrapper).
 * Needs orvcom.h (included). */
#ifndef ORVBSTR_H
#define ORVBSTR_H

#include <string>

#include "orvcom.h"

namespace orv {

// Owns one BSTR; a default-made one is the null BSTR, which methods taking
// an [in] BSTR may treat differently from an empty text.
class OwnedBstr {
public:
    OwnedBstr() = default;
    explicit OwnedBstr(const std::string &s) : b_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
    // A text up to its NUL; null gives the null BSTR.
    explicit OwnedBstr(const char *text) : b_(SysAllocString(text)) {}
    ~OwnedBstr() { SysFreeString(b_); }
    OwnedBstr(const OwnedBstr &) = delete;
    OwnedBstr &operator=(const OwnedBstr &) = delete;

    // The BSTR, still owned, for an [in] argument.
    BSTR get() const { return b_; }
    // Frees what is held and hands out the place for an [out] BSTR.
    BSTR *out() {
        SysFreeString(b_);
        b_ = nullptr;
        return &b_;
    }
    // The text held (every byte, NULs included); "" for the null BSTR.
    std::string str() const { return b_ ? std::string(b_, SysStringLen(b_)) : std::string(); }

private:
    BSTR b_ = nullptr;
};

}  // namespace orv

#endif
