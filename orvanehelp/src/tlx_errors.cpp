// Help registration control, registry classes: the message texts of the
// TLXRegistry errors. Every parameter message is built from fixed pieces
// joined without added spaces; the texts are the product's own, spelling
// included.
#include "tlx_registry.h"

namespace TLXRegistry {

namespace {
const char kInvalidParameters[] = "Invalid parameter(s) : ";
}  // namespace

CInvalidParamError CInvalidParamError::NotClsid(const std::string &label) {
    return CInvalidParamError(kInvalidParameters + label + " is not in CLSID format !");
}

CEmptyParamError::CEmptyParamError(const std::string &label)
    : CInvalidParamError(kInvalidParameters + label + " cannot be empty !") {}

CSpecialCharsError::CSpecialCharsError(const std::string &label, const std::string &characters)
    : CInvalidParamError(kInvalidParameters + label +
                         " cannot contain any of the charachters : " + characters) {}

CKeyAccessDenied::CKeyAccessDenied(const std::string &keyPath)
    : CRuntimeError("Cannot access the registry key : " + keyPath) {}

}  // namespace TLXRegistry
