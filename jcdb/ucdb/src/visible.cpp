// Session layer: script-visible names (the "JSName" rule), module lookup,
// the lists, element lookup and reading values. Engine access through cdb.h
// only; list arrays come from the runtime allocator.
#include "gs.h"
#include "session.h"

#include <cstring>

namespace ucdb {

// The engine name is stored first, so *name is usable on every path, including for a hidden
// element. Three outcomes follow: a failed bind or property call leaves the element visible under
// its engine name, a non-empty string result renames it, and every other result, such as an
// integer or an empty string, hides it.
bool visibleName(CDB_Elem *owner, CDB_Elem *self, const char **name) {
    *name = owner->name;
    CDB_Value result{};
    if (bindNone() != CDB_OK || CDB_prop("JSName", owner, self, &result) != CDB_OK) return true;
    bool isField = owner->kind == CDB_KIND_GLOBAL || owner->kind == CDB_KIND_INSTFIELD;
    if (result.tag == CDB_TAG_STRING && result.sval != nullptr && result.sval[0] != '\0') {
        if (traceOn(kTraceNames)) GT_trace(&gTraceUC, "renaming %s to %s\n", text(owner->name), result.sval);
        *name = result.sval;
        return true;
    }
    if (traceOn(kTraceNames)) {
        if (isField) GT_trace(&gTraceUC, "hiding %s.%s\n", text(self->name), text(owner->name));
        else GT_trace(&gTraceUC, "hiding %s\n", text(owner->name));
    }
    return false;
}

namespace {

// The visible modules in engine order, under their visible names. The
// array comes from GS_alloc (null when there are none or memory fails).
CDB_Elem *visibleModules(int *count) {
    // The list is filtered in place. The write index never passes the read index, so no unread
    // entry is overwritten: with three modules and the second hidden, entry 2 moves to slot 1 and
    // the count becomes 2. If the scan returns null, n is 0 and the loop does not run.
    int n = 0;
    CDB_Elem *all = scanAll(CDB_KIND_MODULE, nullptr, &n);
    int visible = 0;
    for (int i = 0; i < n; i++) {
        CDB_Elem module = all[i];
        const char *name = nullptr;
        if (!visibleName(&module, &module, &name)) continue;
        module.name = name;
        all[visible++] = module;
    }
    *count = visible;
    return all;
}

}  // namespace

CDB_Elem *scanAll(int kind, CDB_Elem *scope, int *count) {
    *count = 0;
    int total = CDB_scan(kind, scope);
    // A negative scan result counts as an empty list, which keeps the allocation size and the loop
    // bound valid.
    if (total < 0) total = 0;
    // An empty list is an array too (of one unused element), so that callers
    // can tell "nothing there" from "no such module".
    auto *all = static_cast<CDB_Elem *>(GS_alloc(sizeof(CDB_Elem) * size_t(total > 0 ? total : 1)));
    if (all == nullptr) return nullptr;
    int n = 0;
    // The bound is tested before CDB_next is called, so the array cannot overflow even if more
    // elements follow. The count reports what was delivered, which may be less than total.
    for (CDB_Elem e{}; n < total && CDB_next(kind, &e) > 0;) all[n++] = e;
    *count = n;
    return all;
}

// Comparison is by visible name, so a renamed module is not found under its engine name. If
// several modules share a visible name, the first in engine order wins. On false, *out is left
// untouched.
bool findVisibleModule(const char *name, CDB_Elem *out) {
    if (name == nullptr) return false;
    int count = 0;
    CDB_Elem *modules = visibleModules(&count);
    bool found = false;
    for (int i = 0; i < count && !found; i++) {
        if (std::strcmp(modules[i].name, name) != 0) continue;
        *out = modules[i];
        found = true;
    }
    GS_free(modules);
    return found;
}

}  // namespace ucdb

using namespace ucdb;

extern "C" {

// Without a module name the result is the visible modules themselves. A null array with count 0
// also answers an unknown or hidden module, while a module without instances gives a non-null
// array with count 0.
CDB_Elem *UCDB_getInstances(UCDB_Session *session, const char *module, int *count) {
    int ignored = 0;
    // Pointing count at a local lets the rest of the function write through it without further
    // null tests.
    if (count == nullptr) count = &ignored;
    *count = 0;
    if (session == nullptr) return nullptr;
    select(session);
    if (module == nullptr) return visibleModules(count);
    CDB_Elem type{};
    if (!findVisibleModule(module, &type)) return nullptr;
    return scanAll(CDB_KIND_INSTANCE, &type, count);
}

CDB_Elem *UCDB_getFields(UCDB_Session *session, const char *module, int kind, int *count) {
    int ignored = 0;
    if (count == nullptr) count = &ignored;
    *count = 0;
    if (session == nullptr) return nullptr;
    select(session);
    CDB_Elem type{};
    CDB_Elem *fields = nullptr;
    if ((kind == CDB_KIND_GLOBAL || kind == CDB_KIND_INSTFIELD) && findVisibleModule(module, &type)) {
        int total = 0;
        fields = scanAll(kind, &type, &total);
        int visible = 0;
        for (int i = 0; i < total; i++) {
            CDB_Elem field = fields[i];
            const char *name = nullptr;
            // The module passed as self already carries its visible name, so a hiding trace shows
            // that name before the field's engine name.
            if (!visibleName(&field, &type, &name)) continue;
            field.name = name;
            fields[visible++] = field;
        }
        *count = visible;
    }
    if (traceOn(kTraceDetail))
        GT_trace(&gTraceUC, "UCDB_getFields(0x%lx, %s, 0x%lx, 0x%lx): 0x%lx (len = %d)\n",
                 traceAddress(session), text(module), static_cast<unsigned long>(kind),
                 traceAddress(count), traceAddress(fields), *count);
    return fields;
}

// Externs do not go through the "JSName" rule; they are listed under their engine names.
CDB_Elem *UCDB_getExterns(UCDB_Session *session, int *count) {
    int ignored = 0;
    if (count == nullptr) count = &ignored;
    *count = 0;
    if (session == nullptr) return nullptr;
    select(session);
    CDB_Elem *externs = scanAll(CDB_KIND_EXTERN, nullptr, count);
    if (traceOn(kTraceDetail))
        for (int i = 0; i < *count; i++) GT_trace(&gTraceUC, "    found extern %s\n", externs[i].name);
    return externs;
}

int UCDB_getElem(UCDB_Session *session, const char *module, const char *instance, CDB_Elem *out) {
    if (session == nullptr || module == nullptr || out == nullptr) return 0;
    select(session);
    if (instance == nullptr) return findVisibleModule(module, out) ? 1 : 0;
    // Modules and instances share the engine's global scope, so the name
    // names at most one instance, in one module: it is the first match of
    // the walk over the modules when that module is visible under `module`.
    CDB_Elem found{}, type{};
    if (CDB_find(instance, nullptr, &found) != CDB_OK || found.kind != CDB_KIND_INSTANCE ||
        CDB_getType(&found, &type) != CDB_OK)
        return 0;
    const char *name = nullptr;
    if (!visibleName(&type, &type, &name) || std::strcmp(name, module) != 0) return 0;
    *out = found;
    return 1;
}

void UCDB_get(UCDB_Session *session, uint32_t object, uint32_t field, CDB_Value *out) {
    if (out == nullptr) return;
    *out = CDB_Value{};
    // The error tag is set before any test, so each early return below already delivers an error
    // value.
    out->tag = CDB_TAG_ERR;
    if (session == nullptr || object == 0 || field == 0) return;
    select(session);
    CDB_Elem owner = elemOf(object);
    CDB_Elem member = elemOf(field);
    CDB_Value value{};
    if (CDB_get(&owner, &member, &value) != CDB_OK) return;
    if (value.tag == CDB_TAG_REFERENCE) {
        CDB_Elem target = elemOf(value.desc);
        // A descriptor that names nothing has the name "<Unknown>"; the test on '<' skips the
        // renaming for it and the value passes through as read. A reference to a hidden module
        // becomes an error value carrying the engine name, and one to a visible module keeps its
        // descriptor but gets the visible name.
        if (target.kind == CDB_KIND_MODULE && target.name[0] != '<') {
            const char *name = nullptr;
            if (!visibleName(&target, &target, &name)) {
                *out = CDB_Value{};
                out->tag = CDB_TAG_ERR;
                out->sval = name;
                return;
            }
            value.sval = name;
        }
    }
    *out = value;
}

}  // extern "C"
