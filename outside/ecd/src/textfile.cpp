// Extension library, file layer: whole files in and out (see textfile.h).
// Touches only the files it is named and its own temporary file beside the
// one it replaces.
#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "ecd.h"

namespace ecd {
namespace {

// Lets unique_ptr close the file on each return path of readWhole.
struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};

bool writeAll(int fd, const std::string &text) {
    const char *data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // Interrupted before any byte was written, so the same span is tried again. A short
            // write is no error either: the loop goes on with the rest.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= size_t(written);
    }
    return true;
}

// The file a write to `path` lands in: a symbolic link's target.
std::string landingPath(const char *path) {
    struct stat info;
    // lstat looks at the link itself. Renaming onto a link would replace the link, so writeWhole
    // needs its target; if that cannot be resolved, the path is used as given.
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved)) return resolved;
    }
    return path;
}

mode_t newFileMode() {
    // The mask can only be read by setting it, so it is put back at once. With mask 022 a new file
    // gets 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

int readWhole(const char *path, std::string &text, bool *missing) {
    text.clear();
    if (missing) *missing = false;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) {
        // Only a caller that passes `missing` gets an absent file as empty text and ECD_OK; for
        // others it is a read error.
        if (missing && errno == ENOENT) {
            *missing = true;
            return ECD_OK;
        }
        return ECD_EREAD;
    }
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode) || size_t(info.st_size) > kMaxFileSize)
        return ECD_EREAD;
    try {
        char buffer[16384];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
            text.append(buffer, got);
            // Checked again while reading, because a file can grow after fstat or report a smaller
            // size than it delivers.
            if (text.size() > kMaxFileSize) return ECD_EREAD;
        }
    } catch (const std::bad_alloc &) {
        text.clear();
        return ECD_ENOMEM;
    }
    // fread returns 0 both at the end and on failure; ferror tells them apart.
    return std::ferror(file.get()) ? ECD_EREAD : ECD_OK;
}

int writeWhole(const char *path, const std::string &text) {
    std::string target = landingPath(path);
    struct stat info;
    bool exists = stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return ECD_EWRITE;
    mode_t mode = exists ? (info.st_mode & 07777) : newFileMode();

    size_t slash = target.rfind('/');
    // The temporary file goes in the target's own folder because rename works only within one file
    // system. "a.cdb" gives "." and "/a.cdb" gives "/".
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    std::string temp = folder + "/.ecd-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return ECD_EWRITE;
    // Content, mode and fsync come before the rename, so the target's name never points to a
    // half-written file.
    bool ok = writeAll(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    // close stands first so that it runs even after a failure; it can also report a late write
    // error.
    ok = (close(fd) == 0) && ok;
    if (ok && std::rename(temp.c_str(), target.c_str()) == 0) return ECD_OK;
    unlink(temp.c_str());
    return ECD_EWRITE;
}

void removeQuietly(const char *path) { unlink(path); }

}  // namespace ecd
