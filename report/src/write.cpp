// Report layer: the report's formats and its file. Chooses JSON or HTML by
// the file's name and writes the file whole, so a reader never sees half a
// report. Touches only the report file (and its temporary beside it).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document.h"

namespace orv::report {

namespace {

bool endsWith(const std::string &text, const char *end) {
    size_t length = std::strlen(end);
    return text.size() > length && text.compare(text.size() - length, length, end) == 0;
}

// Writes `text` to a temporary beside `path`, syncs it and renames it over
// `path`: 0 or errno; on failure `path` is as it was.
int writeWhole(const std::string &path, const std::string &text) {
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return errno;
    struct stat info;
    mode_t mode = 0666;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            close(fd);
            unlink(temporary.c_str());
            return EISDIR;
        }
        mode = info.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    int error = 0;
    for (size_t done = 0; done < text.size() && error == 0;) {
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno != EINTR) error = errno;
        if (written > 0) done += static_cast<size_t>(written);
    }
    if (error == 0 && fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) unlink(temporary.c_str());
    return error;
}

}  // namespace

bool FormatFor(const std::string &path, Format &format) {
    if (endsWith(path, ".json")) {
        format = Format::kJson;
        return true;
    }
    if (endsWith(path, ".html")) {
        format = Format::kHtml;
        return true;
    }
    return false;
}

std::string Headline(const Facts &facts) { return MakeDocument(facts)["headline"].get<std::string>(); }

std::string Json(const Facts &facts) {
    return MakeDocument(facts).dump(2, ' ', false, Document::error_handler_t::replace) + "\n";
}

std::string Write(const std::string &path, const Facts &facts) {
    Format format;
    if (!FormatFor(path, format)) return "the report's name must end in .json or .html";
    std::string text;
    try {
        text = format == Format::kJson ? Json(facts) : Html(facts);
    } catch (const std::exception &error) {
        return std::string("the report cannot be made: ") + error.what();
    }
    int error = writeWhole(path, text);
    return error == 0 ? "" : std::strerror(error);
}

void AddDifferences(Facts &facts) {
    if (facts.backup.empty() || facts.newDatabase.empty() || !facts.newDatabaseLoads) return;
    facts.differences.clear();
    facts.compared = orv::diff::Compare(facts.backup, facts.newDatabase, facts.differences, facts.compareProblem);
    if (!facts.compared) facts.differences.clear();
}

}  // namespace orv::report
