// Converter layer: comparing names and texts in the change rules. Inline
// helpers over plain texts; no engine calls.
#pragma once

#include <cstddef>
#include <cstring>

namespace cdbconv {

// Two texts with the same characters; two missing texts count as equal.
inline bool sameText(const char *a, const char *b) {
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

// Whether `name` is one of `names`.
template <size_t N>
bool isListed(const char *const (&names)[N], const char *name) {
    for (const char *listed : names)
        if (sameText(listed, name)) return true;
    return false;
}

}  // namespace cdbconv
