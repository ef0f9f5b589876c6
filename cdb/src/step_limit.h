// Evaluator layer: the step limit of one evaluation (cdb_limits.h).
// Counters only; the evaluator counts and checks, CDB_setStepLimit sets.
#pragma once

namespace cdb {

extern long gStepLimit;    // 0: no limit
extern long gStepsTaken;   // steps of the running outermost evaluation

// Counts one step (a loop iteration, a property call, a field computation);
// true once the evaluation has taken more steps than the limit allows. With
// no limit this is one compare.
inline bool stepLimitPassed() { return gStepLimit != 0 && ++gStepsTaken > gStepLimit; }

// True when the running evaluation has passed the limit.
inline bool stepsExhausted() { return gStepLimit != 0 && gStepsTaken > gStepLimit; }

// An outermost evaluation starts with a fresh count.
inline void stepsRestart() { gStepsTaken = 0; }

} // namespace cdb
