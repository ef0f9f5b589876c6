// Session layer: loading and saving a session's database. Reads through
// CDB_namedLoad; writes through CDB_namedSave, which replaces the file only
// by a complete copy, so a failed save loses nothing.
#include "gs.h"
#include "orvfile.h"
#include "session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ucdb {

namespace {

constexpr const char *kOpenFailed = "Can't open database file (CDB file not saved).";
constexpr const char *kSaveFailed = "CDB can't save database file";

// True when a save of `path` can open its file: a folder, or a file that
// exists and may not be written (read-only by its mode, whoever runs the
// save), cannot be opened; otherwise a file must be creatable in the folder
// the save writes into (the target's folder for a symbolic link).
bool canOpenForSave(const char *path) {
    std::string target = path;
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char *resolved = realpath(path, nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    if (stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode) || orvplat::IsReadOnlyFile(target)) return false;
        if (!S_ISREG(info.st_mode)) return access(target.c_str(), W_OK) == 0;   // written through, in place
    }
    std::string probe;
    if (orvplat::MakeTemporary(target, probe) != 0) return false;
    orvplat::RemoveFile(probe);
    return true;
}

// Reads every global field of every module (hidden ones too) once, and
// applies GBL.TRACE as a trace mask when it holds a string.
void scanGlobals() {
    int modules = 0;
    CDB_Elem *all = scanAll(CDB_KIND_MODULE, nullptr, &modules);
    for (int i = 0; i < modules; i++) {
        int count = 0;
        CDB_Elem *fields = scanAll(CDB_KIND_GLOBAL, &all[i], &count);
        for (int j = 0; j < count; j++) {
            CDB_Value v{};
            if (CDB_get(&all[i], &fields[j], &v) != CDB_OK) continue;
            if (std::strcmp(all[i].name, "GBL") == 0 && std::strcmp(fields[j].name, "TRACE") == 0 &&
                v.tag == CDB_TAG_STRING)
                GT_set(v.sval);
        }
        GS_free(fields);
    }
    GS_free(all);
}

}  // namespace

const char *saveDatabase(const char *path) {
    if (path == nullptr || *path == '\0' || !canOpenForSave(path)) return kOpenFailed;
    errno = 0;
    if (CDB_namedSave(path) == CDB_OK) return "ok";
    // The status text is the product's; the system's reason (a full disk)
    // goes to standard error.
    if (errno != 0) std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
    return kSaveFailed;
}

}  // namespace ucdb

using namespace ucdb;

extern "C" {

const char *UCDB_load(UCDB_Session *s, const char *path) {
    if (traceOn(kTraceEntry)) GT_trace(&gTraceUC, "UCDB_load(0x%lx, '%s')\n", traceAddress(s), text(path));
    if (s == nullptr || path == nullptr) return "invalid parameters passed to UCDB_load()";
    select(s);
    // What was recorded or registered belongs to the database this load replaces.
    popChanges(s);
    clearMemberTests(s);
    if (CDB_namedLoad(path) != CDB_OK) {
        popChanges(s);
        return "Can't load CDB file";
    }
    if (traceOn(kTraceEntry)) GT_trace(&gTraceUC, "scanning all global fields ...\n");
    scanGlobals();
    if (s->check) registerMemberTests(s);
    const char *status = checkChanges(s);
    if (traceOn(kTraceEntry)) GT_trace(&gTraceUC, "UCDB_load(0x%lx, '%s') done.\n", traceAddress(s), path);
    return status;
}

const char *UCDB_save(UCDB_Session *s, const char *path) {
    if (s == nullptr) return "invalid parameters passed to UCDB_save()";
    select(s);
    return saveDatabase(path);
}

}  // extern "C"
