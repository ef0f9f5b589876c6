// Converter tests of the PKB generator: shared helpers.
#include "pkb_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "../support.h"
#include "pkb.h"

using namespace cdbconv;

// Puts a database text into the engine, runs the PKB generator on it and reads the written files
// back. PkbDb starts the engine and its destructor shuts it down, so pkbElem look-ups belong
// inside the lifetime of one. pkbGenerate keeps a PkbDb around writePkbSourcesInPlace, then reads
// the folder whatever the status was, so a failed run still shows which files it left.
std::string pkbFixture(const std::string &name) { return fixture("pkb/" + name); }

PkbDb::PkbDb(const std::string &text) {
    CDB_init();
    FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    loaded_ = in != nullptr && CDB_load(in, "fixture") == 0;
    CDB_setDiagLevel(0);  // failing expressions are part of some fixtures
    if (in != nullptr) std::fclose(in);
    EXPECT_TRUE(loaded_) << "the fixture does not load";
}

PkbDb::~PkbDb() { CDB_exit(); }

CDB_Elem pkbElem(const char *name) {
    CDB_Elem elem{};
    EXPECT_EQ(CDB_find(name, nullptr, &elem), 0) << name;
    return elem;
}

PkbCapture::PkbCapture() : file(std::tmpfile()), stream(file) {}

PkbCapture::~PkbCapture() { std::fclose(file); }

std::string PkbCapture::text() {
    std::fflush(file);
    std::rewind(file);
    std::string out;
    // The int keeps a 0xff byte apart from EOF; held in a char, the two could compare equal and
    // cut the text short.
    for (int c; (c = std::fgetc(file)) != EOF;) out += static_cast<char>(c);
    return out;
}

namespace {

void readResult(const fs::path &folder, PkbRun &run) {
    fs::path c = folder / "appcfg_pkb.c", h = folder / "appcfg_pkb.h";
    run.hasC = fs::exists(c);
    run.hasH = fs::exists(h);
    if (run.hasC) run.c = readFile(c);
    if (run.hasH) run.h = readFile(h);
}

}  // namespace

int writePkbSourcesInPlace(const char *application) {
    int status = cdbconv::writePkbSources(application, "appcfg");
    return status != 0 ? status : cdbconv::placePkbSources("Mon_Jan__4_06.00.00_2027");
}

PkbRun pkbGenerate(const std::string &cdbText, const std::string &folder, const std::string &application) {
    PkbRun run;
    bool relative = application.find('/') == std::string::npos && application.find('\\') == std::string::npos;
    if (!relative) {
        PkbDb db(cdbText);
        run.status = writePkbSourcesInPlace((folder + "/" + application).c_str());
    } else {
        // The current directory changes for good: only in a child.
        int status = runInChild([&] {
            if (chdir(folder.c_str()) != 0) return 255;
            PkbDb db(cdbText);
            return writePkbSourcesInPlace(application.c_str()) & 0xff;
        });
        // Only the low eight bits come back from the child. The signed char restores the sign: a
        // status of -1 leaves the lambda as 255 and reads as -1 again, which is also what a failed
        // chdir gives.
        run.status = static_cast<signed char>(status);
    }
    readResult(folder, run);
    return run;
}
