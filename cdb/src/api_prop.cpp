// Interface layer: calling a property (CDB_prop) and carrying out the
// removals its script asked for.
#include "api.h"
#include "bindings.h"
#include "changes.h"
#include "convert.h"
#include "eval.h"
#include "failure_note.h"
#include "instances.h"
#include "names.h"

using namespace cdb;

namespace {

constexpr int kRemovalFailureLine = 1637;   // the line the assertion report names

// Removes the instances "remove" asked for, in order, each once, with the
// change log off; a failed removal is reported and the next one follows.
void removePending(Db *db) {
    uint8_t changeLog = db->changeLog;
    db->changeLog = 0;
    while (ListNode *node = db->pendingRemoval.head) {
        auto *instance = static_cast<Instance *>(node->item);
        listRemoveNode(&db->pendingRemoval, node);
        if (instance->spare) continue;   // asked for before, already handled
        instance->spare = 1;
        if (instanceRemove(instance) != CDB_OK) GT_assert("cdb", kRemovalFailureLine);
    }
    db->changeLog = changeLog;
}

} // namespace

extern "C" {

int CDB_prop(const char *name, CDB_Elem *owner, CDB_Elem *self, CDB_Value *out) {
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_prop('%s', 0x%lx, 0x%lx, 0x%lx)\n", name ? name : "", traceAddress(owner),
                 traceAddress(self), traceAddress(out));
    Db *db = loadedDb();
    if (!db) return CDB_NOTLOADED;
    if (!out) return CDB_INVALID;
    *out = CDB_Value{};
    out->tag = CDB_TAG_NIL;
    Record *ownerRecord = recordOfElem(owner);
    Record *selfRecord = recordOfElem(self);
    if (!ownerRecord || !selfRecord || !name) return CDB_INVALID;
    if (selfRecord->kind != RK_MODULE && selfRecord->kind != RK_INSTANCE) return CDB_INVALID;
    // Properties belong to modules and fields; an instance asks its module.
    Scope scope = ownerRecord;
    if (ownerRecord->kind == RK_INSTANCE) scope = static_cast<Instance *>(ownerRecord)->module;
    else if (ownerRecord->kind != RK_MODULE && ownerRecord->kind != RK_FIELD) return CDB_INVALID;
    Name *text = nameFind(name);
    Binding *binding = text ? bindingFind(text, scope) : nullptr;
    if (!binding || binding->record->kind != RK_PROPERTY) return CDB_NOTFOUND;
    auto *property = static_cast<Property *>(binding->record);

    Value args[kArgSlots];
    int count = db->args[0].kind == VK_INT ? db->args[0].i : 0;
    args[0] = valInt(count);
    for (int slot = 1; slot < kArgSlots; ++slot) args[slot] = slot <= count ? db->args[slot] : valNil();
    // A host callback may call CDB_prop while a script runs: the outer
    // call's changed flag is kept for its own record, and the removals wait
    // until the outermost call ends, so its script still sees every instance.
    uint8_t outerChanged = db->changed;
    db->changed = 0;
    if (!evalBusy()) failureNoteClear();
    Value result = evalProperty(property, selfRecord, args);
    bool assigned = db->changed != 0;
    if (assigned && changeLogOn()) changeLogProp(name, ownerRecord, selfRecord, args);
    db->changed = outerChanged || assigned;
    if (!evalBusy()) removePending(db);
    valueToCdb(result, out);
    return CDB_OK;
}

} // extern "C"
