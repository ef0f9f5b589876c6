// Converter layer: walks of the chip-support source generator over the set's
// modules and their instances, in database order. Instances are taken from
// one scan each time, so an instance a template removed is skipped.
#pragma once

#include "cdb.h"
#include "cdbconv.h"
#include "pkb_elements.h"

namespace cdbconv {

// Runs `step` for every live instance of `module`: 0 or the first failure
// (-2 when memory runs out for the list).
template <typename Step>
int forEachPkbInstance(CDB_Elem &module, Step step) {
    PkbElemList instances;
    if (!instances.collect(CDB_KIND_INSTANCE, &module)) return UPD_NO_MEMORY;
    CDB_Elem instance;
    for (int i = 0; i < instances.size(); i++) {
        if (!instances.at(i, instance)) continue;
        if (int status = step(instance); status != 0) return status;
    }
    return 0;
}

// Runs `step` for every module of `modules`: 0 or the first failure.
template <typename Step>
int forEachPkbModule(PkbElemList &modules, Step step) {
    CDB_Elem module;
    for (int i = 0; i < modules.size(); i++) {
        if (!modules.at(i, module)) continue;
        if (int status = step(module); status != 0) return status;
    }
    return 0;
}

}  // namespace cdbconv
