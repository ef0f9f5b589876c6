// Converter layer: the records of the change set (FieldChange, ChangeRecord,
// ModuleChange, InstanceChange) and the lists that hold them. Plain memory
// from the runtime's counting allocator; no engine calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdb.h"
#include "owned_text.h"

namespace cdbconv {

// One parameter value of the application. For extern, reference and string
// values `value.sval` points into `text`, the field's own copy.
struct FieldChange {
    static void *operator new(size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    FieldChange *next = nullptr;
    CDB_Value value{};
    OwnedText name;      // the parameter's name in the application
    OwnedText typeName;  // its "Type" text there; null when it had none
    OwnedText text;

    // Replaces the value's text with a copy of `newText`: false when memory runs out.
    bool setText(const char *newText);
};

// A FieldChange holding a copy of `value` (texts copied too); null when
// memory runs out. `typeName` may be null.
FieldChange *newFieldChange(const char *name, const CDB_Value &value, const char *typeName);

// The pending changes of one module or one instance.
class ChangeRecord {
public:
    static void *operator new(size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    virtual ~ChangeRecord();  // frees every FieldChange
    virtual bool isModule() const = 0;
    // Writes a readable listing of the record to standard output.
    virtual void print() const;

    const char *name() const { return name_.get(); }
    // The module the record belongs to: its own name for a module record.
    virtual const char *moduleName() const { return name(); }
    // Renames the record: false when memory runs out.
    bool rename(const char *newName);

    FieldChange *fields() const { return fields_; }
    // Puts `field` at the head of the record's fields.
    void addField(FieldChange *field);
    // The first field of that name, or null.
    FieldChange *findField(const char *fieldName) const;
    // Takes `field` out of the record and frees it.
    void dropField(FieldChange *field);
    void reverseFields();

    ChangeRecord *next = nullptr;  // list links, kept by RecordList
    ChangeRecord *prev = nullptr;

protected:
    explicit ChangeRecord(OwnedText name) : name_(static_cast<OwnedText &&>(name)) {}

private:
    OwnedText name_;
    FieldChange *fields_ = nullptr;
};

class ModuleChange : public ChangeRecord {
public:
    // Null when memory runs out.
    static ModuleChange *make(const char *module);
    bool isModule() const override { return true; }

private:
    using ChangeRecord::ChangeRecord;
};

class InstanceChange : public ChangeRecord {
public:
    // Null when memory runs out.
    static InstanceChange *make(const char *instance, const char *module);
    bool isModule() const override { return false; }
    const char *moduleName() const override { return module_.get(); }
    void print() const override;

private:
    InstanceChange(OwnedText name, OwnedText module)
        : ChangeRecord(static_cast<OwnedText &&>(name)), module_(static_cast<OwnedText &&>(module)) {}
    OwnedText module_;
};

// A list of records that owns them; unlinking is constant time, so records
// found through an index leave the list without a walk.
class RecordList {
public:
    RecordList() = default;
    RecordList(const RecordList &) = delete;
    RecordList &operator=(const RecordList &) = delete;
    ~RecordList() { clear(); }

    ChangeRecord *head() const { return head_; }
    bool empty() const { return head_ == nullptr; }
    void pushFront(ChangeRecord *record);
    // Takes `record` out of the list without freeing it.
    void unlink(ChangeRecord *record);
    // Takes `record` out of the list and frees it.
    void drop(ChangeRecord *record);
    void reverse();
    void clear();

private:
    ChangeRecord *head_ = nullptr;
    ChangeRecord *tail_ = nullptr;
};

// The pending changes of one conversion; it owns its records and frees them
// when the conversion ends.
class ChangeSet {
public:
    ChangeSet() = default;
    ChangeSet(const ChangeSet &) = delete;
    ChangeSet &operator=(const ChangeSet &) = delete;

    RecordList records;     // new records go to the head
    RecordList deletions;   // instances only the original seed has
    uint16_t taskModuleMissing = 0;  // the application has no TSK module
    uint16_t progress = 0;  // a pass of the apply phase looked at a record
    uint16_t created = 0;   // the record being applied was created in this pass
};

}  // namespace cdbconv
