// Reader layer: the codes of the tokens the scanner hands to the parser (the
// grammar's own; grammar.y checks that they agree). Their values come in a
// SymbolValue (reader_state.h).
#pragma once

namespace cdb {

// One-character operators and punctuation are their own character; 0 is the
// end of the input.
enum TokenCode : int {
    T_END = 0,
    T_NAME = 258,   // identifier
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
};

} // namespace cdb
