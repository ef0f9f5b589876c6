// Fuzzing: quiet streams, visible sanitizer reports, inputs as streams.
#include "support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <set>

#include "cdb_limits.h"
#include "gs.h"
#include "gt.h"

// Present only in sanitizer builds; a weak reference stays null elsewhere.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace fuzz {
namespace {

int gReportFd = STDERR_FILENO;   // the original standard error
bool gVerbose = false;
size_t gEngineBytes = 0;         // the engine's bytes with no input's database alive
std::vector<void *> gInputDatabases;   // alive, innermost last

int silence(int fd) {
    // Flushed before the descriptor is switched, so that text printed earlier still reaches its
    // real destination and not /dev/null.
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
    // Flushed while the descriptor still leads to the silenced target, so that text buffered
    // during the quiet spell does not surface once the stream is back.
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
    // The copy gets number 3 or higher, clear of the three standard descriptors, and is closed on
    // exec. If it cannot be made, reports keep going to STDERR_FILENO.
    int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return;
    gReportFd = copy;
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(copy)));
}

FILE *openBytes(const uint8_t *data, size_t size) {
    if (size == 0) return std::fopen("/dev/null", "r");
    // Mode "r" never writes, which makes the const_cast harmless. The stream reads the caller's
    // bytes in place, so they must outlive it.
    return fmemopen(const_cast<uint8_t *>(data), size, "r");
}

int loadBytes(const uint8_t *data, size_t size, const char *name) {
    FILE *stream = openBytes(data, size);
    int status = CDB_load(stream, name);
    if (stream) std::fclose(stream);
    return status;
}

void startEngine(long stepLimit) {
    CDB_init();
    CDB_setStepLimit(stepLimit);
    // Measured after CDB_init, so that what the engine holds for itself is not charged to an
    // input.
    gEngineBytes = GS_size();
}

InputDatabase::InputDatabase() : handle_(CDB_create()) {
    if (!handle_) violated("no database could be made");
    gInputDatabases.push_back(handle_);
    CDB_setHandle(static_cast<CDB_Handle>(handle_));
    CDB_setDiagLevel(0);
}

InputDatabase::~InputDatabase() {
    CDB_delete(static_cast<CDB_Handle>(handle_));
    // Removes the last entry without comparing it with handle_, so databases must be destroyed in
    // reverse order of creation, as nested scopes do.
    gInputDatabases.pop_back();
    if (!gInputDatabases.empty()) {   // an inner one: the outer is current again
        CDB_setHandle(static_cast<CDB_Handle>(gInputDatabases.back()));
        return;
    }
    GT_set("*=");
    // Checked for the outermost database only, since an outer one still holds bytes when an inner
    // one goes. A total below the baseline counts as a violation too.
    if (GS_size() != gEngineBytes)
        violated("the engine holds " + std::to_string(GS_size()) + " bytes after the database is gone, " +
                 std::to_string(gEngineBytes) + " before it was made");
}

std::vector<std::string> identifiersIn(const uint8_t *data, size_t size, size_t limit) {
    std::vector<std::string> words;
    std::set<std::string> seen;
    auto isStart = [](uint8_t c) { return std::isalpha(c) || c == '_'; };
    auto isPart = [](uint8_t c) { return std::isalnum(c) || c == '_'; };
    for (size_t i = 0; i < size && words.size() < limit;) {
        // A word may not begin inside a longer run: in "9ab x" the a follows 9 and the b follows
        // a, so only x is taken.
        if (!isStart(data[i]) || (i > 0 && isPart(data[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < size && isPart(data[end])) ++end;
        std::string word(reinterpret_cast<const char *>(data + i), end - i);
        // Repeated words are not added, so they do not use up the limit.
        if (seen.insert(word).second) words.push_back(word);
        i = end;
    }
    return words;
}

void setVerbose(bool on) { gVerbose = on; }

void note(const std::string &what) {
    if (gVerbose) dprintf(gReportFd, "  %s\n", what.c_str());
}

void violated(const std::string &what) {
    // Written straight to the descriptor, because abort need not flush stdio buffers and stderr
    // may be silenced at this point.
    dprintf(gReportFd, "fuzz: %s\n", what.c_str());
    std::abort();
}

} // namespace fuzz
