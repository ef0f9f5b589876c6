// Reader layer: the scanner's actions (see scan_support.h).
// Enters texts in the current database's name table and reads the load's
// stream; the scanner's buffers come from the runtime allocator.
#include "scan_support.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "gs.h"
#include "reader.h"

cdb::ReaderState *cdbr_get_extra(yyscan_t);   // defined by the generated scanner

namespace cdb {
namespace {

// The reserved words, sorted, so that the words of one first letter stand
// together (see the index below); the names of the built-in
// functions are read as T_BUILTIN.
struct ReservedWord {
    const char *text;
    int code;
};
constexpr ReservedWord kReservedWords[] = {
    {"ceil", T_BUILTIN},  {"class", T_CLASS},   {"else", T_ELSE},       {"err", T_ERR},
    {"float", T_BUILTIN}, {"floati", T_BUILTIN}, {"floor", T_BUILTIN},  {"global", T_GLOBAL},
    {"if", T_IF},         {"inst", T_INST},     {"int", T_BUILTIN},     {"isa", T_ISA},
    {"new", T_BUILTIN},   {"nil", T_NIL},       {"object", T_OBJECT},   {"param", T_PARAM},
    {"prop", T_PROP},     {"remove", T_BUILTIN}, {"round", T_BUILTIN},  {"scan", T_SCAN},
    {"self", T_SELF},     {"trunc", T_BUILTIN}, {"type", T_TYPE},       {"while", T_WHILE},
};
constexpr size_t kReservedCount = sizeof kReservedWords / sizeof kReservedWords[0];
static_assert(kReservedCount == 24);
constexpr size_t kLongestReserved = 6;

constexpr size_t textLength(const char *text) {
    size_t length = 0;
    while (text[length]) ++length;
    return length;
}

// Where the reserved words of each first letter start in the sorted table
// (the words of letter c are [first[c], first[c + 1])); a word is looked up
// among the few of its letter only.
struct FirstLetterIndex {
    uint8_t first[129];
    uint8_t length[kReservedCount];
};
constexpr FirstLetterIndex makeFirstLetterIndex() {
    FirstLetterIndex index{};
    size_t word = 0;
    for (size_t c = 0; c <= 128; ++c) {
        while (word < kReservedCount && size_t(kReservedWords[word].text[0]) < c) ++word;
        index.first[c] = uint8_t(word);
    }
    for (size_t w = 0; w < kReservedCount; ++w) index.length[w] = uint8_t(textLength(kReservedWords[w].text));
    return index;
}
constexpr FirstLetterIndex kFirstLetter = makeFirstLetterIndex();
static_assert(kFirstLetter.first[128] == kReservedCount, "every reserved word starts with an ASCII letter");

// The token code of a reserved word, or 0.
int reservedCode(const char *text, size_t length) {
    if (length == 0 || length > kLongestReserved) return 0;
    auto letter = static_cast<unsigned char>(text[0]);
    if (letter >= 128) return 0;
    for (size_t w = kFirstLetter.first[letter]; w < kFirstLetter.first[letter + 1]; ++w) {
        if (kFirstLetter.length[w] == length && std::memcmp(text, kReservedWords[w].text, length) == 0)
            return kReservedWords[w].code;
    }
    return 0;
}

Token makeToken(ReaderState *rs, Name *text, TokenCategory category, int code) {
    Token token;
    token.text = text;
    token.line = rs->line;
    token.category = category;
    token.origin = TO_FILE;
    token.code = int16_t(code);
    return token;
}

// The token for an entered text; a text that cannot be entered (no memory)
// makes no token, and the parser reports the illegal one in its place.
int namedToken(ReaderState *rs, const char *text, size_t length, TokenCategory category,
               int code, CDBR_STYPE *lval) {
    Name *name = nameEnter(text, long(length), true);
    if (!name) {
        lval->tok = makeToken(rs, nullptr, category, T_ILLEGAL);
        return T_ILLEGAL;
    }
    lval->tok = makeToken(rs, name, category, code);
    return code;
}

void noteOutOfMemory() {
    if (Db *db = currentDb()) db->outOfMemory = 1;
}

// The blocks the scanner holds. The scanner loses track of a block when it
// gives up half-way (a buffer record whose text could not be allocated, a
// buffer whose growth failed), so the reader keeps its own list and frees
// what is left after the scanner is destroyed. Loads do not nest, and a
// scanner holds four blocks: its state, its buffer stack, one buffer record
// and that buffer's text.
constexpr int kScannerBlocks = 8;
void *gScannerBlocks[kScannerBlocks];

void track(void *block) {
    for (void *&slot : gScannerBlocks)
        if (!slot) { slot = block; return; }
}

void untrack(void *block) {
    for (void *&slot : gScannerBlocks)
        if (slot == block) { slot = nullptr; return; }
}

bool isWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isWordChar(char c) { return isWordStart(c) || (c >= '0' && c <= '9'); }

ScanWork gScanWork;   // see readerScanWork

} // namespace

bool readerIsName(const char *text) {
    if (!text || !isWordStart(text[0])) return false;
    size_t length = 1;
    while (text[length]) {
        if (!isWordChar(text[length])) return false;
        ++length;
    }
    return reservedCode(text, length) == 0;
}

int scanWord(ReaderState *rs, const char *text, size_t length, CDBR_STYPE *lval) {
    int code = reservedCode(text, length);
    if (code == 0) return namedToken(rs, text, length, TC_IDENT, T_NAME, lval);
    if (code == T_BUILTIN) return namedToken(rs, text, length, TC_KEYWORD, T_BUILTIN, lval);
    lval->tok = makeToken(rs, nullptr, TC_KEYWORD, code);
    return code;
}

int scanText(ReaderState *rs, const char *text, size_t length, TokenCategory category,
             int code, CDBR_STYPE *lval) {
    return namedToken(rs, text, length, category, code, lval);
}

int scanDecimal(ReaderState *rs, const char *text, size_t length, CDBR_STYPE *lval) {
    // No leading zero (that would be octal, or print differently) and at
    // most INT32_MAX, so that the text is the value's "%d".
    bool plain = length <= 10 && (text[0] != '0' || length == 1);
    uint64_t value = 0;
    for (size_t i = 0; plain && i < length; ++i) value = value * 10 + uint64_t(text[i] - '0');
    if (!plain || value > uint64_t(INT32_MAX)) return scanText(rs, text, length, TC_NUMBER, T_NUMBER, lval);
    lval->integer = int32_t(value);
    return T_INTEGER;
}

// Backslashes count only before a double quote or the end of the contents:
// a run of n there becomes n/2; every other backslash stays as it is.
int scanString(ReaderState *rs, char *text, size_t length, CDBR_STYPE *lval) {
    const char *in = text + 1;
    const char *end = text + length - 1;
    char *out = text;
    while (in < end) {
        if (*in != '\\') {
            *out++ = *in++;
            continue;
        }
        const char *run = in;
        while (in < end && *in == '\\') ++in;
        size_t count = size_t(in - run);
        if (in == end || *in == '"') count /= 2;
        std::memset(out, '\\', count);   // out never passes the run it rewrites
        out += count;
        if (in < end && *in == '"') {
            *out++ = '"';
            ++in;
        }
    }
    *out = '\0';
    return namedToken(rs, text, size_t(out - text), TC_STRING, T_STRING, lval);
}

int scanRegister(ReaderState *rs, const char *text, TokenCategory category, int number,
                 int code, CDBR_STYPE *lval) {
    int result = namedToken(rs, text, 2, category, code, lval);
    if (result == code) lval->tok.code = int16_t(number);
    return result;
}

int scanOperator(ReaderState *rs, int code, CDBR_STYPE *lval) {
    lval->tok = makeToken(rs, nullptr, TC_OPERATOR, code);
    return code;
}

int scanAssignment(ReaderState *rs, Op op, CDBR_STYPE *lval) {
    lval->tok = makeToken(rs, nullptr, TC_OPERATOR, op);
    return T_ASSIGNOP;
}

int scanEnd(ReaderState *rs) {
    if (rs->inputFailed) return T_READFAILED;
    rs->atEnd = true;
    rs->lastText = "";
    return 0;
}

ScanWork readerScanWork() { return gScanWork; }

int scanRead(ReaderState *rs, char *buffer, size_t size, size_t carried) {
    gScanWork.carried += carried;
    size_t count;
    while ((count = std::fread(buffer, 1, size, rs->input)) == 0 && std::ferror(rs->input)) {
        if (errno != EINTR) {
            rs->inputFailed = true;
            return 0;
        }
        errno = 0;
        std::clearerr(rs->input);
    }
    gScanWork.read += count;
    return int(count);
}

void scanFatal(yyscan_t scanner, const char *) {
    if (scanner) cdbr_get_extra(scanner)->inputFailed = true;
    throw ScanFailure{};
}

void *scanAlloc(size_t size) {
    void *block = GS_alloc(size);
    if (block) track(block);
    else noteOutOfMemory();
    return block;
}

void *scanGrow(void *block, size_t size) {
    if (!block) return scanAlloc(size);
    void *grown = GS_grow(block, size);
    if (!grown) {
        noteOutOfMemory();   // the old block stays tracked
        return nullptr;
    }
    untrack(block);
    track(grown);
    return grown;
}

void scanRelease(void *block) {
    if (!block) return;
    untrack(block);
    GS_free(block);
}

void scanReleaseAll() {
    for (void *&slot : gScannerBlocks) {
        GS_free(slot);
        slot = nullptr;
    }
}

} // namespace cdb
