// Evaluator layer: printed forms of expressions and values.
// Writes through a text output stream; never recurses on the native stack,
// so trees of any depth print safely.
#pragma once
#include <cstddef>

#include "expr.h"
#include "textout.h"
#include "values.h"

namespace cdb {

// No limit on the printed length.
constexpr size_t kPrintUnlimited = ~size_t(0);

// Prints an expression in its printed form. With a limit, printing stops
// once that many characters are out and writes "..." instead of the rest.
void printExpr(TextOut *out, const Node *node, size_t limit = kPrintUnlimited);
// Prints a value: err, "%ld", "%f", "@%s", nil, the element's name, the
// sequence's expressions separated by ", ", a quoted escaped string.
void printValue(TextOut *out, const Value &value, size_t limit = kPrintUnlimited);
// The printed form as a saved file needs it: the same texts, except that a
// prefix sign is kept apart from an operand that begins with the same sign
// ("- -x", not "--x"), so the file reads back as the same tree. False (and
// the output cut short) when memory for the work stack runs out.
bool printForFile(TextOut *out, const Node *node);
// The same for the expressions of a list, separated by ", ".
bool printElementsForFile(TextOut *out, const ExprList *elements);
// Writes a text between double quotes, escaped as a saved file needs it.
void printQuoted(TextOut *out, const char *text, size_t length);

} // namespace cdb
