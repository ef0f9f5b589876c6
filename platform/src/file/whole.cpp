// Platform layer, file module: whole-file writes (WholeFile, WriteWholeFile).
// Touches only the target, its temporary beside it, and a device or FIFO
// that stands at the target (written through).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "orvfile.h"

namespace orvplat {
namespace {

// Symbolic links followed at most, as the kernel's own limit for a path.
constexpr int kMaxLinks = 40;

// The descriptor behind a whole-file stream: every write goes through it, so
// the first failure's errno is kept for Commit.
struct Sink {
    int fd = -1;
    int error = 0;
    bool wrote = false;
    std::string path;
};

ssize_t sinkWrite(void *cookie, const char *data, size_t size) {
    Sink *sink = static_cast<Sink *>(cookie);
    if (sink->error != 0) {
        errno = sink->error;
        return -1;
    }
    if (!sink->wrote) {
        sink->wrote = true;
        if (int injected = FileFaultPoint("write", sink->path); injected != 0) {
            sink->error = errno = injected;
            return -1;
        }
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(sink->fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sink->error = n < 0 ? errno : EIO;
            errno = sink->error;
            return done > 0 ? ssize_t(done) : -1;
        }
        done += size_t(n);
    }
    return ssize_t(size);
}

int sinkClose(void *) { return 0; }   // the descriptor is closed by Commit

// The file a write to `path` lands in: links followed, relative ones from
// their own folder; a dangling link names the file it would create.
int landingPath(const std::string &path, std::string &target) {
    target = path;
    for (int i = 0; i < kMaxLinks; i++) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        char link[PATH_MAX];
        ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
        if (n < 0) return errno;
        link[n] = '\0';
        target = link[0] == '/' ? std::string(link) : file::FolderOf(target) + "/" + link;
    }
    return ELOOP;
}

}  // namespace

bool IsReadOnlyFile(const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

WholeFile::WholeFile(std::string path, unsigned mode) : path_(std::move(path)), mode_(mode) {}

WholeFile::~WholeFile() { Discard(); }

int WholeFile::Open() {
    if (stream_ != nullptr || path_.empty()) return EINVAL;
    if (path_.back() == '/') return EISDIR;
    struct stat info;
    // An exclusive write takes the name itself: anything there, a dangling
    // link included, is an existing target.
    if ((mode_ & kWriteExclusive) != 0 && lstat(path_.c_str(), &info) == 0) return EEXIST;
    if ((mode_ & kWriteExclusive) != 0) target_ = path_;
    else if (int error = landingPath(path_, target_); error != 0) return error;
    bool exists = stat(target_.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists && S_ISDIR(info.st_mode)) return EISDIR;
    if (exists && (mode_ & kWriteExclusive) != 0) return EEXIST;
    if (exists && S_ISREG(info.st_mode) && (mode_ & kWriteForce) == 0 && IsReadOnlyFile(target_)) return EACCES;
    if (int injected = FileFaultPoint("create", target_); injected != 0) return injected;
    // What a killed earlier write of this file left beside it goes first.
    if (!exists || S_ISREG(info.st_mode)) file::SweepStale(file::FolderOf(target_), "." + file::NameOf(target_) + ".orv");

    auto *sink = new Sink;
    sink->path = target_;
    through_ = exists && !S_ISREG(info.st_mode);
    if (through_) {
        // No O_CREAT: only the node that is there is opened (a FIFO waits for
        // its reader; a socket fails with ENXIO).
        sink->fd = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } else {
        temporary_ = file::TemporaryNameFor(target_);
        sink->fd = file::CreateTemporary(temporary_);
        if (sink->fd >= 0) {
            unsigned newMode = exists ? (info.st_mode & 07777) : file::NewFileMode();
            if (exists && (info.st_uid != geteuid() || info.st_gid != getegid()))
                if (fchown(sink->fd, info.st_uid, info.st_gid) != 0) {
                    // Not ours to give away: the file becomes this user's, as cp makes it.
                }
            if (fchmod(sink->fd, newMode) != 0) {
                int error = errno;
                close(sink->fd);
                sink->fd = -1;
                errno = error;
            }
        }
    }
    if (sink->fd < 0) {
        int error = errno;
        if (!temporary_.empty()) {
            unlink(temporary_.c_str());
            file::ForgetTemporary(temporary_);
            temporary_.clear();
        }
        delete sink;
        return error;
    }
    cookie_io_functions_t functions{};
    functions.write = sinkWrite;
    functions.close = sinkClose;
    stream_ = fopencookie(sink, "w", functions);
    sink_ = sink;
    if (stream_ == nullptr) {
        Discard();
        return ENOMEM;
    }
    return 0;
}

int WholeFile::Commit() {
    if (stream_ == nullptr) return EBADF;
    auto *sink = static_cast<Sink *>(sink_);
    int error = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) error = sink->error != 0 ? sink->error : EIO;
    if (error == 0 && !sink->wrote) error = FileFaultPoint("write", target_);   // an empty file
    std::fclose(stream_);
    stream_ = nullptr;
    if (error == 0 && !through_) {
        error = FileFaultPoint("sync", target_);
        if (error == 0 && fsync(sink->fd) != 0) error = errno;
    }
    if (close(sink->fd) != 0 && error == 0) error = errno;
    sink->fd = -1;
    delete sink;
    sink_ = nullptr;
    if (through_ || error != 0) {
        Discard();
        return error;
    }
    error = FileFaultPoint("place", target_);
    if (error == 0)
        error = (mode_ & kWriteExclusive) != 0 ? file::PlaceNoReplace(temporary_, target_)
                                               : (std::rename(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno);
    if (error != 0) {
        Discard();
        return error;
    }
    file::ForgetTemporary(temporary_);
    temporary_.clear();
    file::SyncFolder(target_);
    return 0;
}

int WholeFile::WriteError() const {
    auto *sink = static_cast<Sink *>(sink_);
    if (sink == nullptr) return 0;
    if (stream_ != nullptr && std::fflush(stream_) != 0 && sink->error == 0) return EIO;
    return sink->error;
}

void WholeFile::Discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (auto *sink = static_cast<Sink *>(sink_)) {
        if (sink->fd >= 0) close(sink->fd);
        delete sink;
        sink_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        file::ForgetTemporary(temporary_);
        temporary_.clear();
    }
}

int WriteWholeFile(const std::string &path, const std::string &text, unsigned mode) {
    WholeFile file(path, mode);
    if (int error = file.Open(); error != 0) return error;
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file.Stream());
    return file.Commit();
}

}  // namespace orvplat
