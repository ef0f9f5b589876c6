// Script shell host: texts across JNI. The host speaks UTF-8; Java strings
// are made from and read as UTF-16 here, so that no byte sequence a client
// sends (nor a character outside the BMP) reaches the virtual machine's
// modified-UTF-8 functions. Touches only the strings it is given.
#include "tcf_internal.h"

namespace tcf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `p`; a bad or cut sequence, an overlong form
// or a surrogate code gives U+FFFD and consumes one byte.
char32_t decode(const unsigned char *p, const unsigned char *end, size_t &used) {
    used = 1;
    unsigned char b = p[0];
    if (b < 0x80) return b;
    size_t n;
    char32_t c, min;
    if ((b & 0xE0) == 0xC0) { n = 2; c = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { n = 3; c = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { n = 4; c = b & 0x07; min = 0x10000; }
    else return kReplacement;
    if (static_cast<size_t>(end - p) < n) return kReplacement;
    for (size_t i = 1; i < n; i++) {
        if ((p[i] & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    used = n;
    return c;
}

void encode(char32_t c, std::string &out) {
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

jstring javaString(JNIEnv *env, const char *utf8, size_t length) {
    std::u16string units;
    units.reserve(length);
    const auto *p = reinterpret_cast<const unsigned char *>(utf8);
    const auto *end = p + length;
    while (p < end) {
        size_t used;
        char32_t c = decode(p, end, used);
        p += used;
        if (c < 0x10000) {
            units += static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (c >> 10));
            units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    if (units.size() > 0x7FFFFFFF) return nullptr;  // beyond a Java string's length
    return env->NewString(reinterpret_cast<const jchar *>(units.data()), static_cast<jsize>(units.size()));
}

std::string utf8String(JNIEnv *env, jstring text) {
    std::string out;
    if (text == nullptr) return out;
    jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar *>(units.data()));
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); i++) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        encode(c, out);
    }
    return out;
}

}  // namespace tcf
