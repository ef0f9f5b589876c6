// Converter layer: element lists of the chip-support source generator.
// Touches the engine's scan and descriptor calls and the runtime allocator.
#include "pkb_elements.h"

#include <cstring>

#include "gs.h"

namespace cdbconv {

namespace {

constexpr int kFirstCapacity = 16;  // most chip-support modules have a few instances
const char kAskForName[] = "<Unknown>";  // CDB_desc2Elem fills an element named so

}  // namespace

PkbElemList::~PkbElemList() { GS_free(descs_); }

bool PkbElemList::append(const CDB_Elem &elem) {
    if (count_ == capacity_) {
        int capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
        auto *grown = static_cast<uint32_t *>(GS_alloc(sizeof(uint32_t) * static_cast<size_t>(capacity)));
        if (grown == nullptr) return false;
        if (count_ > 0) std::memcpy(grown, descs_, sizeof(uint32_t) * static_cast<size_t>(count_));
        GS_free(descs_);
        descs_ = grown;
        capacity_ = capacity;
    }
    descs_[count_++] = elem.desc;
    return true;
}

bool PkbElemList::collect(int kind, CDB_Elem *scope) {
    count_ = 0;
    int expected = CDB_scan(kind, scope);
    CDB_Elem elem;
    for (int i = 0; i < expected && CDB_next(kind, &elem) > 0; i++) {
        if (!append(elem)) {
            count_ = 0;
            return false;
        }
    }
    return true;
}

bool PkbElemList::at(int i, CDB_Elem &out) const {
    out.kind = -1;
    out.name = kAskForName;
    CDB_desc2Elem(descs_[i], &out);
    return out.name != kAskForName;
}

}  // namespace cdbconv
