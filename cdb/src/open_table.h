// Model layer: what the engine's open-addressed tables (the name table and
// the binding table) share. Pure functions over a caller's slot array.
#pragma once
#include <cstdint>

namespace cdb {

// Empties slot `hole` of a linear-probing table of `capacity` slots (a power
// of two), pulling later entries of its probe run back so that every entry
// stays reachable from its home slot (backward shift). `used(slot)` tells an
// occupied slot, `home(slot)` the index its key hashes to (any bits above
// the mask are ignored).
template <typename Slot, typename Used, typename Home>
void openTableVacate(Slot *slots, uint32_t capacity, uint32_t hole, Used used, Home home) {
    uint32_t mask = capacity - 1;
    uint32_t i = hole;
    for (uint32_t j = (i + 1) & mask; used(slots[j]); j = (j + 1) & mask) {
        uint32_t h = home(slots[j]) & mask;
        bool movable = (j > i) ? (h <= i || h > j) : (h <= i && h > j);
        if (movable) {
            slots[i] = slots[j];
            i = j;
        }
    }
    slots[i] = Slot{};
}

} // namespace cdb
