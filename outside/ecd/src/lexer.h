// Extension library, reading layer: the tokens of .cdb text (the lexical
// rules of the database format), as byte spans of the text. Knows nothing
// of files or of the engine. Also notes the "//@" lines that head the
// sections of a module file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ecd {

enum class TokenKind {
    Identifier,   // a name that is no reserved word
    Keyword,      // a reserved word (type, class, object, prop, ...)
    Number,
    String,       // with its quotes
    Register,     // $0-$9, $a-$j
    Operator      // punctuation; "::" is one token, other pairs may come as two
};

struct Token {
    TokenKind kind;
    size_t begin;   // byte offsets into the text: [begin, end)
    size_t end;
};

// A "//@" comment that begins a line: the head of a module file section.
struct HeadLine {
    size_t begin;        // offset of "//@"
    size_t end;          // offset after the line (its line feed included)
    size_t nextToken;    // index of the first token after the line
};

struct Lexed {
    std::vector<Token> tokens;
    std::vector<HeadLine> heads;
    bool openComment = false;   // the text ends inside a "/*" comment
};

// Splits `text` into tokens. False, with the reason in `why` (and the line
// number in it), for a character or a string no database can hold.
bool lex(const std::string &text, Lexed &out, std::string &why);

// True for the reserved words of the format.
bool isReserved(const std::string &word);

// True when `word` can name a module, class or object: an identifier of
// the format that is no reserved word.
bool isName(const std::string &word);

}  // namespace ecd
