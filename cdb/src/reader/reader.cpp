// Reader layer: one load from reset to the loaded flag (see reader.h).
// Runs the scanner and the parser over the stream, then the passes; frees
// what they held whatever way the parse ends.
#include "reader.h"

#include <cstring>

#include "eval.h"
#include "gs.h"
#include "parser.h"
#include "passes.h"
#include "scanner.h"

namespace cdb {
namespace {

// Large files hold a name (an instance, a string) every 140 to 190 bytes;
// the name table is made ready for one per this many bytes of the input. A
// slot costs 16 bytes; growing the table instead moves every entry again.
constexpr long kBytesPerName = 128;

// The bytes left in a stream that can tell (a file, a text in memory), or 0;
// the stream's position is as it was.
long bytesLeft(FILE *stream) {
    long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0) return 0;
    return end > here ? end - here : 0;
}

// A load runs property scripts (pass 4), and a script's change hook may call
// back into the host; a load started from there would reset the database
// under the running one, so it is refused.
bool gLoading = false;

const char kNoMemoryForLoad[] = "can't reset database; out of memory";

// The name messages use, kept in the database so that tokens may refer to it
// after the caller's text is gone.
const char *keepFileName(const char *name) {
    size_t length = std::strlen(name);
    auto *copy = static_cast<char *>(dbAlloc(length + 1));
    if (!copy) return name;
    std::memcpy(copy, name, length + 1);
    return copy;
}

void parseStream(ReaderState *rs) {
    if (!scanOpen(rs)) {
        reportBare(rs, kInputFailedMessage);
        return;
    }
    bool parsed = parseDatabase(rs);
    scanClose(rs);
    if (!parsed && !rs->db->loadError) reportSyntax(rs, "parse error");
}

} // namespace

bool readerBusy() { return gLoading || evalBusy(); }

int readerLoad(Db *db, FILE *stream, const char *name) {
    // A missing stream changes nothing; neither does a load asked for while a
    // load or a script runs (a host callback), which would pull the database
    // from under it: the database stays loaded as it was.
    if (!db || !stream || readerBusy()) return -1;
    db->loaded = 0;
    if (!name) name = "";
    struct LoadingMark {
        LoadingMark() { gLoading = true; }
        ~LoadingMark() { gLoading = false; }
    } loading;
    int result = -1;
    bool ready = dbReset(db);
    if (!ready && db->outOfMemory) {
        // Not even empty tables could be made: no token can be read.
        std::fprintf(stderr, "%s\n", kNoMemoryForLoad);
        db->loadError = 1;
    }
    if (ready) {
        db->loadError = 0;
        db->fileName = keepFileName(name);
        namesReserve(size_t(bytesLeft(stream) / kBytesPerName));
        ReaderState rs;
        rs.db = db;
        rs.input = stream;
        rs.fileName = db->fileName;
        parseStream(&rs);
        if (!db->loadError && runBuildPasses(&rs)) {
            db->loaded = 1;
            result = 0;
        }
    }
    return result;
}

} // namespace cdb
