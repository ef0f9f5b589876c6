// Reader layer: the state one load shares between the scanner and the parser.
// Lives on the stack of the load that reads; touches the current database only
// through the model's constructors (model.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model.h"

namespace cdb {

// Expression trees deeper than this are refused while they are built, with the
// parser's stack message: the evaluator and the printer walk trees recursively,
// and a left-grouping chain (a + b + ... ) grows the tree without growing the
// parser's stack. The same figure as the parser's stack limit, so every nesting
// the stack allows is accepted.
constexpr uint32_t kMaxExpressionDepth = 10000;

// The parser's stack (grammar.y): the states of the LALR(1) parser, 200 at
// first and doubling up to 10000; deeper input gets "parser stack overflow"
// instead of more memory.
constexpr int kParserStackStart = 200;
constexpr int kParserStackLimit = 10000;

// A leaf made by a load, with the key it was made for, so that finding it
// again needs no look at the node itself (builder.h).
struct SharedLeaf {
    uint64_t key;    // the text's address, or an integer's value
    uint32_t tag;    // what the key is: node kind and token code
    Node *node;      // null: the slot is free
};

// The scanner's buffer (scanner.h): what was read of the stream and how far
// it has been scanned. A token is never split: when one reaches the end of
// what was read, it is moved to the front and the rest is read behind it.
struct ScanBuffer {
    char *data = nullptr;     // `size` bytes, a NUL after the last one read, slack
    size_t size = 0;
    char *pos = nullptr;      // the next byte to scan
    char *limit = nullptr;    // the end of what was read
    bool atEof = false;       // the stream has nothing more (or failed)
};

// A text of at most eight characters this load entered, by its characters:
// finding it again needs neither the name table nor a comparison of texts.
struct ShortName {
    uint64_t key;      // the characters, the first in the lowest byte
    uint32_t length;
    Name *name;        // null: the slot is free
};
// Field names, small numbers and short strings recur on every line of a
// large file; a few hundred of them cover most of what recurs.
constexpr size_t kShortNameSlots = 512;

struct ReaderState {
    Db *db = nullptr;
    FILE *input = nullptr;
    ScanBuffer scan;
    const char *fileName = "";
    uint32_t line = 1;               // the line counter: line feeds seen + 1

    bool inputFailed = false;        // reading the stream failed: the load ends
    bool atEnd = false;              // the scanner handed out the end of the input
    const char *lastText = "";       // text of the last token, for syntax messages: in
    size_t lastLength = 0;           // the scanner's buffer, not ended by a NUL

    // The declaration whose members are being read (declarations do not nest).
    Module *module = nullptr;
    Field *field = nullptr;
    Instance *instance = nullptr;
    std::vector<Param> params;       // the instance's parameters read so far
    std::vector<SharedLeaf> leaves;  // leaves made by this load, to share (builder.h)
    ShortName shortNames[kShortNameSlots] = {};   // the scanner's (scanner.cpp)

    // Messages of the declarations, bound as the parser reads them: written
    // only once the whole file has parsed (reportHeld), since a syntax error
    // comes alone.
    std::string heldMessages;
    uint32_t heldCount = 0;

};

// An expression being built, with the depth of its tree.
struct ExprValue {
    Node *node;
    uint32_t depth;
};

// An argument or element list being built, with the depth of its deepest member.
struct ArgsValue {
    ExprList *list;
    uint32_t depth;
};

// A field default: the expression (null when absent) and the "::" "=" mark.
struct DefaultValue {
    Node *node;
    bool derived;
};

// The value of a grammar symbol: what the scanner gives with a token (a token
// record, or a plain integer's value), or what the parser's actions built.
// The parser copies one per shift and per reduction: it stays 16 bytes.
union SymbolValue {
    Token tok;
    int32_t integer;   // of T_INTEGER
    ExprValue expr;
    ArgsValue args;
    DefaultValue dflt;
    Property *prop;
};
static_assert(sizeof(SymbolValue) == 16);

// The one-line message of a load whose input could not be read (or held:
// no memory for the scanner's buffer). The text is the format's own.
constexpr char kInputFailedMessage[] = "input in flex scanner failed";

// Writes " *** ERR <file>, line <n>: <message>" on standard error and sets the
// database's load-error flag. The format's only conversion is %s; each text it
// quotes is cut to a short prefix followed by "..." when it is long.
void reportAt(ReaderState *rs, uint32_t line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The same, held back until reportHeld (the messages of declaring names).
void reportLater(ReaderState *rs, uint32_t line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Writes the messages held back, in the order they came, and sets the
// load-error flag; false when there were none.
bool reportHeld(ReaderState *rs);
// The same for messages written without the location prefix.
void reportBare(ReaderState *rs, const char *message);

// Reports a syntax error at the reader's current line: "parse error" and the
// like, formatted "%s (\"%s\")" with the last token's text, or "unexpected end
// of file" at the end of the input.
void reportSyntax(ReaderState *rs, const char *message);

} // namespace cdb
