// Interface layer: conversions between the model and CDB_ records.
// See convert.h; "<user>" extern entries live in the extern list and are
// found through the binding table under their own scope.
#include "convert.h"

#include "bindings.h"
#include "database.h"
#include "descriptors.h"
#include "lists.h"
#include "memory.h"
#include "reader/reader.h"

namespace cdb {
namespace {

// The "<user>" entry of a text, made or with one use more; null when it
// cannot be made.
ExternEntry *userExternEnter(const char *text) {
    Db *db = currentDb();
    Name *name = nameFind(text);
    // An existing entry is looked up before the name is entered, so further uses raise only the
    // entry's count, kept in name.line, and the entry holds its name once however many uses it
    // has.
    if (name) {
        if (Binding *b = bindingFind(name, externUserScope())) {
            auto *entry = static_cast<ExternEntry *>(b->record);
            ++entry->name.line;
            return entry;
        }
    }
    // Also reached when the text is already a name but has no user entry, for example when it is
    // known only as an extern of the file.
    name = nameEnter(text, -1, false);
    if (!name) return nullptr;
    auto *entry = dbNew<ExternEntry>();
    if (entry) {
        entry->kind = RK_EXTERN;
        entry->name.text = name;
        entry->name.line = 1;
        entry->name.category = TC_IDENT;
        entry->name.origin = TO_USER;
        if (bindingAdd(name, externUserScope(), entry) == BIND_OK) {
            if (listAppend(&db->externs, entry)) return entry;
            bindingRemove(name, externUserScope());
        }
        dbDelete(entry);
    }
    // Reached when the entry could not be allocated, bound or listed; the name entered above is
    // given back last, after any binding that refers to it is gone.
    nameRemove(name);
    return nullptr;
}

void userExternRelease(Name *text) {
    Db *db = currentDb();
    Binding *b = bindingFind(text, externUserScope());
    // A text known only from the file has no binding in the user scope, so releasing such a value
    // changes nothing here.
    if (!b) return;
    auto *entry = static_cast<ExternEntry *>(b->record);
    // The entry goes with its last use. If one cell holds the extern and CDB_set stores the same
    // text again, entering it raises the count from 1 to 2 and releasing the old value brings it
    // back to 1, so the entry survives.
    if (--entry->name.line > 0) return;
    // The binding is found by the name's address, so it must go before the name is given back; the
    // entry is deleted last because its descriptor is still read here.
    bindingRemove(text, externUserScope());
    if (ListNode *node = listFind(&db->externs, entry)) listRemoveNode(&db->externs, node);
    descRelease(entry->desc);
    nameRemove(text);
    dbDelete(entry);
}

} // namespace

int elemKindOf(const Record *record) {
    if (!record) return -1;
    switch (record->kind) {
    // Classes share the module record kind but are not elements, so they give -1.
    case RK_MODULE: return static_cast<const Module *>(record)->isClass ? -1 : CDB_KIND_MODULE;
    case RK_FIELD: return static_cast<const Field *>(record)->isGlobal ? CDB_KIND_GLOBAL : CDB_KIND_INSTFIELD;
    case RK_INSTANCE: return record->removed ? -1 : CDB_KIND_INSTANCE;
    case RK_EXTERN: return CDB_KIND_EXTERN;
    default: return -1;
    }
}

bool elemFromRecord(Record *record, CDB_Elem *elem) {
    uint32_t desc = descOfRecord(record);
    // Checked before anything is written, so on false the caller's element is unchanged.
    if (!desc) return false;
    elem->kind = elemKindOf(record);
    elem->name = tokenText(record->name);
    elem->desc = desc;
    return true;
}

// Texts are not copied: sval points into the name table, so it is good only while that name lives,
// and a database reset ends it.
void valueToCdb(const Value &value, CDB_Value *out) {
    *out = CDB_Value{};
    switch (value.kind) {
    case VK_INT: out->tag = CDB_TAG_INTEGER; out->ival = value.i; break;
    case VK_FLOAT: out->tag = CDB_TAG_FLOAT; out->fval = value.f; break;
    case VK_EXTERN: out->tag = CDB_TAG_EXTERN; out->sval = value.text->text; break;
    case VK_STRING: out->tag = CDB_TAG_STRING; out->sval = value.text->text; break;
    case VK_NIL: out->tag = CDB_TAG_NIL; break;
    case VK_REF:
        if (value.ref->removed) {
            out->tag = CDB_TAG_NIL;
        } else {
            out->tag = CDB_TAG_REFERENCE;
            out->sval = tokenText(value.ref->name);
            out->desc = descOfRecord(value.ref);
        }
        break;
    case VK_SEQ:
        out->tag = CDB_TAG_SEQUENCE;
        out->desc = descOfSequence(value.seq);
        break;
    // Kinds without a case of their own, such as VK_CELLREF, are shown to the host as err.
    default: out->tag = CDB_TAG_ERR; break;
    }
}

// A string or extern result carries one use of its text, which the caller must store or give back
// with valueRelease, as CDB_bind does when a later argument fails. On any status but CDB_OK, out
// is not written.
int valueFromCdb(const CDB_Value *in, Value *out) {
    switch (in->tag) {
    case CDB_TAG_INTEGER: *out = valInt(in->ival); return CDB_OK;
    case CDB_TAG_FLOAT: *out = valFloat(in->fval); return CDB_OK;
    case CDB_TAG_NIL: *out = valNil(); return CDB_OK;
    case CDB_TAG_REFERENCE: {
        Record *record = recordOfDesc(in->desc);
        // Fields and externs are records too, but a value may refer only to a module or an
        // instance.
        if (!record || (record->kind != RK_MODULE && record->kind != RK_INSTANCE)) return CDB_INVALID;
        *out = valRef(record);
        return CDB_OK;
    }
    case CDB_TAG_SEQUENCE: {
        ExprList *sequence = sequenceOfDesc(in->desc);
        if (!sequence) return CDB_INVALID;
        *out = valSeq(sequence);
        return CDB_OK;
    }
    case CDB_TAG_STRING: {
        if (!in->sval) return CDB_INVALID;
        Name *text = nameEnter(in->sval, -1, false);
        if (!text) return CDB_NOMEMORY;
        *out = valString(text);
        return CDB_OK;
    }
    case CDB_TAG_EXTERN: {
        // An extern names a symbol of the target program; a text that is no
        // identifier could not be written back to a file.
        if (!readerIsName(in->sval)) return CDB_INVALID;
        ExternEntry *entry = userExternEnter(in->sval);
        if (!entry) return CDB_NOMEMORY;
        *out = valExtern(entry->name.text);
        return CDB_OK;
    }
    // An unknown tag is not refused: CDB_set then stores err in the cell and answers CDB_OK.
    default: *out = valErr(); return CDB_OK;
    }
}

void valueRetain(const Value &value) {
    if (value.kind != VK_STRING && value.kind != VK_EXTERN) return;
    if (!value.text || value.text->permanent) return;   // lives until the reset anyway
    if (value.kind == VK_STRING) {
        ++value.text->count;
        return;
    }
    // Only externs entered through the interface are counted; one from the file has no binding in
    // this scope and is left as it is.
    if (Binding *b = bindingFind(value.text, externUserScope())) ++static_cast<ExternEntry *>(b->record)->name.line;
}

void valueRelease(const Value &value) {
    if (value.kind == VK_STRING) nameRemove(value.text);
    else if (value.kind == VK_EXTERN) userExternRelease(value.text);
}

} // namespace cdb
