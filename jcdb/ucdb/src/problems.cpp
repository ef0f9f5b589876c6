// Session layer: the problems of a whole database as the checks see them.
// Every value that fails its field's member test and every enumeration
// value outside its range, with the checks' own texts. Engine access
// through cdb.h only; nothing is changed.
#include "gs.h"
#include "session.h"

#include <string>

using namespace ucdb;

namespace {

struct Reporter {
    UCDB_Session *session;
    UCDB_ProblemFxn fxn;
    void *data;
    int found = 0;

    void report(const CDB_Elem &object, const CDB_Elem &field, const char *message) {
        found++;
        if (fxn != nullptr) fxn(data, &object, &field, message);
    }
};

// Every value of a registered member-test field that its test refuses.
void memberTestProblems(Reporter &r, const UCDB_MemberTest &t) {
    CDB_Elem module = t.module, field = t.field;
    if (field.kind == CDB_KIND_GLOBAL) {
        CDB_Value v{};
        if (CDB_get(&module, &field, &v) == CDB_OK && memberTestFails(&field, &module, v))
            r.report(module, field, memberTestViolation(r.session, t, nullptr, v));
        return;
    }
    int n = 0;
    CDB_Elem *instances = scanAll(CDB_KIND_INSTANCE, &module, &n);
    for (int i = 0; i < n; i++) {
        CDB_Value v{};
        if (CDB_get(&instances[i], &field, &v) == CDB_OK && memberTestFails(&field, &instances[i], v))
            r.report(instances[i], field, memberTestViolation(r.session, t, &instances[i], v));
    }
    GS_free(instances);
}

// One value of an enumeration field, checked as a change to it would be.
void checkEnumValue(Reporter &r, CDB_Elem &object, CDB_Elem &field, const char *range, bool isString) {
    CDB_Value v{};
    if (CDB_get(&object, &field, &v) != CDB_OK || v.tag == CDB_TAG_NIL) return;
    if (!inRange(range, v, isString)) r.report(object, field, enumerationViolation(r.session, object.name, field.name, range));
}

// The enumeration fields of one kind of a module and every value they hold.
void enumerationProblems(Reporter &r, CDB_Elem &module, int kind) {
    int fieldCount = 0;
    CDB_Elem *fields = scanAll(kind, &module, &fieldCount);
    int instanceCount = 0;
    CDB_Elem *instances = kind == CDB_KIND_INSTFIELD ? scanAll(CDB_KIND_INSTANCE, &module, &instanceCount) : nullptr;
    for (int f = 0; f < fieldCount; f++) {
        int enumKind = enumerationKind(fieldText("Type", &fields[f], &module));
        if (enumKind == 0) continue;
        CDB_Value range{};
        if (bindNone() != CDB_OK || CDB_prop("Enum", &fields[f], &module, &range) != CDB_OK) continue;
        if (range.tag != CDB_TAG_STRING || range.sval == nullptr) continue;
        std::string rangeText = range.sval;   // the next property call may reuse the engine's copy
        if (kind == CDB_KIND_GLOBAL) {
            checkEnumValue(r, module, fields[f], rangeText.c_str(), enumKind == 2);
        } else {
            for (int i = 0; i < instanceCount; i++)
                checkEnumValue(r, instances[i], fields[f], rangeText.c_str(), enumKind == 2);
        }
    }
    GS_free(instances);
    GS_free(fields);
}

}  // namespace

extern "C" int UCDB_problems(UCDB_Session *s, UCDB_ProblemFxn fxn, void *data) {
    if (s == nullptr) return 0;
    select(s);
    Reporter r{s, fxn, data};
    for (int32_t i = 0; i < s->memberTestEnd; i++) memberTestProblems(r, s->memberTests[i]);
    if (!s->check) return r.found;
    int count = 0;
    CDB_Elem *modules = UCDB_getInstances(s, nullptr, &count);
    for (int m = 0; m < count; m++) {
        CDB_Elem engineModule = elemOf(modules[m].desc);   // enumeration texts name modules as the engine does
        enumerationProblems(r, engineModule, CDB_KIND_GLOBAL);
        enumerationProblems(r, engineModule, CDB_KIND_INSTFIELD);
    }
    GS_free(modules);
    return r.found;
}
