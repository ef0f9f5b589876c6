// Evaluator support: the notes behind cdb_tracking.h. The evaluator and the
// interface call the note functions where a field cell is read or written,
// a global name looked up, an instance made or removed; each returns at once
// when nobody asked for the note.
#pragma once

#include "values.h"

struct CDB_Db;

namespace cdb {

struct Name;
struct Record;
struct WriteNotes;

extern bool gNotingReads;   // between CDB_readsBegin and CDB_readsEnd

void noteReadSlow(const Cell *cell);
void noteNameSlow(const Name *name);
void noteUntracked();

// A field cell (bound) read, a global name looked up.
inline void noteRead(const Cell *cell) {
    if (gNotingReads) noteReadSlow(cell);
}
inline void noteName(const Name *name) {
    if (gNotingReads) noteNameSlow(name);
}

// A field cell stored, an instance made (with its global name), in the
// current database; an instance removed or a load in `db`.
void noteWrite(const Cell *cell);
void noteCreated(Record *instance);
void noteEverything(CDB_Db *db);

// Frees the write notes of a database that is destroyed.
void writeNotesFree(CDB_Db *db);

} // namespace cdb
