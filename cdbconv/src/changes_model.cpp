// Converter layer: records of the change set and their lists. Allocates
// through the runtime's counting allocator; prints listings to standard output.
#include "changes_model.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "changes_write.h"
#include "gs.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

// Builds, edits and frees the linked records that carry pending changes between the phases. A
// factory copies the caller's texts first and returns null if a copy or the object itself cannot
// be allocated. Records own a singly linked chain of fields; lists own doubly linked records, so
// freeing a list frees everything below it. Both chains grow at the head and so run newest first
// until they are reversed.
bool hasText(int tag) {
    return tag == CDB_TAG_EXTERN || tag == CDB_TAG_REFERENCE || tag == CDB_TAG_STRING;
}

void printFields(const FieldChange *field) {
    TextStream console(stdout);
    for (; field != nullptr; field = field->next) {
        std::printf("\t%s = ", field->name.get());
        writeValue(console, field->value, nullptr);
        std::printf("\n");
    }
}

}  // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers test the pointer instead of catching bad_alloc.
void *FieldChange::operator new(size_t size) noexcept { return GS_alloc(size); }
void FieldChange::operator delete(void *block) noexcept { GS_free(block); }

bool FieldChange::setText(const char *newText) {
    OwnedText copy = copyText(newText);
    if (!copy) return false;
    text = static_cast<OwnedText &&>(copy);
    value.sval = text.get();
    return true;
}

FieldChange *newFieldChange(const char *name, const CDB_Value &value, const char *typeName) {
    FieldChange *field = new FieldChange;
    if (field == nullptr) return nullptr;
    field->value = value;
    field->value.sval = nullptr;
    field->name = copyText(name);
    bool ok = field->name != nullptr;
    if (ok && typeName != nullptr) {
        field->typeName = copyText(typeName);
        ok = field->typeName != nullptr;
    }
    if (ok && hasText(value.tag)) ok = field->setText(value.sval != nullptr ? value.sval : "");
    if (!ok) {
        delete field;
        return nullptr;
    }
    return field;
}

void *ChangeRecord::operator new(size_t size) noexcept { return GS_alloc(size); }
void ChangeRecord::operator delete(void *block) noexcept { GS_free(block); }

ChangeRecord::~ChangeRecord() {
    while (fields_ != nullptr) {
        FieldChange *next = fields_->next;
        delete fields_;
        fields_ = next;
    }
}

void ChangeRecord::print() const {
    std::printf("Type %s {\n", name());
    printFields(fields_);
    std::printf("}\n");
}

void InstanceChange::print() const {
    std::printf("Object %s::%s {\n", moduleName(), name());
    printFields(fields());
    std::printf("}\n");
}

bool ChangeRecord::rename(const char *newName) {
    OwnedText copy = copyText(newName);
    if (!copy) return false;
    name_ = static_cast<OwnedText &&>(copy);
    return true;
}

void ChangeRecord::addField(FieldChange *field) {
    field->next = fields_;
    fields_ = field;
}

FieldChange *ChangeRecord::findField(const char *fieldName) const {
    for (FieldChange *field = fields_; field != nullptr; field = field->next)
        if (std::strcmp(field->name.get(), fieldName) == 0) return field;
    return nullptr;
}

void ChangeRecord::dropField(FieldChange *field) {
    // `link` addresses the pointer that leads to the current field, so the head needs no special
    // case. A field that is not in this record is neither unlinked nor freed.
    for (FieldChange **link = &fields_; *link != nullptr; link = &(*link)->next) {
        if (*link == field) {
            *link = field->next;
            delete field;
            return;
        }
    }
}

void ChangeRecord::reverseFields() {
    FieldChange *reversed = nullptr;
    while (fields_ != nullptr) {
        FieldChange *next = fields_->next;
        fields_->next = reversed;
        reversed = fields_;
        fields_ = next;
    }
    fields_ = reversed;
}

ModuleChange *ModuleChange::make(const char *module) {
    OwnedText name = copyText(module);
    if (!name) return nullptr;
    return new ModuleChange(static_cast<OwnedText &&>(name));
}

InstanceChange *InstanceChange::make(const char *instance, const char *module) {
    OwnedText name = copyText(instance);
    OwnedText moduleName = copyText(module);
    if (!name || !moduleName) return nullptr;
    return new InstanceChange(static_cast<OwnedText &&>(name), static_cast<OwnedText &&>(moduleName));
}

// Takes ownership and overwrites both links, so the record must not be in a list already.
void RecordList::pushFront(ChangeRecord *record) {
    record->prev = nullptr;
    record->next = head_;
    if (head_ != nullptr)
        head_->prev = record;
    else
        tail_ = record;
    head_ = record;
}

// The record must belong to this list: a null `prev` or `next` is taken to mean that it is this
// list's head or tail.
void RecordList::unlink(ChangeRecord *record) {
    if (record->prev != nullptr)
        record->prev->next = record->next;
    else
        head_ = record->next;
    if (record->next != nullptr)
        record->next->prev = record->prev;
    else
        tail_ = record->prev;
    record->next = record->prev = nullptr;
}

void RecordList::drop(ChangeRecord *record) {
    unlink(record);
    delete record;
}

void RecordList::reverse() {
    // The body swaps the links, so `prev` then holds the old successor. For A, B, C, the step at A
    // leaves `prev` at B, and the loop moves on to B.
    for (ChangeRecord *record = head_; record != nullptr; record = record->prev) {
        ChangeRecord *next = record->next;
        record->next = record->prev;
        record->prev = next;
    }
    ChangeRecord *oldHead = head_;
    head_ = tail_;
    tail_ = oldHead;
}

void RecordList::clear() {
    while (head_ != nullptr) drop(head_);
}

}  // namespace cdbconv
