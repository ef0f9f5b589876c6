// Platform layer: case folding of UTF-8 names (fold.h) over the Unicode
// simple case folding table generated at build time. Pure functions.
#include "fold.h"

#include "orvtext.h"

#include <algorithm>
#include <cstdint>

namespace orvplat {

namespace {

struct CaseFold {
    uint32_t from, to;
};
#include "casefold_table.inc"

uint32_t simpleFold(uint32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    const CaseFold *end = kCaseFolds + sizeof kCaseFolds / sizeof kCaseFolds[0];
    const CaseFold *it = std::lower_bound(kCaseFolds, end, c, [](const CaseFold &f, uint32_t v) { return f.from < v; });
    return it != end && it->from == c ? it->to : c;
}

// One well-formed UTF-8 sequence at the front of `s` (the text rule's
// reading: no overlong forms, no surrogates, nothing above U+10FFFF): its
// length, and its code in `c`; 0 when the first byte begins none.
size_t decode(std::string_view s, size_t i, uint32_t &c) {
    orv::text::Character ch = orv::text::decodeFront(s.substr(i));
    if (ch.length == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return 0;
    c = ch.code;
    return ch.length;
}

}  // namespace

std::string foldName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        unsigned char b = static_cast<unsigned char>(name[i]);
        uint32_t c = b;
        size_t n = b < 0x80 ? 1 : decode(name, i, c);
        if (n == 0) {  // malformed: kept byte for byte
            out += static_cast<char>(b);
            i++;
            continue;
        }
        uint32_t folded = simpleFold(c);
        // ASCII stays upper case, as the names stored before were folded.
        if (folded >= 'a' && folded <= 'z') folded -= 0x20;
        orv::text::appendUtf8(folded, out);
        i += n;
    }
    return out;
}

bool sameName(std::string_view a, std::string_view b) { return foldName(a) == foldName(b); }

size_t nameLength(std::string_view name) {
    size_t length = 0;
    for (size_t i = 0; i < name.size();) {
        uint32_t c = 0;
        size_t n = static_cast<unsigned char>(name[i]) < 0x80 ? 1 : decode(name, i, c);
        length += n == 4 ? 2 : 1;
        i += n == 0 ? 1 : n;
    }
    return length;
}

}  // namespace orvplat
