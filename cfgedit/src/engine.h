// Editor, model layer: the few engine calls the document makes itself
// (cdb.h), after the session has made its database current: elements from
// descriptors, walks, and property calls with none or one argument.
#pragma once

#include "cdb.h"
#include "elements.h"

#include <vector>

namespace cfgedit::engine {

using ucdb::elemOf;   // an element from a bare descriptor
using ucdb::isLive;   // true when the descriptor names a live element
// Every element a walk of `kind` in `scope` delivers, in engine order.
std::vector<CDB_Elem> scan(int kind, const CDB_Elem *scope);
// Calls a property with no argument, or with `arg`; false when it does not
// exist (or the argument cannot be bound), else its result in `out`.
bool prop(const char *name, uint32_t owner, uint32_t self, CDB_Value &out, const CDB_Value *arg = nullptr);
// A property's string result, or "" when it fails or is no string.
const char *propText(const char *name, uint32_t owner, uint32_t self);

}  // namespace cfgedit::engine
