// Interface layer: the engine's change hook and the change log (changes.h).
// The hook calls the host back with CDB_ records; the log is printf output.
#include <cstdio>

#include "changes.h"
#include "convert.h"
#include "database.h"
#include "traces.h"

namespace cdb {
namespace {

// Prints a value in the notation of the change log. %g keeps six significant digits, so a float
// 0.1 prints as 0.1 and 2.0 as 2. A reference to a removed instance prints as nil, since its
// record outlives the removal.
void logValue(const Value &value) {
    switch (value.kind) {
    case VK_INT: std::printf("%d", value.i); break;
    case VK_FLOAT: std::printf("%g", double(value.f)); break;
    case VK_EXTERN: std::printf("@%s", value.text->text); break;
    case VK_NIL: std::printf("nil"); break;
    case VK_REF: std::printf("%s", value.ref->removed ? "nil" : tokenText(value.ref->name)); break;
    case VK_STRING: std::printf("\"%s\"", value.text->text); break;
    default: std::printf("<invalid argument>"); break;
    }
}

// An instance without a resolved module falls back on the module name it stores itself; a module
// record yields its own name.
const char *moduleNameOf(Record *record) {
    if (record->kind == RK_INSTANCE) {
        auto *instance = static_cast<Instance *>(record);
        return instance->module ? tokenText(instance->module->name) : tokenText(instance->moduleName);
    }
    return tokenText(record->name);
}

} // namespace

// Sets the changed flag on both paths: CDB_prop clears it before evaluating and reads it
// afterwards to decide whether the call is logged.
void changeNotify(Record *owner, Field *field, const Value &newValue, const Value &oldValue) {
    Db *db = currentDb();
    if (!db->hostUpdate) {
        db->changed = 1;
        return;
    }
    CDB_Elem ownerElem{};
    CDB_Elem fieldElem{};
    elemFromRecord(owner, &ownerElem);
    ownerElem.kind = owner->kind == RK_MODULE ? CDB_KIND_MODULE : CDB_KIND_INSTANCE;
    elemFromRecord(field, &fieldElem);
    CDB_Value newCdb, oldCdb;
    valueToCdb(newValue, &newCdb);
    valueToCdb(oldValue, &oldCdb);
    traceValue("upcall:", ownerElem.name, fieldElem.name, newValue);
    db->hostUpdate(db->hostData, &ownerElem, &fieldElem, &newCdb, &oldCdb);
    setCurrentDb(db);   // the host may have looked at another database meanwhile
    // Goes to the database held since entry, the one whose field was assigned, whichever one the
    // host selected.
    db->changed = 1;
}

// Needs the database's own switch as well as the trace bit; CDB_prop clears that switch while it
// carries out pending removals, which keeps them out of the log.
bool changeLogOn() {
    Db *db = currentDb();
    return db && db->changeLog && traceOn(gTraceCD, kTraceChangeLog);
}

void changeLogNew(const char *instance, const char *module) { std::printf("new %s :: %s\n", instance, module); }

void changeLogDelete(const char *instance) { std::printf("delete %s\n", instance); }

void changeLogSet(Record *owner, Field *field, const Value &value) {
    if (owner->kind == RK_MODULE) std::printf("module %s {\n", tokenText(owner->name));
    else std::printf("object %s :: %s {\n", tokenText(owner->name), moduleNameOf(owner));
    std::printf("    param %s :: ", tokenText(field->name));
    logValue(value);
    std::printf("\n}\n");
}

// args[0] holds the argument count and the arguments start at slot 1, as CDB_prop lays them out.
void changeLogProp(const char *property, Record *owner, Record *self, const Value *args) {
    bool selfIsModule = self->kind == RK_MODULE;
    int depth = 1;
    if (owner->kind == RK_FIELD) {
        // The field's kind picks the header: a global field's property is
        // recorded under self's module, an instance field's under self.
        if (static_cast<Field *>(owner)->isGlobal) std::printf("module %s {\n", moduleNameOf(self));
        else std::printf("object %s :: %s {\n", tokenText(self->name), moduleNameOf(self));
        std::printf("    field %s {\n", tokenText(owner->name));
        depth = 2;
    } else if (selfIsModule) {
        std::printf("module %s {\n", tokenText(owner->name));
    } else {
        std::printf("object %s :: %s {\n", tokenText(self->name), moduleNameOf(self));
    }
    // Pads an empty string to the indent: 4 spaces directly under the header, 8 inside a field
    // block.
    std::printf("%*sprop %s(", 4 * depth, "", property);
    int count = args[0].kind == VK_INT ? args[0].i : 0;
    for (int slot = 1; slot <= count && slot < kArgSlots; ++slot) {
        if (slot > 1) std::printf(", ");
        logValue(args[slot]);
    }
    std::printf(")\n");
    // Closes the innermost block first: depth 2 gives a brace at column 4, then one at column 0.
    for (int level = depth - 1; level >= 0; --level) std::printf("%*s}\n", 4 * level, "");
}

} // namespace cdb
