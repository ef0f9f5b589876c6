// Converter layer: lists of elements (modules, instances, fields) taken from
// one engine scan, for the chip-support source generator. Keeps only
// descriptors, so an element that a property script removes meanwhile is
// skipped rather than followed. Memory from the runtime's allocator.
#pragma once

#include <cstdint>

#include "cdb.h"

namespace cdbconv {

class PkbElemList {
public:
    PkbElemList() = default;
    ~PkbElemList();
    PkbElemList(const PkbElemList &) = delete;
    PkbElemList &operator=(const PkbElemList &) = delete;

    // Replaces the list with what a scan of `kind` over `scope` delivers:
    // true, or false when memory runs out (the list is then empty).
    bool collect(int kind, CDB_Elem *scope);
    // Appends one element: true, or false when memory runs out.
    bool append(const CDB_Elem &elem);
    int size() const { return count_; }
    // The i-th element as the engine describes it now; false when it no
    // longer exists.
    bool at(int i, CDB_Elem &out) const;

private:
    uint32_t *descs_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

}  // namespace cdbconv
