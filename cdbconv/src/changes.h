// Converter layer: the user changes of an application, collected with the
// application loaded, compared with the original seed and applied to the new
// seed, one script statement per accepted change.
#pragma once

// The pending changes of one conversion; it owns everything it holds and
// frees it when the conversion ends.
class ChangeSet {
public:
    ChangeSet() = default;
    ChangeSet(const ChangeSet &) = delete;
    ChangeSet &operator=(const ChangeSet &) = delete;
};

// Application loaded: copies every value that takes part into `changes`:
// 0, or 35 when looking up the task module fails other than "not found".
int UPD_collectChanges(ChangeSet &changes);
// Original seed loaded: drops the values equal to the seed and records the
// instances only the seed has: 0 or a failure status.
int UPD_findChanges(ChangeSet &changes, const char *deviceName);
// New seed loaded: applies the remaining changes through the seed's property
// scripts and writes their statements to the script: 0 or a failure status.
int UPD_applyChanges(ChangeSet &changes);
