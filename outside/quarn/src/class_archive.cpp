// Quarn, the class archive (class_archive.h): the options that use or write
// the tools folder's quarn.jsa, its stamp, and putting a written archive in
// place by renaming. Touches only quarn.jsa, its stamp and their temporaries.
#include "class_archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quarn {

namespace {

// The stamp's one line, bigger stamps are not read.
constexpr size_t kMaxStampBytes = 256;

// The machine's own messages about the archive (refused as made for other
// jars, or not written for a class it cannot keep) would go to standard
// output, which is the script's.
constexpr const char kQuietArchive[] = "-Xlog:cds*=off";

// "size seconds.nanoseconds" of a file; "" when it cannot be read.
std::string stampOf(const std::string &path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return "";
    char text[96];
    std::snprintf(text, sizeof text, "%lld %lld.%09ld", static_cast<long long>(info.st_size),
                  static_cast<long long>(info.st_mtim.tv_sec), static_cast<long>(info.st_mtim.tv_nsec));
    return text;
}

std::string readStamp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line.size() > kMaxStampBytes) return "";
    return line;
}

bool writeStamp(const std::string &path, const std::string &stamp) {
    FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    bool written = std::fprintf(out, "%s\n", stamp.c_str()) > 0;
    written = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0 && written;
    return std::fclose(out) == 0 && written;
}

}  // namespace

std::vector<std::string> archiveOptions(const std::string &toolsFolder) {
    std::string archive = toolsFolder + "/" + kClassArchive;
    std::string stamp = stampOf(archive);
    if (stamp.empty() || readStamp(toolsFolder + "/" + kClassArchiveStamp) != stamp) return {};
    return {"-XX:SharedArchiveFile=" + archive, kQuietArchive};
}

ArchiveWriter::ArchiveWriter(const std::string &toolsFolder)
    : archive_(toolsFolder + "/" + kClassArchive), stamp_(toolsFolder + "/" + kClassArchiveStamp) {
    std::string suffix = "." + std::to_string(::getpid());
    temporary_ = toolsFolder + "/." + kClassArchive + suffix;
    temporaryStamp_ = toolsFolder + "/." + kClassArchiveStamp + suffix;
}

ArchiveWriter::~ArchiveWriter() {
    std::remove(temporary_.c_str());
    std::remove(temporaryStamp_.c_str());
}

std::vector<std::string> ArchiveWriter::options() const {
    return {"-XX:ArchiveClassesAtExit=" + temporary_, kQuietArchive};
}

bool ArchiveWriter::commit(std::string &error) {
    std::string stamp = stampOf(temporary_);
    if (stamp.empty()) {
        error = "the virtual machine wrote no class archive";
        return false;
    }
    // The stamp goes last: until it is in place the new archive is not used.
    if (!writeStamp(temporaryStamp_, stamp) || std::rename(temporary_.c_str(), archive_.c_str()) != 0 ||
        std::rename(temporaryStamp_.c_str(), stamp_.c_str()) != 0) {
        error = "cannot put the class archive in place as " + archive_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace quarn
