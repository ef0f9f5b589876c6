// Session layer: the checked write (UCDB_set). Read-only test, the field's
// own "Set" property or a direct store, then the checks of checks.cpp.
// Engine access through cdb.h only.
#include "session.h"

#include <cstring>
#include <string>

using namespace ucdb;

namespace {

// The read-only test: bind fails, a non-integer or non-zero result mean
// writable; a missing property or the integer 0 mean read-only.
bool writable(CDB_Elem *field, CDB_Elem *object) {
    if (bindNone() != CDB_OK) return true;
    CDB_Value v{};
    if (CDB_prop("Writable", field, object, &v) != CDB_OK) return false;
    return v.tag != CDB_TAG_INTEGER || v.ival != 0;
}

// Stores the value through "Set" when the field has one, directly otherwise.
const char *store(UCDB_Session *s, CDB_Elem *object, CDB_Elem *field, const CDB_Value &newValue,
                  const CDB_Value &oldValue) {
    CDB_Value arg = newValue;
    if (CDB_bind(1, &arg) != CDB_OK) return "Can't bind args for Set property field";
    CDB_Value result{};
    if (CDB_prop("Set", field, object, &result) != CDB_OK) {
        CDB_Value stored = newValue;
        if (CDB_set(object, field, &stored) != CDB_OK) return "Can't set field";
        pushChange(s, *object, *field, newValue, oldValue);
        return "ok";
    }
    if (result.tag == CDB_TAG_INTEGER) return result.ival >= 0 ? "ok" : "Can't set field";
    if (result.tag == CDB_TAG_STRING && result.sval != nullptr) return result.sval;
    return "Can't set field";
}

}  // namespace

extern "C" const char *UCDB_set(UCDB_Session *s, uint32_t objectDesc, uint32_t fieldDesc, CDB_Value *value) {
    if (s == nullptr || objectDesc == 0 || fieldDesc == 0 || value == nullptr)
        return "invalid parameters passed to UCDB_set()";
    select(s);
    CDB_Elem object = elemOf(objectDesc);
    CDB_Elem field = elemOf(fieldDesc);
    if (!isLive(objectDesc)) return "Invalid instance, can't get param";
    if (!isLive(fieldDesc)) return "Invalid field, can't get param";

    const char *warning = nullptr;
    if (s->check && !writable(&field, &object)) {
        if (s->error) return "Can't modify read-only field";
        warning = "Warning: Modified read-only field";
    }
    CDB_Value oldValue{};
    if (CDB_get(&object, &field, &oldValue) != CDB_OK) return "Can't get previous value of field";
    std::string oldText = text(oldValue.sval);   // the store may free the engine's copy
    if (oldValue.sval != nullptr) oldValue.sval = oldText.c_str();
    CDB_Value newValue = *value;
    if (newValue.tag == CDB_TAG_INTEGER && oldValue.tag == CDB_TAG_FLOAT) {
        newValue.tag = CDB_TAG_FLOAT;
        newValue.fval = float(newValue.ival);
    }
    const char *status = store(s, &object, &field, newValue, oldValue);
    if (std::strcmp(status, "ok") == 0) {
        status = checkChanges(s);
    } else {
        keepChanges(s);   // a refusing "Set" keeps what it changed before refusing
    }
    if (warning != nullptr && std::strcmp(status, "ok") == 0) return warning;
    return status;
}
