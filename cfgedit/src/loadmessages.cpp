// Editor, model layer: reasons and load messages (see loadmessages.h).
#include "loadmessages.h"

#include "value.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cfgedit {
namespace {

// The load messages shown: a broken file can yield one per line; the first
// few say what is wrong, the rest stay on standard error.
constexpr size_t kMaxCaptured = 4096;

}  // namespace

QString unreadableReason(const QString &path) {
    std::string file = path.toStdString();
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    struct stat info;
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    bool folder = !regular && S_ISDIR(info.st_mode);
    ::close(fd);
    if (folder) return QString::fromLocal8Bit(std::strerror(EISDIR));
    if (!regular) return "not a regular file";   // a FIFO or a device would keep the load waiting
    return QString();
}

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    // In memory: what a load prints reaches no file system.
    file_ = ::memfd_create("cfgedit-load", MFD_CLOEXEC);
    if (file_ < 0) return;
    saved_ = ::dup(2);
    if (saved_ < 0 || ::dup2(file_, 2) < 0) {
        if (saved_ >= 0) ::close(saved_);
        saved_ = -1;
    }
}

StderrCapture::~StderrCapture() { take(); }

QString StderrCapture::take() {
    if (file_ < 0) return QString();
    std::fflush(stderr);
    std::string text;
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
        char buffer[1024];
        ::lseek(file_, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(file_, buffer, sizeof buffer)) > 0;) {
            if (::write(2, buffer, size_t(n)) < 0) break;   // the terminal sees them too
            if (text.size() < kMaxCaptured) text.append(buffer, size_t(n));
        }
        if (text.size() > kMaxCaptured) text.resize(kMaxCaptured);
    }
    ::close(file_);
    file_ = -1;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return fromDatabase(text.c_str());
}

}  // namespace cfgedit
