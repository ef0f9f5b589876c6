// Converter layer: which parameters take part in the conversion. Asks the
// loaded database's IsConfObj and Visible properties; changes nothing.
#include "changes_engine.h"
#include "changes_rules.h"
#include "changes_text.h"

namespace cdbconv {

namespace {

// Instances whose parameters are always kept (TSK_idle: all but "Order").
constexpr const char *kKeptInstances[] = {"RTA_toHost", "RTA_fromHost", "LOG_system"};

// GBL parameters the platform section carries.
constexpr const char *kPlatformParams[] = {"MIPS", "PLLCR", "DSPSUBTYPE", "CLKMD", "PLLM",
                                           "PLLDIV0", "PMST", "SWWSR", "SWCR", "BSCR"};

// Modules whose instances keep "Order" although it has no Visible property.
constexpr const char *kOrderedModules[] = {"CLK", "IDL", "PRD"};

bool isParam(const CDB_Elem &elem) {
    return elem.kind == CDB_KIND_GLOBAL || elem.kind == CDB_KIND_INSTFIELD;
}

}  // namespace

bool keepField(CDB_Elem &owner, CDB_Elem &param) {
    CDB_Elem module = owner;
    if (owner.kind == CDB_KIND_INSTANCE) {
        if (isListed(kKeptInstances, owner.name)) return true;
        if (sameText(owner.name, "TSK_idle") && !sameText(param.name, "Order")) return true;
        if (CDB_getType(&owner, &module) != CDB_OK) return false;
        CDB_Value confObj;
        if (callProp("IsConfObj", module, owner, confObj) && isInteger(confObj, 0)) return false;
    }
    if (sameText(module.name, "GBL") && isListed(kPlatformParams, param.name)) return false;

    CDB_Value visible;
    if (callProp("Visible", param, owner, visible)) {
        if (!isInteger(visible, 0)) return true;
        if (sameText(param.name, "SYSMEMSEG")) return true;
        return owner.kind == CDB_KIND_INSTANCE && sameText(module.name, "SWI") && sameText(param.name, "pri");
    }
    if (owner.kind == CDB_KIND_INSTANCE && param.kind == CDB_KIND_INSTFIELD && sameText(param.name, "Order") &&
        isListed(kOrderedModules, module.name))
        return true;
    return !isParam(param);
}

}  // namespace cdbconv
