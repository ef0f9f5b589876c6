// Reader layer: the build passes after the parse (see passes.h).
// Copies classes into modules, gives instances their cells and computes
// parameter values early; calls the model's build helpers (build.h) and the
// evaluator's cell computation (eval.h). Names were bound as the parser read
// them (declare.h).
#include "passes.h"

#include <algorithm>
#include <new>
#include <vector>

namespace cdb {
namespace {

const char *text(const Token &token) { return tokenText(token); }

void reportClassMemory(ReaderState *rs, const Module *cls) {
    reportAt(rs, cls->name.line, "ran out of memory; class (\"%s\")", text(cls->name));
}

// Appends a class's fields of one kind to the module's list, binding each in
// the module's scope.
void inheritFields(ReaderState *rs, Module *module, const Module *cls, const List &from, List &to) {
    for (ListNode *node = from.head; node; node = node->next) {
        auto *field = static_cast<Field *>(node->item);
        BindResult result = bindingAdd(field->name.text, module, field);
        if (result == BIND_TAKEN)
            reportAt(rs, field->name.line, "multiple field declaration (\"%s.%s\")",
                     text(module->name), text(field->name));
        else if (result == BIND_NOMEMORY || !listAppend(&to, field))
            reportClassMemory(rs, cls);
    }
}

// Binds a copy of each property of the class in the module's scope; a name
// the module already has (its own, or one inherited first) keeps its binding.
void inheritProperties(ReaderState *rs, Module *module, const Module *cls) {
    for (ListNode *node = cls->properties.head; node; node = node->next) {
        auto *original = static_cast<Property *>(node->item);
        if (bindingFind(original->name.text, module)) continue;
        Property *copy = propertyCopy(original);
        if (!copy || bindingAdd(copy->name.text, module, copy) != BIND_OK) {
            if (copy) dbDelete(copy);
            reportClassMemory(rs, cls);
        }
    }
}

// A class whose own `isa` list is still being walked.
struct PendingClass {
    Module *cls;
    ListNode *nextIsa;
    PendingClass *below;
};

// Copies the class named by `className` into the module, and then the
// classes of its own `isa` list, depth first in list order. Each class is
// copied at most once per module (its mark). A work stack in the database's
// memory instead of recursion, since `isa` chains may be as long as the file.
void inheritClass(ReaderState *rs, Module *module, const Token &className) {
    PendingClass *top = nullptr;
    auto copyClass = [&](const Token &name) {
        Binding *binding = bindingFind(name.text, classScope());
        if (!binding) {
            reportAt(rs, name.line, "undefined class (\"%s\")", text(name));
            return;
        }
        auto *cls = static_cast<Module *>(binding->record);
        if (cls->inheritMark == module) return;
        cls->inheritMark = module;
        inheritFields(rs, module, cls, cls->globalFields, module->globalFields);
        inheritFields(rs, module, cls, cls->instanceFields, module->instanceFields);
        inheritProperties(rs, module, cls);
        if (!cls->isa.head) return;
        auto *pending = dbNew<PendingClass>();
        if (!pending) {
            reportClassMemory(rs, cls);
            return;
        }
        *pending = {cls, cls->isa.head, top};
        top = pending;
    };
    copyClass(className);
    while (top) {
        ListNode *next = top->nextIsa;
        if (!next) {
            PendingClass *done = top;
            top = top->below;
            dbDelete(done);
            continue;
        }
        top->nextIsa = next->next;
        copyClass(*static_cast<Token *>(next->item));
    }
}

// Pass 2: each module inherits its classes, then numbers its fields and makes
// its global cells.
void passModules(ReaderState *rs) {
    for (ListNode *node = rs->db->modules.head; node; node = node->next) {
        auto *module = static_cast<Module *>(node->item);
        for (ListNode *isa = module->isa.head; isa; isa = isa->next)
            inheritClass(rs, module, *static_cast<Token *>(isa->item));
        if (!moduleBuildCells(module)) reportBare(rs, "can't create binding for type; out of memory");
    }
}

// The bindings parameters' names have in their modules, found again for the
// next parameter of the same module and name without the binding table (a
// large file names the same dozen fields in every instance). Pass 3 changes
// no binding, so the pointers stay valid while it runs.
class FieldLookup {
public:
    Binding *find(const Name *name, Module *module) {
        uintptr_t key = (reinterpret_cast<uintptr_t>(name) >> 3) ^ (reinterpret_cast<uintptr_t>(module) >> 5);
        Entry &entry = entries_[key % kEntries];
        if (entry.module != module || entry.name != name) entry = {module, name, bindingFind(name, module)};
        return entry.binding;
    }

private:
    static constexpr size_t kEntries = 64;
    struct Entry {
        const Module *module;
        const Name *name;
        Binding *binding;
    };
    Entry entries_[kEntries] = {};
};

// Pass 3, for one instance: its module and its parameters, each checked
// and given its field's slot. `seen` marks the slots set so far.
void buildInstance(ReaderState *rs, Instance *instance, std::vector<uint8_t> &seen, FieldLookup &fields) {
    const Token &moduleName = instance->moduleName;
    Record *bound = bindingRecord(moduleName.text, globalScope());
    if (!bound || bound->kind != RK_MODULE) {
        reportAt(rs, moduleName.line, "undefined type (\"%s\")", text(moduleName));
        return;
    }
    auto *module = static_cast<Module *>(bound);
    bool attached = instanceAttach(instance, module);
    if (attached) {
        try {
            seen.assign(instance->cellCount, 0);
        } catch (const std::bad_alloc &) {
            attached = false;
        }
    }
    if (!attached) {
        reportAt(rs, instance->name.line, "can't create binding (\"%s\"); out of memory",
                 text(module->name));
        return;
    }
    for (uint32_t i = 0; i < instance->paramCount; ++i) {
        Param *param = &instance->params[i];
        Binding *fieldBinding = fields.find(param->name, module);
        auto *field = fieldBinding && fieldBinding->record->kind == RK_FIELD
                          ? static_cast<Field *>(fieldBinding->record) : nullptr;
        if (!field || field->isGlobal || fieldBinding->slot >= instance->cellCount) {
            reportAt(rs, param->line, "undefined instance field (\"%s.%s\")",
                     text(module->name), param->name->text);
            return;
        }
        if (seen[fieldBinding->slot]) {
            reportAt(rs, param->line, "multiple parameter (\"%s.%s\")",
                     text(module->name), param->name->text);
            return;
        }
        seen[fieldBinding->slot] = 1;
        param->slot = fieldBinding->slot;
        param->valueBits = 0;   // no value yet (the name is not needed any more)
    }
}

void passInstances(ReaderState *rs) {
    std::vector<uint8_t> seen;
    FieldLookup fields;
    for (ListNode *node = rs->db->declarations.head; node; node = node->next) {
        auto *record = static_cast<Record *>(node->item);
        if (record->kind == RK_INSTANCE) buildInstance(rs, static_cast<Instance *>(record), seen, fields);
    }
}

// Pass 4, for one instance: its parameter values are computed at once, in
// slot order, and kept (also for a derived field); defaults wait for their
// first read. Parameters are usually written in slot order; others are
// sorted first (without memory for that, they go in reading order).
void computeParams(Instance *instance) {
    Param *params = instance->params;
    uint32_t count = instance->paramCount;
    bool inOrder = true;
    for (uint32_t i = 1; i < count; ++i)
        if (params[i].slot < params[i - 1].slot) inOrder = false;
    std::vector<Param *> sorted;
    if (!inOrder) {
        try {
            for (uint32_t i = 0; i < count; ++i) sorted.push_back(&params[i]);
            std::sort(sorted.begin(), sorted.end(), [](const Param *a, const Param *b) { return a->slot < b->slot; });
        } catch (const std::bad_alloc &) {
            sorted.clear();
        }
    }
    if (!sorted.empty()) {
        for (Param *param : sorted) paramCompute(instance, param);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) paramCompute(instance, &params[i]);
}

void passEarlyValues(ReaderState *rs) {
    for (ListNode *node = rs->db->declarations.head; node; node = node->next) {
        auto *record = static_cast<Record *>(node->item);
        if (record->kind == RK_INSTANCE) computeParams(static_cast<Instance *>(record));
    }
}

} // namespace

bool runBuildPasses(ReaderState *rs) {
    // Pass 1 ran as the parser read each declaration (declare.h): its
    // messages come now, and end the load.
    if (reportHeld(rs)) return false;
    passModules(rs);
    if (rs->db->loadError) return false;
    passInstances(rs);
    if (rs->db->loadError) return false;
    passEarlyValues(rs);
    return !rs->db->loadError;
}

} // namespace cdb
