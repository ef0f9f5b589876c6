// Converter layer: the questions the chip-support source generator asks the
// application database (property answers, parameter values, GBL settings).
// Reads the loaded database through the engine only.
#pragma once

#include "cdb.h"

namespace cdbconv {

// The answer of property `name` of `owner` for `self`: true when the call
// succeeded (the answer may still be err).
bool pkbProp(const char *name, CDB_Elem &owner, CDB_Elem &self, CDB_Value &answer);
// The property's answer when it is a string, else null.
const char *pkbPropText(const char *name, CDB_Elem &owner, CDB_Elem &self);
// True when the property answers the integer 1.
bool pkbPropIsOne(const char *name, CDB_Elem &owner, CDB_Elem &self);
// True when the module accepts the object (the module itself: "IsConfMod",
// an instance: "IsConfObj") with the integer 1.
bool isConfigurable(CDB_Elem &module, CDB_Elem &object);
// The instance parameter `name` of `module`: true when the module has one.
bool pkbInstanceField(CDB_Elem &module, const char *name, CDB_Elem &field);
// The value of `field` on `instance`: true when it can be read.
bool pkbRead(CDB_Elem &instance, CDB_Elem &field, CDB_Value &value);
// The instance parameter `name` read on `instance` is the integer 1.
bool pkbFieldIsOne(CDB_Elem &module, CDB_Elem &instance, const char *name);
// The module parameter `field` of module `module` (for GBL's settings): true
// when both exist and the value can be read.
bool pkbReadGlobal(const char *module, const char *field, CDB_Value &value);

}  // namespace cdbconv
