// Interface layer: the descriptor table (see descriptors.h).
// Slots carry the owning database and an 8-bit generation that changes on
// every reuse; the descriptor is generation << 24 | (slot index + 1).
#include "descriptors.h"

#include "gs.h"

namespace cdb {
namespace {

constexpr uint32_t kIndexBits = 24;                    // 16M live descriptors
constexpr uint32_t kMaxSlots = (1u << kIndexBits) - 1;  // index + 1 must fit
constexpr uint32_t kFirstSlots = 1024;

struct Slot {
    void *target;        // record or sequence; null when free
    Db *db;
    uint32_t nextFree;   // index + 1 of the next free slot, 0 at the end
    uint8_t generation;
    uint8_t isSequence;
};

Slot *gSlots = nullptr;
uint32_t gSlotCount = 0;      // slots in use or on the free list
uint32_t gSlotCapacity = 0;
uint32_t gFirstFree = 0;      // index + 1
uint32_t gLiveSlots = 0;
uint8_t gGenerationSeed = 0;  // first generation of a fresh slot; keeps counting
                              // across table rebuilds so old handles stay stale

uint32_t descriptorOf(uint32_t index) {
    return (uint32_t(gSlots[index].generation) << kIndexBits) | (index + 1);
}

Slot *slotOf(uint32_t desc) {
    uint32_t index = (desc & kMaxSlots);
    if (index == 0 || index > gSlotCount) return nullptr;
    Slot *slot = &gSlots[index - 1];
    if (!slot->target || slot->generation != (desc >> kIndexBits)) return nullptr;
    return slot;
}

uint32_t assign(void *target, bool isSequence) {
    Db *db = currentDb();
    if (!db) return 0;
    uint32_t index;
    if (gFirstFree) {
        index = gFirstFree - 1;
        gFirstFree = gSlots[index].nextFree;
    } else {
        if (gSlotCount == kMaxSlots) return 0;
        if (gSlotCount == gSlotCapacity) {
            uint32_t capacity = gSlotCapacity ? gSlotCapacity * 2 : kFirstSlots;
            if (capacity > kMaxSlots) capacity = kMaxSlots;
            void *grown = gSlots ? GS_grow(gSlots, sizeof(Slot) * capacity)
                                 : GS_alloc(sizeof(Slot) * capacity);
            if (!grown) {
                db->outOfMemory = 1;
                return 0;
            }
            gSlots = static_cast<Slot *>(grown);
            gSlotCapacity = capacity;
        }
        index = gSlotCount++;
        gSlots[index].generation = gGenerationSeed++;
    }
    Slot &slot = gSlots[index];
    slot.target = target;
    slot.db = db;
    slot.isSequence = isSequence;
    slot.nextFree = 0;
    ++gLiveSlots;
    return descriptorOf(index);
}

void freeSlot(uint32_t index) {
    Slot &slot = gSlots[index];
    slot.target = nullptr;
    slot.db = nullptr;
    ++slot.generation;
    slot.nextFree = gFirstFree;
    gFirstFree = index + 1;
    --gLiveSlots;
}

// With no descriptor alive the table's memory goes back to the runtime.
void shrinkWhenEmpty() {
    if (gLiveSlots || !gSlots) return;
    GS_free(gSlots);
    gSlots = nullptr;
    gSlotCount = gSlotCapacity = gFirstFree = 0;
}

} // namespace

uint32_t descOfRecord(Record *record) {
    if (!record) return 0;
    Slot *slot = record->desc ? slotOf(record->desc) : nullptr;
    if (!slot || slot->target != record) record->desc = assign(record, false);
    return record->desc;
}

uint32_t descOfSequence(ExprList *sequence) {
    if (!sequence) return 0;
    Slot *slot = sequence->desc ? slotOf(sequence->desc) : nullptr;
    if (!slot || slot->target != sequence) sequence->desc = assign(sequence, true);
    return sequence->desc;
}

Record *recordOfDesc(uint32_t desc) {
    Slot *slot = slotOf(desc);
    if (!slot || slot->isSequence || slot->db != currentDb()) return nullptr;
    return static_cast<Record *>(slot->target);
}

ExprList *sequenceOfDesc(uint32_t desc) {
    Slot *slot = slotOf(desc);
    if (!slot || !slot->isSequence || slot->db != currentDb()) return nullptr;
    return static_cast<ExprList *>(slot->target);
}

void descRelease(uint32_t desc) {
    if (slotOf(desc)) freeSlot((desc & kMaxSlots) - 1);
    shrinkWhenEmpty();
}

void descReleaseAll(Db *db) {
    for (uint32_t i = 0; i < gSlotCount; ++i)
        if (gSlots[i].target && gSlots[i].db == db) freeSlot(i);
    shrinkWhenEmpty();
}

} // namespace cdb
