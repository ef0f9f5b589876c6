// Converter layer: which parameters take part in the conversion. Asks the
// loaded database's IsConfObj and Visible properties; changes nothing.
#include <cstring>

#include "changes_engine.h"
#include "changes_rules.h"

namespace {

// Instances whose parameters are always kept (TSK_idle: all but "Order").
constexpr const char *kKeptInstances[] = {"RTA_toHost", "RTA_fromHost", "LOG_system"};

// GBL parameters the platform section carries.
constexpr const char *kPlatformParams[] = {"MIPS", "PLLCR", "DSPSUBTYPE", "CLKMD", "PLLM",
                                           "PLLDIV0", "PMST", "SWWSR", "SWCR", "BSCR"};

// Modules whose instances keep "Order" although it has no Visible property.
constexpr const char *kOrderedModules[] = {"CLK", "IDL", "PRD"};

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

template <size_t N>
bool listed(const char *const (&names)[N], const char *name) {
    for (const char *listedName : names)
        if (same(listedName, name)) return true;
    return false;
}

bool isParam(const CDB_Elem &elem) {
    return elem.kind == CDB_KIND_GLOBAL || elem.kind == CDB_KIND_INSTFIELD;
}

}  // namespace

bool UPD_keepField(CDB_Elem &owner, CDB_Elem &param) {
    CDB_Elem module = owner;
    if (owner.kind == CDB_KIND_INSTANCE) {
        if (listed(kKeptInstances, owner.name)) return true;
        if (same(owner.name, "TSK_idle") && !same(param.name, "Order")) return true;
        if (CDB_getType(&owner, &module) != CDB_OK) return false;
        CDB_Value confObj;
        if (UPD_callProp("IsConfObj", module, owner, confObj) && UPD_isInteger(confObj, 0)) return false;
    }
    if (same(module.name, "GBL") && listed(kPlatformParams, param.name)) return false;

    CDB_Value visible;
    if (UPD_callProp("Visible", param, owner, visible)) {
        if (!UPD_isInteger(visible, 0)) return true;
        if (same(param.name, "SYSMEMSEG")) return true;
        return owner.kind == CDB_KIND_INSTANCE && same(module.name, "SWI") && same(param.name, "pri");
    }
    if (owner.kind == CDB_KIND_INSTANCE && param.kind == CDB_KIND_INSTFIELD && same(param.name, "Order") &&
        listed(kOrderedModules, module.name))
        return true;
    return !isParam(param);
}
