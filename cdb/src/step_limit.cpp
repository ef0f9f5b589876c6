// Evaluator layer: the step limit's counters and its interface entry
// CDB_setStepLimit (cdb_limits.h). Process-wide, like the evaluator's state.
#include "step_limit.h"

#include "cdb_limits.h"
#include "traces.h"

namespace cdb {

long gStepLimit = 0;
long gStepsTaken = 0;

} // namespace cdb

extern "C" {

int CDB_setStepLimit(long steps) {
    if (cdb::traceOn(cdb::gTraceCD, cdb::kTraceEntry))
        GT_trace(&cdb::gTraceCD, "CDB_setStepLimit(%ld)\n", steps);
    if (steps < 0) return CDB_INVALID;
    cdb::gStepLimit = steps;
    return CDB_OK;
}

} // extern "C"
