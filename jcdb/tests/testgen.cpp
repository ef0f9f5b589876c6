// Generator libraries for the tests of generator runs. Each entry point
// appends one line to the file named by ORV_TESTGEN_LOG, so a test sees
// which library was called, in which order, with which arguments, and what
// the engine's current database held at that moment. The variants differ
// by the entry points they export and the status CFG_generate returns.
#include "cdb.h"

#include <cstdio>
#include <cstdlib>

#define TESTGEN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void logLine(const char *what, const char *detail = "") {
    const char *log = std::getenv("ORV_TESTGEN_LOG");
    if (log == nullptr) return;
    if (FILE *f = std::fopen(log, "a")) {
        std::fprintf(f, "%s %s%s\n", TESTGEN_NAME, what, detail);
        std::fclose(f);
    }
}

// GlobalStatus.VELLVERS of the current database, or "-" when unreadable.
[[maybe_unused]] const char *stamp() {
    CDB_Elem object{}, module{}, field{};
    CDB_Value v{};
    if (CDB_find("GlobalStatus", nullptr, &object) != CDB_OK || CDB_getType(&object, &module) != CDB_OK ||
        CDB_find("VELLVERS", &module, &field) != CDB_OK || CDB_get(&object, &field, &v) != CDB_OK ||
        v.tag != CDB_TAG_STRING)
        return "-";
    return v.sval;
}

}  // namespace

#if TESTGEN_HAS_INIT
TESTGEN_EXPORT void CFG_init(void) { logLine("init"); }
#endif

#if TESTGEN_HAS_GENERATE
TESTGEN_EXPORT int CFG_generate(char *path, char *arg, int zero) {
    char detail[1024];
    std::snprintf(detail, sizeof detail, " %s [%s] %d %s", path, arg, zero, stamp());
    logLine("generate", detail);
    return TESTGEN_RESULT;
}
#endif

#if TESTGEN_HAS_EXIT
TESTGEN_EXPORT void CFG_exit(void) { logLine("exit"); }
#endif
