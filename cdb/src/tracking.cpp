// Evaluator support: noting the cells evaluations read and the cells a
// database's writes stored (cdb_tracking.h, tracking.h). The read note is
// process-wide, as the evaluator's state is; the write notes belong to a
// database and exist once CDB_takeWrites asked for them.
#include "tracking.h"

#include <new>
#include <vector>

#include "api.h"
#include "cdb_tracking.h"
#include "convert.h"
#include "database.h"
#include "records.h"
#include "traces.h"

namespace cdb {

// More writes than this between two takes are not noted one by one: the
// taker computes everything again, which is cheaper by then.
constexpr size_t kMaxNotedWrites = size_t(1) << 20;

struct WriteNotes {
    std::vector<CDB_CellKey> cells;
    std::vector<Record *> created;
    // What the last take handed out.
    std::vector<CDB_CellKey> handedCells, handedNames;
    std::vector<CDB_Elem> handedCreated;
    bool all = true;
};

bool gNotingReads = false;

namespace {

std::vector<CDB_CellKey> gReads;
bool gReadsComplete = true;

// Names and cells never share a key: cells are 8-byte aligned, names are
// marked in the lowest bit.
CDB_CellKey cellKey(const Cell *cell) { return reinterpret_cast<CDB_CellKey>(cell); }
CDB_CellKey nameKey(const Name *name) { return reinterpret_cast<CDB_CellKey>(name) | 1u; }

WriteNotes *notesOf(Db *db) { return db ? db->writeNotes : nullptr; }

template <typename T> void push(std::vector<T> &list, T item, WriteNotes *notes) {
    if (notes->all) return;
    if (list.size() >= kMaxNotedWrites) {
        notes->all = true;
        return;
    }
    try {
        list.push_back(item);
    } catch (const std::bad_alloc &) {
        notes->all = true;
    }
}

} // namespace

void noteReadSlow(const Cell *cell) {
    try {
        gReads.push_back(cellKey(cell));
    } catch (const std::bad_alloc &) {
        gReadsComplete = false;
    }
}

void noteNameSlow(const Name *name) {
    try {
        gReads.push_back(nameKey(name));
    } catch (const std::bad_alloc &) {
        gReadsComplete = false;
    }
}

void noteUntracked() { gReadsComplete = false; }

void noteWrite(const Cell *cell) {
    if (gNotingReads) noteUntracked();
    if (WriteNotes *notes = notesOf(currentDb())) push(notes->cells, cellKey(cell), notes);
}

void noteCreated(Record *instance) {
    if (gNotingReads) noteUntracked();
    if (WriteNotes *notes = notesOf(currentDb())) push(notes->created, instance, notes);
}

void noteEverything(CDB_Db *db) {
    if (gNotingReads) noteUntracked();
    if (WriteNotes *notes = notesOf(db)) {
        notes->all = true;
        notes->cells.clear();
        notes->created.clear();
    }
}

void writeNotesFree(CDB_Db *db) {
    delete db->writeNotes;
    db->writeNotes = nullptr;
}

} // namespace cdb

using namespace cdb;

extern "C" {

int CDB_readsBegin(void) {
    gReads.clear();
    gReadsComplete = true;
    // Traces of the calls or of the names print at every call: a kept
    // result would leave their lines out.
    for (int bit = 0; bit < 8; ++bit)
        if (traceOn(gTraceCD, bit) || traceOn(gTraceYM, bit)) return 0;
    gNotingReads = true;
    return 1;
}

int CDB_readsEnd(const CDB_CellKey **keys, int *count) {
    bool wasNoting = gNotingReads;
    gNotingReads = false;
    if (keys) *keys = gReads.data();
    if (count) *count = int(gReads.size());
    return wasNoting && gReadsComplete ? 1 : 0;
}

int CDB_takeWrites(CDB_Writes *out) {
    if (!out) return CDB_INVALID;
    *out = CDB_Writes{};
    out->all = 1;
    Db *db = currentDb();
    if (!db) return -1;
    WriteNotes *notes = db->writeNotes;
    if (!notes) {
        notes = new (std::nothrow) WriteNotes;
        if (!notes) return CDB_NOMEMORY;
        db->writeNotes = notes;
        notes->all = false;   // noted from now on; this first answer is `all`
        return CDB_OK;
    }
    notes->handedCells.swap(notes->cells);
    notes->cells.clear();
    notes->handedNames.clear();
    notes->handedCreated.clear();
    bool all = notes->all;
    notes->all = false;
    try {
        for (Record *instance : notes->created) {
            CDB_Elem elem{};
            // Removed since: the removal has made it `all` already.
            if (all || instance->removed || !elemFromRecord(instance, &elem)) {
                all = true;
                break;
            }
            elem.kind = CDB_KIND_INSTANCE;
            notes->handedCreated.push_back(elem);
            notes->handedNames.push_back(nameKey(instance->name.text));
        }
    } catch (const std::bad_alloc &) {
        all = true;
    }
    notes->created.clear();
    if (all) {
        notes->handedCells.clear();
        notes->handedNames.clear();
        notes->handedCreated.clear();
    }
    out->cells = notes->handedCells.data();
    out->cellCount = int(notes->handedCells.size());
    out->created = notes->handedCreated.data();
    out->names = notes->handedNames.data();
    out->createdCount = int(notes->handedCreated.size());
    out->all = all ? 1 : 0;
    return CDB_OK;
}

} // extern "C"
