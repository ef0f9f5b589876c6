// Platform layer: registry file identities and the lock file that records
// whose write-ahead files lie beside the registry (regfile.h). Touches the
// registry's lock file and, when they belong to another file, its "-wal"
// and "-shm" files.
#include "regfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace orvreg {

namespace {

constexpr uint32_t kRecordMagic = 0x4C47524F;  // "ORGL"
constexpr uint32_t kRecordVersion = 1;
constexpr int kLockPollMs = 2;                 // how often a waiting open tries the lock again

// The record as it lies in the lock file (native byte order: the file
// never leaves the machine).
struct Record {
    uint32_t magic;
    uint32_t version;
    uint64_t device;
    uint64_t inode;
    int64_t bornSeconds;
    uint32_t bornNanoseconds;
    uint32_t reserved;
    uint64_t generation;
};

void removeIfThere(const std::string &path) { (void)::unlink(path.c_str()); }

}  // namespace

bool identityOf(const std::string &path, FileIdentity &out) {
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &sx) != 0) return false;
    out.device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    out.inode = sx.stx_ino;
    bool born = (sx.stx_mask & STATX_BTIME) != 0;
    out.bornSeconds = born ? sx.stx_btime.tv_sec : 0;
    out.bornNanoseconds = born ? sx.stx_btime.tv_nsec : 0;
    return true;
}

SideFileLock::SideFileLock(const std::string &registryPath) : registryPath_(registryPath) {
    std::string path = registryPath + "-lock";
    struct stat st;
    mode_t mode = ::stat(registryPath.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0644;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    writable_ = fd_ >= 0;
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
}

SideFileLock::~SideFileLock() {
    if (fd_ >= 0) ::close(fd_);  // also lets go of the lock
}

LONG SideFileLock::lock(int timeoutMs) {
    if (fd_ < 0 || locked_) return ERROR_SUCCESS;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return ERROR_CANTOPEN;
        if (std::chrono::steady_clock::now() >= deadline) return ERROR_BUSY;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    }
    locked_ = true;
    return ERROR_SUCCESS;
}

void SideFileLock::unlock() {
    if (fd_ < 0 || !locked_) return;
    (void)::flock(fd_, LOCK_UN);
    locked_ = false;
}

SideFileOwner SideFileLock::owner() const {
    SideFileOwner o;
    Record r;
    if (fd_ < 0 || ::pread(fd_, &r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) return o;
    if (r.magic != kRecordMagic || r.version != kRecordVersion) return o;
    o.known = true;
    o.file.device = r.device;
    o.file.inode = r.inode;
    o.file.bornSeconds = r.bornSeconds;
    o.file.bornNanoseconds = r.bornNanoseconds;
    o.generation = r.generation;
    return o;
}

LONG SideFileLock::adopt(const FileIdentity &file, SideFileOwner &joined) {
    joined = owner();
    if (fd_ < 0 || (joined.known && joined.file == file)) return ERROR_SUCCESS;
    if (!writable_) return ERROR_ACCESS_DENIED;
    // A record of another file: its write-ahead files must never be read as
    // this file's. Without a record (a registry last used before the lock
    // file existed) they are taken to be this file's, as SQLite would.
    if (joined.known) {
        removeIfThere(registryPath_ + "-wal");
        removeIfThere(registryPath_ + "-shm");
    }
    Record r{};
    r.magic = kRecordMagic;
    r.version = kRecordVersion;
    r.device = file.device;
    r.inode = file.inode;
    r.bornSeconds = file.bornSeconds;
    r.bornNanoseconds = file.bornNanoseconds;
    r.generation = joined.generation + 1;
    if (::pwrite(fd_, &r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) return ERROR_CANTWRITE;
    joined = owner();
    return joined.known ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace orvreg
