// Interface layer: reading and storing field values and binding property
// arguments (CDB_get, CDB_set, CDB_bind).
#include "api.h"
#include "build.h"
#include "changes.h"
#include "convert.h"
#include "eval.h"
#include "reader/reader.h"
#include "tracking.h"

using namespace cdb;

namespace {

// The cell an (owner, field) pair names and the record that owns it; null
// with the status to answer when there is none.
Cell *cellOfElems(CDB_Elem *owner, CDB_Elem *field, Record **ownerRecord, Record **cellOwner,
                  Field **fieldRecord, int *status) {
    *status = CDB_INVALID;
    Record *ownerRec = recordOfElem(owner);
    Record *fieldRec = recordOfElem(field);
    if (!ownerRec || !fieldRec || fieldRec->kind != RK_FIELD) return nullptr;
    if (ownerRec->kind != RK_MODULE && ownerRec->kind != RK_INSTANCE) return nullptr;
    *ownerRecord = ownerRec;
    *fieldRecord = static_cast<Field *>(fieldRec);
    if (ownerRec->kind == RK_INSTANCE) {   // an instance's cells are made on first use
        auto *instance = static_cast<Instance *>(ownerRec);
        if (!instance->removed && instance->module && instance->cellCount && !instanceCells(instance)) {
            *status = CDB_NOMEMORY;
            return nullptr;
        }
    }
    return cellOf(ownerRec, static_cast<Field *>(fieldRec), cellOwner);
}

} // namespace

extern "C" {

int CDB_get(CDB_Elem *owner, CDB_Elem *field, CDB_Value *out) {
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_get(0x%lx, 0x%lx, 0x%lx)\n", traceAddress(owner), traceAddress(field),
                 traceAddress(out));
    if (!loadedDb()) return CDB_NOTLOADED;
    Record *ownerRecord = nullptr, *cellOwner = nullptr;
    Field *fieldRecord = nullptr;
    int status = CDB_OK;
    if (!out) return CDB_INVALID;
    Cell *cell = cellOfElems(owner, field, &ownerRecord, &cellOwner, &fieldRecord, &status);
    if (!cell) return status;
    Value value = cell->evaluating ? valErr() : cellRead(cell, cellOwner);
    valueToCdb(value, out);
    traceValue("CDB_get : ", tokenText(ownerRecord->name), tokenText(fieldRecord->name), value);
    return CDB_OK;
}

int CDB_set(CDB_Elem *owner, CDB_Elem *field, CDB_Value *value) {
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_set(0x%lx, 0x%lx, 0x%lx)\n", traceAddress(owner), traceAddress(field),
                 traceAddress(value));
    if (!loadedDb()) return CDB_NOTLOADED;
    Record *ownerRecord = nullptr, *cellOwner = nullptr;
    Field *fieldRecord = nullptr;
    int status = CDB_OK;
    if (!value) return CDB_INVALID;
    Cell *cell = cellOfElems(owner, field, &ownerRecord, &cellOwner, &fieldRecord, &status);
    if (!cell) return status;
    Value converted;
    status = valueFromCdb(value, &converted);
    if (status != CDB_OK) return status;   // -4 or -2; the cell keeps its value
    Value previous = cellValue(cell);
    cellStore(cell, converted);
    noteWrite(cell);
    if (changeLogOn()) changeLogSet(cellOwner, fieldRecord, converted);
    traceValue("CDB_set : ", tokenText(ownerRecord->name), tokenText(fieldRecord->name), converted);
    // A script running below this call (the host called us back) may still
    // hold the old text in its temporaries: it is then kept until the reset.
    if (!evalBusy()) valueRelease(previous);
    return CDB_OK;
}

int CDB_bind(int count, CDB_Value *values) {
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_bind(0x%lx, 0x%lx)\n", (unsigned long)count, traceAddress(values));
    Db *db = currentDb();
    if (!db) return CDB_FAILURE;
    if (count < 0 || count > kMaxArgs || (count > 0 && !values)) return CDB_INVALID;
    // Values the conversion would refuse are refused before anything is entered.
    for (int i = 0; i < count; ++i) {
        const CDB_Value &v = values[i];
        if (v.tag == CDB_TAG_REFERENCE) {
            Record *record = recordOfDesc(v.desc);
            if (!record || (record->kind != RK_MODULE && record->kind != RK_INSTANCE)) return CDB_INVALID;
        }
        if (v.tag == CDB_TAG_SEQUENCE && !sequenceOfDesc(v.desc)) return CDB_INVALID;
        if (v.tag == CDB_TAG_STRING && !v.sval) return CDB_INVALID;
        if (v.tag == CDB_TAG_EXTERN && !readerIsName(v.sval)) return CDB_INVALID;
    }
    Value converted[kArgSlots];
    converted[0] = valInt(count);
    for (int slot = 1; slot < kArgSlots; ++slot) converted[slot] = valNil();
    for (int i = 0; i < count; ++i) {
        if (valueFromCdb(&values[i], &converted[i + 1]) == CDB_OK) continue;
        // Out of memory: what was entered goes back, the old arguments stay.
        for (int done = 1; done <= i; ++done) valueRelease(converted[done]);
        return CDB_NOMEMORY;
    }
    // The old arguments' texts are not given back: scripts may have copied them.
    for (int slot = 0; slot < kArgSlots; ++slot) db->args[slot] = converted[slot];
    return CDB_OK;
}

} // extern "C"
