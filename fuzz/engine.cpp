// Fuzzing: the engine targets' start and their database per input. Calls the
// engine (static, with its own runtime) and nothing else.
#include "engine.h"

#include <string>
#include <vector>

#include "cdb_limits.h"
#include "gs.h"
#include "gt.h"
#include "support.h"

namespace fuzz {
namespace {

size_t gEngineBytes = 0;               // the engine's bytes with no input's database alive
std::vector<void *> gInputDatabases;   // alive, innermost last

} // namespace

int loadBytes(const uint8_t *data, size_t size, const char *name) {
    FILE *stream = openBytes(data, size);
    int status = CDB_load(stream, name);
    if (stream) std::fclose(stream);
    return status;
}

void startEngine(long stepLimit) {
    CDB_init();
    CDB_setStepLimit(stepLimit);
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
    gInputDatabases.pop_back();
    if (!gInputDatabases.empty()) {   // an inner one: the outer is current again
        CDB_setHandle(static_cast<CDB_Handle>(gInputDatabases.back()));
        return;
    }
    GT_set("*=");
    if (GS_size() != gEngineBytes)
        violated("the engine holds " + std::to_string(GS_size()) + " bytes after the database is gone, " +
                 std::to_string(gEngineBytes) + " before it was made");
}

} // namespace fuzz
