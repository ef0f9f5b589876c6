// Reader layer: the hand-written scanner of .cdb files (see scanner.h).
// Reads the load's stream through a buffer of the runtime allocator and
// enters token texts in the current database's name table. The longest
// match wins, as the lexical rules of the format say.
#include "scanner.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gs.h"
#include "reader.h"
#include "traces.h"

namespace cdb {
namespace {

// The scanner reads through a buffer of this size; a token that does not fit
// doubles it (a 5 MB string makes a buffer of 8 MB for the time of the load).
constexpr size_t kScanBufferSize = 16384;
// Behind the NUL after the last byte read: room for an eight-byte read that
// starts at any byte of the buffer.
constexpr size_t kBufferSlack = 1 + 8;

// Character classes of the main state.
enum CharClass : uint8_t {
    C_BLANK,    // space, tab, vertical tab, form feed, carriage return
    C_NEWLINE,
    C_OTHER,    // an illegal character
    C_NUL,      // the end of what was read, or a NUL byte of the input
    C_WORD,     // a letter or underscore
    C_DIGIT,
    C_QUOTE,
    C_DOLLAR,
    C_SLASH,
    C_DOT,
    C_PUNCT,    // an operator or punctuation mark that begins no longer one
    C_OPERATOR, // one that may begin a longer one: & | = ! < > + - * % ^ :
};

struct Classes {
    uint8_t of[256];
    bool word[256];    // letters, digits, underscore
    bool hex[256];
    bool stringStop[256];    // what ends a run of plain string characters
    bool commentStop[256];   // what ends a run of plain comment characters
};

constexpr Classes makeClasses() {
    Classes c{};
    for (int i = 0; i < 256; ++i) c.of[i] = C_OTHER;
    for (char ch : {' ', '\t', '\v', '\f', '\r'}) c.of[uint8_t(ch)] = C_BLANK;
    c.of[uint8_t('\n')] = C_NEWLINE;
    c.of[0] = C_NUL;
    for (int ch = 'a'; ch <= 'z'; ++ch) c.of[ch] = c.of[ch - 'a' + 'A'] = C_WORD;
    c.of[uint8_t('_')] = C_WORD;
    for (int ch = '0'; ch <= '9'; ++ch) c.of[ch] = C_DIGIT;
    c.of[uint8_t('"')] = C_QUOTE;
    c.of[uint8_t('$')] = C_DOLLAR;
    c.of[uint8_t('/')] = C_SLASH;
    c.of[uint8_t('.')] = C_DOT;
    for (char ch : {'?', '~', '#', '[', ']', '(', ')', '{', '}', ',', ';', '@'}) c.of[uint8_t(ch)] = C_PUNCT;
    for (char ch : {'&', '|', '=', '!', '<', '>', '+', '-', '*', '%', '^', ':'}) c.of[uint8_t(ch)] = C_OPERATOR;
    for (int i = 0; i < 256; ++i) {
        c.word[i] = c.of[i] == C_WORD || c.of[i] == C_DIGIT;
        c.hex[i] = c.of[i] == C_DIGIT || (i >= 'a' && i <= 'f') || (i >= 'A' && i <= 'F');
    }
    c.stringStop[uint8_t('"')] = c.stringStop[uint8_t('\\')] = c.stringStop[0] = true;
    c.commentStop[uint8_t('*')] = c.commentStop[uint8_t('\n')] = c.commentStop[0] = true;
    return c;
}
constexpr Classes kClass = makeClasses();

// The token code of each one-character operator or punctuation mark (0 for
// the other characters).
struct CharTokens {
    uint8_t of[256];
};
constexpr CharTokens makeCharTokens() {
    CharTokens t{};
    for (int i = 0; i < 256; ++i) t.of[i] = uint8_t(charTokenCode(static_cast<unsigned char>(i)));
    return t;
}
constexpr CharTokens kCharToken = makeCharTokens();
constexpr bool everyMarkHasItsCode() {
    for (int i = 0; i < 256; ++i)
        if ((kClass.of[i] == C_PUNCT || kClass.of[i] == C_OPERATOR) && kCharToken.of[i] == 0) return false;
    return kCharToken.of[uint8_t('.')] && kCharToken.of[uint8_t('/')];
}
static_assert(everyMarkHasItsCode());
static_assert(T_AT < 256, "codes fit the table");

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The reserved words, sorted, so that the words of one first letter stand
// together (see the index below); the names of the built-in functions are
// read as T_BUILTIN.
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

// A word of at most eight characters as one number (its bytes from the
// lowest up), so that a reserved word is compared in one step.
constexpr uint64_t wordKey(const char *text, size_t length) {
    uint64_t key = 0;
    for (size_t i = 0; i < length; ++i) key |= uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
    return key;
}

// Where the reserved words of each first letter start in the sorted table
// (the words of letter c are [first[c], first[c + 1])); a word is looked up
// among the few of its letter only.
struct FirstLetterIndex {
    uint8_t first[129];
    uint64_t key[kReservedCount];
};
constexpr FirstLetterIndex makeFirstLetterIndex() {
    FirstLetterIndex index{};
    size_t word = 0;
    for (size_t c = 0; c <= 128; ++c) {
        while (word < kReservedCount && size_t(kReservedWords[word].text[0]) < c) ++word;
        index.first[c] = uint8_t(word);
    }
    for (size_t w = 0; w < kReservedCount; ++w)
        index.key[w] = wordKey(kReservedWords[w].text, textLength(kReservedWords[w].text));
    return index;
}
constexpr FirstLetterIndex kFirstLetter = makeFirstLetterIndex();
static_assert(kFirstLetter.first[128] == kReservedCount, "every reserved word starts with an ASCII letter");

// The token code of the reserved word with this key, or 0.
int reservedCodeOfKey(unsigned char letter, uint64_t key) {
    if (letter >= 128) return 0;
    for (size_t w = kFirstLetter.first[letter]; w < kFirstLetter.first[letter + 1]; ++w)
        if (kFirstLetter.key[w] == key) return kReservedWords[w].code;
    return 0;
}

// The token code of a reserved word, or 0.
int reservedCode(const char *text, size_t length) {
    if (length < 2 || length > kLongestReserved) return 0;
    return reservedCodeOfKey(static_cast<unsigned char>(text[0]), wordKey(text, length));
}

// The same for a word in the scanner's buffer, read eight bytes at once
// (the buffer has room for that behind its last byte).
int reservedCodeInBuffer(const char *text, size_t length) {
    if (length < 2 || length > kLongestReserved) return 0;
    uint64_t key;
    std::memcpy(&key, text, sizeof key);
    key &= (uint64_t(1) << (8 * length)) - 1;
    return reservedCodeOfKey(static_cast<unsigned char>(text[0]), key);
}

ScanWork gScanWork;   // see readerScanWork

// The end of a run of blanks and line ends from `p`, counting the line ends
// into `line`. The NUL behind what was read ends the run.
const char *skipBlanks(const char *p, uint32_t *line) {
    uint8_t cls;
    while ((cls = kClass.of[static_cast<unsigned char>(*p)]) <= C_NEWLINE) {
        if (cls == C_NEWLINE) ++*line;
        ++p;
    }
    return p;
}

// The end of a run of word characters (letters, digits, underscore) from `p`;
// the NUL behind what was read ends it.
char *wordEnd(char *p) {
    while (kClass.word[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// Moves the bytes from `*start` on to the front of the buffer and reads
// behind them, growing the buffer when they fill half of it (so a long token
// is carried over about twice in all, not once per buffer's worth). `*start`
// then points at the front. False when nothing more came: the end of the
// input, a failed read, or no memory to grow (both of which set inputFailed).
bool fill(ReaderState *rs, char **start) {
    ScanBuffer &b = rs->scan;
    if (b.atEof) return false;
    size_t kept = size_t(b.limit - *start);
    if (kept * 2 > b.size) {
        auto *grown = static_cast<char *>(GS_alloc(b.size * 2 + kBufferSlack));
        if (!grown) {
            rs->db->outOfMemory = 1;
            rs->inputFailed = true;
            b.atEof = true;
            return false;
        }
        std::memcpy(grown, *start, kept);
        GS_free(b.data);
        b.data = grown;
        b.size *= 2;
    } else if (kept) {
        std::memmove(b.data, *start, kept);
    }
    gScanWork.carried += kept;
    *start = b.data;
    size_t count;
    while ((count = std::fread(b.data + kept, 1, b.size - kept, rs->input)) == 0 && std::ferror(rs->input)) {
        if (errno != EINTR) {
            rs->inputFailed = true;
            break;
        }
        errno = 0;
        std::clearerr(rs->input);
    }
    gScanWork.read += count;
    b.limit = b.data + kept + count;
    *b.limit = '\0';
    if (count == 0) b.atEof = true;
    return count > 0;
}

// Ends a token at `end`; its text stays where it is for the parser's
// messages (nothing is written into the buffer: the next read of it would
// wait for the write).
int finish(ReaderState *rs, char *start, char *end, int code) {
    ScanBuffer &b = rs->scan;
    b.pos = end;
    rs->lastText = start;
    rs->lastLength = size_t(end - start);
    return code;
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

// The parser takes a token's value with one 16-byte load right after the
// scanner stored it. A value stored in pieces cannot be forwarded to that
// load, which then waits for the pieces to reach the cache: a third of the
// parser's time on a large file. So every value is stored whole, in one
// 16-byte store.
using ValueBits = uint64_t __attribute__((vector_size(16)));
static_assert(sizeof(ValueBits) == sizeof(SymbolValue));
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the packing below is little-endian");
static_assert(offsetof(Token, text) == 0 && offsetof(Token, line) == 8 && offsetof(Token, category) == 12 &&
              offsetof(Token, origin) == 13 && offsetof(Token, code) == 14 && sizeof(Token) == 16);

void putToken(SymbolValue *lval, const Token &token) {
    uint64_t high = uint64_t(token.line) | uint64_t(token.category) << 32 | uint64_t(token.origin) << 40 |
                    uint64_t(uint16_t(token.code)) << 48;
    ValueBits bits = {uint64_t(reinterpret_cast<uintptr_t>(token.text)), high};
    std::memcpy(static_cast<void *>(lval), &bits, sizeof bits);
}

void putInteger(SymbolValue *lval, int32_t value) {
    ValueBits bits = {uint64_t(uint32_t(value)), 0};
    std::memcpy(static_cast<void *>(lval), &bits, sizeof bits);
}

// The first `length` (at most eight) characters of a text in the buffer.
uint64_t shortKey(const char *text, size_t length) {
    uint64_t key;
    std::memcpy(&key, text, sizeof key);   // the buffer's slack makes room for it
    return length == 8 ? key : key & ((uint64_t(1) << (8 * length)) - 1);
}

// Enters a text of the buffer as a permanent name. A short one is looked up
// among those this load entered first (not while the name table traces
// every entry, and only permanent ones are kept: entering an interface's
// counted text counts a use).
Name *enterText(ReaderState *rs, const char *text, size_t length) {
    if (length > 8 || traceOn(gTraceYM, 0)) return nameEnter(text, long(length), true);
    uint64_t key = shortKey(text, length);
    uint64_t mixed = (key ^ length) * 0x9E3779B97F4A7C15ull;
    ShortName &slot = rs->shortNames[mixed >> 55];   // the top 9 bits
    static_assert(kShortNameSlots == 512);
    if (slot.name && slot.key == key && slot.length == length) return slot.name;
    Name *name = nameEnter(text, long(length), true);
    if (name && name->permanent) slot = ShortName{key, uint32_t(length), name};
    return name;
}

// The token for an entered text; a text that cannot be entered (no memory)
// makes no token, and the parser reports the illegal one in its place.
int namedToken(ReaderState *rs, const char *text, size_t length, TokenCategory category,
               int code, SymbolValue *lval) {
    Name *name = enterText(rs, text, length);
    if (!name) {
        putToken(lval, makeToken(rs, nullptr, category, T_ILLEGAL));
        return T_ILLEGAL;
    }
    putToken(lval, makeToken(rs, name, category, code));
    return code;
}

int operatorToken(ReaderState *rs, char *start, size_t length, int code, SymbolValue *lval) {
    putToken(lval, makeToken(rs, nullptr, TC_OPERATOR, code));
    return finish(rs, start, start + length, code);
}

// A compound assignment operator: one token kind carrying its operator.
int assignmentToken(ReaderState *rs, char *start, size_t length, Op op, SymbolValue *lval) {
    putToken(lval, makeToken(rs, nullptr, TC_OPERATOR, op));
    return finish(rs, start, start + length, T_ASSIGNOP);
}

int endToken(ReaderState *rs) {
    rs->scan.pos = rs->scan.limit;
    if (rs->inputFailed) return T_READFAILED;
    rs->atEnd = true;
    rs->lastText = "";
    rs->lastLength = 0;
    return 0;
}

// The byte `i` places after `*start`, reading more when it lies beyond what
// was read; 0 past the end of the input.
unsigned char peek(ReaderState *rs, char **start, size_t i) {
    while (*start + i >= rs->scan.limit)
        if (!fill(rs, start)) return 0;
    return static_cast<unsigned char>((*start)[i]);
}

// A letter or underscore word: one of the reserved words, else an identifier.
int scanWord(ReaderState *rs, char *s, SymbolValue *lval) {
    char *e = s + 1;
    for (;;) {
        e = wordEnd(e);
        if (e < rs->scan.limit) break;
        size_t scanned = size_t(e - s);
        bool more = fill(rs, &s);   // moves the word to the front either way
        e = s + scanned;
        if (!more) break;
    }
    size_t length = size_t(e - s);
    int code = reservedCodeInBuffer(s, length);
    if (code == 0) code = namedToken(rs, s, length, TC_IDENT, T_NAME, lval);
    else if (code == T_BUILTIN) code = namedToken(rs, s, length, TC_KEYWORD, T_BUILTIN, lval);
    else putToken(lval, makeToken(rs, nullptr, TC_KEYWORD, code));
    return finish(rs, s, e, code);
}

// Where an exponent ("e" or "E", an optional sign, at least one digit) that
// may start at `i` ends; `i` itself when there is none.
size_t exponentEnd(ReaderState *rs, char **s, size_t i) {
    unsigned char c = peek(rs, s, i);
    if (c != 'e' && c != 'E') return i;
    size_t j = i + 1;
    c = peek(rs, s, j);
    if (c == '+' || c == '-') c = peek(rs, s, ++j);
    if (!isDigit(c)) return i;
    while (isDigit(peek(rs, s, j))) ++j;
    return j;
}

// Digits only. Most numbers in a file are plain decimal integers that print
// back exactly as "%d" prints their value; those are kept as values (token
// T_INTEGER) and their texts are not entered. Others are kept as texts.
int decimalToken(ReaderState *rs, char *text, size_t length, SymbolValue *lval) {
    // No leading zero (that would be octal, or print differently) and at
    // most INT32_MAX, so that the text is the value's "%d".
    bool plain = length <= 10 && (text[0] != '0' || length == 1);
    uint64_t value = 0;
    for (size_t i = 0; plain && i < length; ++i) value = value * 10 + uint64_t(text[i] - '0');
    if (!plain || value > uint64_t(INT32_MAX)) return namedToken(rs, text, length, TC_NUMBER, T_NUMBER, lval);
    putInteger(lval, int32_t(value));
    return T_INTEGER;
}

// A number: decimal digits; "0x" and hexadecimal digits; a decimal fraction
// (digits, a point, at least one digit; the leading digits may be absent)
// with an optional exponent; or digits with an exponent.
int scanNumber(ReaderState *rs, char *s, SymbolValue *lval) {
    // Most numbers are digits followed by what cannot go on with them.
    char *e = s;
    while (isDigit(static_cast<unsigned char>(*e))) ++e;
    if (e > s && e < rs->scan.limit && *e != '.' && (*e | 0x20) != 'e' && !(*s == '0' && e == s + 1 && (*e | 0x20) == 'x'))
        return finish(rs, s, e, decimalToken(rs, s, size_t(e - s), lval));
    size_t i = 0;
    while (isDigit(peek(rs, &s, i))) ++i;
    size_t end = i;
    bool plainDigits = false;
    if (i == 1 && s[0] == '0' && (peek(rs, &s, 1) | 0x20) == 'x' && kClass.hex[peek(rs, &s, 2)]) {
        end = 3;
        while (kClass.hex[peek(rs, &s, end)]) ++end;
    } else if (peek(rs, &s, i) == '.' && isDigit(peek(rs, &s, i + 1))) {
        end = i + 2;
        while (isDigit(peek(rs, &s, end))) ++end;
        end = exponentEnd(rs, &s, end);
    } else {
        end = exponentEnd(rs, &s, i);
        plainDigits = end == i;
    }
    int code = plainDigits ? decimalToken(rs, s, end, lval)
                           : namedToken(rs, s, end, TC_NUMBER, T_NUMBER, lval);
    return finish(rs, s, s + end, code);
}

// Backslashes count only before a double quote or the end of the contents:
// a run of n there becomes n/2; every other backslash stays as it is. The
// contents replace the literal in place, and a NUL ends them.
size_t unquote(char *text, size_t length) {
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
    return size_t(out - text);
}

// A double quote, then characters where a backslash always takes the next
// one with it (line ends included), then a double quote. A quote that opens
// no complete string is an illegal character.
int scanString(ReaderState *rs, char *s, SymbolValue *lval) {
    size_t i = 1;
    for (;;) {
        char *q = s + i;
        while (!kClass.stringStop[static_cast<unsigned char>(*q)]) ++q;
        i = size_t(q - s);
        if (q == rs->scan.limit) {
            if (fill(rs, &s)) continue;
            putToken(lval, makeToken(rs, nullptr, TC_OPERATOR, T_ILLEGAL));
            return finish(rs, s, s + 1, T_ILLEGAL);
        }
        if (*q == '"') break;
        if (*q == '\\') {
            peek(rs, &s, i + 1);   // what the backslash takes, whatever it is
            if (s + i + 1 >= rs->scan.limit) {
                putToken(lval, makeToken(rs, nullptr, TC_OPERATOR, T_ILLEGAL));
                return finish(rs, s, s + 1, T_ILLEGAL);
            }
            i += 2;
        } else {
            ++i;   // a NUL byte inside the string
        }
    }
    size_t length = i + 1;
    char *end = s + length;
    size_t contents = unquote(s, length);
    int code = namedToken(rs, s, contents, TC_STRING, T_STRING, lval);
    // The message text is the contents, which unquote ended with a NUL.
    ScanBuffer &b = rs->scan;
    b.pos = end;
    rs->lastText = s;
    rs->lastLength = contents;
    return code;
}

// "$0".."$9" (argument registers) and "$a".."$j" (local registers); a "$"
// before anything else is a token no rule accepts.
int scanDollar(ReaderState *rs, char *s, SymbolValue *lval) {
    unsigned char next = peek(rs, &s, 1);
    TokenCategory category;
    int code, number;
    if (isDigit(next)) {
        category = TC_AREG;
        code = T_AREG;
        number = next - '0';
    } else if (next >= 'a' && next <= 'j') {
        category = TC_LREG;
        code = T_LREG;
        number = next - 'a';
    } else {
        return operatorToken(rs, s, 1, T_ILLEGAL, lval);
    }
    int result = namedToken(rs, s, 2, category, code, lval);
    if (result == code) {
        Token token = lval->tok;
        token.code = int16_t(number);
        putToken(lval, token);
    }
    return finish(rs, s, s + 2, result);
}

// Operators that may be longer than their first character; the longest wins.
int scanOperator(ReaderState *rs, char *s, SymbolValue *lval) {
    unsigned char first = static_cast<unsigned char>(s[0]);
    unsigned char second = peek(rs, &s, 1);
    auto two = [&](int code) { return operatorToken(rs, s, 2, code, lval); };
    auto assign = [&](Op op, size_t length) { return assignmentToken(rs, s, length, op, lval); };
    switch (first) {
    case '|':
        if (second == '|') return two(T_OROR);
        if (second == '=') return assign(OP_OR_ASSIGN, 2);
        break;
    case '&':
        if (second == '&') return two(T_ANDAND);
        if (second == '=') return assign(OP_AND_ASSIGN, 2);
        break;
    case '=':
        if (second == '=') return two(T_EQ);
        break;
    case '!':
        if (second == '=') return two(T_NE);
        break;
    case '<':
        if (second == '=') return two(T_LE);
        if (second == '<') return peek(rs, &s, 2) == '=' ? assign(OP_SHL_ASSIGN, 3) : two(T_SHL);
        break;
    case '>':
        if (second == '=') return two(T_GE);
        if (second == '>') return peek(rs, &s, 2) == '=' ? assign(OP_SHR_ASSIGN, 3) : two(T_SHR);
        break;
    case '+':
        if (second == '+') return two(T_INC);
        if (second == '=') return assign(OP_ADD_ASSIGN, 2);
        break;
    case '-':
        if (second == '-') return two(T_DEC);
        if (second == '=') return assign(OP_SUB_ASSIGN, 2);
        break;
    case '*':
        if (second == '=') return assign(OP_MUL_ASSIGN, 2);
        break;
    case '%':
        if (second == '=') return assign(OP_MOD_ASSIGN, 2);
        break;
    case '^':
        if (second == '=') return assign(OP_XOR_ASSIGN, 2);
        break;
    case ':':
        if (second == ':') return two(T_COLONCOLON);
        break;
    }
    return operatorToken(rs, s, 1, kCharToken.of[first], lval);
}

// A "/": a block comment, a line comment (only when a line end follows on
// its line), "/=" or the operator. Comments are skipped; null is returned
// for them, and the token's code otherwise through `code`.
bool scanSlash(ReaderState *rs, char **at, int *code, SymbolValue *lval) {
    char *s = *at;
    unsigned char second = peek(rs, &s, 1);
    if (second == '*') {
        char *q = s + 2;
        for (;;) {
            while (!kClass.commentStop[static_cast<unsigned char>(*q)]) ++q;
            if (*q == '\n') {
                ++rs->line;
                ++q;
            } else if (*q == '*') {
                if (peek(rs, &q, 1) == '/') {
                    *at = q + 2;
                    return false;
                }
                ++q;
            } else if (q < rs->scan.limit) {
                ++q;   // a NUL byte inside the comment
            } else if (!fill(rs, &q)) {
                *at = q;   // the end of the input ends the comment
                return false;
            }
        }
    }
    if (second == '/') {
        size_t searched = 2;
        for (;;) {
            char *from = s + searched;
            if (auto *lineEnd = static_cast<char *>(std::memchr(from, '\n', size_t(rs->scan.limit - from)))) {
                ++rs->line;
                *at = lineEnd + 1;
                return false;
            }
            searched = size_t(rs->scan.limit - s);
            if (!fill(rs, &s)) break;
        }
        // No line end follows: "//" is no comment on the last line.
        *code = operatorToken(rs, s, 1, T_SLASH, lval);
        return true;
    }
    *code = second == '=' ? assignmentToken(rs, s, 2, OP_DIV_ASSIGN, lval) : operatorToken(rs, s, 1, T_SLASH, lval);
    return true;
}

} // namespace

bool readerIsName(const char *text) {
    if (!text || kClass.of[static_cast<unsigned char>(text[0])] != C_WORD) return false;
    size_t length = 1;
    while (text[length]) {
        if (!kClass.word[static_cast<unsigned char>(text[length])]) return false;
        ++length;
    }
    return reservedCode(text, length) == 0;
}

ScanWork readerScanWork() { return gScanWork; }

bool scanOpen(ReaderState *rs) {
    ScanBuffer &b = rs->scan;
    b = ScanBuffer{};
    // GS_alloc clears the block, so the slack never holds stale bytes.
    b.data = static_cast<char *>(GS_alloc(kScanBufferSize + kBufferSlack));
    if (!b.data) {
        rs->db->outOfMemory = 1;
        return false;
    }
    b.size = kScanBufferSize;
    b.pos = b.limit = b.data;
    *b.limit = '\0';
    return true;
}

void scanClose(ReaderState *rs) {
    GS_free(rs->scan.data);
    rs->scan = ScanBuffer{};
}

inline int scanToken(ReaderState *rs, SymbolValue *lval) {
    ScanBuffer &b = rs->scan;
    char *p = b.pos;
    for (;;) {
        // Blanks and line ends, then words, are most of a file: they are
        // tested before the switch, whose jump is the harder one to predict.
        p = const_cast<char *>(skipBlanks(p, &rs->line));
        uint8_t cls = kClass.of[static_cast<unsigned char>(*p)];
        if (cls == C_WORD) return scanWord(rs, p, lval);
        unsigned char c = static_cast<unsigned char>(*p);
        switch (cls) {
        case C_NUL:
            if (p < b.limit) return operatorToken(rs, p, 1, T_ILLEGAL, lval);
            if (!fill(rs, &p)) return endToken(rs);
            continue;
        case C_DIGIT: return scanNumber(rs, p, lval);
        case C_DOT:
            if (isDigit(peek(rs, &p, 1))) return scanNumber(rs, p, lval);
            return operatorToken(rs, p, 1, T_DOT, lval);
        case C_QUOTE: return scanString(rs, p, lval);
        case C_DOLLAR: return scanDollar(rs, p, lval);
        case C_SLASH: {
            int code = 0;
            if (scanSlash(rs, &p, &code, lval)) return code;
            continue;
        }
        case C_PUNCT: return operatorToken(rs, p, 1, kCharToken.of[c], lval);
        case C_OPERATOR: return scanOperator(rs, p, lval);
        default: return operatorToken(rs, p, 1, T_ILLEGAL, lval);
        }
    }
}

} // namespace cdb
