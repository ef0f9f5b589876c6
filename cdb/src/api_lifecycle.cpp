// Interface layer: counted start and stop, databases and their selection,
// the host callback and the diagnostic level.
#include "api.h"
#include "cdb_diag.h"
#include "eval.h"
#include "gs.h"
#include "gt.h"

using namespace cdb;

namespace {

int gInitCount = 0;
Db *gDefaultDb = nullptr;   // made by the first CDB_init, deleted by the last CDB_exit

} // namespace

extern "C" {

void CDB_init(void) {
    if (gInitCount++ > 0) return;
    GT_init();
    GS_init();
    GT_create(&gTraceCD, "CD");
    GT_create(&gTraceYM, "YM");
    gDefaultDb = dbCreate();
    setCurrentDb(gDefaultDb);
}

void CDB_exit(void) {
    if (gInitCount == 0) return;   // an extra exit leaves the count alone
    if (traceOn(gTraceCD, kTraceEntry)) GT_trace(&gTraceCD, "CDB_exit()\n");
    if (--gInitCount > 0) return;
    if (gDefaultDb && !(evalBusy() && currentDb() == gDefaultDb)) dbDestroy(gDefaultDb);
    gDefaultDb = nullptr;
    setCurrentDb(nullptr);
    GS_exit();
}

CDB_Handle CDB_create(void) { return dbCreate(); }

void CDB_delete(CDB_Handle db) {
    if (!db || !dbIsLive(db)) return;
    if (evalBusy()) return;   // a host callback may not pull the ground from under a script
    if (db == gDefaultDb) gDefaultDb = nullptr;
    dbDestroy(db);
}

void CDB_setHandle(CDB_Handle db) {
    if (db && !dbIsLive(db)) return;
    setCurrentDb(db);
}

void CDB_argUpdate(CDB_UpdateFxn fxn, void *data) {
    Db *db = currentDb();
    if (!db) return;
    db->hostUpdate = fxn;
    db->hostData = fxn ? data : nullptr;
}

void CDB_setTraceMask(const char *mask) {
    if (mask) GT_set(mask);
}

int CDB_setDiagLevel(int level) {
    Db *db = currentDb();
    if (!db) return 0;
    int previous = db->diagLevel;
    db->diagLevel = level;
    return previous;
}

} // extern "C"
