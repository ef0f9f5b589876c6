// Converter layer: the per-instance parts of the chip-support sources
// (configuration structures, handles, open and configure calls), written for
// the modules of the chip-support set in database order.
#pragma once

#include "cdb.h"
#include "pkb_generate.h"

namespace cdbconv {

class PkbElemList;

// C: the "Config Structures" section; H: their extern declarations. Sets
// gen.generated for each structure. 0, or -2 when memory runs out.
int writePkbStructures(PkbGeneration &gen, PkbElemList &modules);
// C: the "Handles" section; H: their extern declarations. Sets gen.generated
// for each handle. 0, or -2.
int writePkbHandles(PkbGeneration &gen, PkbElemList &modules);
// C: per instance the "cGenFxnPreInst" template and the open call. 0, 4 or -2.
int writePkbOpenCalls(PkbGeneration &gen, PkbElemList &modules);
// C: per instance the configure call and the "cGenFxnPostInst" template.
// 0, 4 or -2.
int writePkbConfigureCalls(PkbGeneration &gen, PkbElemList &modules);
// C: the comment block above an instance's configuration structure: its
// "cStructType" and name, then one line per visible labelled parameter with
// its value. 0, or -2 when memory runs out.
int writeStructComment(PkbGeneration &gen, CDB_Elem &module, CDB_Elem &instance);

}  // namespace cdbconv
