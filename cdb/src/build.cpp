// Model layer: helpers of the reader's passes (see build.h).
// Slots, cells and the file's extern list; the passes print the messages.
#include "build.h"

#include "bindings.h"
#include "database.h"
#include "memory.h"
#include "values.h"

namespace cdb {
namespace {

// Numbers the fields of one list and records each slot in the field's
// binding in the module (a field bound to another record keeps none).
void numberFields(Module *module, List *fields) {
    uint32_t slot = 0;
    for (ListNode *node = fields->head; node; node = node->next, ++slot) {
        auto *field = static_cast<Field *>(node->item);
        Binding *binding = bindingFind(field->name.text, module);
        if (binding && binding->record == field) binding->slot = slot;
        field->slot = slot;
    }
}

} // namespace

bool externNoteFileUse(const Token &name) {
    if (!name.text) return false;
    if (bindingFind(name.text, externFileScope())) return true;
    auto *entry = dbNew<ExternEntry>();
    if (!entry) return false;
    entry->kind = RK_EXTERN;
    entry->name = name;
    entry->name.category = TC_IDENT;
    entry->name.origin = TO_FILE;
    if (bindingAdd(name.text, externFileScope(), entry) != BIND_OK) {
        dbDelete(entry);
        return false;
    }
    if (!listAppend(&currentDb()->externs, entry)) {
        bindingRemove(name.text, externFileScope());
        dbDelete(entry);
        return false;
    }
    return true;
}

void cellInit(Cell *c, Field *field, Node *expr, bool fromParam) {
    c->expr = expr;
    c->payload.raw = 0;
    c->kind = VK_NIL;
    c->evaluating = 0;
    c->fromParam = fromParam;
    c->bound = field != nullptr;
    c->derived = field && field->derived;
}

bool moduleBuildCells(Module *module) {
    numberFields(module, &module->globalFields);
    numberFields(module, &module->instanceFields);
    uint32_t count = module->globalFields.count;
    if (count == 0) return true;
    auto *cells = static_cast<Cell *>(dbAlloc(sizeof(Cell) * count));
    if (!cells) return false;
    uint32_t slot = 0;
    for (ListNode *node = module->globalFields.head; node; node = node->next, ++slot) {
        auto *field = static_cast<Field *>(node->item);
        cellInit(&cells[slot], field, field->defaultExpr, false);
    }
    module->globalCells = cells;
    return true;
}

bool instanceAttach(Instance *instance, Module *module) {
    instance->module = module;
    uint32_t count = module->instanceFields.count;
    Cell *cells = nullptr;
    if (count) {
        cells = static_cast<Cell *>(dbAlloc(sizeof(Cell) * count));
        if (!cells) return false;
        for (uint32_t slot = 0; slot < count; ++slot) cellInit(&cells[slot], nullptr, nullptr, false);
    }
    ListNode *node = listAppend(&module->instances, instance);
    if (!node) {
        dbFree(cells, sizeof(Cell) * count);
        return false;
    }
    instance->moduleNode = node;
    instance->cells = cells;
    instance->cellCount = count;
    return true;
}

Cell *instanceCellForField(Instance *instance, Field *field) {
    if (!instance->module || field->isGlobal) return nullptr;
    Binding *binding = bindingFind(field->name.text, instance->module);
    if (!binding || binding->record != field || binding->slot >= instance->cellCount) return nullptr;
    return &instance->cells[binding->slot];
}

void instanceFillDefaults(Instance *instance) {
    if (!instance->module) return;
    uint32_t slot = 0;
    for (ListNode *node = instance->module->instanceFields.head; node && slot < instance->cellCount;
         node = node->next, ++slot) {
        Cell *cell = &instance->cells[slot];
        if (cell->bound) continue;
        auto *field = static_cast<Field *>(node->item);
        cellInit(cell, field, field->defaultExpr, false);
    }
}

} // namespace cdb
