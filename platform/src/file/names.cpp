// Platform layer, file module: temporary names, folders of paths and the
// mode of new files. Creates only the temporaries it is asked for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "internal.h"
#include "orvfile.h"

namespace orvplat::file {
namespace {

constexpr char kTemporaryMark[] = ".orv";   // "." + name + ".orv<pid>-XXXXXX"
constexpr int kRandomLetters = 6;

std::string randomLetters() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    std::minstd_rand random(device() ^ (counter++ * 2654435761u) ^ unsigned(getpid()));
    std::string letters;
    for (int i = 0; i < kRandomLetters; i++) letters += kLetters[random() % (sizeof kLetters - 1)];
    return letters;
}

}  // namespace

std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TemporaryNameFor(const std::string &target) {
    return FolderOf(target) + "/." + NameOf(target) + kTemporaryMark + std::to_string(getpid()) + "-" +
           randomLetters();
}

int CreateTemporary(const std::string &path) {
    // Remembered before it exists, so that no moment leaves it unknown to an
    // interruption; a name that turns out taken is forgotten again.
    RememberTemporary(path);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        int error = errno;
        ForgetTemporary(path);
        errno = error;
    }
    return fd;
}

unsigned NewFileMode() {
    unsigned mask = 022;
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = value;
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

}  // namespace orvplat::file

namespace orvplat {

// "." + name + ".orv" + digits + "-" + six letters.
bool IsTemporaryName(const std::string &name) {
    if (name.size() < 2 || name[0] != '.') return false;
    size_t dash = name.size() - 1 - file::kRandomLetters;
    if (name.size() <= size_t(file::kRandomLetters) + 1 || name[dash] != '-') return false;
    size_t mark = name.rfind(file::kTemporaryMark, dash);
    if (mark == std::string::npos || mark == 0) return false;
    size_t digits = mark + std::strlen(file::kTemporaryMark);
    if (digits == dash) return false;
    for (size_t i = digits; i < dash; i++)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

}  // namespace orvplat
