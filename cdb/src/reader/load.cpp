// Engine interface: loading databases and reading their version lines
// (CDB_load, CDB_namedLoad, CDB_getVersion). Acts on the current database
// through the reader (reader.h); traces entry under "CD".
#include <cstdio>
#include <cstring>

#include "reader.h"
#include "traces.h"

using namespace cdb;

extern "C" {

CDB_API int CDB_load(FILE *stream, const char *name) {
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_load(0x%lx, '%s')\n", (unsigned long)(uintptr_t)stream,
                 name ? name : "");
    return readerLoad(currentDb(), stream, name);
}

CDB_API int CDB_namedLoad(const char *path) {
    if (traceOn(gTraceCD, kTraceEntry))
        GT_trace(&gTraceCD, "CDB_namedLoad(0x%lx)\n", (unsigned long)(uintptr_t)path);
    Db *db = currentDb();
    if (!db || !path || readerBusy()) return -1;
    // Both header texts are read before anything changes: a file that cannot
    // be opened leaves the database as it was.
    char tool[kTextBuffer];
    char version[kTextBuffer];
    if (readHeaderText(path, kToolMarker, tool) != 0) return -1;
    if (readHeaderText(path, kVersionMarker, version) != 0) return -1;
    FILE *stream = std::fopen(path, "rb");
    if (!stream) return -1;
    std::memcpy(db->toolText, tool, sizeof tool);
    std::memcpy(db->versionText, version, sizeof version);
    int result = CDB_load(stream, path);
    std::fclose(stream);
    return result;
}

CDB_API int CDB_getVersion(const char *path, char *buffer) {
    if (!buffer) return -1;
    return readHeaderText(path, kVersionMarker, buffer);
}

} // extern "C"
