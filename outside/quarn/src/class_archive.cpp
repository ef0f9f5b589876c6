// Quarn, the class archive (class_archive.h): the options that use or write
// the tools folder's quarn.jsa, its stamp, and putting a written archive in
// place by renaming. Touches only quarn.jsa, its stamp and their temporaries.
#include "class_archive.h"

#include "orvfile.h"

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

}  // namespace

std::vector<std::string> archiveOptions(const std::string &toolsFolder) {
    std::string archive = toolsFolder + "/" + kClassArchive;
    std::string stamp = stampOf(archive);
    if (stamp.empty() || readStamp(toolsFolder + "/" + kClassArchiveStamp) != stamp) return {};
    return {"-XX:SharedArchiveFile=" + archive, kQuietArchive};
}

ArchiveWriter::ArchiveWriter(const std::string &toolsFolder)
    : archive_(toolsFolder + "/" + kClassArchive), stamp_(toolsFolder + "/" + kClassArchiveStamp) {
    temporary_ = toolsFolder + "/." + kClassArchive + "." + std::to_string(::getpid());
}

ArchiveWriter::~ArchiveWriter() { std::remove(temporary_.c_str()); }

std::vector<std::string> ArchiveWriter::options() const {
    return {"-XX:ArchiveClassesAtExit=" + temporary_, kQuietArchive};
}

bool ArchiveWriter::commit(std::string &error) {
    std::string stamp = stampOf(temporary_);
    if (stamp.empty()) {
        error = "the virtual machine wrote no class archive";
        return false;
    }
    // The stamp is written first and put in place last: until it is there,
    // the new archive is not used; when it cannot be written, the archive in
    // place stays.
    orvplat::WholeFile stampFile(stamp_);
    int failure = stampFile.Open();
    if (failure == 0 && (std::fprintf(stampFile.Stream(), "%s\n", stamp.c_str()) < 0 ||
                         std::fflush(stampFile.Stream()) != 0))
        failure = stampFile.WriteError() != 0 ? stampFile.WriteError() : EIO;
    if (failure == 0 && std::rename(temporary_.c_str(), archive_.c_str()) != 0) failure = errno;
    if (failure == 0) failure = stampFile.Commit();
    if (failure != 0) {
        error = "cannot put the class archive in place as " + archive_ + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

}  // namespace quarn
