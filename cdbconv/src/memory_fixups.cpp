// Converter layer: fix-ups of single values: the device fix-ups of the find
// phase (change set only), the task-module defaults, the idle calibration and
// the memory-name fix-up of the apply phase (new seed and script).
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>

#include "cdbconv.h"
#include "changes_engine.h"
#include "changes_rules.h"
#include "changes_text.h"
#include "changes_write.h"
#include "memory_rules.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

// A hasher of this file's own, so the set's code stays inside the library
// (standard templates over standard types alone would be exported).
struct NameHash {
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

bool hasText(const CDB_Value &value) {
    return (value.tag == CDB_TAG_STRING || value.tag == CDB_TAG_EXTERN || value.tag == CDB_TAG_REFERENCE) &&
           value.sval != nullptr;
}

// Devices whose argument buffer is counted in 16-bit words by the new seeds.
bool halvesArgsSize(const char *deviceName) {
    return std::strncmp(deviceName, "33", 2) == 0 || sameText(deviceName, "7374");
}

int markDhlChannels(ChangeSet &changes) {
    std::unordered_set<std::string_view, NameHash> channels;  // HST instances a DHL object uses
    for (ChangeRecord *record = changes.records.head(); record != nullptr; record = record->next) {
        if (record->isModule() || !sameText(record->moduleName(), "DHL")) continue;
        FieldChange *channel = record->findField("iHSTChannel");
        if (channel != nullptr && hasText(channel->value)) channels.insert(channel->value.sval);
    }
    if (channels.empty()) return 0;
    for (ChangeRecord *record = changes.records.head(); record != nullptr; record = record->next) {
        if (record->isModule() || !sameText(record->moduleName(), "HST") || channels.count(record->name()) == 0)
            continue;
        CDB_Value available = integerValue(1);
        if (FieldChange *field = record->findField("iDHLAvailable")) {
            field->text.reset();
            field->value = available;
            continue;
        }
        FieldChange *field = newFieldChange("iDHLAvailable", available, nullptr);
        if (field == nullptr) return UPD_NO_MEMORY;
        record->addField(field);
    }
    return 0;
}

// Writes "orvane.<module>.<param> = <value>;" with the module's own name.
void writeDefault(TextStream &script, CDB_Elem &module, CDB_Elem &param, const CDB_Value &value) {
    script.writef("orvane.%s.%s = ", module.name, scriptName(param, module));
    writeValue(script, value, nullptr);
    script.write(";\n\n");
}

struct TaskDefault {
    const char *module;
    const char *param;
    int32_t value;
};

// Without tasks: the task manager off, then no heaps (in this order).
constexpr TaskDefault kTaskDefaults[] = {{"TSK", "USETSK", 0}, {"MEM", "NOHEAPS", 1}};
// Without tasks: these system hooks call nothing.
constexpr const char *kSystemHooks[] = {"ABORTFXN", "ERRORFXN", "EXITFXN", "PUTCFXN"};

}  // namespace

int deviceFixups(ChangeSet &changes, const char *deviceName) {
    if (halvesArgsSize(deviceName)) {
        for (ChangeRecord *record = changes.records.head(); record != nullptr; record = record->next) {
            if (!sameText(record->name(), "MEM")) continue;
            FieldChange *size = record->findField("ARGSSIZE");
            if (size != nullptr && size->value.tag == CDB_TAG_INTEGER) size->value.ival /= 2;
        }
    }
    try {
        return markDhlChannels(changes);
    } catch (const std::bad_alloc &) {
        return UPD_NO_MEMORY;
    }
}

int taskDefaults(TextStream &script, ChangeSet &changes) {
    if (!changes.taskModuleMissing) return 0;
    for (const TaskDefault &pair : kTaskDefaults) {
        CDB_Elem module, param;
        if (!findModule(pair.module, module) || CDB_find(pair.param, &module, &param) != CDB_OK) continue;
        CDB_Value value = integerValue(pair.value);
        CDB_bind(1, &value);
        CDB_Value answer;
        if (int status = CDB_prop("Set", &param, &module, &answer); status != CDB_OK) return status;
        writeDefault(script, module, param, value);
    }
    CDB_Elem system;
    if (!findModule("SYS", system)) return 0;
    for (const char *hook : kSystemHooks) {
        CDB_Elem param;
        if (CDB_find(hook, &system, &param) != CDB_OK) continue;
        CDB_Value nop{};
        nop.tag = CDB_TAG_EXTERN;
        nop.sval = "_FXN_F_nop";
        if (int status = CDB_set(&system, &param, &nop); status != CDB_OK) return status;
        writeDefault(script, system, param, nop);
    }
    return 0;
}

int idleCalibration(TextStream &script, ChangeSet &changes, CDB_Elem &module, CDB_Elem &target,
                    ChangeRecord &record) {
    if (!changes.taskModuleMissing || !sameText(module.name, "IDL") || record.isModule()) return 0;
    CDB_Elem param;
    if (CDB_find("calibration", &module, &param) != CDB_OK) return 0;
    if (int status = setField("calibration", module, target, integerValue(0)); status != 0)
        return status;
    script.writef("orvane.%s.%s = ", target.name, scriptName(param, target));
    script.write("0");
    script.write(";\n\n");
    return 0;
}

int memoryNameFixup(ChangeSet &changes) {
    const char *oldName = "M1SARAM";
    const char *newName = "M0SARAM";
    // A removed M1SARAM is a removed M0SARAM too.
    for (ChangeRecord *record = changes.deletions.head(); record != nullptr; record = record->next)
        if (sameText(record->name(), oldName) && !record->rename(newName)) return UPD_NO_MEMORY;
    for (ChangeRecord *record = changes.records.head(); record != nullptr; record = record->next) {
        if (sameText(record->name(), oldName) && !record->rename(newName)) return UPD_NO_MEMORY;
        for (FieldChange *field = record->fields(); field != nullptr; field = field->next) {
            if (field->value.tag != CDB_TAG_REFERENCE || field->value.sval == nullptr) continue;
            if (!sameText(field->value.sval, oldName)) continue;
            if (!field->setText(newName)) return UPD_NO_MEMORY;
            if (resolveReference(*field) < 0) return UPD_NO_MEMORY;
        }
    }
    return 0;
}

}  // namespace cdbconv
