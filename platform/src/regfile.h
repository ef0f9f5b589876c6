// Platform layer, internal: which registry file a connection has open, and
// the lock file beside it ("registry.db-lock") that records which file the
// write-ahead files beside it ("-wal", "-shm") belong to. SQLite names those
// files after the path, not the file, so without the record a file put in
// place of another (a backup restored, a deleted registry made anew) would
// be read through the old file's write-ahead log. Touches only these files.
#ifndef ORV_PLAT_REGFILE_H
#define ORV_PLAT_REGFILE_H

#include <cstdint>
#include <string>

#include "orvtypes.h"

namespace orvreg {

// What tells one file from another: device and inode, and the birth time
// where the file system keeps one (an inode number can be used again).
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t bornSeconds = 0;
    uint32_t bornNanoseconds = 0;
    bool operator==(const FileIdentity &o) const {
        return device == o.device && inode == o.inode && bornSeconds == o.bornSeconds &&
               bornNanoseconds == o.bornNanoseconds;
    }
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }
};

// The identity of the file at `path`; false when there is none.
bool identityOf(const std::string &path, FileIdentity &out);

// The lock file's record: the file the write-ahead files belong to, and a
// count that grows each time they are cleared away for another file.
struct SideFileOwner {
    bool known = false;  // false: no record yet (a new lock file)
    FileIdentity file;
    uint64_t generation = 0;
    bool operator==(const SideFileOwner &o) const {
        return known == o.known && file == o.file && generation == o.generation;
    }
    bool operator!=(const SideFileOwner &o) const { return !(*this == o); }
};

// The lock file of one registry path, open for the life of the connection.
// Whoever opens the registry file, or closes its last connection, holds the
// lock meanwhile, so write-ahead files are made and removed one at a time.
class SideFileLock {
public:
    explicit SideFileLock(const std::string &registryPath);
    ~SideFileLock();
    SideFileLock(const SideFileLock &) = delete;
    SideFileLock &operator=(const SideFileLock &) = delete;

    // False when the lock file cannot be opened (a folder that may not be
    // written): the registry is then used without the record.
    bool usable() const { return fd_ >= 0; }
    // Takes the lock, waiting at most `timeoutMs`; ERROR_BUSY after that.
    LONG lock(int timeoutMs);
    void unlock();
    // The record as it is now (read without the lock: a cheap check).
    SideFileOwner owner() const;
    // Under the lock: makes the write-ahead files belong to `file`. When the
    // record names another file they are removed (they are that file's) and
    // the record changes; `joined` is the record afterwards.
    LONG adopt(const FileIdentity &file, SideFileOwner &joined);

private:
    std::string registryPath_;
    int fd_ = -1;
    bool writable_ = false;
    bool locked_ = false;
};

}  // namespace orvreg

#endif
