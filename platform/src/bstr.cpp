// Platform layer: BSTR, UTF-8 text behind a 4-byte length (orvcom.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "orvcom.h"

namespace {

// Stores each string in one malloc block: a 4-byte length, the text and a closing zero. Callers
// hold a pointer to the text, so freeing and measuring step back over the prefix to reach the
// block's start or its length.
constexpr size_t kPrefix = sizeof(uint32_t);
constexpr UINT kMaxLength = 0x7FFFFFF0u;  // longer texts are refused, as on Windows

BSTR allocate(const char *text, UINT len) {
    if (len > kMaxLength) return nullptr;
    // For "hello" this is 4 + 5 + 1 = 10 bytes; the stored length is 5, without the zero.
    char *block = static_cast<char *>(std::malloc(kPrefix + len + 1));
    if (!block) return nullptr;
    uint32_t n = len;
    std::memcpy(block, &n, kPrefix);
    if (text) std::memcpy(block + kPrefix, text, len);
    else std::memset(block + kPrefix, 0, len);
    block[kPrefix + len] = 0;
    return block + kPrefix;
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR *psz) {
    // Clipping to one above the limit keeps the cast from wrapping, and allocate still refuses the
    // text.
    return psz ? allocate(psz, static_cast<UINT>(std::min<size_t>(std::strlen(psz), kMaxLength + 1u))) : nullptr;
}

BSTR SysAllocStringLen(const OLECHAR *strIn, UINT ui) { return allocate(strIn, ui); }
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) { return allocate(psz, len); }

int SysReAllocString(BSTR *pbstr, const OLECHAR *psz) {
    if (!pbstr) return FALSE;
    BSTR fresh = SysAllocString(psz);
    // A null result is a failure only when there was text to copy; a null psz succeeds and leaves
    // a null string. On failure the old string is kept.
    if (!fresh && psz) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

void SysFreeString(BSTR bstrString) {
    if (bstrString) std::free(bstrString - kPrefix);
}

UINT SysStringLen(BSTR pbstr) {
    if (!pbstr) return 0;
    uint32_t n;
    std::memcpy(&n, pbstr - kPrefix, kPrefix);
    return n;
}

UINT SysStringByteLen(BSTR bstr) { return SysStringLen(bstr); }

}  // extern "C"
