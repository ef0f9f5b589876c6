// Generator library: output files written beside their final names.
#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvanecfg {

namespace {

// Callers go through open(), write to stream() and call commit() once. The members stream_ and
// temporary_ record what is still open or on disk, and the destructor cleans up by them.
constexpr mode_t kNewFileMode = 0644;   // generated sources: the owner writes, everyone reads

std::string reason(const std::string &path) { return path + ": " + std::strerror(errno); }

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::open(std::string &error) {
    size_t slash = path_.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    // Same folder as the target, because rename cannot cross file systems.
    std::string temporary = folder + "/." + base + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = reason(path_);
        return false;
    }
    temporary_ = temporary;
    struct stat info;
    // mkstemp creates the file for its owner alone, so the mode is set here: the old file's, or
    // the default.
    fchmod(fd, stat(path_.c_str(), &info) == 0 ? (info.st_mode & 07777) : kNewFileMode);
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        error = reason(path_);
        close(fd);
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string &error) {
    // The flush comes first, since fsync covers only what has left the stdio buffer.
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_) && fsync(fileno(stream_)) == 0;
    if (!ok) error = reason(path_);
    if (std::fclose(stream_) != 0 && ok) {
        ok = false;
        error = reason(path_);
    }
    // fclose ends the stream even when it fails, so the destructor must not close it again.
    stream_ = nullptr;
    if (ok && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        ok = false;
        error = reason(path_);
    }
    // Cleared only after the rename; otherwise the destructor removes the temporary file.
    if (ok) temporary_.clear();
    return ok;
}

}  // namespace orvanecfg
