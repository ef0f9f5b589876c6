// Java bridge: the session handles given to Java. A handle is a slot of a
// table and a generation number, so a handle of a deleted session names
// nothing, even after its slot is used again. Single-threaded like the rest.
#include "bridge.h"

#include <vector>

namespace jcdb {

namespace {

constexpr unsigned kSlotBits = 16;                       // low bits: slot index + 1
constexpr unsigned kMaxSlots = (1u << kSlotBits) - 1;    // sessions open at once
constexpr unsigned kGenerations = 1u << 15;              // high bits stay below the sign bit

struct Slot {
    UCDB_Session *session = nullptr;
    unsigned generation = 1;
};

std::vector<Slot> gSlots;   // process-wide, like the sessions it names

Slot *slotOf(jint handle) {
    unsigned h = unsigned(handle);
    unsigned index = h & kMaxSlots;
    if (handle <= 0 || index == 0 || index > gSlots.size()) return nullptr;
    Slot &slot = gSlots[index - 1];
    if (slot.session == nullptr || slot.generation != (h >> kSlotBits)) return nullptr;
    return &slot;
}

}  // namespace

jint handleOf(UCDB_Session *session) {
    if (session == nullptr) return 0;
    size_t index = 0;
    while (index < gSlots.size() && gSlots[index].session != nullptr) index++;
    if (index == gSlots.size()) {
        if (gSlots.size() == kMaxSlots) return 0;
        gSlots.emplace_back();
    }
    gSlots[index].session = session;
    return jint((gSlots[index].generation << kSlotBits) | unsigned(index + 1));
}

UCDB_Session *sessionOf(jint handle) {
    Slot *slot = slotOf(handle);
    return slot ? slot->session : nullptr;
}

UCDB_Session *releaseHandle(jint handle) {
    Slot *slot = slotOf(handle);
    if (slot == nullptr) return nullptr;
    UCDB_Session *session = slot->session;
    slot->session = nullptr;
    slot->generation = slot->generation % (kGenerations - 1) + 1;   // 1 .. 2^15-1, never 0
    return session;
}

}  // namespace jcdb
