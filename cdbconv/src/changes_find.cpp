// Converter layer: the find phase. With the original seed loaded, drops the
// values the user never changed and records the instances the user removed;
// then runs the device fix-ups. Reads the database only.
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "cdbconv.h"
#include "changes.h"
#include "changes_engine.h"
#include "changes_rules.h"
#include "changes_text.h"
#include "memory_rules.h"
#include "pkb_module_set.h"

namespace cdbconv {

namespace {

// A hasher of this file's own, so the index's code stays inside the library
// (standard templates over standard types alone would be exported).
struct NameHash {
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

// The records of the collect phase by name, so each seed module and instance
// finds its record without a walk (applications run to thousands of them).
class RecordIndex {
public:
    explicit RecordIndex(RecordList &records) {
        for (ChangeRecord *record = records.head(); record != nullptr; record = record->next) {
            auto &index = record->isModule() ? modules_ : instances_;
            // The first record of a name in list order is the one that counts.
            index.emplace(record->name(), record);
        }
    }
    ChangeRecord *module(const char *name) const { return find(modules_, name); }
    ChangeRecord *instance(const char *name) const { return find(instances_, name); }
    void forget(ChangeRecord *record) {
        auto &index = record->isModule() ? modules_ : instances_;
        auto found = index.find(record->name());
        if (found != index.end() && found->second == record) index.erase(found);
    }

private:
    using Index = std::unordered_map<std::string_view, ChangeRecord *, NameHash>;
    static ChangeRecord *find(const Index &index, const char *name) {
        auto found = index.find(name);
        return found == index.end() ? nullptr : found->second;
    }
    Index modules_;
    Index instances_;
};

// Drops the fields of `record` that hold the seed's own values; `owner` is
// the seed's module or instance, its parameters come from a scan of `kind`.
void dropUnchanged(ChangeRecord &record, CDB_Elem &module, CDB_Elem &owner, int kind) {
    for (CDB_Elem param : scanAll(kind, &module)) {
        if (!keepField(owner, param)) continue;
        FieldChange *field = record.findField(param.name);
        if (field == nullptr) return;
        CDB_Value seedValue;
        if (readField(owner, param, seedValue) && sameValue(*field, seedValue)) record.dropField(field);
    }
}

void dropIfEmpty(ChangeSet &changes, RecordIndex &index, ChangeRecord *record) {
    if (record->fields() != nullptr) return;
    index.forget(record);
    changes.records.drop(record);
}

int findDeletions(ChangeSet &changes, RecordIndex &index, CDB_Elem &module) {
    for (CDB_Elem instance : scanAll(CDB_KIND_INSTANCE, &module)) {
        if (ChangeRecord *record = index.instance(instance.name)) {
            dropUnchanged(*record, module, instance, CDB_KIND_INSTFIELD);
            dropIfEmpty(changes, index, record);
            continue;
        }
        InstanceChange *deletion = InstanceChange::make(instance.name, module.name);
        if (deletion == nullptr) return UPD_NO_MEMORY;
        changes.deletions.pushFront(deletion);
    }
    return 0;
}

int findAll(ChangeSet &changes, const char *deviceName) {
    PkbModuleSet chipSupport;
    chipSupport.build();
    RecordIndex index(changes.records);
    for (CDB_Elem module : scanAll(CDB_KIND_MODULE, nullptr)) {
        if (std::strcmp(module.name, "GBL") == 0) continue;
        if (!keepField(module, module) || chipSupport.contains(module.name)) continue;
        ChangeRecord *record = index.module(module.name);
        if (record == nullptr) continue;
        dropUnchanged(*record, module, module, CDB_KIND_GLOBAL);
        dropIfEmpty(changes, index, record);
        if (int status = findDeletions(changes, index, module); status != 0) return status;
    }
    return deviceFixups(changes, deviceName);
}

}  // namespace

bool sameValues(const CDB_Value &a, const CDB_Value &b) {
    if (a.tag != b.tag) return false;
    switch (a.tag) {
    case CDB_TAG_ERR:
    case CDB_TAG_NIL: return true;
    case CDB_TAG_INTEGER: return a.ival == b.ival;
    case CDB_TAG_FLOAT: return a.fval == b.fval;
    case CDB_TAG_EXTERN:
    case CDB_TAG_STRING: return sameText(a.sval, b.sval);
    // The values may come from databases loaded one after the other, so the
    // same element can only be recognised by its name. A sequence carries no
    // text of its own: two sequences count as the same (the apply phase could
    // not replay one anyway).
    case CDB_TAG_REFERENCE:
    case CDB_TAG_SEQUENCE: return sameText(a.sval, b.sval);
    default: return false;
    }
}

bool sameValue(const FieldChange &change, const CDB_Value &value) { return sameValues(change.value, value); }

int findChanges(ChangeSet &changes, const char *deviceName) {
    try {
        return findAll(changes, deviceName);
    } catch (const std::bad_alloc &) {
        return UPD_NO_MEMORY;
    }
}

}  // namespace cdbconv
