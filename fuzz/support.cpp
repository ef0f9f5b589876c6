// Fuzzing: quiet streams, visible sanitizer reports, inputs as streams and
// scratch files, broken promises.
#include "support.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>


// Present only in sanitizer builds; a weak reference stays null elsewhere.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace fuzz {
namespace {

// Stays plain descriptor 2, which QuietStreams redirects, until keepReportsVisible swaps in a
// copy.
int gReportFd = STDERR_FILENO;   // the original standard error
bool gVerbose = false;

int silence(int fd) {
    // Text buffered so far must leave before the descriptor changes, or it would end up in
    // /dev/null.
    std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
    int saved = dup(fd);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, fd);
        close(null);
    }
    return saved;
}

void restore(int fd, int saved) {
    if (saved < 0) return;
    // Flushes while the descriptor still points at the silenced target, so text buffered during
    // the quiet call does not surface afterwards.
    std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
    dup2(saved, fd);
    close(saved);
}

} // namespace

QuietStreams::QuietStreams() : savedOut_(silence(STDOUT_FILENO)), savedErr_(silence(STDERR_FILENO)) {}

QuietStreams::~QuietStreams() {
    restore(STDOUT_FILENO, savedOut_);
    restore(STDERR_FILENO, savedErr_);
    clearerr(stdout);
    clearerr(stderr);
}

void keepReportsVisible() {
    // Asks for a number of at least 3, so the copy cannot land on a standard descriptor that
    // silence() redirects.
    int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return;
    gReportFd = copy;
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(copy)));
}

FILE *openBytes(const uint8_t *data, size_t size) {
    if (size == 0) return std::fopen("/dev/null", "r");
    // The stream reads the caller's bytes in place, so they must outlive it; mode "r" keeps the
    // const_cast harmless.
    return fmemopen(const_cast<uint8_t *>(data), size, "r");
}

std::vector<std::string> identifiersIn(const uint8_t *data, size_t size, size_t limit) {
    std::vector<std::string> words;
    std::set<std::string> seen;
    auto isStart = [](uint8_t c) { return std::isalpha(c) || c == '_'; };
    auto isPart = [](uint8_t c) { return std::isalnum(c) || c == '_'; };
    for (size_t i = 0; i < size && words.size() < limit;) {
        // A word cannot start inside a longer run: "9ab c" yields only "c", since "a" follows a
        // digit and "b" follows "a".
        if (!isStart(data[i]) || (i > 0 && isPart(data[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < size && isPart(data[end])) ++end;
        std::string word(reinterpret_cast<const char *>(data + i), end - i);
        if (seen.insert(word).second) words.push_back(word);
        i = end;
    }
    return words;
}

namespace {

std::vector<std::string> &scratchFolders() {
    // Never deleted, so the exit handler can still walk the list whatever the order of static
    // destruction.
    static std::vector<std::string> *folders = new std::vector<std::string>;   // lives to the end
    return *folders;
}

void removeScratchFolders() {
    std::error_code ignored;
    for (const std::string &folder : scratchFolders()) std::filesystem::remove_all(folder, ignored);
}

} // namespace

std::string scratchFolder(const char *name) {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/orv-fuzz-" + name + "-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern holds the real path from here on.
    if (!mkdtemp(pattern.data())) violated("no scratch folder in " + base);
    // The list is empty only before the first folder, so the handler is registered once.
    if (scratchFolders().empty()) std::atexit(removeScratchFolders);
    scratchFolders().push_back(pattern);
    return pattern;
}

std::string readFile(const std::string &path) {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing first flushes the buffer, so a late write error also shows in the check below.
    out.close();
    if (!out) violated("the scratch file " + path + " cannot be written");
}

bool fileExists(const std::string &path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

void setVerbose(bool on) { gVerbose = on; }

void note(const std::string &what) {
    if (gVerbose) dprintf(gReportFd, "  %s\n", what.c_str());
}

void violated(const std::string &what) {
    dprintf(gReportFd, "fuzz: %s\n", what.c_str());
    // abort() skips atexit handlers, so the folders are removed here.
    removeScratchFolders();
    std::abort();
}

} // namespace fuzz
