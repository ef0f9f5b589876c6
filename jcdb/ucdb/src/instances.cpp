// Session layer: creating and removing instances through the modules' own
// "CanCreate", "Create", "CanDelete" and "Delete" properties, and calling
// any property (UCDB_prop). Engine access through cdb.h only.
#include "session.h"

#include <cstring>

using namespace ucdb;

namespace {

// Creates and removes instances with the consent of their module, and calls any property by
// descriptor. The answer of a permission property is reduced to a verdict that lets the operation
// go on, ends it with a fixed text, or ends it with the module's own text. A permission property
// whose call fails does not block the operation. The engine works on one current database, so each
// operation selects the session's database before it touches the engine.
enum class Verdict { Allowed, Refused, Message };

// The answer of a permission property: a non-zero integer or "ok" allow,
// another string is the module's own message, anything else refuses.
Verdict verdictOf(const CDB_Value &v) {
    if (v.tag == CDB_TAG_INTEGER) return v.ival != 0 ? Verdict::Allowed : Verdict::Refused;
    // The match is exact: "ok" allows, while "ok, but slow" is returned to the caller as a
    // message.
    if (v.tag == CDB_TAG_STRING && v.sval != nullptr)
        return std::strcmp(v.sval, "ok") == 0 ? Verdict::Allowed : Verdict::Message;
    return Verdict::Refused;
}

}  // namespace

extern "C" {

const char *UCDB_new(UCDB_Session *s, const char *name, const char *type) {
    if (s == nullptr || name == nullptr || type == nullptr) return "invalid parameters passed to UCDB_new()";
    select(s);
    CDB_Elem module{};
    if (!findVisibleModule(type, &module)) return "Can't find type";
    if (bindNone() != CDB_OK) return "Can't bind argument list for property 'CanCreate'";
    CDB_Value answer{};
    // The module stands in as self because the instance does not exist yet.
    if (CDB_prop("CanCreate", &module, &module, &answer) == CDB_OK) {
        Verdict v = verdictOf(answer);
        if (v == Verdict::Message) return answer.sval;
        if (v == Verdict::Refused) return "Can't create new instance";
    }
    CDB_Elem instance{};
    if (CDB_new(name, &module, &instance) != CDB_OK) return "CDB_new failed to create object";
    if (traceOn(kTraceEntry)) GT_trace(&gTraceUC, "created %s of type %s\n", instance.name, module.name);
    const char *status = "ok";
    // Cleared so that the answer of "CanCreate" cannot be taken for that of "Create".
    answer = CDB_Value{};
    if (CDB_prop("Create", &module, &instance, &answer) == CDB_OK) {
        Verdict v = verdictOf(answer);
        if (v != Verdict::Allowed) {
            status = v == Verdict::Message ? answer.sval : "Can't create new instance";
            // "Create" runs on an instance that already exists, so a refusal has to take it out
            // again.
            CDB_rem(&instance);
        }
    }
    // Needed on both paths: "Create" may have written fields of an instance that was then removed,
    // and those records must not reach a later check or undo.
    dropStaleChanges(s);
    return status;
}

const char *UCDB_remove(UCDB_Session *s, const char *name) {
    if (s == nullptr || name == nullptr) return "invalid parameters passed to UCDB_remove()";
    select(s);
    CDB_Elem instance{}, module{};
    // The name is looked up without a module and may match another kind of element, so the kind is
    // tested before the type is asked for.
    if (CDB_find(name, nullptr, &instance) != CDB_OK || instance.kind != CDB_KIND_INSTANCE ||
        CDB_getType(&instance, &module) != CDB_OK)
        return "Can't find object";
    if (bindNone() != CDB_OK) return "Can't bind argument list for property 'CanDelete'";
    CDB_Value answer{};
    if (CDB_prop("CanDelete", &module, &instance, &answer) == CDB_OK) {
        Verdict v = verdictOf(answer);
        if (v == Verdict::Message) return answer.sval;
        if (v == Verdict::Refused) return "Module can't delete instance";
    }
    CDB_Value ignored{};
    // Runs while the instance still exists, so the module can still read it. The answer is
    // ignored; only "CanDelete" can refuse.
    CDB_prop("Delete", &module, &instance, &ignored);
    const char *status = CDB_rem(&instance) == CDB_OK ? "ok" : "CDB can't delete object";
    dropStaleChanges(s);
    return status;
}

void UCDB_prop(UCDB_Session *s, const char *name, uint32_t owner, uint32_t self, CDB_Value *args, int count,
               CDB_Value *out) {
    if (out == nullptr) return;
    *out = CDB_Value{};
    // Set before any test, so every early return hands the caller an error value.
    out->tag = CDB_TAG_ERR;
    if (s == nullptr || name == nullptr || owner == 0 || self == 0) return;
    select(s);
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceUC, "doProp(%s, 0x%lx, 0x%lx, 0x%lx, 0x%lx)\n", name, static_cast<unsigned long>(owner),
                 static_cast<unsigned long>(self), traceAddress(args), static_cast<unsigned long>(count));
    CDB_Value none{};
    none.tag = CDB_TAG_NIL;
    // Arguments that cannot be bound leave the call out: it would run with
    // the arguments of an earlier call.
    if (CDB_bind(count, count > 0 ? args : &none) != CDB_OK) return;
    // The caller holds bare descriptors, but CDB_prop takes elements, so both are rebuilt here.
    CDB_Elem ownerElem = elemOf(owner);
    CDB_Elem selfElem = elemOf(self);
    int status = CDB_prop(name, &ownerElem, &selfElem, out);
    if (traceOn(kTraceDetail)) GT_trace(&gTraceUC, "CDB_prop() status: %d\n", status);
}

}  // extern "C"
