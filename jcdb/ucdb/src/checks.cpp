// Session layer: the checks after a write or a load. Member tests of
// reference fields, type changes and enumeration ranges over the change
// stack, undo with `error` on. Engine access through cdb.h only.
#include "gs.h"
#include "member_cache.h"
#include "session.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ucdb {

namespace {

constexpr int32_t kMemberTestStep = 32;  // records added each time the table is full

// Field-type texts of the "Type" property that the checks act on.
constexpr const char *kReferenceType = "{7BA2DA00-5A53-11d0-9BFE-0000C0AC14C7}";
constexpr const char *kIntEnumType = "{A11FE980-C07A-11cf-9BFE-0000C0AC14C7}";
constexpr const char *kStringEnumType = "{21455EA1-B96A-11cf-9BFE-0000C0AC14C7}";
// Fields of these two types may go from one value type to another, 3 to "x" for instance, without
// an illegal type change being reported.
constexpr const char *kVariableTypes[] = {"{7C434D01-1629-11d0-9BFE-0000C0AC14C7}",
                                          "{E91790E0-0456-11d2-B8D0-006008BDB66F}"};

const char *prefix(const UCDB_Session *s) { return violationPrefix(s); }

// Formats a violation into the message buffer (cut to fit) and traces it.
const char *violation(UCDB_Session *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The returned text is the session's message buffer, so the next violation overwrites it. The
// check loops stop at the first one, which keeps its text intact.
const char *violation(UCDB_Session *s, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(s->message, sizeof s->message, format, args);
    va_end(args);
    if (traceOn(kTraceChanges)) GT_trace(&gTraceUC, "%s\n", s->message);
    return s->message;
}

// One member-test record: every value of the field must pass; null or the
// violation text.
const char *checkConstraint(UCDB_Session *s, UCDB_MemberTest &t) {
    bool global = t.field.kind == CDB_KIND_GLOBAL;
    traceConstraint(s, t);
    if (global) {
        CDB_Value v{};
        // A value that cannot be read counts as a violation too: with `error` on, checkChanges
        // undoes the changes for this text as for the others.
        if (CDB_get(&t.module, &t.field, &v) != CDB_OK) return "Can't get previous value of field";
        if (!memberTestFails(&t.field, &t.module, v)) return nullptr;
        return memberTestViolation(s, t, nullptr, v);
    }
    int n = 0;
    CDB_Elem *instances = scanAll(CDB_KIND_INSTANCE, &t.module, &n);
    const char *result = nullptr;
    // A violation ends the loop through its condition, not a return, so the array is still freed.
    // The result points to the message buffer or a literal, never into the array.
    for (int i = 0; i < n && result == nullptr; i++) {
        CDB_Value v{};
        if (CDB_get(&instances[i], &t.field, &v) != CDB_OK) {
            result = "Can't get previous value of field";
        } else if (memberTestFails(&t.field, &instances[i], v)) {
            result = memberTestViolation(s, t, &instances[i], v);
        }
    }
    GS_free(instances);
    return result;
}

bool isVariableType(const char *type) {
    for (const char *t : kVariableTypes)
        if (std::strcmp(type, t) == 0) return true;
    return false;
}

// The type and enumeration checks of one record; null or the violation text.
const char *checkRecord(UCDB_Session *s, UCDB_Change &c) {
    const CDB_Value &o = c.oldValue, &n = c.newValue;
    if (n.tag == CDB_TAG_NIL) return nullptr;
    const char *type = fieldText("Type", &c.field, &c.type);
    // A field that was nil may take a value of any type, so nil to "x" skips this test and goes on
    // to the enumeration check, while 3 to "x" is illegal unless the field has a variable type.
    if (o.tag != n.tag && o.tag != CDB_TAG_NIL) {
        if (isVariableType(type)) return nullptr;
        return violation(s, "%sIllegal type change: %s.%s changed from type %s to type %s", prefix(s),
                         text(c.object.name), text(c.field.name), tagName(o.tag), tagName(n.tag));
    }
    int kind = enumerationKind(type);
    if (kind == 0) return nullptr;
    bool isString = kind == 2;
    CDB_Value range{};
    if (bindNone() != CDB_OK || CDB_prop("Enum", &c.field, &c.type, &range) != CDB_OK) return nullptr;
    // Without a range text there is nothing to test against, so the record passes.
    if (range.tag != CDB_TAG_STRING || range.sval == nullptr) return nullptr;
    if (inRange(range.sval, n, isString)) return nullptr;
    return enumerationViolation(s, c.object.name, c.field.name, range.sval);
}

// Appends one member-test record, growing the table by a step when full.
void addMemberTest(UCDB_Session *s, const UCDB_MemberTest &t) {
    if (s->memberTestEnd == s->memberTestCapacity) {
        int32_t capacity = s->memberTestCapacity + kMemberTestStep;
        if (traceOn(kTraceChanges)) GT_trace(&gTraceUC, "memberTest[] realloc to %d records ...\n", capacity);
        auto *grown = static_cast<UCDB_MemberTest *>(GS_alloc(sizeof(UCDB_MemberTest) * size_t(capacity)));
        if (grown == nullptr) {
            GT_assert("ucdb", __LINE__);
            return;
        }
        std::memcpy(grown, s->memberTests, sizeof(UCDB_MemberTest) * size_t(s->memberTestEnd));
        GS_free(s->memberTests);
        s->memberTests = grown;
        s->memberTestCapacity = capacity;
    }
    // The record's names are borrowed pointers, not copies, so clearMemberTests can drop records
    // by resetting the count alone.
    s->memberTests[s->memberTestEnd++] = t;
}

// Registers the reference fields of one kind of a module.
void registerFields(UCDB_Session *s, CDB_Elem &module, int kind) {
    int n = 0;
    CDB_Elem *fields = scanAll(kind, &module, &n);
    for (int i = 0; i < n; i++) {
        if (!isReferenceType(fieldText("Type", &fields[i], &module))) continue;
        CDB_Value memberType{};
        // A reference field whose "MemberType" cannot be read gets no member test.
        if (bindNone() != CDB_OK || CDB_prop("MemberType", &fields[i], &module, &memberType) != CDB_OK) continue;
        UCDB_MemberTest t{};
        t.module = module;
        t.field = fields[i];
        t.memberType.kind = CDB_KIND_MODULE;
        t.memberType.name = memberType.sval;
        t.memberType.desc = memberType.desc;
        addMemberTest(s, t);
    }
    GS_free(fields);
}

}  // namespace

// With `error` off the changes stay, so the text has to read as a warning.
const char *violationPrefix(const UCDB_Session *s) { return s->error ? "" : "Warning: "; }

void traceConstraint(UCDB_Session *s, const UCDB_MemberTest &t) {
    if (traceOn(kTraceChanges))
        GT_trace(&gTraceUC, "checkConstraint(0x%lx, %s%s%s.MemberTest())\n", traceAddress(s),
                 text(t.module.name), t.field.kind == CDB_KIND_GLOBAL ? "." : ".*.", text(t.field.name));
}

const char *checkMemberTestsAll(UCDB_Session *s) {
    const char *result = nullptr;
    // Goes from the last registered record to the first and stops at the first violation, so one
    // text is reported even when several tests would fail.
    for (int32_t i = s->memberTestEnd - 1; i >= 0 && result == nullptr; i--)
        result = checkConstraint(s, s->memberTests[i]);
    return result;
}

// Never returns null: a failed call or a value that is no string gives "". Callers can pass the
// result straight to strcmp, where "" matches none of the type constants, so such a field counts
// as neither reference, enumeration nor variable.
const char *fieldText(const char *property, CDB_Elem *field, CDB_Elem *self) {
    CDB_Value v{};
    if (bindNone() != CDB_OK || CDB_prop(property, field, self, &v) != CDB_OK) return "";
    return (v.tag == CDB_TAG_STRING && v.sval != nullptr) ? v.sval : "";
}

// Only an integer 0 from "MemberTest" is a failure. If the argument cannot be bound, the call
// fails or the result has another type, the value passes.
bool memberTestFails(CDB_Elem *field, CDB_Elem *self, const CDB_Value &value) {
    CDB_Value arg = value, result{};
    if (CDB_bind(1, &arg) != CDB_OK) return false;
    if (CDB_prop("MemberTest", field, self, &result) != CDB_OK) return false;
    return result.tag == CDB_TAG_INTEGER && result.ival == 0;
}

// Tests a value against a comma-separated list: for 5 and "1,2,5" the pieces read as 1, 2 and 5,
// and the last one matches. The type test comes first, so an empty range accepts any value, but
// only of the right type.
bool inRange(const char *range, const CDB_Value &value, bool isString) {
    if (isString ? value.tag != CDB_TAG_STRING : value.tag != CDB_TAG_INTEGER) return false;
    if (range[0] == '\0') return true;
    const char *p = range;
    while (*p != '\0') {
        while (*p == ',') p++;
        if (*p == '\0') break;
        const char *end = std::strchr(p, ',');
        size_t len = end ? size_t(end - p) : std::strlen(p);
        if (isString) {
            const char *s = text(value.sval);
            // The length test is needed because strncmp looks at `len` characters only: "redder"
            // would otherwise match the piece "red".
            if (std::strlen(s) == len && std::strncmp(p, s, len) == 0) return true;
        } else if (std::strtol(p, nullptr, 10) == value.ival) {
            return true;   // strtol stops at the comma that ends the piece
        }
        // This lands on the comma or the final NUL; the skip at the top of the loop then passes
        // over the comma.
        p += len;
    }
    return false;
}

// Gives 1 for an integer enumeration, 2 for a string one and 0 for any other type; checkRecord
// picks the comparison by it.
int enumerationKind(const char *type) {
    if (std::strcmp(type, kIntEnumType) == 0) return 1;
    if (std::strcmp(type, kStringEnumType) == 0) return 2;
    return 0;
}

bool isReferenceType(const char *type) { return std::strcmp(type, kReferenceType) == 0; }

// A null `instance` means a global field, whose message names just module and field.
const char *memberTestViolation(UCDB_Session *s, const UCDB_MemberTest &t, const CDB_Elem *instance,
                                const CDB_Value &value) {
    if (instance == nullptr)
        return violation(s, "%sReference constraint violation: %s is an illegal value for %s.%s", prefix(s),
                         text(value.sval), text(t.module.name), text(t.field.name));
    return violation(s, "%sReference constraint violation: %s::%s.%s.MemberTest(%s) failed", prefix(s),
                     text(t.module.name), text(instance->name), text(t.field.name), text(value.sval));
}

const char *enumerationViolation(UCDB_Session *s, const char *object, const char *field, const char *range) {
    return violation(s, "%sIllegal enumeration value: %s.%s set to a value outside the range \"%s\"", prefix(s),
                     text(object), text(field), text(range));
}

// The array and its capacity stay for the next registration. The cache is cleared along with the
// records, so the two start afresh together.
void clearMemberTests(UCDB_Session *s) {
    s->memberTestEnd = 0;
    if (s->memberCache != nullptr) memberCacheClear(s->memberCache);
}

// Appends without clearing, so registering again needs clearMemberTests first, or the table would
// hold each test twice. The list holds visible modules, so reference fields of hidden ones get no
// record.
void registerMemberTests(UCDB_Session *s) {
    int count = 0;
    CDB_Elem *modules = UCDB_getInstances(s, nullptr, &count);
    for (int i = 0; i < count; i++) {
        registerFields(s, modules[i], CDB_KIND_GLOBAL);
        registerFields(s, modules[i], CDB_KIND_INSTFIELD);
    }
    GS_free(modules);
}

const char *checkChanges(UCDB_Session *s) {
    if (traceOn(kTraceChanges)) GT_trace(&gTraceUC, "checkChanges(0x%lx)\n", traceAddress(s));
    // Records of removed objects go first, so the record checks and the undo below see live ones.
    // The member tests then cover registered fields whether changed or not, and the record checks
    // run only if those found nothing.
    dropStaleChanges(s);
    const char *result =
        s->memberCache != nullptr ? checkMemberTestsKept(s, s->memberCache) : checkMemberTestsAll(s);
    if (result == nullptr && s->check) {
        for (int32_t i = s->changeTop - 1; i >= 0 && result == nullptr; i--)
            result = checkRecord(s, s->changes[i]);
    }
    if (result != nullptr && s->error) {
        // Undo reads the old values from the records, so the pop must follow it. Both branches
        // leave the stack empty for the next operation. With `error` off the watcher hears of the
        // changes even when a violation text is returned.
        undoChanges(s, result);
        popChanges(s);
    } else {
        keepChanges(s);
    }
    return result != nullptr ? result : "ok";
}

}  // namespace ucdb

extern "C" const char *UCDB_check(UCDB_Session *s) {
    if (s == nullptr) return "invalid parameters passed to UCDB_check()";
    // The checks work on the engine's current database, so the session's own must be selected
    // before they run.
    ucdb::select(s);
    return ucdb::checkChanges(s);
}
