// Interface layer: writing databases (CDB_save, CDB_namedSave).
// The text comes from the writer (saver.h); this file owns the streams and
// files: a stream gets the whole text or nothing, a named file is replaced
// only by a complete, flushed copy written beside it, and a path that names
// no regular file (a device, a FIFO, a socket) is written through, never
// replaced. Failures leave errno saying why.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "api.h"
#include "saver.h"

using namespace cdb;

namespace {

// The permission bits a new file gets: 0666 less the process's umask, read
// from /proc so that the process-wide mask is never changed, even briefly.
mode_t newFileMode() {
    mode_t mask = 022;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// The file a save replaces: a symbolic link is followed, so the link stays
// and the file it names gets the new text.
std::string saveTarget(const char *path) {
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char *resolved = realpath(path, nullptr)) {
            std::string target = resolved;
            std::free(resolved);
            return target;
        }
    }
    return path;
}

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

// Keeps errno as a failing call left it while the cleanup after it runs.
struct KeepErrno {
    int saved = errno;
    ~KeepErrno() { errno = saved; }
};

// Writes the database through an open descriptor of something that is not a
// regular file (a device, a FIFO): the whole text, or a failure with the
// write's errno (/dev/full: ENOSPC). Closes the descriptor.
int writeThrough(Db *db, int fd) {
    FILE *stream = fdopen(fd, "wb");
    if (!stream) {
        KeepErrno keep;
        close(fd);
        return CDB_FAILURE;
    }
    int status = saveToStream(db, stream);
    if (status != CDB_OK) {
        KeepErrno keep;
        std::fclose(stream);
        return status;
    }
    return std::fclose(stream) == 0 ? CDB_OK : CDB_FAILURE;
}

// Writes the database to a temporary file in the target's folder (mkstemp:
// no name race), flushes it to the disk and renames it over the target. On
// any failure the temporary file is removed and the target is untouched.
int replaceFile(Db *db, const std::string &target) {
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "/." + base + ".XXXXXX";

    int fd = mkstemp(temporary.data());
    if (fd < 0) return CDB_FAILURE;
    struct stat info;
    mode_t mode = stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : newFileMode();
    int status = fchmod(fd, mode) == 0 ? CDB_OK : CDB_FAILURE;
    FILE *file = status == CDB_OK ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        KeepErrno keep;
        close(fd);
        unlink(temporary.c_str());
        return CDB_FAILURE;
    }
    status = saveDatabase(db, file);
    if (status == CDB_OK && (std::fflush(file) != 0 || std::ferror(file) || fsync(fileno(file)) != 0))
        status = CDB_FAILURE;
    if (status != CDB_OK) {
        KeepErrno keep;
        std::fclose(file);
        unlink(temporary.c_str());
        return status;
    }
    if (std::fclose(file) != 0 || std::rename(temporary.c_str(), target.c_str()) != 0) {
        KeepErrno keep;
        unlink(temporary.c_str());
        return CDB_FAILURE;
    }
    return CDB_OK;
}

// Saves to a path: a folder is refused (EISDIR); something that exists and is
// not a regular file is written through, as cp does (a socket then fails with
// open's ENXIO, a FIFO waits for its reader); a regular file, or nothing yet,
// is replaced whole.
int saveToPath(Db *db, const char *path) {
    std::string target = saveTarget(path);
    struct stat info;
    if (stat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return replaceFile(db, target);
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return CDB_FAILURE;
    }
    // No O_CREAT: only the node that is there is opened. Should a regular file
    // or a folder have taken its place since, it is handled as one.
    int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return CDB_FAILURE;
    if (fstat(fd, &info) != 0) {
        KeepErrno keep;
        close(fd);
        return CDB_FAILURE;
    }
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return writeThrough(db, fd);
    close(fd);
    if (S_ISREG(info.st_mode)) return replaceFile(db, target);
    errno = EISDIR;
    return CDB_FAILURE;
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
    Db *db = currentDb();
    if (!db || !path || !*path) return CDB_FAILURE;
    if (!db->loaded) return CDB_NOTLOADED;
    try {
        return saveToPath(db, path);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return CDB_NOMEMORY;
    }
}

} // extern "C"
