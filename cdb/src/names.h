// Model layer: the name table and tokens of a database.
// Every stored text is interned here once, so texts compare by identity.
// Traces under "YM". Touches only the current database's account.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cdb {

struct Record;
struct Node;

// One interned text. The text follows the entry and is NUL-terminated; the
// entry's address is the text's identity.
struct Name {
    Record *global;      // the record bound to this text in the global scope
                         // (bindings.h keeps it here: most names of a large
                         // file are instance names, each bound once)
    Node *leaf;          // the leaf the reader made for this text (builder.h),
                         // shared by every expression that names it
    uint32_t length;
    uint32_t count;      // uses of a counted entry; 0 for a permanent one
    uint8_t permanent;   // entered while reading a file; lives until reset
    uint8_t leafKind;    // the NodeKind of `leaf`, kept here so that finding
                         // the leaf again reads no cold node
    uint8_t fileExtern;  // the extern list has this text's entry from the file
                         // (build.h: each extern name of a file is listed once)
    char text[1];        // actually `length + 1` bytes
};

// The hash the name table files a text under: eight bytes at a time, since
// every identifier and string of a file is hashed as it is read.
inline uint32_t nameHash(const char *text, size_t length) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = kMul ^ length;
    auto mix = [&h](uint64_t word) {
        h = (h ^ word) * kMul;
        h ^= h >> 32;
    };
    while (length >= 8) {
        uint64_t word;
        std::memcpy(&word, text, 8);
        mix(word);
        text += 8;
        length -= 8;
    }
    if (length >= 4) {
        uint32_t low, high;
        std::memcpy(&low, text, 4);
        std::memcpy(&high, text + length - 4, 4);
        mix(uint64_t(high) << 32 | low);
    } else if (length > 0) {
        auto byte = [text](size_t i) { return uint64_t(static_cast<unsigned char>(text[i])); };
        mix(byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16);
    }
    // The finaliser of MurmurHash3: the table uses the low bits, which the
    // products alone leave poorly mixed (long probe runs without it).
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return uint32_t(h);
}

// Enters `text` (of `length` bytes, or up to its NUL when length is -1).
// Permanent when entered by the reader (token line >= 1), counted when
// entered by the programming interface (line 0). Traces "enter('%s', %d)".
// Null when memory runs out.
Name *nameEnter(const char *text, long length, bool permanent);
// Makes the empty table of the current database large enough for about
// `expected` names at once, so that a large load does not grow it (and move
// every entry) step by step. Does nothing to a table that holds names.
void namesReserve(size_t expected);
// Looks a text up without entering it; null when absent.
Name *nameFind(const char *text);
// Removes one use of a counted text; frees it at 0. Permanent texts and
// texts not in the table are left alone. Traces "YM_remove('%s')".
void nameRemove(Name *name);
// Same, for a text given by its characters.
void nameRemoveText(const char *text);

// Token categories, as the reader makes them.
enum TokenCategory : uint8_t {
    TC_AREG = 0,     // argument register; code is the register number 0-9
    TC_NUMBER = 1,
    TC_IDENT = 2,
    TC_KEYWORD = 3,
    TC_OPERATOR = 4,
    TC_STRING = 5,
    TC_LREG = 6,     // local register; code is 0-9 for $a-$j
};

// Where a token came from: the file being read, or the programming interface.
enum TokenOrigin : uint8_t { TO_FILE = 0, TO_USER = 1 };

// A name as it came from a file (or the interface): 16 bytes, kept by value
// in records and expression leaves. The origin's file name is the
// database's `fileName`; "<user>" for TO_USER.
struct Token {
    Name *text;
    uint32_t line;       // 0 for tokens made by the interface; the use count
                         // of a "<user>" extern entry
    uint8_t category;
    uint8_t origin;
    int16_t code;        // the reader's token code, or the register number
};

// The text of a token ("" when it has none).
inline const char *tokenText(const Token &token) { return token.text ? token.text->text : ""; }

// Makes a token, entering its text (permanent when line >= 1). On failure
// to enter, the token's text is null and the database's out-of-memory flag is set.
Token tokenMake(const char *text, long length, TokenCategory category, int code, uint32_t line);

} // namespace cdb
