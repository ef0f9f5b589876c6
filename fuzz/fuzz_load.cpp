// Fuzzing target fuzz_load: any bytes given to the reader as a file load, or
// fail with -1 and their messages; never a crash, a hang or memory kept once
// the database is deleted. The header lines read back as texts that fit their
// buffer, and what loads saves into a text that loads again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cdb.h"
#include "engine.h"
#include "support.h"

namespace {

// Pass 4 computes parameters, so a load can run a loop that never ends.
constexpr long kStepLimit = 100000;

constexpr size_t kVersionBuffer = 80;   // what CDB_getVersion may fill
constexpr size_t kGuardBytes = 16;      // checked to stay untouched behind it

std::string gFilePath;   // a file in memory that holds the input
int gFile = -1;

void makeInputFile() {
    gFile = memfd_create("fuzz.cdb", MFD_CLOEXEC);
    if (gFile < 0) fuzz::violated("no file in memory for the input");
    gFilePath = "/proc/self/fd/" + std::to_string(gFile);
}

void writeInputFile(const uint8_t *data, size_t size) {
    if (ftruncate(gFile, 0) != 0) fuzz::violated("the input file cannot be emptied");
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(gFile, data + done, size - done, off_t(done));
        if (n <= 0) fuzz::violated("the input file cannot be written");
        done += size_t(n);
    }
}

// The version line's text ends inside the buffer and nothing is written past it.
void readVersion() {
    char buffer[kVersionBuffer + kGuardBytes];
    std::memset(buffer, 0x5a, sizeof buffer);
    if (CDB_getVersion(gFilePath.c_str(), buffer) != 0) fuzz::violated("an existing file's version cannot be read");
    if (!std::memchr(buffer, '\0', kVersionBuffer)) fuzz::violated("the version text does not end in its buffer");
    for (size_t i = kVersionBuffer; i < sizeof buffer; ++i)
        if (buffer[i] != 0x5a) fuzz::violated("CDB_getVersion wrote past its 80 bytes");
}

// Saves the current database and loads the text into a database of its own.
void saveAndLoadAgain() {
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    if (!out) return;
    int saved = CDB_save(out);
    std::fclose(out);
    if (saved != 0) fuzz::violated("a loaded database does not save (" + std::to_string(saved) + ")");
    int status;
    {
        fuzz::InputDatabase again;
        status = fuzz::loadBytes(reinterpret_cast<uint8_t *>(text), length, "saved.cdb");
    }
    std::free(text);
    if (status != 0) fuzz::violated("the saved text of a loaded database does not load");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::keepReportsVisible();
    fuzz::startEngine(kStepLimit);
    makeInputFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::InputDatabase db;
    fuzz::QuietStreams quiet;
    writeInputFile(data, size);
    readVersion();
    int status = CDB_namedLoad(gFilePath.c_str());
    if (status != 0 && status != -1) fuzz::violated("CDB_namedLoad returned " + std::to_string(status));
    fuzz::note("loaded: " + std::to_string(status));
    if (status == 0) saveAndLoadAgain();
    return 0;
}
