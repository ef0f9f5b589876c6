// Converter layer: building the chip-support module set from the loaded
// database's "IsContainedIn" answers. Calls the engine only.
#include "pkb_module_set.h"

#include <cstring>

#include "cdb.h"

namespace cdbconv {

namespace {

// True when `module` answers "IsContainedIn" with a reference to one of
// `names` (the modules that joined in the round before).
bool containedInAny(CDB_Elem &module, const char *const *names, int count) {
    CDB_Value answer;
    if (CDB_prop("IsContainedIn", &module, &module, &answer) != CDB_OK) return false;
    if (answer.tag != CDB_TAG_REFERENCE || answer.sval == nullptr) return false;
    for (int i = 0; i < count; i++)
        if (std::strcmp(answer.sval, names[i]) == 0) return true;
    return false;
}

}  // namespace

bool PkbModuleSet::add(const char *name) {
    if (count_ == kMaxPkbModules) {
        full_ = true;
        return false;
    }
    names_[count_++] = name;
    return true;
}

bool PkbModuleSet::contains(const char *name) const {
    for (int i = 0; i < count_; i++)
        if (std::strcmp(names_[i], name) == 0) return true;
    return false;
}

bool PkbModuleSet::build() {
    count_ = 0;
    full_ = false;
    CDB_Elem pkb;
    if (CDB_find("PKB", nullptr, &pkb) != CDB_OK || pkb.kind != CDB_KIND_MODULE) return true;
    add(pkb.name);
    int roundStart = 0;
    while (roundStart < count_) {
        int roundEnd = count_;
        int modules = CDB_scan(CDB_KIND_MODULE, nullptr);
        CDB_Elem module;
        for (int i = 0; i < modules && CDB_next(CDB_KIND_MODULE, &module) > 0; i++) {
            if (contains(module.name)) continue;
            if (containedInAny(module, names_ + roundStart, roundEnd - roundStart)) add(module.name);
        }
        roundStart = roundEnd;
    }
    return !full_;
}

}  // namespace cdbconv
