// Converter layer: the chip-support sources beside the application. Opens,
// closes and, when nothing was configured, deletes the two files; their
// content comes from UPD_generatePkb. Touches only those two files.
#include "pkb.h"

#include <cstdio>
#include <cstring>

#include "cdb.h"
#include "owned_text.h"
#include "paths.h"
#include "pkb_generate.h"
#include "pkb_props.h"
#include "text_stream.h"

namespace {

constexpr int kDefaultDspType = 89;  // the processor assumed when GBL.DSPTYPE cannot be read

int readDspType() {
    CDB_Value value{};
    if (UPD_pkbReadGlobal("GBL", "DSPTYPE", value) && value.tag == CDB_TAG_INTEGER) return value.ival;
    return kDefaultDspType;
}

// One source file: its path and, while open, its stream.
struct PkbFile {
    OwnedText path;
    FILE *file = nullptr;

    // Closes the file: false when the last of its text did not reach it.
    bool close() {
        bool closed = file == nullptr || std::fclose(file) == 0;
        file = nullptr;
        return closed;
    }
    ~PkbFile() { close(); }
};

}  // namespace

int UPD_writePkbSources(const char *application, const char *configName) {
    int dspType = readDspType();

    OwnedText copy = UPD_copyText(application);
    if (!copy) return -2;
    UPD_slashes(copy.get());
    char *slash = std::strrchr(copy.get(), '/');
    const char *fileName = slash != nullptr ? slash + 1 : copy.get();
    OwnedText folder = slash != nullptr ? UPD_copyText(copy.get()) : UPD_copyText("./");
    if (!folder) return -2;
    if (slash != nullptr) folder.get()[slash - copy.get() + 1] = '\0';

    PkbFile c, h;
    c.path = UPD_joinText({folder.get(), configName, "_pkb.c"});
    h.path = UPD_joinText({folder.get(), configName, "_pkb.h"});
    if (!c.path || !h.path) return -2;
    c.file = std::fopen(c.path.get(), "wb");
    if (c.file == nullptr) return 3;
    h.file = std::fopen(h.path.get(), "wb");
    if (h.file == nullptr) {
        c.close();
        std::remove(c.path.get());  // nothing is generated into a lone C file
        return 3;
    }

    TextStream cStream(c.file), hStream(h.file);
    PkbGeneration gen;
    gen.c = &cStream;
    gen.h = &hStream;
    gen.fileName = fileName;
    gen.configName = configName;
    gen.dspType = dspType;
    int status = UPD_generatePkb(gen);
    bool closed = c.close();
    closed = h.close() && closed;
    if (status == 0 && !closed) status = 3;
    if (!gen.generated || status == -2) {
        std::remove(c.path.get());
        std::remove(h.path.get());
    }
    return status;
}
