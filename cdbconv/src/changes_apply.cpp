// Converter layer: the apply phase. With the new seed loaded, sets the
// remaining values pass by pass through the seed's property scripts, creates
// the instances the user added, writes one statement per accepted change and
// then the deletions and heap rules. Changes the new seed in memory only;
// tells the conversion's record the fate of every change as it decides it.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "changes.h"
#include "changes_engine.h"
#include "changes_names.h"
#include "changes_rules.h"
#include "changes_text.h"
#include "changes_write.h"
#include "memory_rules.h"
#include "platform_parts.h"
#include "problems.h"
#include "record.h"
#include "script.h"
#include "text_stream.h"

namespace {

// Above this pass, values that still cannot be applied are given up.
constexpr int kLastRetryPass = 10;

// Targets applied in pass 1, before the objects that may refer to them.
constexpr const char *kSystemObjects[] = {"RTA_toHost", "RTA_fromHost", "TSK_idle", "LOG_system"};
// Modules applied only from pass 4 on, once other objects exist.
constexpr const char *kLateModules[] = {"HWI", "CLK", "SWI", "QLNK"};

// A text field's value, or null.
const char *fieldText(const ChangeRecord &record, const char *name) {
    FieldChange *field = record.findField(name);
    if (field == nullptr || field->value.tag != CDB_TAG_STRING) return nullptr;
    return field->value.sval;
}

bool hasIntegerField(const ChangeRecord &record, const char *name, int32_t number) {
    FieldChange *field = record.findField(name);
    return field != nullptr && UPD_isInteger(field->value, number);
}

// Which records pass `pass` applies; the others wait for a later pass.
bool appliesInPass(const ChangeRecord &record, const CDB_Elem &target, bool created, int pass) {
    bool heapOff = !created && hasIntegerField(record, "iAllocHeap", 0);
    switch (pass) {
    case 0: return created && !record.isModule() && UPD_sameText(record.moduleName(), "MEM");
    case 1: return UPD_isListed(kSystemObjects, target.name) || hasIntegerField(record, "iAllocHeap", 1);
    case 2: {
        if (!record.isModule() || !UPD_sameText(record.name(), "MEM")) return false;
        const char *space = created ? nullptr : fieldText(record, "space");
        return space == nullptr || (!UPD_sameText(space, "code") && !UPD_sameText(space, "data"));
    }
    case 3: return !UPD_isListed(kLateModules, record.moduleName()) && !heapOff;
    case 4: return !heapOff;
    default: return true;
    }
}

// Writes "Cannot apply:" for a value that never found its object. The
// statement is written into memory first, since it is a problem (problems.h).
void reportUnapplicable(const ChangeRecord &record, FieldChange &field, CDB_Elem &module, CDB_Elem &target) {
    if (field.value.tag == CDB_TAG_SEQUENCE)
        UPD_recordChange(record, field, {ChangeOutcome::dropped}, "a sequence value has no form in a script");
    else
        UPD_recordChange(record, field, {ChangeOutcome::dropped}, "it refers to %s, which the new seed does not have",
                         field.value.sval != nullptr ? field.value.sval : "nothing");
    UPD_problem("Error in cdb file\n");
    UPD_problem("Cannot apply:  ");
    CDB_Elem param;
    bool found = CDB_find(UPD_mapName(field.name.get()), &module, &param) == CDB_OK;
    char *text = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&text, &size);
    if (memory == nullptr) return;
    {
        TextStream statement(memory);
        UPD_writeStatementHead(statement, module, target,
                               found ? UPD_scriptName(param, target) : field.name.get());
        UPD_writeValue(statement, field.value, nullptr);
        statement.write(";\n\n");
    }
    std::fclose(memory);
    UPD_problem("%s", text);
    std::free(text);
}

// Applies one field: 0 when it is done with (applied, refused for good or
// gone), 1 when it stays for the next pass, or a failure status.
int applyField(TextStream &script, const ChangeRecord &record, FieldChange &field, CDB_Elem &module,
               CDB_Elem &target, int pass) {
    const char *name = UPD_mapName(field.name.get());
    CDB_Elem param;
    CDB_Value current;
    int status = CDB_find(name, &module, &param);
    if (status == CDB_OK) status = CDB_get(&target, &param, &current);
    // What the new seed held before, kept apart: setting the field may
    // release the engine's text.
    OwnedText currentText;
    if (status == CDB_OK && current.sval != nullptr) {
        currentText = UPD_copyText(current.sval);
        if (!currentText) return -2;
        current.sval = currentText.get();
    }
    if (status == CDB_OK) {
        CDB_Value bound = current;
        status = CDB_bind(1, &bound);
    }
    std::string why;
    if (status == CDB_OK) status = UPD_setField(name, module, target, field.value, &why);

    if (status == CDB_NOTFOUND) {
        UPD_problem("Warning: Field %s no longer ", field.name.get());
        UPD_problem("exists in cdb file.\n");
        UPD_recordChange(record, field, {ChangeOutcome::dropped}, "the new seed has no parameter %s", name);
        return 0;
    }
    if (status == 0) {
        Emitted emitted;
        UPD_emitValue(script, field, module, target, param, current, &emitted);
        ChangeFate fate{emitted.outcome, emitted.format, emitted.line, &emitted.statement};
        if (emitted.outcome == ChangeOutcome::warned)
            UPD_recordChange(record, field, fate, "%s", emitted.reason.c_str());
        else
            UPD_recordChange(record, field, fate, nullptr);
        return 0;
    }
    if (status == -2) return -2;
    if (pass <= kLastRetryPass) return 1;
    if (why.empty())
        UPD_recordChange(record, field, {ChangeOutcome::dropped}, "the new seed refused it (status %d)", status);
    else
        UPD_recordChange(record, field, {ChangeOutcome::dropped}, "%s", why.c_str());
    return 0;
}

}  // namespace

int UPD_resolveReference(FieldChange &change) {
    CDB_Value &value = change.value;
    if (value.tag == CDB_TAG_SEQUENCE) return 0;
    if (value.tag != CDB_TAG_REFERENCE) return 1;
    if (value.sval == nullptr) return 0;
    CDB_Elem found;
    if (CDB_find(value.sval, nullptr, &found) != CDB_OK) {
        const char *newName = UPD_mapName(value.sval);
        if (newName == value.sval || CDB_find(newName, nullptr, &found) != CDB_OK) return 0;
        if (!change.setText(newName)) return -2;
    }
    value.desc = found.desc;
    return 1;
}

int UPD_applyFields(TextStream &script, ChangeSet &changes, CDB_Elem &module, CDB_Elem &target,
                    ChangeRecord &record, int pass) {
    FieldChange *next;
    for (FieldChange *field = record.fields(); field != nullptr; field = next) {
        next = field->next;
        int applicable = UPD_resolveReference(*field);
        if (applicable < 0) return applicable;
        if (applicable == 0) {
            if (pass > kLastRetryPass && next == nullptr) {
                reportUnapplicable(record, *field, module, target);
                record.dropField(field);
            }
            continue;
        }
        int status = applyField(script, record, *field, module, target, pass);
        if (status < 0) return status;
        if (status == 0) record.dropField(field);
    }
    RuleLines lines(script, "idle calibration", target.name);
    return UPD_idleCalibration(script, changes, module, target, record);
}

namespace {

int applyRecord(TextStream &script, ChangeSet &changes, CDB_Elem &module, CDB_Elem &target,
                ChangeRecord *record, int pass) {
    changes.progress = 1;
    if (!appliesInPass(*record, target, changes.created != 0, pass)) return 0;
    const char *space = fieldText(*record, "space");
    if (pass != 2 && space != nullptr) {
        if (UPD_sameText(space, "data")) {
            RuleLines lines(script, "data segment", target.name);
            UPD_dataSegmentHandler(script, target.name);
        } else if (UPD_sameText(space, "code")) {
            RuleLines lines(script, "code segment", target.name);
            UPD_codeSegmentHandler(script, target.name);
        }
    }
    if (int status = UPD_applyFields(script, changes, module, target, *record, pass); status != 0)
        return status;
    if (record->fields() == nullptr) changes.records.drop(record);
    return 0;
}

// The new seed's module for a record; modules that were renamed are found
// under their new name.
bool findRecordModule(const ChangeRecord &record, CDB_Elem &module) {
    return UPD_findModule(record.moduleName(), module) ||
           UPD_findModule(UPD_mapName(record.moduleName()), module);
}

// The target of an instance record, created when the new seed lacks it:
// 1 found, 0 the record is done with (it could not be created), or a status.
int findOrCreateInstance(TextStream &script, ChangeSet &changes, ChangeRecord *record, CDB_Elem &module,
                         CDB_Elem &target) {
    if (UPD_findInstance(record->name(), target) || UPD_findInstance(UPD_mapName(record->name()), target)) {
        // Values are applied through the module the instance really has.
        return CDB_getType(&target, &module) == CDB_OK ? 1 : -1;
    }
    long line = script.feeds() + 1;
    std::string why;
    int status = UPD_createInstance(script, record->name(), module, target, &why);
    changes.progress = 1;
    if (status == -2) return -2;
    if (status != 0) {
        UPD_problem("Warning: Object %s::%s cannot be created; its changes are dropped.\n",
                    record->moduleName(), record->name());
        UPD_recordCreated(record->name(), record->moduleName(), 0, why.empty() ? "the new seed refused it" : why.c_str());
        for (FieldChange *field = record->fields(); field != nullptr; field = field->next)
            UPD_recordChange(*record, *field, {ChangeOutcome::dropped}, "the object %s could not be created: %s",
                             record->name(), why.empty() ? "the new seed refused it" : why.c_str());
        changes.records.drop(record);
        return 0;
    }
    UPD_recordCreated(record->name(), record->moduleName(), line, nullptr);
    changes.created = 1;
    return 1;
}

int runPass(TextStream &script, ChangeSet &changes, int pass) {
    changes.progress = 0;
    ChangeRecord *next;
    for (ChangeRecord *record = changes.records.head(); record != nullptr; record = next) {
        next = record->next;
        changes.created = 0;
        CDB_Elem module, target;
        if (!findRecordModule(*record, module)) continue;
        if (record->isModule()) {
            target = module;
        } else {
            int found = findOrCreateInstance(script, changes, record, module, target);
            if (found <= 0) {
                if (found < 0) return found;
                continue;
            }
        }
        if (int status = applyRecord(script, changes, module, target, record, pass); status != 0) return status;
    }
    return 0;
}

// Tells the record about every value still pending when the phase ends:
// its module is missing from the new seed, or the phase failed first.
void recordLeftOver(ChangeSet &changes, int status) {
    for (ChangeRecord *record = changes.records.head(); record != nullptr; record = record->next) {
        CDB_Elem module;
        bool moduleMissing = !findRecordModule(*record, module);
        for (FieldChange *field = record->fields(); field != nullptr; field = field->next) {
            if (moduleMissing)
                UPD_recordChange(*record, *field, {ChangeOutcome::dropped}, "the new seed has no module %s",
                                 record->moduleName());
            else
                UPD_recordChange(*record, *field, {ChangeOutcome::dropped},
                                 "the conversion stopped before it was applied (status %d)", status);
        }
    }
}

int applyChanges(TextStream &script, ChangeSet &changes) {
    UPD_applyComponents();
    {
        RuleLines lines(script, "task defaults");
        if (int status = UPD_taskDefaults(script, changes); status != 0) return status;
    }
    if (int status = UPD_memoryNameFixup(changes); status != 0) return status;
    changes.records.reverse();
    for (ChangeRecord *record = changes.records.head(); record != nullptr; record = record->next)
        record->reverseFields();

    int pass = 0;
    do {
        if (int status = runPass(script, changes, pass); status != 0) return status;
        pass++;
    } while (changes.progress);

    if (int status = UPD_writeDeletions(script, changes); status != 0) return status;
    if (!changes.records.empty()) return -1;
    RuleLines lines(script, "heap rules");
    UPD_heapRules(script);
    return 0;
}

}  // namespace

int UPD_applyChanges(ChangeSet &changes) {
    TextStream *script = UPD_script();
    if (script == nullptr) return -1;
    int status;
    try {
        status = applyChanges(*script, changes);
    } catch (const std::bad_alloc &) {
        status = -2;
    }
    if (status != 0) recordLeftOver(changes, status);
    return status;
}
