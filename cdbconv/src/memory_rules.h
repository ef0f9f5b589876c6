// Converter layer: the rules for memory segments and a few kernel modules
// that replaying values one by one cannot express. Each runs with the
// database of its phase loaded and writes statements to the given stream.
#pragma once

#include "cdb.h"
#include "changes_model.h"

namespace cdbconv {

class TextStream;

// Find phase (original seed): ARGSSIZE halved on "33" devices and "7374";
// HST channels used by a DHL object get iDHLAvailable = 1. 0 or -2.
int deviceFixups(ChangeSet &changes, const char *deviceName);

// Apply phase, before any change (only without a task module in the
// application): task manager and heaps off, system hooks to FXN_F_nop.
// 0 or an engine status.
int taskDefaults(TextStream &script, ChangeSet &changes);
// Apply phase, before any change: the segment M1SARAM became M0SARAM, in
// the records, their references and the deletions. 0 or -2.
int memoryNameFixup(ChangeSet &changes);
// Apply phase, after the fields of an IDL instance (only without a task
// module): the instance leaves the CPU load calibration. 0 or a status.
int idleCalibration(TextStream &script, ChangeSet &changes, CDB_Elem &module, CDB_Elem &target,
                    ChangeRecord &record);

// The first MEM instance other than `segment` whose space holds code (or
// data); MEM_NULL never counts. False when there is none.
bool findCodeSegment(const char *segment, CDB_Elem &out);
bool findDataSegment(const char *segment, CDB_Elem &out);

// Apply phase, before the fields of a segment whose space becomes "data"
// (or "code"): MEM parameters that could not keep it move to another
// segment. True when the handler ran to its end.
bool dataSegmentHandler(TextStream &script, const char *segment);
bool codeSegmentHandler(TextStream &script, const char *segment);

// Apply phase, after all changes: destroys the segments the user removed,
// after moving every reference to them. 0 or an engine status.
int writeDeletions(TextStream &script, ChangeSet &changes);
// Moves every reference to `segment` elsewhere: true when it can be removed.
bool prepareSegmentDeletion(TextStream &script, CDB_Elem &segment);

// Apply phase, last: heaps enabled but no heap segment named.
void heapRules(TextStream &script);

}  // namespace cdbconv
