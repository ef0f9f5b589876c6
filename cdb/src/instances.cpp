// Model layer: instances made and removed after loading (see instances.h).
// Creation undoes itself completely on failure; removal keeps a tombstone.
#include "instances.h"

#include "bindings.h"
#include "changes.h"
#include "database.h"
#include "descriptors.h"
#include "eval.h"
#include "memory.h"
#include "tracking.h"

namespace cdb {
namespace {

// The byte count handed to dbFree comes from paramCount, so the count is cleared only after the
// free.
void freeParams(Instance *instance) {
    dbFree(instance->params, sizeof(Param) * instance->paramCount);
    instance->params = nullptr;
    instance->paramCount = 0;
}

void freeCells(Instance *instance) {
    // A host callback may remove an instance whose cell is being computed;
    // its cells then stay (charged to the database) until the next reset.
    if (!evalBusy()) dbFree(instance->cells, sizeof(Cell) * instance->cellCount);
    instance->cells = nullptr;
    instance->cellCount = 0;
}

} // namespace

// Everything that can fail runs before the instance gets its module and cells, so a failure has
// only local state to undo. On failure `out` is left untouched.
int instanceCreate(const char *name, Module *module, Instance **out) {
    Db *db = currentDb();
    Token nameToken = tokenMake(name, -1, TC_IDENT, 0, 0);
    Token moduleToken = tokenMake(tokenText(module->name), -1, TC_IDENT, 0, 0);
    Instance *instance = nameToken.text && moduleToken.text ? instanceNew(nameToken, moduleToken) : nullptr;
    uint32_t count = module->instanceFields.count;
    // A module without instance fields gives count 0: cells stays null, and that is no failure.
    Cell *cells = instance && count ? static_cast<Cell *>(dbAlloc(sizeof(Cell) * count)) : nullptr;
    int status = CDB_OK;
    if (!instance || (count && !cells)) status = CDB_NOMEMORY;
    if (status == CDB_OK) {
        // Binding comes before the lists, so a name already in use is refused while neither list
        // has changed.
        BindResult bound = bindingAdd(nameToken.text, globalScope(), instance);
        if (bound != BIND_OK) status = bound == BIND_TAKEN ? CDB_NAMEUSED : CDB_NOMEMORY;
    }
    if (status == CDB_OK) {
        instance->declNode = listAppend(&db->declarations, instance);
        instance->moduleNode = instance->declNode ? listAppend(&module->instances, instance) : nullptr;
        // A null moduleNode covers both appends: if the first failed, only the binding is undone;
        // if the second failed, the declaration is unlinked too.
        if (!instance->moduleNode) {
            if (instance->declNode) listRemoveNode(&db->declarations, instance->declNode);
            bindingRemove(nameToken.text, globalScope());
            status = CDB_NOMEMORY;
        }
    }
    // By here the binding and list entries are gone or were never made, leaving the cells, the
    // instance and the two names.
    if (status != CDB_OK) {
        dbFree(cells, sizeof(Cell) * count);
        dbDelete(instance);
        nameRemove(nameToken.text);
        nameRemove(moduleToken.text);
        return status;
    }
    instance->module = module;
    instance->cells = cells;
    instance->cellCount = count;
    uint32_t slot = 0;
    // All cells are initialized before the first is read below, since computing one field may read
    // a later slot.
    for (ListNode *node = module->instanceFields.head; node && slot < count; node = node->next, ++slot) {
        auto *field = static_cast<Field *>(node->item);
        cellInit(&cells[slot], field, field->defaultExpr, false);
    }
    noteCreated(instance);
    // Every instance field is computed once, in slot order, at creation.
    for (slot = 0; slot < instance->cellCount; ++slot) cellRead(&instance->cells[slot], instance);
    *out = instance;
    return CDB_OK;
}

// The struct itself is not freed: it stays with `removed` set, and a second call returns
// CDB_FAILURE.
int instanceRemove(Instance *instance) {
    Db *db = currentDb();
    if (instance->removed || !instance->declNode) return CDB_FAILURE;
    noteEverything(db);
    listRemoveNode(&db->declarations, instance->declNode);
    instance->declNode = nullptr;
    if (instance->module && instance->moduleNode) listRemoveNode(&instance->module->instances, instance->moduleNode);
    instance->moduleNode = nullptr;
    // The log and the binding need the name's text, so both come before nameRemove.
    if (changeLogOn()) changeLogDelete(tokenText(instance->name));
    bindingRemove(instance->name.text, globalScope());
    nameRemove(instance->name.text);
    nameRemove(instance->moduleName.text);
    freeParams(instance);
    freeCells(instance);
    descRelease(instance->desc);
    instance->desc = 0;
    instance->removed = 1;
    instance->name.text = nullptr;
    instance->moduleName.text = nullptr;
    return CDB_OK;
}

} // namespace cdb
