// Version lines: the split into seed name and version word, and the
// comparison of an application's line with its original seed's.
#include <gtest/gtest.h>

#include <string>

#include "support.h"
#include "version.h"

using namespace cdbconv;

namespace {

TEST(Version, SplitsIntoSeedNameAndVersionWord) {
    struct Case {
        std::string text;
        int status;
        const char *seed;
        const char *word;
    };
    const Case cases[] = {
        {"k95xx.cdb 4.90.270\n", 0, "k95xx", "4.90.270"},
        {"k95xx.cdb   5.10 C95\r\n", 0, "k95xx", "5.10"},
        {"k33ulka7374b.cdb 4.90", 0, "k33ulka7374b", "4.90"},
        {"k95xx.cdb \n", 0, "k95xx", ""},
        {std::string(49, 'k') + ".cdb 1.0", 0, nullptr, "1.0"},
        {std::string(50, 'k') + ".cdb 1.0", 26, nullptr, nullptr},
        {"k95xx.cdb\n", 26, nullptr, nullptr},
        {"k95xxcdb 490\n", 26, nullptr, nullptr},
        {"", 26, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        char seed[kSeedNameSize] = "";
        char word[kVersionWordSize] = "";
        EXPECT_EQ(cdbconv::splitVersion(c.text.c_str(), seed, word), c.status);
        if (c.seed) {
            EXPECT_STREQ(seed, c.seed);
        }
        if (c.word) {
            EXPECT_STREQ(word, c.word);
        }
    }
}

TEST(Version, ComparesLinesUpToTheirFirstLineEnd) {
    struct Case {
        const char *application;
        const char *seed;
        int status;
    };
    const Case cases[] = {
        {"//# k95xx.cdb 4.90\n", "//# k95xx.cdb 4.90\n", 0},
        {"//# k95xx.cdb 4.90\r\n", "//# k95xx.cdb 4.90\n", 0},
        {"//# k95xx.cdb 4.90 C95\n", "//# k95xx.cdb 4.90\n", 27},
        {"//# k95xx.cdb 5.00 C95\n", "//# k95xx.cdb 5.00\n", 28},
        {"//# k95xx.cdb 5.00\n", "//# k95xx.cdb 5.00.1\n", 28},
        {"//# k95xx.cdb 15.00\n", "//# k95xx.cdb 15.0\n", 27},
        {"//# k95xx.cdb 5\n", "//# k95xx.cdb 4\n", 27},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.application);
        Scratch scratch;
        fs::path app = scratch.path() / "app.cdb", seed = scratch.path() / "seed.cdb";
        writeFile(app, std::string(c.application) + "type A { global X :: 1 }\n");
        writeFile(seed, std::string(c.seed) + "type A { global X :: 1 }\n");
        EXPECT_EQ(cdbconv::compareVersions(app.c_str(), seed.c_str()), c.status);
    }
}

}  // namespace
