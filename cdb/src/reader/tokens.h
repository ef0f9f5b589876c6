// Reader layer: the codes of the tokens the scanner hands to the parser (the
// grammar's own; grammar.y checks that they agree). Their values come in a
// SymbolValue (reader_state.h).
#pragma once

namespace cdb {

// The parser's symbol numbers, in the grammar's order of declaration: 0 is
// the end of the input, 1 and 2 are the parser's own (an error and an
// unknown token), the tokens follow.
enum TokenCode : int {
    T_END = 0,
    T_NAME = 3,     // identifier
    T_NUMBER,       // a number kept as its text
    T_STRING,
    T_AREG,         // "$0" .. "$9"
    T_LREG,         // "$a" .. "$j"
    T_BUILTIN,      // the name of a built-in function
    T_INTEGER,      // a plain decimal integer, its value without a text
    T_TYPE, T_CLASS, T_GLOBAL, T_INST, T_ISA, T_PROP, T_OBJECT, T_PARAM,
    T_IF, T_ELSE, T_WHILE, T_SCAN, T_SELF, T_ERR, T_NIL,
    T_OROR, T_ANDAND, T_EQ, T_NE, T_LE, T_GE, T_SHL, T_SHR, T_INC, T_DEC,
    T_COLONCOLON,
    T_ASSIGNOP,     // a compound assignment; its Op is the token's code
    T_ILLEGAL,      // an illegal character or a lone "$": no rule accepts it
    T_READFAILED,   // the input could not be read: no rule accepts it
    // One-character operators and punctuation.
    T_EQUALS, T_QUESTION, T_COLON, T_BAR, T_CARET, T_AMP, T_LT,
    T_GT, T_PLUS, T_MINUS, T_STAR, T_SLASH, T_PERCENT, T_BANG,
    T_TILDE, T_HASH, T_LBRACKET, T_RBRACKET, T_LPAREN, T_RPAREN, T_LBRACE,
    T_RBRACE, T_DOT, T_COMMA, T_SEMICOLON, T_AT,
};

// The code of a one-character operator or punctuation mark, or 0.
constexpr int charTokenCode(unsigned char c) {
    switch (c) {
    case '=': return T_EQUALS;
    case '?': return T_QUESTION;
    case ':': return T_COLON;
    case '|': return T_BAR;
    case '^': return T_CARET;
    case '&': return T_AMP;
    case '<': return T_LT;
    case '>': return T_GT;
    case '+': return T_PLUS;
    case '-': return T_MINUS;
    case '*': return T_STAR;
    case '/': return T_SLASH;
    case '%': return T_PERCENT;
    case '!': return T_BANG;
    case '~': return T_TILDE;
    case '#': return T_HASH;
    case '[': return T_LBRACKET;
    case ']': return T_RBRACKET;
    case '(': return T_LPAREN;
    case ')': return T_RPAREN;
    case '{': return T_LBRACE;
    case '}': return T_RBRACE;
    case '.': return T_DOT;
    case ',': return T_COMMA;
    case ';': return T_SEMICOLON;
    case '@': return T_AT;
    default: return 0;
    }
}

} // namespace cdb
