// Reader layer: the names of each declaration, bound as the parser reads it
// (see declare.h). Touches the current database's bindings; its messages are
// held until the parse is over (reportLater).
#include "declare.h"

namespace cdb {
namespace {

const char *text(const Token &token) { return tokenText(token); }

// Binds one record, reporting a taken name with `takenFormat` (which receives
// `owner` and the record's name when `owner` is given, else only the name).
bool bindReported(ReaderState *rs, Record *record, Scope scope, const char *takenFormat,
                  const char *owner) {
    BindResult result = bindingAdd(record->name.text, scope, record);
    if (result == BIND_OK) return true;
    const Token &name = record->name;
    if (result == BIND_NOMEMORY)
        reportLater(rs, name.line, "can't create binding (\"%s\"); out of memory", text(name));
    else if (owner)
        reportLater(rs, name.line, takenFormat, owner, text(name));
    else
        reportLater(rs, name.line, takenFormat, text(name));
    return false;
}

void bindProperties(ReaderState *rs, List &properties, Scope scope, const char *owner) {
    for (ListNode *node = properties.head; node; node = node->next)
        bindReported(rs, static_cast<Record *>(node->item), scope,
                     "multiple property declaration (\"%s.%s\")", owner);
}

void bindFields(ReaderState *rs, List &fields, Module *module) {
    for (ListNode *node = fields.head; node; node = node->next) {
        auto *field = static_cast<Field *>(node->item);
        if (bindReported(rs, field, module, "multiple field declaration (\"%s.%s\")",
                         text(module->name)))
            bindProperties(rs, field->properties, field, text(field->name));
    }
}

} // namespace

void declareRecord(ReaderState *rs, Record *record) {
    if (record->kind == RK_INSTANCE) {
        bindReported(rs, record, globalScope(), "multiple object declaration (\"%s\")", nullptr);
        return;
    }
    auto *module = static_cast<Module *>(record);
    Scope scope = module->isClass ? classScope() : globalScope();
    if (!bindReported(rs, module, scope, "multiple type declaration (\"%s\")", nullptr)) return;
    const char *owner = text(module->name);
    bindProperties(rs, module->properties, module, owner);
    bindFields(rs, module->globalFields, module);
    bindFields(rs, module->instanceFields, module);
}

} // namespace cdb
