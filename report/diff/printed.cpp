// Report layer: values in the engine's printed form (orvdiff.h), as cdbtool
// prints them and the report shows them. Pure functions.
#include <cstdio>

#include "orvdiff.h"

namespace orv::diff {

std::string QuoteString(const std::string &text) {
    std::string out = "\"";
    size_t run = 0;  // backslashes directly before the current character
    for (char c : text) {
        if (c == '"') out.append(run + 1, '\\');
        out += c;
        run = (c == '\\') ? run + 1 : 0;
    }
    out.append(run, '\\');
    out += '"';
    return out;
}

std::string PrintedValue(const CDB_Value &v) {
    char buf[64];
    switch (v.tag) {
    case CDB_TAG_ERR: return "err";
    case CDB_TAG_INTEGER:
        std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(v.ival));
        return buf;
    case CDB_TAG_FLOAT:
        std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v.fval));
        return buf;
    case CDB_TAG_EXTERN: return std::string("@") + (v.sval ? v.sval : "");
    case CDB_TAG_NIL: return "nil";
    case CDB_TAG_REFERENCE: return v.sval ? v.sval : "nil";
    case CDB_TAG_SEQUENCE: return "<sequence>";
    case CDB_TAG_STRING: return QuoteString(v.sval ? v.sval : "");
    default: return "err";
    }
}

}  // namespace orv::diff
