// Converter layer: the small questions the change rules ask the loaded
// database again and again (scans, lookups, property texts, script names).
// Calls the engine only and keeps no state.
#pragma once

#include <cstdint>
#include <vector>

#include "cdb.h"

// The elements a scan delivers, in database order: modules (kind 0), the
// global (1) or instance (2) fields of `scope`, the instances (3) of `scope`.
// A snapshot, so walks of the same kind may nest and the database may change.
std::vector<CDB_Elem> UPD_scanAll(int kind, CDB_Elem *scope);

// A module or an instance of the loaded database by name.
bool UPD_findModule(const char *name, CDB_Elem &out);
bool UPD_findInstance(const char *name, CDB_Elem &out);

// A property's result; a failing call (no such property) gives nil and false.
bool UPD_callProp(const char *prop, CDB_Elem &owner, CDB_Elem &self, CDB_Value &out);
// A property's result when it is a string (engine text), else null.
const char *UPD_propText(const char *prop, CDB_Elem &owner, CDB_Elem &self);

// The name a script uses for an element: its "JSName" text when that is a
// non-empty string, else its name. `self` is the module or instance the
// property is computed for; an instance is always named by its own name.
const char *UPD_scriptName(CDB_Elem &elem, CDB_Elem &self);

// Reads `field` of `owner`: true and the value when the read worked.
bool UPD_readField(CDB_Elem &owner, CDB_Elem &field, CDB_Value &out);
// Reads the field `name` of a module or instance of `module`.
bool UPD_readNamed(CDB_Elem &module, CDB_Elem &owner, const char *name, CDB_Value &out);

bool UPD_isInteger(const CDB_Value &value, int32_t number);
// A string value with exactly this text.
bool UPD_isString(const CDB_Value &value, const char *text);
// A reference to the element `target`.
bool UPD_refersTo(const CDB_Value &value, const CDB_Elem &target);

CDB_Value UPD_integerValue(int32_t number);
CDB_Value UPD_stringValue(const char *text);
CDB_Value UPD_referenceValue(const CDB_Elem &target);
