// The converter's engine is its own: a database loaded through libcdb.so stays
// current and unchanged while a conversion loads three databases of its own,
// and the shipped library exports nothing but its entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "cdb.h"
#include "cdbconv.h"
#include "support.h"

namespace {

int readValue(CDB_Value &value) {
    CDB_Elem module, field;
    if (CDB_find("ONLYHERE", nullptr, &module) != 0) return 1;
    if (CDB_find("VALUE", &module, &field) != 0) return 2;
    return CDB_get(&module, &field, &value) == 0 ? 0 : 3;
}

TEST(TwoEngines, ConversionLeavesTheCallersDatabaseAlone) {
    World w;
    fs::path first = w.scratch.path() / "first.cdb";
    writeFile(first, fixture("first.cdb"));

    const ConversionCall call = w.call();
    int outcome = runInChild([&] {
        CDB_init();
        if (CDB_namedLoad(first.c_str()) != 0) return 10;
        CDB_Value before;
        if (readValue(before) != 0 || before.tag != CDB_TAG_INTEGER || before.ival != 42) return 11;

        // The conversion runs in this very process, on the converter's engine.
        std::string input = call.input, application = call.application, seed = call.seed;
        if (std::freopen("/dev/null", "w", stdout) == nullptr) return 12;
        if (UPD_cdbupd2(input.data(), application.data(), seed.data()) != 0) return 13;

        CDB_Value after;
        if (readValue(after) != 0 || after.tag != CDB_TAG_INTEGER || after.ival != 42) return 14;
        CDB_Elem gbl;
        if (CDB_find("GBL", nullptr, &gbl) != -5) return 15;  // the seeds never became ours
        CDB_Elem keep;
        if (CDB_find("KEEP", nullptr, &keep) != 0) return 16;
        CDB_exit();
        return 0;
    });
    EXPECT_EQ(outcome, 0);
}

TEST(TwoEngines, LibraryExportsOnlyTheEntryPoints) {
    std::string command = std::string("nm -D --defined-only ") + CDBCONV_LIBRARY;
    std::FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) names.insert(name);
    }
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(names, (std::set<std::string>{"UPD_cdbupd2", "UPD_recordConversions", "UPD_conversionRecord"}));
}

}  // namespace
