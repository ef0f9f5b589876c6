// Extension library, reading layer: the top-level declarations of .cdb
// text (types, classes, objects) as spans of the text, and the constant
// marker properties inside a type or class. Works on the tokens of lexer.h;
// expressions are never parsed, only stepped over.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lexer.h"

namespace ecd {

enum class DeclKind { Type, Class, Object };

struct Decl {
    DeclKind kind;
    std::string name;
    std::string typeName;     // an object's module
    size_t begin;             // the declaration's text: [begin, end), from its keyword
    size_t end;               // to its closing brace
    size_t bodyBegin;         // offset just after the opening brace
    size_t firstBodyToken;    // token indexes of the body: [firstBodyToken, closeToken)
    size_t closeToken;
};

// The declarations among tokens [from, to). False, with the reason in
// `why`, when the tokens are not a sequence of declarations.
bool splitDeclarations(const std::string &text, const Lexed &lexed, size_t from, size_t to,
                       std::vector<Decl> &out, std::string &why);

// A property among the members of a type or class (not those of its fields).
enum class Marker {
    Absent,   // no such property
    Text,     // "prop NAME :: "text"" with a plain text constant (in `value`)
    Other     // the property is there with another expression
};
Marker findMarker(const std::string &text, const Lexed &lexed, const Decl &decl, const char *property,
                  std::string &value);

// The text of a token.
inline std::string tokenText(const std::string &text, const Token &token) {
    return text.substr(token.begin, token.end - token.begin);
}

}  // namespace ecd
