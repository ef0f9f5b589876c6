// The text rule: a table of byte texts and the characters they are read as
// (valid UTF-8 of one to four bytes, every Windows-1252 byte alone, cut
// sequences, overlong forms, surrogates, codes beyond U+10FFFF, NUL), the
// UTF-8 and UTF-16 forms, Java texts back to UTF-8, and comparisons.
#include <gtest/gtest.h>

#include <string>

#include "orvtext.h"

namespace {

using namespace orv::text;

struct Case {
    const char *what;
    std::string bytes;
    std::u16string units;   // the Java string
};

const Case kCases[] = {
    {"empty", "", u""},
    {"ASCII", "abc 09", u"abc 09"},
    {"NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"two bytes", "m\xc3\xa9moire", u"m\u00e9moire"},
    {"three bytes", "\xe2\x82\xac", u"\u20ac"},
    {"four bytes", "\xf0\x9f\x98\x80", u"\U0001F600"},
    {"last code", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
    {"first of each length", std::string("\x00\xc2\x80\xe0\xa0\x80\xf0\x90\x80\x80", 10),
     std::u16string(u"\0\u0080\u0800\U00010000", 5)},
    {"Windows-1252 text", "m\xe9moire partag\xe9" "e (\xb5s)", u"m\u00e9moire partag\u00e9e (\u00b5s)"},
    {"unassigned bytes", "\x81\x8d\x8f\x90\x9d", u"\u0081\u008d\u008f\u0090\u009d"},
    {"cut at the end (two)", "ab\xc3", u"ab\u00c3"},
    {"cut at the end (three)", "\xe2\x82", u"\u00e2\u201a"},
    {"cut at the end (four)", "\xf0\x9f\x98", u"\u00f0\u0178\u02dc"},
    {"cut in the middle", "\xe2\x82z\xc3 ", u"\u00e2\u201az\u00c3 "},
    {"lead then lead", "\xc3\xc3\xa9", u"\u00c3\u00e9"},
    {"overlong NUL", "\xc0\x80", u"\u00c0\u20ac"},
    {"overlong two", "\xc1\xbf", u"\u00c1\u00bf"},
    {"overlong three", "\xe0\x80\xaf", u"\u00e0\u20ac\u00af"},
    {"overlong four", "\xf0\x8f\xbf\xbf", u"\u00f0\u008f\u00bf\u00bf"},
    {"surrogate", "\xed\xa0\x80", u"\u00ed\u00a0\u20ac"},
    {"last before surrogates", "\xed\x9f\xbf", u"\ud7ff"},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\u00f4\u0090\u20ac\u20ac"},
    {"no lead byte F5", "\xf5\x80\x80\x80", u"\u00f5\u20ac\u20ac\u20ac"},
    {"lone continuation", "a\x80" "b\xbf", u"a\u20acb\u00bf"},
    {"byte-order mark", "\xef\xbb\xbfx", u"\ufeffx"},
    {"FF and FE", "\xff\xfe", u"\u00ff\u00fe"},
};

TEST(Text, ReadsEveryCaseOfTheTable) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toUtf16(c.bytes), c.units);
        // The UTF-8 form holds the same characters and is read back as it is.
        std::string utf8 = toUtf8(c.bytes);
        EXPECT_EQ(utf8, fromUtf16(c.units));
        EXPECT_EQ(toUtf8(utf8), utf8);
        EXPECT_EQ(toUtf16(utf8), c.units);
        EXPECT_TRUE(sameText(c.bytes, utf8));
    }
}

// Each byte from 80 to FF alone is its Windows-1252 character.
TEST(Text, EachHighByteAloneIsItsWindows1252Character) {
    const char16_t k80to9F[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    for (int byte = 0x80; byte <= 0xFF; byte++) {
        SCOPED_TRACE(byte);
        char16_t want = byte < 0xA0 ? k80to9F[byte - 0x80] : static_cast<char16_t>(byte);
        std::string alone(1, static_cast<char>(byte));
        EXPECT_EQ(toUtf16(alone), std::u16string(1, want));
        EXPECT_EQ(windows1252(static_cast<unsigned char>(byte)), static_cast<char32_t>(want));
        Character c = decodeFront(alone + "x");
        EXPECT_EQ(c.code, static_cast<char32_t>(want));
        EXPECT_EQ(c.length, 1u);
    }
}

TEST(Text, DecodeFrontSaysHowManyBytesACharacterTook) {
    struct Front {
        std::string bytes;
        char32_t code;
        size_t length;
    } cases[] = {
        {"", 0, 0},          {"a", 'a', 1},   {"\xc3\xa9x", 0xE9, 2}, {"\xe2\x82\xacx", 0x20AC, 3},
        {"\xf0\x9f\x98\x80", 0x1F600, 4},    {"\xe2\x82", 0xE2, 1},  {"\xed\xa0\x80", 0xED, 1},
    };
    for (const Front &f : cases) {
        Character c = decodeFront(f.bytes);
        EXPECT_EQ(c.code, f.code) << f.bytes;
        EXPECT_EQ(c.length, f.length) << f.bytes;
    }
}

TEST(Text, JavaTextsComeBackAsStandardUtf8) {
    EXPECT_EQ(fromUtf16(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));   // not C0 80
    EXPECT_EQ(fromUtf16(u"\U0001F600"), "\xf0\x9f\x98\x80");                    // not two surrogates
    EXPECT_EQ(fromUtf16(u"\u00e9\u20ac"), "\xc3\xa9\xe2\x82\xac");
    // An unpaired surrogate is no character.
    EXPECT_EQ(fromUtf16(std::u16string(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");
    EXPECT_EQ(fromUtf16(u"x" + std::u16string(1, char16_t(0xDC00))), "x\xef\xbf\xbd");
}

TEST(Text, SameTextComparesCharacters) {
    struct Pair {
        std::string a, b;
        bool same;
    } pairs[] = {
        {"m\xe9moire", "m\xc3\xa9moire", true},
        {"\x80", "\xe2\x82\xac", true},
        {"\xe9", "\xe8", false},
        {"m\xe9moire", "m\xc3\xa9moir", false},
        {"abc", "abcd", false},
        {"", "", true},
        {std::string("a\0", 2), "a", false},
        {"\xc3\xa9", "\xc3\xa9", true},
    };
    for (const Pair &p : pairs) {
        EXPECT_EQ(sameText(p.a, p.b), p.same) << p.a << " / " << p.b;
        EXPECT_EQ(sameText(p.b, p.a), p.same) << p.b << " / " << p.a;
    }
}

}  // namespace
