// Converter layer: segments the user removed. Every reference to such a
// segment moves to another segment first, in the new seed and in the script;
// then the segment is removed from the new seed and destroyed by the script.
// Every removal the user made is told to the conversion's record, done or not.
#include <cstdio>
#include <cstring>

#include "changes_engine.h"
#include "changes_rules.h"
#include "changes_write.h"
#include "memory_rules.h"
#include "memory_switches.h"
#include "problems.h"
#include "record.h"
#include "text_stream.h"

namespace {

// The two replacement candidates, tried in this order.
struct Candidates {
    CDB_Value value[2];
};

// Asks `param`'s MemberTest (for `self`) whether `candidate` would do.
bool accepts(CDB_Elem &param, CDB_Elem &self, CDB_Value &candidate) {
    CDB_bind(1, &candidate);
    CDB_Value answer;
    return UPD_callProp("MemberTest", param, self, answer) && UPD_isInteger(answer, 1);
}

bool store(CDB_Elem &owner, CDB_Elem &param, CDB_Value &value) {
    CDB_bind(1, &value);
    return CDB_set(&owner, &param, &value) == CDB_OK;
}

// Module parameters of `module` that name the segment, and the two forced
// MEM parameters whatever they name (behind a guard in the script).
bool redirectModule(TextStream &script, CDB_Elem &module, CDB_Elem &segment, Candidates &candidates) {
    for (CDB_Elem param : UPD_scanAll(CDB_KIND_GLOBAL, &module)) {
        CDB_Value value;
        if (!UPD_readField(module, param, value)) continue;
        bool named = UPD_refersTo(value, segment);
        bool forced = UPD_isForcedParam("MEM", param.name);
        if (!named && !forced) continue;
        CDB_Value *chosen = nullptr;
        for (CDB_Value &candidate : candidates.value) {
            if (accepts(param, module, candidate)) {
                chosen = &candidate;
                break;
            }
        }
        if (chosen == nullptr && forced) chosen = &candidates.value[0];
        if (chosen == nullptr) continue;

        const char *paramName = UPD_scriptName(param, module);
        if (forced) script.writef("if (orvane.MEM.%s == prog.get(\"%s\")) {\n    ", paramName, segment.name);
        script.writef("orvane.%s.%s = ", UPD_scriptName(module, module), paramName);
        UPD_writeValue(script, *chosen, UPD_propText("Format", param, module));
        script.write(";\n");
        if (forced) script.write("}\n");
        script.write("\n");
        // The script's guard keeps a forced parameter that names another
        // segment; so does the new seed.
        if (named && !store(module, param, *chosen)) return false;
    }
    return true;
}

// Instance parameters of the instances of `module` that name the segment:
// every candidate the parameter accepts is written and stored, the later one
// replacing the earlier.
bool redirectInstances(TextStream &script, CDB_Elem &module, CDB_Elem &segment, Candidates &candidates) {
    std::vector<CDB_Elem> params = UPD_scanAll(CDB_KIND_INSTFIELD, &module);
    for (CDB_Elem instance : UPD_scanAll(CDB_KIND_INSTANCE, &module)) {
        for (CDB_Elem &param : params) {
            CDB_Value value;
            if (!UPD_readField(instance, param, value) || !UPD_refersTo(value, segment)) continue;
            for (CDB_Value &candidate : candidates.value) {
                if (!accepts(param, instance, candidate)) continue;
                script.writef("orvane.%s.%s = ", instance.name, UPD_scriptName(param, instance));
                UPD_writeValue(script, candidate, UPD_propText("Format", param, instance));
                script.write(";\n\n");
                if (!store(instance, param, candidate)) return false;
            }
        }
    }
    return true;
}

bool isSegment(CDB_Elem &instance) {
    CDB_Elem module;
    return CDB_getType(&instance, &module) == CDB_OK && std::strcmp(module.name, "MEM") == 0;
}

}  // namespace

bool UPD_prepareSegmentDeletion(TextStream &script, CDB_Elem &segment) {
    MemSwitches switches(script);
    switches.userCommandFileOff();
    switches.linkOn();
    switches.loadSegmentsOn();

    CDB_Elem code, data;
    if (!UPD_findCodeSegment(segment.name, code) || !UPD_findDataSegment(segment.name, data)) return false;
    Candidates candidates = {{UPD_referenceValue(code), UPD_referenceValue(data)}};

    for (CDB_Elem module : UPD_scanAll(CDB_KIND_MODULE, nullptr)) {
        if (!redirectModule(script, module, segment, candidates)) return false;
        if (!redirectInstances(script, module, segment, candidates)) return false;
    }
    switches.loadSegmentsBack();
    switches.linkBack();
    switches.userCommandFileBack();
    return true;
}

int UPD_writeDeletions(TextStream &script, ChangeSet &changes) {
    for (ChangeRecord *deletion = changes.deletions.head(); deletion != nullptr; deletion = deletion->next) {
        const char *name = deletion->name(), *module = deletion->moduleName();
        if (std::strcmp(module, "MEM") != 0) {
            UPD_recordRemoval(name, module, 0, "only memory segments are removed by the script");
            continue;
        }
        CDB_Elem segment;
        if (!UPD_findInstance(name, segment) || !isSegment(segment)) {
            UPD_recordRemoval(name, module, 0, "the new seed has no such segment");
            continue;
        }
        bool prepared;
        {
            RuleLines lines(script, "segment removal", name);
            prepared = UPD_prepareSegmentDeletion(script, segment);
        }
        if (!prepared) {
            UPD_recordRemoval(name, module, 0, "no other code and data segments can take its place");
            continue;
        }
        if (int status = CDB_rem(&segment); status != CDB_OK) {
            UPD_problem("Error in cdb file\n");
            UPD_problem("delete instance %s.%s\n", module, name);
            UPD_recordRemoval(name, module, 0, "the new seed would not remove it");
            return status;
        }
        UPD_recordRemoval(name, module, script.feeds() + 1, nullptr);
        script.writef("orvane.%s.destroy();\n\n", name);
    }
    return 0;
}
