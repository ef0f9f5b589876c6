// User-interface library, update part: file helpers (see files.h). Touches
// only the files it is named, and the temporary files it makes.
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "paths.h"

namespace cfgupd {
namespace {

// Does the disk work behind an update: makes temporary files, puts a finished file in the place of
// another, and finds a new backup by comparing two directory listings. ReplaceFile tries a plain
// rename first and turns to copyInto and a second rename when the paths lie on different file
// systems. NewBackup needs a listing that BackupsOf gave before the backup was made. Failures come
// back as an empty string, an empty list or false, and no state is kept between calls.
std::string tempFolder() {
    const char *folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// Copies the bytes of `from` into the open descriptor `to`.
bool copyInto(const std::string &from, int to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // A write may take fewer bytes than asked, so the rest is offered again from `done`. A
        // write of 0 bytes counts as failure, or the loop would not end.
        for (ssize_t done = 0; done < got && ok;) {
            ssize_t written = write(to, buffer + done, size_t(got - done));
            if (written < 0 && errno == EINTR) continue;
            ok = written > 0;
            done += written > 0 ? written : 0;
        }
        if (!ok) break;
    }
    close(in);
    return ok;
}

}  // namespace

std::string Format(const char *format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    // The first vsnprintf used up `args`, so the second pass needs the copy. The extra byte in the
    // size is the string's own terminator.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::string MakeTempFile() {
    std::string name = cfgpath::Join(tempFolder(), "orvane-XXXXXX");
    int fd = mkstemp(name.data());
    if (fd < 0) return "";
    close(fd);
    return name;
}

void RemoveFile(const std::string &path) {
    if (!path.empty()) unlink(path.c_str());
}

bool ReplaceFile(const std::string &from, const std::string &to, std::string &why) {
    struct stat info;
    // A rename carries the file's own mode along, so the mode of `to` goes onto `from` first.
    if (stat(to.c_str(), &info) == 0 && S_ISREG(info.st_mode)) chmod(from.c_str(), info.st_mode & 07777);
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) {
        why = std::strerror(errno);
        return false;
    }
    // Another file system: a complete copy beside `to` is renamed over it.
    mode_t mode = stat(from.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0600;
    std::string folder = cfgpath::FolderOf(to);
    std::string temp = (folder.empty() ? std::string("./") : folder) + ".orvane-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // Cleared because it still holds EXDEV; a failure that sets no errno, such as a 0-byte write,
    // is then reported as EIO.
    errno = 0;
    // The data is flushed before the rename, so the name `to` does not come to stand for a
    // half-stored copy.
    bool ok = copyInto(from, fd) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    why = std::strerror(errno ? errno : EIO);
    unlink(temp.c_str());
    return false;
}

std::vector<std::string> BackupsOf(const std::string &application) {
    std::vector<std::string> found;
    std::string folder = cfgpath::FolderOf(application);
    // For "/a/app.cdb" the folder is "/a/" and the prefix "app.cdb.", so "app.cdb.1" matches and
    // "app.cdb" itself does not.
    std::string prefix = application.substr(folder.size()) + ".";
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) found.push_back(folder + name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

std::string NewBackup(const std::vector<std::string> &before, const std::string &application) {
    std::string newest;
    // The binary search relies on `before` being sorted, as BackupsOf returns it. Of several new
    // backups the last by name wins.
    for (const std::string &backup : BackupsOf(application))
        if (!std::binary_search(before.begin(), before.end(), backup)) newest = backup;
    return newest;
}

}  // namespace cfgupd
