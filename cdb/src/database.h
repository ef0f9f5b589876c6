// Model layer: the database context and the current database.
// One context per CDB_Handle; exactly one is current and every operation of
// the engine works on it. Reset is what a load does first.
#pragma once
#include <cstdint>

#include "cdb.h"
#include "lists.h"
#include "memory.h"
#include "values.h"

namespace cdb {
struct Name;
struct NameSlot;
struct WriteNotes;
struct Binding;
struct Record;
}

// Limits of the context.
constexpr int kMaxArgs = CDB_MAX_ARGS;   // "$1" to "$9" (cdb.h)
constexpr int kArgSlots = kMaxArgs + 1;  // slot 0 the count, 1-9 the arguments
constexpr int kTextBuffer = 80;        // tool and version texts: 79 characters and NUL
constexpr int kScanKinds = 5;          // one cursor per element kind 0-4

// A walk of one element kind (CDB_scan / CDB_next).
struct ScanCursor {
    cdb::List *list;         // the list walked (null: nothing)
    cdb::ListNode *position; // the next node to deliver
    int32_t remaining;       // elements still to come
};

struct CDB_Db {
    // Name table (names.cpp): open addressing, grows.
    cdb::NameSlot *nameSlots;
    uint32_t nameCapacity;
    uint32_t nameCount;

    // Binding table (bindings.cpp): open addressing, grows.
    cdb::Binding *bindings;
    uint32_t bindingCapacity;
    uint32_t bindingCount;

    // The three lists the reader builds, replaced by every load.
    cdb::List declarations;   // Module* (modules and classes) and Instance*, reading order;
                              // instances made by CDB_new are appended
    cdb::List modules;        // Module* of `type` declarations, reading order
    cdb::List externs;        // ExternEntry*, first use order; "<user>" entries appended

    cdb::List pendingRemoval; // Instance* that "remove" asked for (Part of CDB_prop)

    cdb::Value args[kArgSlots];   // bound arguments; args[0] the count
    ScanCursor cursors[kScanKinds];

    char versionText[kTextBuffer];
    char toolText[kTextBuffer];

    // Flags.
    uint8_t loaded;        // the last load succeeded
    uint8_t loadError;     // a load message was printed
    uint8_t outOfMemory;   // an allocation failed
    uint8_t changed;       // a script assigned a field
    uint8_t changeLog;     // write the change log (initially on)
    int32_t diagLevel;     // 0: no failing-expression traces (initially 65535)

    CDB_UpdateFxn hostUpdate;   // host change callback (CDB_argUpdate)
    void *hostData;

    cdb::WriteNotes *writeNotes;   // what was written since CDB_takeWrites (tracking.h); null until asked

    const char *fileName;  // name used in load messages (the caller's text while loading)

    cdb::MemoryAccount memory;
};

namespace cdb {

using Db = CDB_Db;

// The current database (null when none).
// (Inline: every allocation, name and binding asks for it.)
extern Db *gCurrentDb;
inline Db *currentDb() { return gCurrentDb; }
void setCurrentDb(Db *db);

// A new context, cleared and set up (name table, bindings, lists, argument
// array, cursors, flags); null when memory runs out. Does not change the
// current database.
Db *dbCreate();
// Frees a database and everything charged to it; the previous current
// database stays current unless it was this one.
void dbDestroy(Db *db);
// True for a database made by dbCreate and not yet destroyed.
bool dbIsLive(const Db *db);
// What a load does first: frees declarations, names, bindings, cells and all
// blocks of the account, and makes empty declaration, module and extern
// lists. The tool and version texts, the bound integer and float arguments,
// the flags other than `loaded`/`loadError`/`outOfMemory`, and the host
// callback survive. The tables are made again by their first entries, so
// a reset needs no memory. False (and nothing changes) while an evaluation runs.
bool dbReset(Db *db);


// Set-up of the context's tables for the current database (dbCreate, dbReset).
bool namesInit(Db *db);
bool bindingsInit(Db *db);

} // namespace cdb
