// Model layer: the database context, its creation, reset and deletion.
// Owns the notion of the current database; every other module reaches the
// context through currentDb().
#include "database.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bindings.h"
#include "builtins.h"
#include "descriptors.h"
#include "eval.h"
#include "gs.h"
#include "names.h"
#include "tracking.h"

namespace cdb {

Db *gCurrentDb = nullptr;

namespace {

std::vector<Db *> gLiveDbs;   // handles given out and not deleted (few)

void clearLists(Db *db) {
    db->declarations = List{};
    db->modules = List{};
    db->externs = List{};
    db->pendingRemoval = List{};
    for (int kind = 0; kind < kScanKinds; ++kind) db->cursors[kind] = ScanCursor{};
}

// Empty tables in a fresh account; false when memory runs out.
bool setUpTables(Db *db) {
    memInit(&db->memory);
    clearLists(db);
    return namesInit(db) && bindingsInit(db);
}

} // namespace

void setCurrentDb(Db *db) { gCurrentDb = db; }

bool dbIsLive(const Db *db) {
    for (Db *live : gLiveDbs)
        if (live == db) return true;
    return false;
}

Db *dbCreate() {
    auto *db = static_cast<Db *>(GS_alloc(sizeof(Db)));
    if (!db) return nullptr;
    std::memset(static_cast<void *>(db), 0, sizeof(Db));
    db->changeLog = 1;
    db->diagLevel = 65535;
    db->args[0] = valInt(0);
    for (int slot = 1; slot < kArgSlots; ++slot) db->args[slot] = valNil();

    Db *previous = gCurrentDb;
    gCurrentDb = db;
    bool ready = setUpTables(db);
    if (ready) builtinsRegister();
    gCurrentDb = previous;
    if (!ready) {
        memFreeAll(&db->memory);
        GS_free(db);
        return nullptr;
    }
    gLiveDbs.push_back(db);
    return db;
}

void dbDestroy(Db *db) {
    if (!db) return;
    Db *previous = gCurrentDb;
    gCurrentDb = db;
    descReleaseAll(db);
    writeNotesFree(db);
    memFreeAll(&db->memory);
    gCurrentDb = previous == db ? nullptr : previous;
    for (size_t i = 0; i < gLiveDbs.size(); ++i)
        if (gLiveDbs[i] == db) gLiveDbs.erase(gLiveDbs.begin() + long(i));
    GS_free(db);
}

bool dbReset(Db *db) {
    // A host callback reached from a running script may not reset the
    // database the script is working on.
    if (evalBusy()) return false;
    // Bound string and extern arguments point into the name table: keep
    // their texts and enter them again; references and sequences point at
    // records of the old content and become nil.
    std::string keptTexts[kArgSlots];
    for (int slot = 1; slot < kArgSlots; ++slot) {
        Value &arg = db->args[slot];
        if (arg.kind == VK_STRING || arg.kind == VK_EXTERN) {
            try {
                keptTexts[slot] = arg.text->text;
            } catch (const std::bad_alloc &) {
                arg = valNil();
            }
        } else if (arg.kind == VK_REF || arg.kind == VK_SEQ || arg.kind == VK_CELLREF) {
            arg = valNil();
        }
    }
    Db *previous = gCurrentDb;
    gCurrentDb = db;
    noteEverything(db);
    descReleaseAll(db);
    memFreeAll(&db->memory);
    db->nameSlots = nullptr;
    db->bindings = nullptr;
    db->loaded = 0;
    db->loadError = 0;
    db->outOfMemory = 0;
    bool ready = setUpTables(db);
    for (int slot = 1; slot < kArgSlots; ++slot) {
        Value &arg = db->args[slot];
        if (arg.kind != VK_STRING && arg.kind != VK_EXTERN) continue;
        Name *text = ready ? nameEnter(keptTexts[slot].c_str(), long(keptTexts[slot].size()), false) : nullptr;
        if (text) arg.text = text;
        else arg = valNil();
    }
    gCurrentDb = previous;
    return ready;
}

} // namespace cdb
