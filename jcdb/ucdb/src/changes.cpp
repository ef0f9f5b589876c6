// Session layer: the change stack. Records every field change of a write
// and its side effects (through the engine's change hook), writes old values
// back on undo, and owns copies of the value texts it keeps.
#include "gs.h"
#include "session.h"

#include <cmath>
#include <cstring>

namespace ucdb {

namespace {

constexpr int32_t kChangeStep = 64;            // records added each time the stack is full
constexpr double kFloatEpsilon = 2.220446049250313e-16;  // floats closer than this are equal

// A copy of the value whose text, if any, belongs to the runtime allocator.
bool copyValue(const CDB_Value &from, CDB_Value &to) {
    to = from;
    // The struct copy has just put the caller's text pointer into `to`. Clearing it before the
    // allocation means a failure leaves no borrowed pointer behind, so freeRecord in pushChange
    // frees only text that was allocated here.
    to.sval = nullptr;
    if (from.sval == nullptr) return true;
    size_t n = std::strlen(from.sval) + 1;
    auto *copy = static_cast<char *>(GS_alloc(n));
    if (copy == nullptr) return false;
    std::memcpy(copy, from.sval, n);
    to.sval = copy;
    return true;
}

void freeValue(CDB_Value &v) {
    // Use this only on values filled by copyValue, whose text came from GS_alloc.
    GS_free(const_cast<char *>(v.sval));
    v.sval = nullptr;
}

void freeRecord(UCDB_Change &c) {
    freeValue(c.oldValue);
    freeValue(c.newValue);
}

bool growStack(UCDB_Session *s) {
    int32_t capacity = s->changeCapacity + kChangeStep;
    if (traceOn(kTraceChanges)) GT_trace(&gTraceUC, "change stack realloc to %d records ...\n", capacity);
    auto *grown = static_cast<UCDB_Change *>(GS_alloc(sizeof(UCDB_Change) * size_t(capacity)));
    if (grown == nullptr) return false;
    if (s->changeTop > 0) std::memcpy(grown, s->changes, sizeof(UCDB_Change) * size_t(s->changeTop));
    GS_free(s->changes);
    s->changes = grown;
    s->changeCapacity = capacity;
    return true;
}

}  // namespace

// Values with different tags are never equal, so integer 5 and float 5.0 count as a change.
// References and sequences compare by descriptor, strings and externs by their characters. An
// unlisted tag compares as different, so pushChange records it.
bool sameValue(const CDB_Value &a, const CDB_Value &b) {
    if (a.tag != b.tag) return false;
    switch (a.tag) {
    case CDB_TAG_ERR:
    case CDB_TAG_NIL: return true;
    case CDB_TAG_INTEGER: return a.ival == b.ival;
    case CDB_TAG_FLOAT: return std::fabs(double(a.fval) - double(b.fval)) <= kFloatEpsilon;
    case CDB_TAG_EXTERN:
    case CDB_TAG_STRING: return std::strcmp(text(a.sval), text(b.sval)) == 0;
    case CDB_TAG_REFERENCE:
    case CDB_TAG_SEQUENCE: return a.desc == b.desc;
    default: return false;
    }
}

void pushChange(UCDB_Session *s, const CDB_Elem &object, const CDB_Elem &field,
                const CDB_Value &newValue, const CDB_Value &oldValue) {
    // A write that leaves the value as it was gets no record, and so no record check, no undo and
    // no watcher call.
    if (sameValue(newValue, oldValue)) return;
    if (s->changeTop == s->changeCapacity && !growStack(s)) {
        GT_assert("ucdb", __LINE__);
        return;
    }
    UCDB_Change c{};
    c.object = object;
    c.field = field;
    // For a global field the object is the module itself and serves as its own type. For an
    // instance the module is looked up, with the instance as fallback. checkRecord later reads the
    // field's properties against this element.
    c.type = object;
    if (object.kind == CDB_KIND_INSTANCE) {
        CDB_Elem instance = object;
        if (CDB_getType(&instance, &c.type) != CDB_OK) c.type = object;
    }
    if (!copyValue(oldValue, c.oldValue) || !copyValue(newValue, c.newValue)) {
        freeRecord(c);
        GT_assert("ucdb", __LINE__);
        return;
    }
    s->changes[s->changeTop++] = c;
    if (traceOn(kTraceChanges)) {
        if (object.kind == CDB_KIND_INSTANCE)
            GT_trace(&gTraceUC, "push(%d): %s.%s.%s = ", s->changeTop, text(c.type.name),
                     text(object.name), text(field.name));
        else
            GT_trace(&gTraceUC, "push(%d): %s.%s = ", s->changeTop, text(c.type.name), text(field.name));
        tracePrintValue(newValue, ", was ");
        tracePrintValue(oldValue, "\n");
    }
}

void popChanges(UCDB_Session *s) {
    if (traceOn(kTraceChanges)) GT_trace(&gTraceUC, "popChanges(0x%lx)\n", traceAddress(s));
    for (int32_t i = 0; i < s->changeTop; i++) freeRecord(s->changes[i]);
    s->changeTop = 0;
}

void keepChanges(UCDB_Session *s) {
    if (s->watcher != nullptr) {
        for (int32_t i = 0; i < s->changeTop; i++) {
            const UCDB_Change &c = s->changes[i];
            s->watcher(s->watcherData, &c.object, &c.field, &c.oldValue, &c.newValue);
        }
    }
    // The watcher is given pointers into the records, so their texts may be freed only after its
    // last call.
    popChanges(s);
}

// Compacts the stack in place and keeps its order: with three records and the middle one dead, the
// third moves to slot 1 and the top becomes 2. The assignment hands the texts to the new slot, and
// slots from the top up are overwritten before they are read again, so no text is freed twice.
void dropStaleChanges(UCDB_Session *s) {
    int32_t kept = 0;
    for (int32_t i = 0; i < s->changeTop; i++) {
        UCDB_Change &c = s->changes[i];
        if (isLive(c.object.desc)) {
            s->changes[kept++] = c;
        } else {
            freeRecord(c);
        }
    }
    s->changeTop = kept;
}

void undoChanges(UCDB_Session *s, const char *reason) {
    if (traceOn(kTraceChanges))
        GT_trace(&gTraceUC, "%s: undoing %d changes (0x%lx) ...\n", reason, s->changeTop, traceAddress(s));
    // Newest first, so a field changed twice ends at its first value: 1 to 2 to 3 is written back
    // as 2, then 1, while the other direction would end at 2. The records stay on the stack for
    // the caller to pop.
    for (int32_t i = s->changeTop - 1; i >= 0; i--) {
        UCDB_Change &c = s->changes[i];
        if (!isLive(c.object.desc)) continue;   // never write into an element that is gone
        if (traceOn(kTraceChanges)) {
            GT_trace(&gTraceUC, "%s.%s = ", text(c.object.name), text(c.field.name));
            tracePrintValue(c.oldValue, "\n");
        }
        CDB_set(&c.object, &c.field, &c.oldValue);
    }
}

void sideEffect(void *data, CDB_Elem *owner, CDB_Elem *field, CDB_Value *newValue, CDB_Value *oldValue) {
    auto *s = static_cast<UCDB_Session *>(data);
    if (s == nullptr || owner == nullptr || field == nullptr || newValue == nullptr || oldValue == nullptr)
        return;
    // The new value goes before the old one; swapped, undo would write the new value back.
    pushChange(s, *owner, *field, *newValue, *oldValue);
    if (traceOn(kTraceNames)) {
        if (owner->kind == CDB_KIND_INSTANCE) {
            CDB_Elem instance = *owner, type{};
            if (CDB_getType(&instance, &type) != CDB_OK) type = instance;
            GT_trace(&gTraceUC, "side-effect: %s.%s.%s modified\n", text(type.name), text(owner->name),
                     text(field->name));
        } else {
            GT_trace(&gTraceUC, "side-effect: %s.%s modified\n", text(owner->name), text(field->name));
        }
    }
}

}  // namespace ucdb

extern "C" void UCDB_watch(UCDB_Session *s, UCDB_ChangeFxn fxn, void *data) {
    if (s == nullptr) return;
    // A session has one watcher, and a new one replaces the last. keepChanges looks it up when an
    // operation ends, so records already on the stack go to whichever watcher is installed by
    // then.
    s->watcher = fxn;
    s->watcherData = fxn != nullptr ? data : nullptr;
}
