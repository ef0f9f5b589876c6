// Converter tests, user changes: conversions whose apply phase fails end
// with status 36, print nothing more, and leave the application's folder as
// it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support.h"

namespace {

// The second line of each head names a seed and a version. The application's "k95xx.cdb 1.00" must
// agree with the name and version the original seed is installed under, or the conversion would
// stop at the seed lookup with 20 instead of reaching the apply phase.
const std::string kOriginalHead = "//! orvane seed writer 1.0\n//# k95xx.cdb 1.00\n";
const std::string kNewHead = "//! orvane seed writer 2.0\n//# k95xx.cdb 2.00\n";
const std::string kAppHead = "//! orvane configuration tool 1.0\n//# k95xx.cdb 1.00\n";
const std::string kGbl = "type GBL { global CHIPTYPE :: \"9579\" global MIPS :: 150 }\n";

struct FailureCase {
    const char *name;
    std::string application;  // after the header lines
    std::string originalSeed;
    std::string newSeed;
};

TEST(ChangeFailures, EndTheConversionWith36AndChangeNothing) {
    // LEVEL is the only value that varies: 2 in the application against 1 in its original seed
    // makes a user change to replay.
    auto foo = [&](int value) { return "type FOO { prop Visible :: 1 global LEVEL :: " + std::to_string(value) +
                                       " { prop Visible :: 1 } }\n"; };
    const std::string task = "type TSK { global USETSK :: 1 }\n";
    const std::string heaps = "type MEM { global NOHEAPS :: 0 { prop Set :: .NOHEAPS = $1, \"ok\" } }\n";
    // Each case has one cause. TSK is in all three texts of the first, so only FOO is missing; in
    // the second the application equals its original seed, so the failure comes from the new
    // seed's TSK, not from a user change.
    const FailureCase cases[] = {
        {"a changed module the new seed lacks", kGbl + foo(2) + task, kGbl + foo(1) + task, kGbl + task},
        {"task defaults without a Set property", kGbl + heaps, kGbl + heaps, kGbl + task + heaps},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.install.addOriginalSeed("1.00", "k95xx", kOriginalHead + c.originalSeed);
        w.install.addNewSeed("k95xx", kNewHead + c.newSeed);
        writeFile(w.app, kAppHead + c.application);
        ConversionRun run = runConversion(w.call());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, 36) << run.out;
        const std::string last = "\nApplying changes\n";  // nothing printed after it
        // The min keeps the start at 0 when the output is shorter than the expected ending;
        // otherwise the subtraction would wrap and substr would throw.
        EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), last.size())), last) << run.out;
        // The exact list also rules out a leftover script or tcfopts.dat.
        EXPECT_EQ(w.workFiles(), std::vector<std::string>{"app.cdb"});
        EXPECT_EQ(readFile(w.app), kAppHead + c.application);
    }
}

}  // namespace
