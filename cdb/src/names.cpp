// Model layer: the name table of the current database (see names.h).
// Open addressing with linear probing; each slot keeps its entry's hash and
// length, so a probe reads the entry itself only when both match. Doubles
// before it is three quarters full, so entering and finding stay constant time.
#include "names.h"

#include "database.h"
#include "memory.h"
#include "open_table.h"
#include "traces.h"

namespace cdb {

// A slot of the table: empty while `name` is null.
struct NameSlot {
    uint32_t hash;
    uint32_t length;
    Name *name;
};

namespace {

constexpr uint32_t kFirstCapacity = 256;   // power of two; doubled at three quarters full
// A reserved table is at most this large (16 MB): a hint is an estimate.
constexpr uint32_t kMaxReservedCapacity = 1u << 20;
// Longer texts are refused as if memory had run out: lengths are 32 bits.
constexpr size_t kMaxNameLength = UINT32_MAX - 64;

size_t entrySize(size_t length) { return offsetof(Name, text) + length + 1; }
size_t tableSize(uint32_t capacity) { return sizeof(NameSlot) * capacity; }

// The slot holding the text, or the empty slot where it would go.
NameSlot *probe(NameSlot *slots, uint32_t capacity, const char *text, size_t length, uint32_t hash) {
    uint32_t mask = capacity - 1;
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        NameSlot *slot = &slots[i];
        if (!slot->name) return slot;
        if (slot->hash == hash && slot->length == length && std::memcmp(slot->name->text, text, length) == 0)
            return slot;
    }
}

// Doubles the table; on failure it keeps working at a higher load (and stays
// correct: the caller grows only while a slot stays free).
bool grow(Db *db) {
    uint32_t capacity = db->nameCapacity * 2;
    uint8_t wasOutOfMemory = db->outOfMemory;
    auto *fresh = static_cast<NameSlot *>(dbAlloc(tableSize(capacity)));
    if (!fresh) {
        db->outOfMemory = wasOutOfMemory;   // not a failure of the caller's operation
        return false;
    }
    uint32_t mask = capacity - 1;
    for (uint32_t i = 0; i < db->nameCapacity; ++i) {
        const NameSlot &old = db->nameSlots[i];
        if (!old.name) continue;
        uint32_t j = old.hash & mask;
        while (fresh[j].name) j = (j + 1) & mask;
        fresh[j] = old;
    }
    dbFree(db->nameSlots, tableSize(db->nameCapacity));
    db->nameSlots = fresh;
    db->nameCapacity = capacity;
    return true;
}

// Empties a slot, keeping every other entry reachable.
void vacate(Db *db, NameSlot *hole) {
    openTableVacate(db->nameSlots, db->nameCapacity, uint32_t(hole - db->nameSlots),
                    [](const NameSlot &slot) { return slot.name != nullptr; },
                    [](const NameSlot &slot) { return slot.hash; });
    --db->nameCount;
}

void unlinkAndFree(Db *db, Name *name) {
    if (!db->nameSlots) return;
    NameSlot *slot = probe(db->nameSlots, db->nameCapacity, name->text, name->length,
                           nameHash(name->text, name->length));
    if (slot->name != name) return;
    vacate(db, slot);
    if (traceOn(gTraceYM, 1)) GT_trace(&gTraceYM, "removing '%s' ...\n", name->text);
    dbFree(name, entrySize(name->length));
}

void traceEnter(const Name *entry, bool permanent) {
    if (traceOn(gTraceYM, 0)) GT_trace(&gTraceYM, "enter('%s', %d)\n", entry->text, permanent ? 1 : 0);
}

} // namespace

// The table is made by the first entry, so that a reset cannot fail.
bool namesInit(Db *db) {
    db->nameSlots = nullptr;
    db->nameCapacity = 0;
    db->nameCount = 0;
    return true;
}

void namesReserve(size_t expected) {
    Db *db = currentDb();
    if (!db || db->nameCount != 0) return;
    uint32_t capacity = kFirstCapacity;
    while (capacity < kMaxReservedCapacity && uint64_t(capacity) * 3 < uint64_t(expected) * 4) capacity *= 2;
    if (capacity <= db->nameCapacity) return;
    uint8_t wasOutOfMemory = db->outOfMemory;
    auto *slots = static_cast<NameSlot *>(dbAlloc(tableSize(capacity)));
    if (!slots) {
        db->outOfMemory = wasOutOfMemory;   // a hint only: the table grows as before
        return;
    }
    dbFree(db->nameSlots, tableSize(db->nameCapacity));
    db->nameSlots = slots;
    db->nameCapacity = capacity;
}

Name *nameEnter(const char *text, long length, bool permanent) {
    Db *db = currentDb();
    if (!db || !text) return nullptr;
    size_t len = length < 0 ? std::strlen(text) : size_t(length);
    if (len > kMaxNameLength) {
        db->outOfMemory = 1;
        return nullptr;
    }
    if (!db->nameSlots) {
        db->nameSlots = static_cast<NameSlot *>(dbAlloc(tableSize(kFirstCapacity)));
        if (!db->nameSlots) return nullptr;
        db->nameCapacity = kFirstCapacity;
    }
    uint32_t hash = nameHash(text, len);
    NameSlot *slot = probe(db->nameSlots, db->nameCapacity, text, len, hash);
    if (Name *entry = slot->name) {
        traceEnter(entry, permanent);
        if (!entry->permanent) ++entry->count;
        return entry;
    }
    // One slot always stays free, so that a probe ends: without room to
    // grow, the last free slot is not given out.
    if ((db->nameCount + 1) * 4 > db->nameCapacity * 3) {
        if (grow(db)) slot = probe(db->nameSlots, db->nameCapacity, text, len, hash);
        else if (db->nameCount + 2 > db->nameCapacity) {
            db->outOfMemory = 1;
            return nullptr;
        }
    }
    auto *entry = static_cast<Name *>(dbAllocText(entrySize(len)));
    if (!entry) return nullptr;
    std::memcpy(entry->text, text, len);
    entry->text[len] = '\0';
    entry->length = uint32_t(len);
    entry->permanent = permanent ? 1 : 0;
    entry->count = permanent ? 0 : 1;
    traceEnter(entry, permanent);
    *slot = NameSlot{hash, uint32_t(len), entry};
    ++db->nameCount;
    return entry;
}

Name *nameFind(const char *text) {
    Db *db = currentDb();
    if (!db || !text || !db->nameSlots) return nullptr;
    size_t len = std::strlen(text);
    return probe(db->nameSlots, db->nameCapacity, text, len, nameHash(text, len))->name;
}

void nameRemove(Name *name) {
    Db *db = currentDb();
    if (!db || !name) return;
    if (traceOn(gTraceYM, 0)) GT_trace(&gTraceYM, "YM_remove('%s')\n", name->text);
    if (name->permanent) return;
    if (name->count > 1) {
        --name->count;
        return;
    }
    unlinkAndFree(db, name);
}

void nameRemoveText(const char *text) {
    Db *db = currentDb();
    if (!db || !text) return;
    Name *entry = nameFind(text);
    if (!entry) {
        if (traceOn(gTraceYM, 0)) GT_trace(&gTraceYM, "YM_remove('%s')\n", text);
        return;
    }
    nameRemove(entry);
}

Token tokenMake(const char *text, long length, TokenCategory category, int code, uint32_t line) {
    Token token{};
    token.text = nameEnter(text, length, line >= 1);
    token.line = line;
    token.category = category;
    token.origin = TO_FILE;
    token.code = int16_t(code);
    return token;
}

} // namespace cdb
