// Generator library: reads modules, their global values and instances, and
// the memory segments from the engine's current database (CDB_ only).
#include "model.h"

#include "cdb.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace orvanecfg {

namespace {

// Turns the engine's current database into a Configuration. readConfiguration walks the modules,
// keeps each global value that literal() can spell and lists the instances; at MEM it also calls
// readSegments. That function fills the segments first, because a placement counts only if it
// refers to a segment already kept. Results are appended, so the caller passes an empty
// Configuration.
constexpr const char *kMemory = "MEM";     // the module whose instances are memory segments
constexpr const char *kSegmentSuffix = "SEG";  // MEM fields that place a section end so

// Every element a scan delivers, collected first so that reading values
// (which may run scripts) never disturbs the walk.
std::vector<CDB_Elem> scanAll(int kind, CDB_Elem *scope) {
    std::vector<CDB_Elem> all;
    CDB_scan(kind, scope);
    // The walk starts from a zeroed element and ends at 0 or below, so an error ends it like the
    // last element does.
    for (CDB_Elem e{}; CDB_next(kind, &e) > 0;) all.push_back(e);
    return all;
}

// The C text of a value; empty for values C cannot spell.
std::string literal(const CDB_Value &v) {
    char buffer[64];
    switch (v.tag) {
    case CDB_TAG_INTEGER:
        // Parentheses keep the sign with the number when the macro stands in a larger expression:
        // -5 becomes (-5).
        std::snprintf(buffer, sizeof buffer, v.ival < 0 ? "(%d)" : "%d", v.ival);
        return buffer;
    case CDB_TAG_FLOAT: {
        if (!std::isfinite(v.fval)) return "";
        // Nine significant digits are enough to give a 32-bit float back exactly.
        std::snprintf(buffer, sizeof buffer, "%.9g", double(v.fval));
        std::string text = buffer;
        // %g prints 2.0 as "2", which C would read as an integer, so it becomes "2.0"; "1e+10" is
        // left as it is.
        if (text.find_first_of(".e") == std::string::npos) text += ".0";
        return v.fval < 0 ? "(" + text + ")" : text;
    }
    case CDB_TAG_STRING: return cString(v.sval ? v.sval : "");
    case CDB_TAG_REFERENCE: return v.sval ? v.sval : "";
    default: return "";
    }
}

// When this returns false, `out` holds nothing to rely on. Callers also check the tag, since a
// field may have another type than expected.
bool readField(CDB_Elem &owner, const char *name, CDB_Elem *scope, CDB_Value &out) {
    CDB_Elem field{};
    return CDB_find(name, scope, &field) == CDB_OK && CDB_get(&owner, &field, &out) == CDB_OK;
}

void readSegments(CDB_Elem &mem, Configuration &out) {
    for (CDB_Elem instance : scanAll(CDB_KIND_INSTANCE, &mem)) {
        CDB_Value base{}, length{}, space{}, comment{};
        // Without a positive integer length the instance is no segment; a missing base just stays
        // 0.
        if (!readField(instance, "len", &mem, length) || length.tag != CDB_TAG_INTEGER || length.ival <= 0) continue;
        Segment s;
        s.name = instance.name;
        s.length = uint32_t(length.ival);
        if (readField(instance, "base", &mem, base) && base.tag == CDB_TAG_INTEGER) s.base = uint32_t(base.ival);
        std::string spaceText, commentText;
        if (readField(instance, "space", &mem, space) && space.tag == CDB_TAG_STRING) spaceText = space.sval;
        if (readField(instance, "comment", &mem, comment) && comment.tag == CDB_TAG_STRING) commentText = comment.sval;
        // With one part empty the plain sum is the other part, without a stray colon.
        s.note = spaceText.empty() || commentText.empty() ? spaceText + commentText : spaceText + ": " + commentText;
        out.segments.push_back(s);
    }
    const size_t suffix = std::string(kSegmentSuffix).size();
    for (CDB_Elem field : scanAll(CDB_KIND_GLOBAL, &mem)) {
        std::string name = field.name;
        // The name must be longer than the suffix, or the section would be a bare dot.
        if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kSegmentSuffix) != 0) continue;
        CDB_Value v{};
        if (CDB_get(&mem, &field, &v) != CDB_OK || v.tag != CDB_TAG_REFERENCE || v.sval == nullptr) continue;
        // A field DATASEG that refers to M1SARAM places ".data" there. A reference to an instance
        // skipped above matches nothing and is dropped.
        for (const Segment &s : out.segments) {
            if (s.name != v.sval) continue;
            std::string section = "." + name.substr(0, name.size() - suffix);
            for (char &c : section) c = char(std::tolower(static_cast<unsigned char>(c)));
            out.placements.push_back({section, s.name});
            break;
        }
    }
}

}  // namespace

std::string cString(const std::string &text) {
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 up compare as large values and print as three octal
    // digits.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char octal[8];
            // C reads at most three octal digits, so a full three keep a following digit apart: a
            // line feed and "1" give \0121.
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

bool readConfiguration(Configuration &out) {
    CDB_Elem probe{};
    // Only "not loaded" stops here; a database without MEM is still read.
    if (CDB_find(kMemory, nullptr, &probe) == CDB_NOTLOADED) return false;
    for (CDB_Elem module : scanAll(CDB_KIND_MODULE, nullptr)) {
        Module m;
        m.name = module.name;
        for (CDB_Elem field : scanAll(CDB_KIND_GLOBAL, &module)) {
            CDB_Value v{};
            if (CDB_get(&module, &field, &v) != CDB_OK) continue;
            std::string text = literal(v);
            if (!text.empty()) m.constants.push_back({field.name, text});
        }
        for (CDB_Elem instance : scanAll(CDB_KIND_INSTANCE, &module)) m.instances.push_back(instance.name);
        out.modules.push_back(m);
        if (m.name == kMemory) readSegments(module, out);
    }
    return true;
}

}  // namespace orvanecfg
