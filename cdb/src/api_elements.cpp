// Interface layer: finding, describing, walking, creating and removing
// elements (CDB_find, CDB_getType, CDB_desc2Elem, CDB_scan, CDB_next,
// CDB_new, CDB_rem).
#include "api.h"
#include "bindings.h"
#include "changes.h"
#include "convert.h"
#include "instances.h"
#include "names.h"
#include "reader/reader.h"

using namespace cdb;

namespace {

// The list a scan of `kind` walks, or null when the scope does not fit.
List *scanList(Db *db, int kind, CDB_Elem *scope) {
    if (kind == CDB_KIND_MODULE) return &db->modules;
    if (kind == CDB_KIND_EXTERN) return &db->externs;
    Record *record = recordOfElem(scope);
    if (!record || record->kind != RK_MODULE) return nullptr;
    auto *module = static_cast<Module *>(record);
    if (kind == CDB_KIND_GLOBAL) return &module->globalFields;
    if (kind == CDB_KIND_INSTFIELD) return &module->instanceFields;
    return &module->instances;
}

} // namespace

extern "C" {

int CDB_find(const char *name, CDB_Elem *scope, CDB_Elem *out) {
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_find('%s', 0x%lx, 0x%lx)\n", name ? name : "", traceAddress(scope),
                 traceAddress(out));
    if (!loadedDb()) return CDB_NOTLOADED;
    if (!name || !out) return CDB_INVALID;
    Name *text = nameFind(name);
    if (!text) return CDB_NOTFOUND;
    Scope where = globalScope();
    if (scope) {
        Record *record = recordOfElem(scope);
        if (!record) return CDB_INVALID;
        where = record;
    }
    Record *found = bindingRecord(text, where);
    if (!found || elemKindOf(found) < 0 || found->kind == RK_EXTERN) return CDB_NOTFOUND;
    return elemFromRecord(found, out) ? CDB_OK : CDB_NOMEMORY;
}

int CDB_getType(CDB_Elem *instance, CDB_Elem *out) {
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_getType(0x%lx, 0x%lx)\n", traceAddress(instance), traceAddress(out));
    Record *record = recordOfElem(instance);
    if (!out || !record || record->kind != RK_INSTANCE) return CDB_INVALID;
    Module *module = static_cast<Instance *>(record)->module;
    if (!module || !elemFromRecord(module, out)) return CDB_INVALID;
    return CDB_OK;
}

void CDB_desc2Elem(uint32_t desc, CDB_Elem *elem) {
    if (!elem) return;
    elem->desc = desc;
    if (elem->name && elem->name[0] != '<') return;
    Record *record = recordOfDesc(desc);
    int kind = elemKindOf(record);
    if (kind < 0) return;   // a stale or foreign descriptor describes nothing
    elem->kind = kind;
    elem->name = tokenText(record->name);
}

int CDB_scan(int kind, CDB_Elem *scope) {
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_scan(0x%lx, 0x%lx)\n", (unsigned long)kind, traceAddress(scope));
    Db *db = loadedDb();
    if (!db || kind < 0 || kind >= kScanKinds) return 0;
    ScanCursor &cursor = db->cursors[kind];
    List *list = scanList(db, kind, scope);
    cursor.list = list;
    cursor.position = list ? list->head : nullptr;
    cursor.remaining = list ? int32_t(list->count) : 0;
    return cursor.remaining;
}

int CDB_next(int kind, CDB_Elem *out) {
    Db *db = loadedDb();
    if (!db || kind < 0 || kind >= kScanKinds || !out) return 0;
    ScanCursor &cursor = db->cursors[kind];
    if (cursor.remaining <= 0 || !cursor.position) return 0;
    auto *record = static_cast<Record *>(cursor.position->item);
    uint32_t desc = descOfRecord(record);
    if (!desc) return 0;
    int before = cursor.remaining;
    cursor.position = cursor.position->next;
    --cursor.remaining;
    out->kind = kind;
    out->name = tokenText(record->name);
    out->desc = desc;
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_next(0x%lx, 0x%lx) : %s\n", (unsigned long)kind, traceAddress(out), out->name);
    return before;
}

int CDB_new(const char *name, CDB_Elem *module, CDB_Elem *out) {
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_new('%s', 0x%lx, 0x%lx)\n", name ? name : "", traceAddress(module),
                 traceAddress(out));
    Db *db = loadedDb();
    if (!db) return CDB_NOTLOADED;
    Record *record = recordOfElem(module);
    if (!out || !record || elemKindOf(record) != CDB_KIND_MODULE) return CDB_INVALID;
    // An instance is declared in a file as "object NAME": a name the reader
    // would not take back is refused, so that every database can be saved.
    if (!readerIsName(name)) return CDB_INVALID;
    Instance *instance = nullptr;
    int status = instanceCreate(name, static_cast<Module *>(record), &instance);
    if (status != CDB_OK) return status;
    if (!elemFromRecord(instance, out)) {
        // No descriptor for it: taken out again, so -2 leaves the database as it was.
        uint8_t changeLog = db->changeLog;
        db->changeLog = 0;
        instanceRemove(instance);
        db->changeLog = changeLog;
        return CDB_NOMEMORY;
    }
    if (changeLogOn()) changeLogNew(out->name, tokenText(record->name));
    return CDB_OK;
}

int CDB_rem(CDB_Elem *instance) {
    if (traceOn(gTraceCD, kTraceEntry)) GT_trace(&gTraceCD, "CDB_rem(0x%lx)\n", traceAddress(instance));
    if (!loadedDb()) return CDB_NOTLOADED;
    if (!instance) return CDB_INVALID;
    // A descriptor that names nothing here (0, removed, stale, foreign) is an
    // instance that is not there: -1. A live record of another kind: -4.
    Record *record = recordOfElem(instance);
    if (!record) return CDB_FAILURE;
    if (record->kind != RK_INSTANCE) return CDB_INVALID;
    return instanceRemove(static_cast<Instance *>(record));
}

} // extern "C"
