// Converter layer: the collect phase. With the application loaded, copies
// every parameter value that takes part into the change set. Reads the
// database only; prints to standard output only when a read fails.
#include <cstdio>
#include <new>

#include "cdbconv.h"
#include "changes.h"
#include "changes_engine.h"
#include "changes_rules.h"
#include "pkb_module_set.h"
#include "problems.h"

namespace cdbconv {

namespace {

// Adds one FieldChange per kept parameter of `owner` to `record`; the
// parameters come from a scan of `kind` on `module`. 0 or -2.
int collectFields(ChangeRecord &record, CDB_Elem &module, CDB_Elem &owner, int kind) {
    for (CDB_Elem param : scanAll(kind, &module)) {
        if (!keepField(owner, param)) continue;
        CDB_Value value{};
        if (CDB_get(&owner, &param, &value) != CDB_OK) {
            problem("CDB file not loaded\n");
            value = CDB_Value{};
        }
        const char *typeName = propText("Type", param, owner);
        FieldChange *field = newFieldChange(param.name, value, typeName);
        if (field == nullptr) return UPD_NO_MEMORY;
        record.addField(field);
    }
    return 0;
}

int collectModule(ChangeSet &changes, CDB_Elem &module) {
    ModuleChange *record = ModuleChange::make(module.name);
    if (record == nullptr) return UPD_NO_MEMORY;
    changes.records.pushFront(record);
    if (collectFields(*record, module, module, CDB_KIND_GLOBAL) != 0) return UPD_NO_MEMORY;

    for (CDB_Elem instance : scanAll(CDB_KIND_INSTANCE, &module)) {
        InstanceChange *object = InstanceChange::make(instance.name, module.name);
        if (object == nullptr) return UPD_NO_MEMORY;
        changes.records.pushFront(object);
        if (collectFields(*object, module, instance, CDB_KIND_INSTFIELD) != 0) return UPD_NO_MEMORY;
    }
    return 0;
}

int collect(ChangeSet &changes) {
    PkbModuleSet chipSupport;
    chipSupport.build();
    for (CDB_Elem module : scanAll(CDB_KIND_MODULE, nullptr)) {
        if (!keepField(module, module) || chipSupport.contains(module.name)) continue;
        if (int status = collectModule(changes, module); status != 0) return status;
    }
    CDB_Elem task;
    int status = CDB_find("TSK", nullptr, &task);
    if (status == CDB_NOTFOUND)
        changes.taskModuleMissing = 1;
    else if (status != CDB_OK)
        return UPD_MISSING_VALUE;
    return 0;
}

}  // namespace

int collectChanges(ChangeSet &changes) {
    try {
        return collect(changes);
    } catch (const std::bad_alloc &) {
        return UPD_NO_MEMORY;
    }
}

}  // namespace cdbconv
