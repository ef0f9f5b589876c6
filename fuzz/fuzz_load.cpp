// Fuzzing target fuzz_load: any bytes given to the reader load, or fail with
// -1 and their messages; never a crash, a hang or memory kept once the
// database is deleted. What loads saves into a text that loads again.
#include <cstdlib>

#include "cdb.h"
#include "support.h"

namespace {

// Pass 4 computes parameters, so a load can run a loop that never ends.
constexpr long kStepLimit = 100000;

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::InputDatabase db;
    fuzz::QuietStreams quiet;
    int status = fuzz::loadBytes(data, size, "fuzz.cdb");
    if (status != 0 && status != -1) fuzz::violated("CDB_load returned " + std::to_string(status));
    fuzz::note("loaded: " + std::to_string(status));
    if (status == 0) saveAndLoadAgain();
    return 0;
}
