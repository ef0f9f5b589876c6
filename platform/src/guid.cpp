// Platform layer: GUID text, program identifiers and task memory (orvcom.h).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "comimpl.h"
#include "orvreg.h"

namespace {

// Turns GUIDs into braced text and back, and finds the class a program identifier names through
// HKEY_CLASSES_ROOT. Outgoing text comes from guidText and is copied either into the caller's
// buffer or into CoTaskMemAlloc memory. Incoming text ends in parseGuid; CLSIDFromString first
// replaces a name without a brace by the text its CLSID subkey holds.
constexpr size_t kGuidChars = 38;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits at text[at]; false on anything else.
bool hexAt(const char *text, size_t at, int digits, uint32_t &out) {
    out = 0;
    for (int i = 0; i < digits; i++) {
        int v = hexValue(text[at + i]);
        if (v < 0) return false;
        // Each digit moves the earlier ones up four bits: "1A" gives 1, then 0x1A. Eight digits,
        // the longest run asked for, just fill the 32 bits.
        out = (out << 4) | static_cast<uint32_t>(v);
    }
    return true;
}

// Reads a braced GUID into `out`, which is left alone unless it succeeds.
bool parseGuid(const char *text, GUID &out) {
    GUID g;
    // The length test comes before the fixed positions are read, so text[37] and every digit read
    // below stay inside the string.
    if (!text || std::strlen(text) != kGuidChars || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-') {
        return false;
    }
    uint32_t v = 0;
    if (!hexAt(text, 1, 8, v)) return false;
    g.Data1 = v;
    if (!hexAt(text, 10, 4, v)) return false;
    g.Data2 = static_cast<uint16_t>(v);
    if (!hexAt(text, 15, 4, v)) return false;
    g.Data3 = static_cast<uint16_t>(v);
    // Where the two digits of each Data4 byte start; 22 to 25 steps over the dash at 24.
    static const size_t at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; i++) {
        if (!hexAt(text, at[i], 2, v)) return false;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    out = g;
    return true;
}

// Zero-padded fields make the result exactly kGuidChars long, which StringFromGUID2 relies on when
// it copies a fixed count.
std::string guidText(REFGUID g) {
    char buf[kGuidChars + 1];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return buf;
}

// On success the caller owns the text and releases it with CoTaskMemFree.
HRESULT allocText(const std::string &text, LPOLESTR *out) {
    if (!out) return E_INVALIDARG;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc(text.size() + 1));
    if (!*out) return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), text.size() + 1);
    return S_OK;
}

}  // namespace

namespace orvcom::impl {

LONG readClassesValue(const std::string &path, std::string &out) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) return rc;
    DWORD type = 0, size = 0;
    rc = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
    // A default value of another type counts as missing.
    if (rc == ERROR_SUCCESS && type != REG_SZ) rc = ERROR_FILE_NOT_FOUND;
    if (rc == ERROR_SUCCESS) {
        // The size includes the NUL, so a 38-character GUID gives 39 here; assigning from c_str()
        // drops it again.
        std::string buf(size, '\0');
        rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(buf.data()), &size);
        if (rc == ERROR_SUCCESS) out.assign(buf.c_str());
    }
    RegCloseKey(key);
    return rc;
}

// A null buffer asks only for the length of the problem text; above 0 means the registry file is
// at fault, not the class.
HRESULT classLookupFailure(LONG status) {
    return ORV_RegFileProblem(status, nullptr, 0) > 0 ? REGDB_E_READREGDB : REGDB_E_CLASSNOTREG;
}

std::string classKey(const CLSID &clsid) { return "CLSID\\" + guidText(clsid); }

}  // namespace orvcom::impl

extern "C" {

// malloc(0) may return null, which would look like exhausted memory.
LPVOID CoTaskMemAlloc(size_t cb) { return std::malloc(cb ? cb : 1); }
void CoTaskMemFree(LPVOID pv) { std::free(pv); }

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    if (!lpsz || cchMax < static_cast<int>(kGuidChars + 1)) return 0;
    std::memcpy(lpsz, guidText(rguid).c_str(), kGuidChars + 1);
    return kGuidChars + 1;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR *lplpsz) { return allocText(guidText(rclsid), lplpsz); }
HRESULT StringFromIID(REFIID riid, LPOLESTR *lplpsz) { return allocText(guidText(riid), lplpsz); }

// A braced GUID, or a program identifier whose CLSID subkey holds one.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID *pclsid) {
    if (!pclsid) return E_INVALIDARG;
    *pclsid = GUID_NULL;
    if (!lpsz) return CO_E_CLASSSTRING;
    if (lpsz[0] != '{') {
        std::string clsid;
        // A backslash would let the name reach into deeper keys, so it is refused before the
        // lookup.
        if (!*lpsz || std::strchr(lpsz, '\\') || orvcom::impl::readClassesValue(std::string(lpsz) + "\\CLSID", clsid) != ERROR_SUCCESS) {
            return CO_E_CLASSSTRING;
        }
        // The stored text must itself be a braced GUID; another program identifier there is not
        // followed.
        return parseGuid(clsid.c_str(), *pclsid) ? S_OK : CO_E_CLASSSTRING;
    }
    return parseGuid(lpsz, *pclsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID *lpiid) {
    if (!lpiid) return E_INVALIDARG;
    *lpiid = GUID_NULL;
    return parseGuid(lpsz, *lpiid) ? S_OK : E_INVALIDARG;
}

}  // extern "C"
