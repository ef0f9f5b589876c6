// Converter layer: the statement for one applied change. Decides whether the
// value needs a statement and writes it to the script; warns on standard
// output when a parameter's type changed; tells the caller what it did, for
// the conversion's record. Reads the new seed's properties.
#include <cstdio>
#include <new>

#include "changes_engine.h"
#include "changes_rules.h"
#include "changes_text.h"
#include "changes_write.h"
#include "problems.h"
#include "text_stream.h"

namespace {

// The write rules by the application value's tag.
bool needsStatement(const FieldChange &change, CDB_Elem &module, CDB_Elem &target, CDB_Elem &param,
                    const CDB_Value &previous) {
    const CDB_Value &value = change.value;
    switch (value.tag) {
    case CDB_TAG_INTEGER: return UPD_sameText(param.name, "ARGSSIZE") || !UPD_sameValues(value, previous);
    case CDB_TAG_FLOAT:
    case CDB_TAG_EXTERN:
    case CDB_TAG_STRING: return !UPD_sameValues(value, previous);
    case CDB_TAG_ERR:
    case CDB_TAG_NIL:
    case CDB_TAG_REFERENCE:
        // A module's own reference is written only when it changed; an
        // instance's always, and so is a forced MEM parameter.
        return !UPD_sameValues(value, previous) || UPD_isForcedParam(module.name, param.name) ||
               target.kind == CDB_KIND_INSTANCE;
    default: return false;  // sequences and unknown tags
    }
}

}  // namespace

void UPD_writeStatementHead(TextStream &out, CDB_Elem &module, CDB_Elem &target, const char *param) {
    const char *owner = target.kind == CDB_KIND_INSTANCE ? target.name : UPD_scriptName(module, module);
    out.writef("orvane.%s.%s = ", owner, param);
}

void UPD_emitValue(TextStream &script, FieldChange &change, CDB_Elem &module, CDB_Elem &target,
                   CDB_Elem &param, const CDB_Value &previous, Emitted *emitted) {
    bool write;
    bool warned = false;
    const char *typeName = change.typeName.get();
    const char *newType = typeName != nullptr ? UPD_propText("Type", param, target) : nullptr;
    if (typeName != nullptr && !UPD_sameText(typeName, newType != nullptr ? newType : param.name)) {
        UPD_problem("Warning: the type of the configuration parameter ");
        UPD_problem("%s.%s.%s changed\n", UPD_scriptName(module, module), UPD_scriptName(target, target),
                    UPD_scriptName(param, target));
        if (emitted != nullptr) {
            try {
                emitted->reason = std::string("its type changed: \"") + typeName + "\" in the application, \"" +
                                  (newType != nullptr ? newType : param.name) + "\" in the new seed";
            } catch (const std::bad_alloc &) {
            }
        }
        write = warned = true;
    } else {
        write = needsStatement(change, module, target, param, previous);
    }
    if (!write) return;
    const char *format = UPD_propText("Format", param, target);
    if (emitted != nullptr) {
        emitted->outcome = warned ? ChangeOutcome::warned : ChangeOutcome::written;
        emitted->format = format;
        emitted->line = script.feeds() + 1;
        script.copyInto(&emitted->statement);
    }
    UPD_writeStatementHead(script, module, target, UPD_scriptName(param, target));
    UPD_writeValue(script, change.value, format);
    script.write(";");
    script.copyInto(nullptr);
    script.write("\n\n");
}
