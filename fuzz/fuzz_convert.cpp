// Fuzzing target fuzz_convert: the bytes are an application database,
// converted against the sample installation's seeds in a scratch folder with
// a Quarn stand-in that exits at once. Whatever the bytes, UPD_cdbupd2
// returns one of its statuses, and the application database is either
// untouched or renamed to its backup beside a finished script; a failure
// leaves no script. The converter keeps its record of every call: it is
// JSON whatever the bytes, with the call's status. The converter's change of
// directory is undone after each call, and standard error is given back to
// the fuzzer.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "cdbconv.h"
#include "cdbconv_status.h"
#include "gt.h"
#include "engine.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

const std::string kTrailer =
    "// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!\n"
    "\n"
    "if (config.hasReportedError == false) {\n"
    "    prog.gen();\n}\n";

// Statuses that come after the script is finished: it stays, and so may the backup.
const std::set<int> kAfterTheScript = {UPD_OK, UPD_TCFOPTS_NOT_WRITTEN, UPD_QUARN_NOT_STARTED};

fs::path gScratch, gWork, gApp, gScript;
std::string gSeedArg;
int gStartFolder = -1;

std::string readFile(const fs::path &path) { return fuzz::readFile(path.string()); }
void writeFile(const fs::path &path, const std::string &text) { fuzz::writeFile(path.string(), text); }

bool endsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// root/packages -> the sample installation's packages; root/ynktools/quarn
// a script that exits 0; work/ for the application.
void makeInstallation() {
    gScratch = fs::canonical(fuzz::scratchFolder("convert"));   // removed at exit and on a finding
    fs::path root = gScratch / "install";
    fs::create_directories(root / "ynktools");
    fs::create_symlink(fs::path(ORV_EXAMPLES) / "install/packages", root / "packages");
    writeFile(root / "ynktools/quarn", "#!/bin/sh\nexit 0\n");
    fs::permissions(root / "ynktools/quarn", fs::perms::owner_all);
    gWork = gScratch / "work";
    gApp = gWork / "app.cdb";
    gScript = gWork / "app.tcf";
    gSeedArg = (root / "packages/kor/orvane/config/cdb/").string();
}

void clearWork() {
    std::error_code ignored;
    fs::remove_all(gWork, ignored);
    fs::create_directories(gWork);
}

// The promises about the work folder after a conversion of `input`.
void checkWorkFolder(int status, const std::string &input) {
    std::string why = " (status " + std::to_string(status) + ")";
    std::vector<fs::path> backups;
    for (const auto &entry : fs::directory_iterator(gWork))
        if (entry.path().filename().string().rfind("app.cdb.", 0) == 0) backups.push_back(entry.path());
    bool appThere = fs::exists(gApp), scriptThere = fs::exists(gScript);
    if (appThere) {
        if (readFile(gApp) != input) fuzz::violated("the application database changed in place" + why);
        if (!backups.empty()) fuzz::violated("a backup was made but the application database stayed" + why);
    } else {
        if (backups.size() != 1) fuzz::violated("the application database is gone without one backup" + why);
        if (readFile(backups[0]) != input) fuzz::violated("the backup differs from the application database" + why);
        if (!scriptThere) fuzz::violated("the application database was renamed but no script is there" + why);
    }
    if (scriptThere && !endsWith(readFile(gScript), kTrailer)) fuzz::violated("a half-written script was left" + why);
    if (!kAfterTheScript.count(status)) {
        if (scriptThere) fuzz::violated("a failed conversion left its script" + why);
        if (!appThere) fuzz::violated("a failed conversion renamed the application database" + why);
    }
    if (status == UPD_OK && !scriptThere) fuzz::violated("a conversion succeeded without a script");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::keepReportsVisible();
    gStartFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    makeInstallation();
    UPD_recordConversions(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    clearWork();
    std::string input(reinterpret_cast<const char *>(data), size);
    writeFile(gApp, input);
    std::string inputArg = gApp.string(), applicationArg = gApp.string(), seedArg = gSeedArg;
    int status;
    {
        fuzz::QuietStreams quiet;
        status = UPD_cdbupd2(inputArg.data(), applicationArg.data(), seedArg.data());
    }
    if (gStartFolder >= 0 && fchdir(gStartFolder) != 0) fuzz::violated("cannot return to the start folder");
    GT_set("*=");   // a GBL.TRACE value may have switched the converter's engine traces on
    if (!UPD_isStatus(status)) fuzz::violated("UPD_cdbupd2 returned " + std::to_string(status));
    checkWorkFolder(status, input);
    const char *record = UPD_conversionRecord();
    if (record == nullptr) fuzz::violated("no record of the conversion");
    nlohmann::json parsed = nlohmann::json::parse(record, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) fuzz::violated("the record is no JSON object");
    if (parsed["status"] != status) fuzz::violated("the record's status is not the call's");
    fuzz::note("status " + std::to_string(status) + (fs::exists(gScript) ? ", script written" : ""));
    return 0;
}
