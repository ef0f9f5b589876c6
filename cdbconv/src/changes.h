// Converter layer: the user changes of an application, collected with the
// application loaded, compared with the original seed and applied to the new
// seed, one script statement per accepted change.
#pragma once

#include "changes_model.h"

namespace cdbconv {

// Application loaded: copies every value that takes part into `changes`:
// 0, 35 when looking up the task module fails other than "not found", -2
// when memory runs out.
int collectChanges(ChangeSet &changes);
// Original seed loaded: drops the values equal to the seed, records the
// instances only the seed has and runs the device fix-ups for `deviceName`:
// 0, or -2 when memory runs out.
int findChanges(ChangeSet &changes, const char *deviceName);
// New seed loaded: applies the remaining changes through the seed's property
// scripts and writes their statements to the open script: 0, -1 when records
// are left over (their module is missing), -2 when memory runs out, or the
// engine status that ended the phase.
int applyChanges(ChangeSet &changes);

}  // namespace cdbconv
