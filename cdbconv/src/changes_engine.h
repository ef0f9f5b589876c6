// Converter layer: the small questions the change rules ask the loaded
// database again and again (scans, lookups, property texts, script names).
// Calls the engine only and keeps no state.
#pragma once

#include <cstdint>
#include <vector>

#include "cdb.h"

namespace cdbconv {

// The elements a scan delivers, in database order: modules (kind 0), the
// global (1) or instance (2) fields of `scope`, the instances (3) of `scope`.
// A snapshot, so walks of the same kind may nest and the database may change.
std::vector<CDB_Elem> scanAll(int kind, CDB_Elem *scope);

// A module or an instance of the loaded database by name.
bool findModule(const char *name, CDB_Elem &out);
bool findInstance(const char *name, CDB_Elem &out);

// A property's result; a failing call (no such property) gives nil and false.
bool callProp(const char *prop, CDB_Elem &owner, CDB_Elem &self, CDB_Value &out);
// A property's result when it is a string (engine text), else null.
const char *propText(const char *prop, CDB_Elem &owner, CDB_Elem &self);

// The name a script uses for an element: its "JSName" text when that is a
// non-empty string, else its name. `self` is the module or instance the
// property is computed for; an instance is always named by its own name.
const char *scriptName(CDB_Elem &elem, CDB_Elem &self);

// Reads `field` of `owner`: true and the value when the read worked.
bool readField(CDB_Elem &owner, CDB_Elem &field, CDB_Value &out);
// Reads the field `name` of a module or instance of `module`.
bool readNamed(CDB_Elem &module, CDB_Elem &owner, const char *name, CDB_Value &out);

bool isInteger(const CDB_Value &value, int32_t number);
// A string value with exactly this text.
bool isString(const CDB_Value &value, const char *text);
// A reference to the element `target`.
bool refersTo(const CDB_Value &value, const CDB_Elem &target);

CDB_Value integerValue(int32_t number);
CDB_Value stringValue(const char *text);
CDB_Value referenceValue(const CDB_Elem &target);

}  // namespace cdbconv
