// Platform layer, file module: reading a file whole, renaming, removing,
// temporaries and the sweep of those a killed run left. Touches only the
// paths it is given and temporaries in the folders it is given.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "internal.h"
#include "orvfile.h"

namespace orvplat {

namespace file {

// Opens the folder itself, not the file, because the directory entry a rename changes belongs to
// the folder.
void SyncFolder(const std::string &path) {
    int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int PlaceNoReplace(const std::string &from, const std::string &to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only these two errors lead to the hard-link fallback; any other, EEXIST included, goes
    // straight back to the caller.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot promise it: a hard link refuses an existing
    // name just as well.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    // Until this runs the file has both names, so an interruption here leaves an extra name and
    // loses no data.
    unlink(from.c_str());
    return 0;
}

}  // namespace file

int ReadWholeFile(const std::string &path, size_t limit, std::string &text) {
    text.clear();
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the type
    // check then turns down with ENODEV.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info;
    int error = 0;
    if (fstat(fd, &info) != 0) error = errno;
    else if (S_ISDIR(info.st_mode)) error = EISDIR;
    else if (!S_ISREG(info.st_mode)) error = ENODEV;
    else if (size_t(info.st_size) > limit) error = EFBIG;
    // Growing the text may throw; catching it here lets the descriptor still be closed.
    try {
        char buffer[65536];
        while (error == 0) {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) error = errno;
            if (got <= 0) break;
            // Checked again because a file can grow after fstat: with a limit of 100 and 90 bytes
            // held, a read of 20 gives EFBIG.
            if (text.size() + size_t(got) > limit) error = EFBIG;
            else text.append(buffer, size_t(got));
        }
    } catch (const std::bad_alloc &) {
        error = ENOMEM;
    }
    close(fd);
    if (error != 0) text.clear();
    return error;
}

int RenameFile(const std::string &from, const std::string &to) {
    if (int injected = FileFaultPoint("rename", to); injected != 0) return injected;
    if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
    // Forgotten only after the rename succeeded; after a failure an interruption still removes the
    // temporary.
    file::ForgetTemporary(from);
    file::SyncFolder(to);
    return 0;
}

int RenameNoReplace(const std::string &from, const std::string &to) {
    if (int injected = FileFaultPoint("rename", to); injected != 0) return injected;
    if (int error = file::PlaceNoReplace(from, to); error != 0) return error;
    file::ForgetTemporary(from);
    file::SyncFolder(to);
    return 0;
}

int RemoveFile(const std::string &path) {
    if (path.empty()) return 0;
    if (int injected = FileFaultPoint("remove", path); injected != 0) return injected;
    // A file that is already gone counts as removed.
    int error = unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    file::ForgetTemporary(path);
    return error;
}

// On success the file stays remembered for interruptions until it is renamed, removed or kept; on
// failure `path` is empty.
int MakeTemporary(const std::string &beside, std::string &path) {
    path.clear();
    if (int injected = FileFaultPoint("create", beside); injected != 0) return injected;
    std::string name = file::TemporaryNameFor(beside);
    int fd = file::CreateTemporary(name);
    if (fd < 0) return errno;
    // The file was created 0600; a umask of 022 makes it 0644 here.
    fchmod(fd, file::NewFileMode());
    close(fd);
    path = name;
    return 0;
}

void KeepTemporary(const std::string &path) { file::ForgetTemporary(path); }

namespace file {

void SweepStale(const std::string &folder, const std::string &prefix) {
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    std::string base = folder.empty() ? "." : folder;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || !IsTemporaryName(name)) continue;
        size_t dash = name.rfind('-');
        // In ".a.txt.orv812-Ab3dE9" the mark is at 6 and the dash at 13, so the digits start at 10
        // and give 812.
        size_t digits = name.rfind(".orv", dash) + 4;
        pid_t maker = pid_t(std::strtol(name.substr(digits, dash - digits).c_str(), nullptr, 10));
        // Signal 0 only probes; EPERM means the process exists under another user. Zero or less
        // would address process groups.
        if (maker <= 0 || kill(maker, 0) == 0 || errno == EPERM) continue;   // still running
        unlink((base + "/" + name).c_str());
    }
    closedir(dir);
}

}  // namespace file

// Temporary names all begin with a dot, so this prefix covers those of every target in the folder.
void RemoveStaleTemporaries(const std::string &folder) { file::SweepStale(folder, "."); }

}  // namespace orvplat
