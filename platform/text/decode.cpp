// Platform layer: the text rule (orvtext.h), UTF-8 with a Windows-1252
// reading of every byte that is not part of a valid sequence, and the
// encoders to UTF-16 and UTF-8. Touches nothing but its arguments.
#include "orvtext.h"

namespace orv::text {

namespace {

// Windows-1252 bytes 80 to 9F; A0 to FF are the Latin-1 characters of the
// same numbers. The unassigned 81, 8D, 8F, 90, 9D keep their C1 codes.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;   // for an unpaired surrogate from UTF-16 only

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

void appendUtf8(char32_t c, std::string &out) {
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

char32_t windows1252(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

// The lead byte fixes the sequence's length and the range its second byte
// must fall in (which rules out overlong forms, surrogates and codes above
// U+10FFFF); later bytes need only be continuation bytes.
Character decodeFront(std::string_view bytes) {
    if (bytes.empty()) return {0, 0};
    auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = at(0);
    if (lead < 0x80) return {lead, 1};
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;   // the second byte's range
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;    // below: overlong
        if (lead == 0xED) high = 0x9F;   // above: surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;    // below: overlong
        if (lead == 0xF4) high = 0x8F;   // above: beyond U+10FFFF
    }
    bool valid = length > 0 && bytes.size() >= length && at(1) >= low && at(1) <= high;
    for (size_t i = 1; valid && i < length; i++) {
        valid = isContinuation(at(i));
        code = (code << 6) | (at(i) & 0x3F);
    }
    if (!valid) return {windows1252(lead), 1};
    return {code, length};
}

std::u16string toUtf16(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size());
    while (!bytes.empty()) {
        Character c = decodeFront(bytes);
        bytes.remove_prefix(c.length);
        if (c.code < 0x10000) {
            units += static_cast<char16_t>(c.code);
        } else {
            char32_t v = c.code - 0x10000;
            units += static_cast<char16_t>(0xD800 + (v >> 10));
            units += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        }
    }
    return units;
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        Character c = decodeFront(bytes);
        if (c.length > 1 || c.code < 0x80)
            out.append(bytes.data(), c.length);   // already UTF-8
        else
            appendUtf8(c.code, out);
        bytes.remove_prefix(c.length);
    }
    return out;
}

std::string fromUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); i++) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(c, out);
    }
    return out;
}

bool sameText(std::string_view a, std::string_view b) {
    if (a == b) return true;
    while (!a.empty() && !b.empty()) {
        Character x = decodeFront(a), y = decodeFront(b);
        if (x.code != y.code) return false;
        a.remove_prefix(x.length);
        b.remove_prefix(y.length);
    }
    return a.empty() && b.empty();
}

}  // namespace orv::text
