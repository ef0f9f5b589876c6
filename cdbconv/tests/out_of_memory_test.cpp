// Allocation failures anywhere in a conversion: the converter's own (through
// its private runtime, reached here because this program links the converter's
// objects with their engine and runtime) and the engine's. Each one ends the
// conversion with a status, and before the script is finished it changes
// nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "gs.h"
#include "support.h"

namespace {

// No conversion of the small fixtures needs more allocations than this; the
// sweep stops earlier, at the first run that saw no injected failure.
constexpr long kSweepLimit = 20000;

bool endsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(OutOfMemory, EveryAllocationFailureEndsTheConversionCleanly) {
    const std::string inDriver = "Memory allocation failed in update!\n";
    const std::string inEntry = "Memory allocation failed in UPD_cdbupd2!\n";
    // 35: a GBL value the engine could not compute for lack of memory reads
    // as an error value, so the clock rate is missing.
    const std::set<int> allowed = {-2, 21, 23, 25, 26, 35};
    bool sawDriver = false, sawEntry = false;
    long failAt = 0;
    for (; failAt < kSweepLimit; failAt++) {
        World w;
        ConversionCall call = w.call();
        call.before = [failAt] { GS_failAfter(failAt, 1); };
        call.after = [] { std::printf("[injected %ld]", GS_failuresInjected()); };
        ConversionRun run = runConversion(call);
        SCOPED_TRACE("failure after " + std::to_string(failAt) + " allocations");
        ASSERT_TRUE(run.finished) << run.out;

        if (endsWith(run.out, "[injected 0]")) {
            EXPECT_EQ(run.status, 0) << run.out;
            break;
        }
        std::string out = run.out.substr(0, run.out.rfind("[injected"));
        if (run.status == 0) continue;  // a failure the engine absorbed
        EXPECT_TRUE(allowed.count(run.status)) << run.status << "\n" << out;
        if (run.status == -2) {
            sawDriver |= endsWith(out, inDriver);
            sawEntry |= endsWith(out, inEntry);
            EXPECT_TRUE(endsWith(out, inDriver) || endsWith(out, inEntry)) << out;
        }
        // Until the script is finished (its options file announced), nothing changes.
        if (out.find("tcfopts.dat.\n") == std::string::npos) {
            EXPECT_EQ(w.workFiles(), std::vector<std::string>{"app.cdb"}) << out;
            EXPECT_EQ(readFile(w.app), fixture("app.cdb"));
        }
    }
    EXPECT_LT(failAt, kSweepLimit);
    EXPECT_TRUE(sawDriver);
    EXPECT_TRUE(sawEntry);
}

}  // namespace
