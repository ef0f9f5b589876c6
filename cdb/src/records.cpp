// Model layer: constructors of the declaration records (see records.h).
// Records are charged to the current database and cleared on creation.
#include "records.h"

#include "memory.h"

namespace cdb {
namespace {

// The public constructors all allocate through this template. The kind passed in must match T,
// because recordScope and the saver pick their static_cast from the kind alone. When allocation
// fails it returns null, so callers test the result before setting their own members.
template <typename T> T *recordNew(RecordKind kind, const Token &name) {
    T *record = dbNew<T>();
    if (!record) return nullptr;
    record->kind = kind;
    record->name = name;
    return record;
}

} // namespace

Module *moduleNew(const Token &name, bool isClass) {
    Module *module = recordNew<Module>(RK_MODULE, name);
    if (module) module->isClass = isClass ? 1 : 0;
    return module;
}

Field *fieldNew(const Token &name, bool isGlobal, bool derived, Node *defaultExpr) {
    Field *field = recordNew<Field>(RK_FIELD, name);
    if (!field) return nullptr;
    field->isGlobal = isGlobal ? 1 : 0;
    field->derived = derived ? 1 : 0;
    field->defaultExpr = defaultExpr;
    return field;
}

Property *propertyNew(const Token &name, Node *expr) {
    Property *property = recordNew<Property>(RK_PROPERTY, name);
    if (property) property->expr = expr;
    return property;
}

// Shares the original's expression tree by pointer, while the running mark and compiled code start
// out clear. The original must not be null.
Property *propertyCopy(const Property *original) {
    return propertyNew(original->name, original->expr);
}

Instance *instanceNew(const Token &name, const Token &moduleName) {
    Instance *instance = recordNew<Instance>(RK_INSTANCE, name);
    if (instance) instance->moduleName = moduleName;
    return instance;
}

Module *recordScope(Record *record) {
    if (!record) return nullptr;
    if (record->kind == RK_MODULE) return static_cast<Module *>(record);
    // Null as well for an instance whose module name is not yet resolved, so callers must test the
    // result even for instances.
    if (record->kind == RK_INSTANCE) return static_cast<Instance *>(record)->module;
    return nullptr;
}

} // namespace cdb
