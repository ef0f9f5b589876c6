// Extension library, reading layer: declarations and marker properties
// (see decls.h). Braces are counted iteratively, so any nesting is fine.
#include "decls.h"

namespace ecd {
namespace {

// Cuts a range of tokens into type, class and object declarations, then looks inside one of them
// for a marker property. splitDeclarations records character offsets into the text as well as
// token indexes, and findMarker uses those indexes to walk the body. Both therefore need the same
// text and token list, since a Decl means nothing with another pair. Token contents are compared
// directly in the text.
bool is(const std::string &text, const Token &token, const char *what) {
    return text.compare(token.begin, token.end - token.begin, what) == 0;
}

// True for the words that begin a member of a type or class.
bool isMemberStart(const std::string &text, const Token &token) {
    return token.kind == TokenKind::Keyword &&
           (is(text, token, "global") || is(text, token, "inst") || is(text, token, "prop") || is(text, token, "isa"));
}

}  // namespace

// Handles tokens from `from` up to but not including `to`; an empty range succeeds with no
// declarations. It stops at the first error with the reason in why, and out then still holds the
// declarations completed before it.
bool splitDeclarations(const std::string &text, const Lexed &lexed, size_t from, size_t to,
                       std::vector<Decl> &out, std::string &why) {
    const std::vector<Token> &tokens = lexed.tokens;
    out.clear();
    size_t i = from;
    while (i < to) {
        const Token &head = tokens[i];
        Decl decl{};
        if (head.kind == TokenKind::Keyword && is(text, head, "type")) decl.kind = DeclKind::Type;
        else if (head.kind == TokenKind::Keyword && is(text, head, "class")) decl.kind = DeclKind::Class;
        else if (head.kind == TokenKind::Keyword && is(text, head, "object")) decl.kind = DeclKind::Object;
        else {
            why = "\"" + tokenText(text, head) + "\" where a declaration (type, class or object) should begin";
            return false;
        }
        size_t k = i + 1;
        if (k >= to || tokens[k].kind != TokenKind::Identifier) {
            why = "a declaration without a name after \"" + tokenText(text, head) + "\"";
            return false;
        }
        decl.name = tokenText(text, tokens[k++]);
        if (decl.kind == DeclKind::Object) {
            // Two more tokens are needed, so the bound is tested on k + 1 before either is read.
            // For "object A::B {", k stands on "::", and adding 2 moves it to the brace.
            if (k + 1 >= to || !is(text, tokens[k], "::") || tokens[k + 1].kind != TokenKind::Identifier) {
                why = "object " + decl.name + " names no module";
                return false;
            }
            decl.typeName = tokenText(text, tokens[k + 1]);
            k += 2;
        }
        if (k >= to || !is(text, tokens[k], "{")) {
            why = decl.name + " has no body";
            return false;
        }
        size_t open = k;
        // Starts at 1 for the opening brace already seen. The loop's last step moves k past the
        // closing brace, hence the k - 1 below. In "type T { prop P }" the braces are tokens 2 and
        // 5, k ends at 6, and the body starts at token 3.
        int depth = 1;
        for (++k; k < to && depth > 0; ++k) {
            if (is(text, tokens[k], "{")) ++depth;
            else if (is(text, tokens[k], "}")) --depth;
        }
        if (depth != 0) {
            why = "the body of " + decl.name + " never ends";
            return false;
        }
        decl.closeToken = k - 1;
        decl.firstBodyToken = open + 1;
        // Must be known before the token after the brace is examined, because in "{}" that token
        // is the closing brace.
        bool empty = decl.firstBodyToken == decl.closeToken;
        // An object may have an empty body, a type or class may not. Only the first token of the
        // body is checked here.
        if (decl.kind == DeclKind::Object) {
            if (!empty && !(tokens[open + 1].kind == TokenKind::Keyword && is(text, tokens[open + 1], "param"))) {
                why = "object " + decl.name + " holds something other than parameters";
                return false;
            }
        } else if (empty || !isMemberStart(text, tokens[open + 1])) {
            why = decl.name + " has no members";
            return false;
        }
        decl.begin = head.begin;
        decl.end = tokens[decl.closeToken].end;
        decl.bodyBegin = tokens[open].end;
        out.push_back(decl);
        // k already stands on the token after the closing brace, where the next declaration has to
        // begin.
        i = k;
    }
    return true;
}

// The first property with the given name decides the result. Absent means there is none, Text that
// value holds its plain string, and Other that it exists in a form not taken as plain text.
Marker findMarker(const std::string &text, const Lexed &lexed, const Decl &decl, const char *property,
                  std::string &value) {
    const std::vector<Token> &tokens = lexed.tokens;
    int depth = 0;
    for (size_t j = decl.firstBodyToken; j < decl.closeToken; ++j) {
        const Token &token = tokens[j];
        if (is(text, token, "{")) ++depth;
        else if (is(text, token, "}")) --depth;
        // Skips everything inside nested braces, so only properties that are direct members of the
        // declaration count.
        if (depth != 0 || token.kind != TokenKind::Keyword || !is(text, token, "prop")) continue;
        if (j + 2 >= decl.closeToken || !is(text, tokens[j + 1], property) || !is(text, tokens[j + 2], "::"))
            continue;
        // The expression must be one string constant: the next token ends it.
        size_t expr = j + 3;
        // A string followed by anything but a new member or the end of the body is part of a
        // longer expression.
        bool single = expr < decl.closeToken && tokens[expr].kind == TokenKind::String &&
                      (expr + 1 == decl.closeToken || isMemberStart(text, tokens[expr + 1]));
        if (!single) return Marker::Other;
        // Drops the two quotes: a token of 7 characters such as "Math1" with its quotes gives 5.
        value = text.substr(tokens[expr].begin + 1, tokens[expr].end - tokens[expr].begin - 2);
        // Escapes are not decoded, so a string with a back slash is reported as Other, although
        // value has already been set to its raw text.
        return value.find('\\') == std::string::npos ? Marker::Text : Marker::Other;
    }
    return Marker::Absent;
}

}  // namespace ecd
