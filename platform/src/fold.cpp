// Platform layer: case folding of UTF-8 names (fold.h) over the Unicode
// simple case folding table generated at build time. Pure functions.
#include "fold.h"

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

// Decodes one well-formed UTF-8 sequence at `i` (no overlong forms, no
// surrogates, nothing above U+10FFFF); 0 when there is none.
size_t decode(std::string_view s, size_t i, uint32_t &c) {
    unsigned char b0 = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, min = 0x80, c = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, min = 0x800, c = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, c = b0 & 0x07u;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; k++) {
        unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3Fu);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

void encode(uint32_t c, std::string &out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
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
        encode(folded, out);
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
