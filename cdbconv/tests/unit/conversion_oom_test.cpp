// Converter tests: from some allocation on, every allocation of a conversion
// fails (the converter's own and its engine's). Each such conversion ends
// with a status, gives back every block its runtime handed out apart from the
// names the converter remembers until the next call (the application path and
// the script name), and leaves the application database either untouched or
// renamed to its backup beside a finished script; never missing, never beside
// a half-written script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../support.h"
#include "gs.h"
#include "owned_text.h"
#include "paths.h"
#include "script.h"

using namespace cdbconv;

// The engine's switch for failure-injection tests (cdb/src/memory.h): every
// allocation becomes a runtime block of its own, so that each one can fail.
namespace cdb {
void memSetBlockPerAllocation(bool on);
}

namespace {

// The small fixture conversion needs far fewer allocations; the walk stops at
// the first run that met no injected failure.
constexpr long kWalkLimit = 20000;

const std::string kTrailer =
    "// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!\n"
    "\n"
    "if (config.hasReportedError == false) {\n"
    "    prog.gen();\n}\n";

const std::string kEntryOutOfMemory = "Memory allocation failed in UPD_cdbupd2!\n";

bool endsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

size_t gSizeBefore = 0;   // in the child: the runtime's bytes before the call

// The bytes the names the converter keeps between calls take: measured by
// making the same texts again with the converter's own helpers.
size_t rememberedBytes() {
    size_t before = GS_size();
    OwnedText application, script;
    if (*cdbconv::rememberedApplication()) application = cdbconv::copyText(cdbconv::rememberedApplication());
    if (*cdbconv::scriptFileName()) cdbconv::replaceLastThree(cdbconv::lastComponent(cdbconv::rememberedApplication()), script);
    return GS_size() - before;
}

TEST(ConversionOom, AllAllocationsFailFromEachPointOn) {
    const std::set<int> allowed = {0, -2, 21, 23, 25, 26, 35, 36};
    const std::string application = fixture("app.cdb");
    long failAt = 0;
    for (; failAt < kWalkLimit; ++failAt) {
        World w;
        ConversionCall call = w.call();
        call.before = [failAt] {
            cdb::memSetBlockPerAllocation(true);   // every engine allocation can fail too
            gSizeBefore = GS_size();
            GS_failAfter(failAt, -1);
        };
        call.after = [] {
            long injected = GS_failuresInjected();
            GS_failAfter(-1, 0);
            long kept = long(GS_size()) - long(gSizeBefore);
            kept -= long(rememberedBytes());
            std::printf("[injected %ld, %ld bytes kept]", injected, kept);
        };
        ConversionRun run = runConversion(call);
        SCOPED_TRACE("failures from allocation " + std::to_string(failAt) + " on, status " +
                     std::to_string(run.status));
        ASSERT_TRUE(run.finished) << run.out;
        EXPECT_TRUE(allowed.count(run.status)) << run.out;
        EXPECT_TRUE(endsWith(run.out, ", 0 bytes kept]")) << run.out.substr(run.out.rfind('['));

        std::vector<std::string> files = w.workFiles();
        std::vector<std::string> backups;
        for (const std::string &name : files)
            if (name.rfind("app.cdb.", 0) == 0) backups.push_back(name);
        bool appThere = std::find(files.begin(), files.end(), "app.cdb") != files.end();
        bool scriptThere = std::find(files.begin(), files.end(), "app.tcf") != files.end();
        if (appThere) {
            EXPECT_EQ(readFile(w.app), application);
            EXPECT_TRUE(backups.empty());
        } else {
            ASSERT_EQ(backups.size(), 1u) << "the application database is gone";
            EXPECT_EQ(readFile(w.work / backups[0]), application);
            EXPECT_TRUE(scriptThere) << "renamed without a script";
        }
        if (scriptThere) {
            EXPECT_TRUE(endsWith(readFile(w.work / "app.tcf"), kTrailer)) << "half-written script";
        }
        // The entry's own -2 comes after the conversion (building Quarn's
        // command): the script is finished and the backup made by then.
        bool afterTheScript = run.status == -2 && run.out.find(kEntryOutOfMemory) != std::string::npos;
        if (run.status != 0 && !afterTheScript) {
            EXPECT_FALSE(scriptThere) << "a failed conversion left its script";
            EXPECT_TRUE(appThere) << "a failed conversion renamed the application database";
        }
        if (run.out.find("[injected 0,") != std::string::npos) {
            EXPECT_EQ(run.status, 0);
            break;
        }
    }
    EXPECT_LT(failAt, kWalkLimit);
    EXPECT_GT(failAt, 100);   // the walk went through the engine's three loads as well
}

}  // namespace
