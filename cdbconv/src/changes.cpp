// Converter layer: user-change collection, comparison and application.
// Reads the loaded database through the engine and writes statements to the
// script. The change set stays empty for now, so no statement is written.
#include "changes.h"

int UPD_collectChanges(ChangeSet &changes) {
    (void)changes;
    return 0;
}

int UPD_findChanges(ChangeSet &changes, const char *deviceName) {
    (void)changes;
    (void)deviceName;
    return 0;
}

int UPD_applyChanges(ChangeSet &changes) {
    (void)changes;
    return 0;
}
