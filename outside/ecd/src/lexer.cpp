// Extension library, reading layer: the tokenizer (see lexer.h). One pass
// over the text, no recursion; comments and blanks produce no tokens.
#include "lexer.h"

#include <algorithm>
#include <cstring>

namespace ecd {
namespace {

// Sorted, as the engine's reader keeps them.
constexpr const char *kReserved[] = {
    "ceil", "class", "else", "err", "float", "floati", "floor", "global", "if", "inst", "int", "isa",
    "new", "nil", "object", "param", "prop", "remove", "round", "scan", "self", "trunc", "type", "while",
};

// Characters that make up the format's operators and punctuation.
constexpr const char kOperatorChars[] = "&@!|^:,/$.=>{[(<-%+#?}]);*~";

// Tests ASCII ranges directly, so the locale has no say. An underscore counts as a letter; a byte
// above 127 does not, and outside strings and comments lex refuses it.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// The end of a number that starts at `i` (a digit, or "." before a digit).
size_t numberEnd(const std::string &text, size_t i) {
    size_t n = text.size();
    // The prefix counts only with a hex digit after it: "0x1F" is one number, while "0xg" ends
    // after the "0" and leaves "xg" to be read as a name.
    if (text[i] == '0' && i + 2 < n && (text[i + 1] == 'x' || text[i + 1] == 'X') && isHexDigit(text[i + 2])) {
        i += 2;
        while (i < n && isHexDigit(text[i])) ++i;
        return i;
    }
    while (i < n && isDigit(text[i])) ++i;
    // A point belongs to the number only when a digit follows: "1.5" is one token, "1." is a
    // number and an operator. For ".5" the loop above takes nothing and the number starts here.
    if (i + 1 < n && text[i] == '.' && isDigit(text[i + 1])) {
        ++i;
        while (i < n && isDigit(text[i])) ++i;
    }
    // An exponent: e or E, an optional sign, at least one digit.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        // j looks ahead and i follows only once the exponent is complete, so "2e+5" is one token
        // but "2e+" ends after the "2".
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

std::string lineOf(const std::string &text, size_t offset) {
    return std::to_string(1 + std::count(text.begin(), text.begin() + offset, '\n'));
}

}  // namespace

bool isReserved(const std::string &word) {
    // The binary search needs kReserved in sorted order; a word added out of place could be
    // missed. It yields the first entry not below the word ("in" lands on "inst"), hence the
    // equality test afterwards.
    const char *const *found = std::lower_bound(std::begin(kReserved), std::end(kReserved), word,
                                                [](const char *a, const std::string &b) { return b.compare(a) > 0; });
    return found != std::end(kReserved) && word == *found;
}

bool isName(const std::string &word) {
    if (word.empty() || !isLetter(word[0])) return false;
    for (char c : word)
        if (!isLetter(c) && !isDigit(c)) return false;
    return !isReserved(word);
}

bool lex(const std::string &text, Lexed &out, std::string &why) {
    out = Lexed();
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        char c = text[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t close = text.find("*/", i + 2);
            if (close == std::string::npos) {
                // Still a success, with the tokens found so far; addModule reads the flag to close
                // the comment before it appends anything.
                out.openComment = true;   // the reader ends the input there
                return true;
            }
            i = close + 2;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            size_t lineEnd = text.find('\n', i);
            lineEnd = lineEnd == std::string::npos ? n : lineEnd + 1;
            // Only a "//@" in the first column is a head; an indented one is a plain comment. The
            // current token count becomes nextToken, which lets parseModuleText cut sections by
            // token index.
            if ((i == 0 || text[i - 1] == '\n') && text.compare(i, 3, "//@") == 0)
                out.heads.push_back({i, lineEnd, out.tokens.size()});
            i = lineEnd;
            continue;
        }
        size_t start = i;
        TokenKind kind;
        if (isLetter(c)) {
            while (i < n && (isLetter(text[i]) || isDigit(text[i]))) ++i;
            // The whole word is read before the lookup, so "typeName" is a name and not the
            // keyword "type".
            kind = isReserved(text.substr(start, i - start)) ? TokenKind::Keyword : TokenKind::Identifier;
        } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
            i = numberEnd(text, i);
            kind = TokenKind::Number;
        } else if (c == '"') {
            ++i;
            while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            // A backslash skips two bytes, so an escaped quote does not end the string. A
            // backslash as the last byte takes i to n + 1, hence >= and not ==.
            if (i >= n) {
                why = "a string that never ends (line " + lineOf(text, start) + ")";
                return false;
            }
            ++i;
            kind = TokenKind::String;
        } else if (c == '$') {
            if (i + 1 < n && (isDigit(text[i + 1]) || (text[i + 1] >= 'a' && text[i + 1] <= 'j'))) {
                // A register is exactly two bytes: "$12" gives register "$1" and then number "2".
                i += 2;
                kind = TokenKind::Register;
            } else {
                why = "a \"$\" that starts no register (line " + lineOf(text, start) + ")";
                return false;
            }
        } else if (c != '\0' && std::strchr(kOperatorChars, c)) {
            // The null byte is excluded above because strchr would match the terminator of
            // kOperatorChars. ":::" gives "::" and then ":".
            i += (c == ':' && i + 1 < n && text[i + 1] == ':') ? 2 : 1;
            kind = TokenKind::Operator;
        } else {
            why = "a character no database holds (line " + lineOf(text, start) + ")";
            return false;
        }
        // Each branch that gets here has moved i past start, so tokens are never empty, come in
        // text order and do not overlap.
        out.tokens.push_back({kind, start, i});
    }
    return true;
}

}  // namespace ecd
