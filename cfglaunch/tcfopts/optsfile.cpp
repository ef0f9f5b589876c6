// User-interface library, options file utility: reads an options file
// whole (bounded) and replaces one by writing beside it and renaming.
// Touches only the file it is given and its temporary sibling.
#include "optsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include "fileio.h"
#include "paths.h"

namespace cfgopts {
namespace {

// The process's umask, read without changing it (Linux 4.7 and later give
// it in /proc/self/status); 022 when it cannot be read.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// A missing file counts as "not found" only when its folder exists; a
// missing folder is a failure to open, as on the system this comes from.
bool folderExists(const std::string &path) {
    std::string folder = cfgpath::FolderOf(path);
    if (folder.empty()) folder = ".";
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ReadResult ReadWhole(const std::string &path, std::string &text) {
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT && folderExists(path) ? ReadResult::NotFound : ReadResult::OpenFailed;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ReadResult::OpenFailed;
    }
    if (S_ISREG(st.st_mode) && st.st_size > kMaxOptionsFile) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    ReadResult result = ReadResult::Read;
    try {
        char chunk[8192];
        for (;;) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = ReadResult::OpenFailed;
                break;
            }
            if (n == 0) break;
            if (text.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxOptionsFile)) {
                result = ReadResult::TooLarge;
                break;
            }
            text.append(chunk, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc &) {
        result = ReadResult::TooLarge;
    }
    ::close(fd);
    if (result != ReadResult::Read) text.clear();
    return result;
}

bool Replace(const std::string &path, const std::string &text) {
    if (path.empty() || path.back() == '/') return false;
    std::string folder = cfgpath::FolderOf(path);
    std::string temp = folder + "." + path.substr(folder.size()) + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct stat old;
    mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    bool ok = ::fchmod(fd, mode) == 0 && cfgio::WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace cfgopts
