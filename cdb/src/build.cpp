// Model layer: helpers of the reader's passes and an instance's cells (see
// build.h). Slots, cells and the file's extern list; the passes print the
// messages.
#include "build.h"

#include "bindings.h"
#include "convert.h"
#include "database.h"
#include "eval.h"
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
        // The slot is stored even when the name is bound to another record, since cells are
        // indexed by list position and each field in the list takes one.
        field->slot = slot;
    }
}

} // namespace

bool externNoteFileUse(const Token &name) {
    if (!name.text) return false;
    if (name.text->fileExtern) return true;
    auto *entry = dbNew<ExternEntry>();
    if (!entry) return false;
    entry->kind = RK_EXTERN;
    entry->name = name;
    entry->name.category = TC_IDENT;
    entry->name.origin = TO_FILE;
    if (!listAppend(&currentDb()->externs, entry)) {
        dbDelete(entry);
        return false;
    }
    name.text->fileExtern = 1;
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
    // Both lists are numbered before this test, so a module with instance fields but no global
    // ones still gets its slots.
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
    // The append comes first because it is the step that can fail: on false the instance has not
    // been changed.
    ListNode *node = listAppend(&module->instances, instance);
    if (!node) return false;
    instance->module = module;
    instance->moduleNode = node;
    instance->cells = nullptr;
    instance->cellCount = module->instanceFields.count;
    return true;
}

Cell *instanceCells(Instance *instance) {
    Module *module = instance->module;
    if (instance->cells || !module || instance->cellCount == 0) return instance->cells;
    uint32_t count = instance->cellCount;
    auto *cells = static_cast<Cell *>(dbAlloc(sizeof(Cell) * count));
    if (!cells) return nullptr;
    uint32_t slot = 0;
    // The array was sized from the count noted at attach time, so the slot test keeps a longer
    // field list from writing past its end.
    for (ListNode *node = module->instanceFields.head; node && slot < count; node = node->next, ++slot) {
        auto *field = static_cast<Field *>(node->item);
        cellInit(&cells[slot], field, field->defaultExpr, false);
    }
    for (uint32_t i = 0; i < instance->paramCount; ++i) {
        const Param *param = &instance->params[i];
        if (param->slot >= count) continue;   // the build refused such a parameter
        Cell *cell = &cells[param->slot];
        // A parameter replaces the default of its slot: with three fields and one parameter for
        // slot 1, cells 0 and 2 keep their defaults and cell 1 takes the parameter's expression,
        // value and mark.
        cell->expr = param->expr;
        cell->fromParam = 1;
        cell->kind = param->kind;
        cell->payload.raw = param->valueBits;
        cell->evaluating = param->evaluating;
    }
    // Stored only once every parameter is applied; after a failed allocation it stays null and the
    // next call tries again.
    instance->cells = cells;
    return cells;
}

void paramCompute(Instance *instance, Param *param) {
    if (Cell *cells = instance->cells) {
        Cell *cell = &cells[param->slot];
        cellHold(cell, cellCompute(cell, instance));
        return;
    }
    // As cellCompute does, with the parameter standing in for its cell.
    param->evaluating = 1;
    Value value = evalExpression(param->expr, instance, nullptr);
    // Evaluating the expression may itself have asked for this instance's cells. They were then
    // copied from the parameter with its computing mark set and without the new value, and are not
    // built again, so the result and the cleared mark must go to the cell.
    if (Cell *cells = instance->cells) {   // made while the value was computed
        Cell *cell = &cells[param->slot];
        cell->evaluating = 0;
        cellHold(cell, value);
        return;
    }
    param->evaluating = 0;
    param->kind = value.kind;
    param->valueBits = value.raw;
    // The parameter now holds the text. When instanceCells later copies the bits into a cell it
    // counts nothing, so this one hold passes to the cell.
    valueRetain(value);
}

} // namespace cdb
