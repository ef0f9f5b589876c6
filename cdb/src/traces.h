// Engine layer: the engine's trace objects and the value trace.
// "CD" (bit 0 entry of CDB_ functions, bit 1 values, bit 2 change log) and
// "YM" (name table). Bound by CDB_init; output through the runtime (gt.h).
#pragma once

#include "gt.h"
#include "values.h"

namespace cdb {

extern GT_Obj gTraceCD;
extern GT_Obj gTraceYM;

// Trace classes of "CD".
constexpr int kTraceEntry = 0;     // "CDB_xxx(...)" on entry
constexpr int kTraceValues = 1;    // the value trace
constexpr int kTraceChangeLog = 2; // the replayable change log

// True when `bit` (0 to 7) of the object is on: GT_query's test, inline,
// since the name table asks it for every name a load enters.
inline bool traceOn(const GT_Obj &obj, int bit) { return obj.mask && ((*obj.mask >> bit) & 1); }

// The value trace of CDB_get, CDB_set and the change notification: applies a
// string value of GBL.TRACE as a trace mask first, then prints with bit 1.
void traceValue(const char *prefix, const char *owner, const char *field, const Value &value);

} // namespace cdb
