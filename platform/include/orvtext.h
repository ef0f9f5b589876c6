/* Platform layer: the tool set's one text rule. Files and the engine keep
 * bytes; where bytes become characters (a Java string, a comparison of two
 * texts), valid UTF-8 is read as UTF-8 and every other byte as the
 * Windows-1252 character of that byte, so no byte is lost or replaced.
 * Pure functions over their arguments; C++ only. */
#ifndef ORV_TEXT_H
#define ORV_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::text {

// One character read from the front of a text: its code and how many bytes
// it took (1 to 4; 0 only for an empty text).
struct Character {
    char32_t code;
    size_t length;
};

// The character at the front of `bytes`: a valid UTF-8 sequence (shortest
// form, no surrogate, at most U+10FFFF) is one character; any other first
// byte is one character of its own, its Windows-1252 meaning.
Character decodeFront(std::string_view bytes);

// The Windows-1252 character of a byte. The five bytes that code page leaves
// unassigned (81, 8D, 8F, 90, 9D) stand for the control characters U+0081,
// U+008D, U+008F, U+0090 and U+009D.
char32_t windows1252(unsigned char byte);

// The characters of `bytes` as UTF-16 code units (a Java string's form).
std::u16string toUtf16(std::string_view bytes);

// The characters of `bytes` as UTF-8: valid UTF-8 comes back unchanged, a
// Windows-1252 byte as its character's UTF-8 form.
std::string toUtf8(std::string_view bytes);

// Appends the UTF-8 form of one character (at most U+10FFFF) to `out`.
void appendUtf8(char32_t code, std::string &out);

// UTF-16 code units (a Java string) as standard UTF-8: NUL is one zero byte
// and a surrogate pair one four-byte sequence. An unpaired surrogate is no
// character and becomes U+FFFD.
std::string fromUtf16(std::u16string_view units);

// True when the two texts hold the same characters under the rule (so a
// Windows-1252 "\xe9" equals the UTF-8 "\xc3\xa9").
bool sameText(std::string_view a, std::string_view b);

}  // namespace orv::text

#endif
