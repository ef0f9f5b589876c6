// Model layer: the declaration records of a database.
// Modules and classes, fields, properties, instances, parameters and extern
// entries. Plain records; the passes and the interface fill them in.
#pragma once
#include <cstdint>

#include "lists.h"
#include "names.h"

namespace cdb {

struct Node;
struct Cell;
struct CompiledExpr;

// Record kinds as the model numbers them; kExtern is the engine's own.
enum RecordKind : uint8_t {
    RK_FIELD = 0,
    RK_INSTANCE = 1,
    RK_PARAM = 2,
    RK_PROPERTY = 3,
    RK_MODULE = 4,     // module or class
    RK_EXTERN = 5,     // an entry of the extern list
};

// Common head of every record: kind, removal mark and descriptor (0 until the
// record first crosses the programming interface).
struct Record {
    uint8_t kind;
    uint8_t removed;     // an instance taken out by CDB_rem (kept as a tombstone)
    uint16_t spare;
    uint32_t desc;
    Token name;
};

struct Module;

struct Field : Record {
    uint16_t isGlobal;
    uint16_t derived;     // default written "::" "=": computed on every read
    uint32_t slot;        // slot in the module that numbered it last; a field
                          // inherited by several modules has its slot in each
                          // module's binding (bindings.h), which is what counts
    Node *defaultExpr;    // may be null: cells read as nil
    List properties;      // Property*
};

struct Property : Record {
    uint16_t active;      // set while the property runs
    Node *expr;
    CompiledExpr *code;   // the expression compiled by its first call (null
                          // before); a copy compiles its own
};

struct Module : Record {
    uint16_t isClass;       // 1 for `class`, 0 for `type`
    List properties;        // Property* (own, then inherited copies)
    List globalFields;      // Field* (own, then inherited)
    List instanceFields;    // Field* (own, then inherited)
    List isa;               // Token* of class names, reading order
    List instances;         // Instance*, reading then creation order
    Cell *globalCells;      // one per global field (modules only), by slot
    Module *inheritMark;    // the module this class was last copied into
};

// An instance parameter: a field's expression for one instance, and the
// value the load computes from it. The value is held here until the
// instance's cells are made (instanceCells, build.h); from then on the cell
// holds expression and value. Not a record: parameters never cross the
// programming interface, and a large database has millions.
// The name and the line are needed only until the build has checked the
// parameter (pass 3), so they share their room with what comes after.
struct Param {
    union {
        Name *name;         // the field it sets, until the build checks it
        uint64_t valueBits; // then: the value's payload (Value::raw)
    };
    Node *expr;
    union {
        uint32_t line;      // where it was read, until the build checks it
        uint32_t slot;      // then: the field's slot in the instance
    };
    uint8_t kind;           // ValueKind of the value; VK_NIL: not computed
    uint8_t evaluating;     // set while the load computes it
};
static_assert(sizeof(Param) == 24, "a large database has millions of parameters");

struct Instance : Record {
    Token moduleName;
    Param *params;          // its parameters, in reading order (one block)
    Module *module;         // resolved by pass 3 (null before)
    Cell *cells;            // one per instance field of the module, by slot;
                            // made on first use (instanceCells, build.h)
    uint32_t cellCount;     // the number of instance fields, cells made or not
    uint32_t paramCount;
    ListNode *declNode;     // its node in the declaration list
    ListNode *moduleNode;   // its node in the module's instance list
};

// An entry of the extern list: a token whose line holds the use count of a
// "<user>" entry (origin TO_USER).
struct ExternEntry : Record {};

// Record constructors; each returns null when memory runs out. Names are
// given as tokens (already entered).
Module *moduleNew(const Token &name, bool isClass);
Field *fieldNew(const Token &name, bool isGlobal, bool derived, Node *defaultExpr);
Property *propertyNew(const Token &name, Node *expr);
Property *propertyCopy(const Property *original);
Instance *instanceNew(const Token &name, const Token &moduleName);

// The scope an instance or module reaches members through (its module, or
// the module itself); null for other records.
Module *recordScope(Record *record);

} // namespace cdb
