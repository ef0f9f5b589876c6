// Interface layer: writing databases (CDB_save, CDB_namedSave,
// CDB_namedSaveForced). The text comes from the writer (saver.h); a stream
// gets the whole text or nothing, and a named file goes through the
// platform's whole-file write (orvfile.h). Failures leave errno saying why.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "api.h"
#include "cdb_files.h"
#include "orvfile.h"
#include "saver.h"

using namespace cdb;

namespace {

// Writes the database into memory first, so that a failure leaves the
// caller's stream untouched; then copies it out and flushes.
int saveToStream(Db *db, FILE *stream) {
    char *text = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&text, &size);
    if (!memory) return CDB_NOMEMORY;
    int status = saveDatabase(db, memory);
    if (std::fflush(memory) != 0 || std::ferror(memory)) status = status == CDB_OK ? CDB_NOMEMORY : status;
    if (std::fclose(memory) != 0 && status == CDB_OK) status = CDB_NOMEMORY;
    if (status == CDB_OK && (std::fwrite(text, 1, size, stream) != size || std::fflush(stream) != 0))
        status = CDB_FAILURE;
    std::free(text);
    return status;
}

// Saves to a path through the platform's whole-file write: a regular file
// (or nothing yet) is replaced only by a complete, synced copy; a device or
// FIFO is written through; a folder is refused (EISDIR), and so is a
// read-only file (EACCES) unless `mode` forces it. errno says why on failure.
int saveToPath(Db *db, const char *path, unsigned mode) {
    orvplat::WholeFile file(path, mode);
    if (int error = file.Open(); error != 0) {
        errno = error;
        return CDB_FAILURE;
    }
    int status = saveDatabase(db, file.Stream());
    if (status != CDB_OK) {
        int error = file.WriteError();
        file.Discard();
        errno = error != 0 ? error : (status == CDB_NOMEMORY ? ENOMEM : EINVAL);
        return error != 0 ? CDB_FAILURE : status;
    }
    if (int error = file.Commit(); error != 0) {
        errno = error;
        return CDB_FAILURE;
    }
    return CDB_OK;
}

int namedSave(const char *path, unsigned mode) {
    Db *db = currentDb();
    if (!db || !path || !*path) return CDB_FAILURE;
    if (!db->loaded) return CDB_NOTLOADED;
    try {
        return saveToPath(db, path, mode);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return CDB_NOMEMORY;
    }
}

} // namespace

extern "C" {

int CDB_save(FILE *stream) {
    if (traceOn(gTraceCD, kTraceEntry)) GT_trace(&gTraceCD, "CDB_save(0x%lx)\n", traceAddress(stream));
    Db *db = currentDb();
    if (!db || !stream) return CDB_FAILURE;
    if (!db->loaded) return CDB_NOTLOADED;
    return saveToStream(db, stream);
}

int CDB_namedSave(const char *path) {
    if (traceOn(gTraceCD, kTraceEntry)) GT_trace(&gTraceCD, "CDB_namedSave(0x%lx)\n", traceAddress(path));
    return namedSave(path, orvplat::kWriteReplace);
}

int CDB_namedSaveForced(const char *path) {
    if (traceOn(gTraceCD, kTraceEntry)) GT_trace(&gTraceCD, "CDB_namedSaveForced(0x%lx)\n", traceAddress(path));
    return namedSave(path, orvplat::kWriteForce);
}

} // extern "C"
