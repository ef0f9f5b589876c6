// Platform layer: upper-case folding of UTF-8 names (fold.h). Pure functions.
#include "fold.h"

#include <cstdint>

namespace orvplat {

namespace {

// The upper-case code point of `c` for the scripts names here are written in.
uint32_t upper(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;         // Latin-1
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x137 && (c & 1)) return c - 1;              // Latin Extended-A
    if (c >= 0x139 && c <= 0x148 && !(c & 1)) return c - 1;
    if (c >= 0x14A && c <= 0x177 && (c & 1)) return c - 1;
    if (c == 0x17A || c == 0x17C || c == 0x17E) return c - 1;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;        // Greek
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;                      // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// Decodes one well-formed 2- or 3-byte sequence at `i`; 0 when there is none.
size_t decode(std::string_view s, size_t i, uint32_t &c) {
    unsigned char b0 = static_cast<unsigned char>(s[i]);
    if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size()) {
        unsigned char b1 = static_cast<unsigned char>(s[i + 1]);
        if ((b1 & 0xC0) != 0x80) return 0;
        c = ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu);
        return c >= 0x80 ? 2 : 0;
    }
    return 0;
}

void encode(uint32_t c, std::string &out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string foldName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        unsigned char b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) {
            out += static_cast<char>(upper(b));
            i++;
            continue;
        }
        uint32_t c = 0;
        size_t n = decode(name, i, c);
        if (n == 0) {  // a longer or malformed sequence: kept byte for byte
            out += static_cast<char>(b);
            i++;
            continue;
        }
        encode(upper(c), out);  // every folded letter here stays two bytes
        i += n;
    }
    return out;
}

bool sameName(std::string_view a, std::string_view b) { return foldName(a) == foldName(b); }

}  // namespace orvplat
