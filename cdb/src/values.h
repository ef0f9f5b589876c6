// Model layer: values and cells.
// A value is a kind and a 32-bit payload; a cell holds one field's value for
// one module or instance and is computed lazily.
#pragma once
#include <cstdint>

#include "names.h"

namespace cdb {

struct Record;
struct ExprList;
struct Field;
struct Node;
struct Cell;

enum ValueKind : uint8_t {
    VK_ERR = 0,
    VK_INT = 1,
    VK_FLOAT = 2,
    VK_EXTERN = 3,
    VK_NIL = 4,       // also: a cell not computed yet
    VK_REF = 5,       // a module or instance record
    VK_SEQ = 6,       // the unevaluated element expressions of `{ ... }`
    VK_STRING = 7,
    VK_CELLREF = 8,   // the evaluator's assignable cell; never stored or handed out
};

struct Value {
    uint8_t kind;
    union {
        int32_t i;
        float f;
        Name *text;       // extern, string
        Record *ref;      // reference
        ExprList *seq;    // sequence
        Cell *cell;       // cell reference
        uint64_t raw;     // the whole payload, for copying
    };
};

inline Value valErr() { Value v{}; v.kind = VK_ERR; return v; }
inline Value valNil() { Value v{}; v.kind = VK_NIL; return v; }
inline Value valInt(int32_t i) { Value v{}; v.kind = VK_INT; v.i = i; return v; }
inline Value valFloat(float f) { Value v{}; v.kind = VK_FLOAT; v.f = f; return v; }
inline Value valString(Name *t) { Value v{}; v.kind = VK_STRING; v.text = t; return v; }
inline Value valExtern(Name *t) { Value v{}; v.kind = VK_EXTERN; v.text = t; return v; }
inline Value valRef(Record *r) { Value v{}; v.kind = VK_REF; v.ref = r; return v; }
inline Value valSeq(ExprList *s) { Value v{}; v.kind = VK_SEQ; v.seq = s; return v; }
inline Value valCell(Cell *c) { Value v{}; v.kind = VK_CELLREF; v.cell = c; return v; }

// One field's value for one module or instance (24 bytes; a large database
// holds millions). Which field a cell belongs to follows from its slot.
struct Cell {
    Node *expr;           // the parameter's expression, else the field's default
    union {
        int32_t i;
        float f;
        Name *text;
        Record *ref;
        ExprList *seq;
        uint64_t raw;
    } payload;
    uint8_t kind;         // ValueKind; VK_NIL while not computed
    uint8_t evaluating;   // set while the cell's expression is computed
    uint8_t fromParam;    // the expression is an instance parameter's
    uint8_t bound;        // the build gave it its field (local registers: never)
    uint8_t derived;      // its field's default is computed on every read
};

inline Value cellValue(const Cell *c) {
    Value v{};
    v.kind = c->kind;
    v.raw = c->payload.raw;
    return v;
}
inline void cellStore(Cell *c, Value v) {
    c->kind = v.kind;
    c->payload.raw = v.raw;
}
// A new cell: value nil, the given field and expression.
void cellInit(Cell *c, Field *field, Node *expr, bool fromParam);

} // namespace cdb
