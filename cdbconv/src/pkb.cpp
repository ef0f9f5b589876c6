// Converter layer: the chip-support sources beside the application. Writes
// the two files into temporaries (orvfile.h) and puts them in place when the
// conversion commits, keeping a copy of a source the user edited; their
// content comes from UPD_generatePkb. Touches only those two files, their
// temporaries and the copies.
#include "pkb.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "orvfile.h"
#include "problems.h"
#include "record.h"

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

// The two sources, written into temporaries while the application is
// loaded and put in place only when the conversion commits.
std::optional<orvplat::WholeFile> gPkbFiles[2];

// How many numbered names are tried for the copy of a source the user
// edited ("NAME.<stamp>", then "NAME.<stamp>.1", ...).
constexpr int kMaxCopyNames = 100;

// True when the file at `path` holds exactly the text of `temporary`.
bool sameBytes(const std::string &path, const std::string &temporary) {
    constexpr size_t kLimit = size_t(64) << 20;   // chip-support sources are a few kilobytes
    std::string old, fresh;
    return orvplat::ReadWholeFile(path, kLimit, old) == 0 && orvplat::ReadWholeFile(temporary, kLimit, fresh) == 0 &&
           old == fresh;
}

// Keeps the user's `path` as a copy beside it named with the backup's time
// stamp (a hard link, so the bytes stay exactly as they were): 0 or errno,
// with the copy's name in `copy`.
int keepUserCopy(const std::string &path, const char *stamp, std::string &copy) {
    for (int i = 0; i < kMaxCopyNames; i++) {
        OwnedText name;
        if (UPD_stampedName(path.c_str(), stamp, i, name) != 0) return ENOMEM;
        copy = name.get();
        if (int injected = orvplat::FileFaultPoint("link", copy); injected != 0) return injected;
        if (link(path.c_str(), copy.c_str()) == 0) return 0;
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EXDEV && errno != ENOTSUP) return errno;
        // A file system without hard links: a copy of the bytes.
        std::string text;
        if (int error = orvplat::ReadWholeFile(path, size_t(64) << 20, text); error != 0) return error;
        int error = orvplat::WriteWholeFile(copy, text, orvplat::kWriteExclusive);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

}  // namespace

int UPD_writePkbSources(const char *application, const char *configName) {
    UPD_discardPkbSources();
    int dspType = readDspType();

    OwnedText copy = UPD_copyText(application);
    if (!copy) return -2;
    UPD_slashes(copy.get());
    char *slash = std::strrchr(copy.get(), '/');
    const char *fileName = slash != nullptr ? slash + 1 : copy.get();
    OwnedText folder = slash != nullptr ? UPD_copyText(copy.get()) : UPD_copyText("./");
    if (!folder) return -2;
    if (slash != nullptr) folder.get()[slash - copy.get() + 1] = '\0';

    OwnedText paths[2] = {UPD_joinText({folder.get(), configName, "_pkb.c"}),
                          UPD_joinText({folder.get(), configName, "_pkb.h"})};
    if (!paths[0] || !paths[1]) return -2;
    for (int i = 0; i < 2; i++) {
        gPkbFiles[i].emplace(paths[i].get());
        if (int error = gPkbFiles[i]->Open(); error != 0) {
            UPD_problem("Error: can't open %s.\n", paths[i].get());
            UPD_reason(paths[i].get(), error);
            UPD_discardPkbSources();
            return 3;
        }
    }

    TextStream cStream(gPkbFiles[0]->Stream()), hStream(gPkbFiles[1]->Stream());
    PkbGeneration gen;
    gen.c = &cStream;
    gen.h = &hStream;
    gen.fileName = fileName;
    gen.configName = configName;
    gen.dspType = dspType;
    int status = UPD_generatePkb(gen);
    // A write that failed (a full disk) is named with the system's reason,
    // whether the generation or the last flush found it.
    for (int i = 0; i < 2 && (status == 0 || status == 3); i++) {
        if (std::fflush(gPkbFiles[i]->Stream()) == 0 && !std::ferror(gPkbFiles[i]->Stream())) continue;
        UPD_problem("Error: can't write %s.\n", paths[i].get());
        UPD_reason(paths[i].get(), gPkbFiles[i]->WriteError());
        status = 3;
    }
    // A template that failed after something was generated: the sources
    // stay for the user to see, at once, since the conversion ends here.
    if (status == 4 && gen.generated) {
        char stamp[kTimeStampMax + 1];
        UPD_timeStamp(stamp);
        UPD_placePkbSources(stamp);
    }
    // Nothing configured, or a failed conversion: no sources, and whatever
    // stands under their names stays.
    if (!gen.generated || status != 0) UPD_discardPkbSources();
    return status;
}

int UPD_placePkbSources(const char *stamp) {
    int status = 0;
    for (std::optional<orvplat::WholeFile> &file : gPkbFiles) {
        if (!file) continue;
        std::string target = file->Target(), copy;
        struct stat info;
        if (status == 0 && lstat(target.c_str(), &info) == 0 && !sameBytes(target, file->Temporary())) {
            if (int error = keepUserCopy(target, stamp, copy); error != 0) {
                UPD_problem("Error: can't keep a copy of %s.\n", target.c_str());
                UPD_reason(target.c_str(), error);
                status = 3;
            } else {
                UPD_problem("Warning: %s differs from what the conversion generates; your version is saved in %s\n",
                            target.c_str(), copy.c_str());
                UPD_recordPkbUserCopy(copy.c_str());
            }
        }
        if (status == 0) {
            std::fflush(file->Stream());
            if (int error = file->Commit(); error != 0) {
                UPD_problem("Error: can't write %s.\n", target.c_str());
                UPD_reason(target.c_str(), error);
                status = 3;
            } else {
                UPD_recordPkbFile(target.c_str());
            }
        }
        file.reset();
    }
    return status;
}

void UPD_discardPkbSources() {
    for (std::optional<orvplat::WholeFile> &file : gPkbFiles) file.reset();
}
