// Test library: exposes its private runtime so a test can show that two
// libraries built on the same runtime do not share masks or byte counts.
#include "gs.h"
#include "gt.h"

#include <cstddef>

#define ISO_CAT2(a, b) a##b
#define ISO_CAT(a, b) ISO_CAT2(a, b)
#define ISO_FN(name) ISO_CAT(ISO_CAT(iso_, ISO_SIDE), ISO_CAT(_, name))
#define ISO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
GT_Obj traceCD;
}

ISO_EXPORT void ISO_FN(setMask)(const char *mask) {
    GT_init();
    GT_create(&traceCD, "CD");
    GT_set(mask);
}
ISO_EXPORT int ISO_FN(queryCD)(int bit) {
    GT_create(&traceCD, "CD");
    return GT_query(&traceCD, bit);
}
ISO_EXPORT void *ISO_FN(alloc)(size_t n) { return GS_alloc(n); }
ISO_EXPORT void ISO_FN(free)(void *p) { GS_free(p); }
ISO_EXPORT size_t ISO_FN(size)(void) { return GS_size(); }
