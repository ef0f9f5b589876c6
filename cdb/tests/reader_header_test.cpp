// Reader tests: the version line as CDB_getVersion reads it.
// Each case writes a small file in a private temporary folder; no database
// is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cdb.h"
#include "testutil.h"

namespace {

class ReaderHeader : public ::testing::Test {
protected:
    testutil::ScratchFolder scratch{"cdb-header"};
    const std::string folder = scratch.dir();

    // Opening with "wb" empties the file, so each case replaces the contents of the one before.
    std::string write(const std::string &contents) {
        std::string path = folder + "/h.cdb";
        FILE *file = std::fopen(path.c_str(), "wb");
        std::fwrite(contents.data(), 1, contents.size(), file);
        std::fclose(file);
        return path;
    }

    // The buffer holds 79 characters and the terminator. It is filled with z first, so an empty
    // result has to come from the call and not from the array's old contents.
    std::string versionOf(const std::string &contents, int *status = nullptr) {
        char buffer[80];
        std::fill(std::begin(buffer), std::end(buffer), 'z');
        int result = CDB_getVersion(write(contents).c_str(), buffer);
        if (status) *status = result;
        return buffer;
    }
};

struct HeaderCase {
    const char *what;
    std::string contents;
    std::string text;
};

// The lengths sit on two limits. 78 characters and a line feed make 79 and fit; with 79 characters
// the line feed is dropped. The run of 83 x puts a marker exactly where a reader taking 83
// characters at a time would begin its next piece, and it must not count as a line start.
TEST_F(ReaderHeader, VersionLineTexts) {
    const std::string a79(79, 'a');
    const HeaderCase cases[] = {
        {"plain", "//# demo.cdb 5.00\ntype T { global x }\n", "demo.cdb 5.00\n"},
        {"several blanks after the marker", "//#     demo.cdb 5.00 C64\n", "demo.cdb 5.00 C64\n"},
        {"tab after the marker", "//#\tx 1.0\n", "x 1.0\n"},
        {"no blank after the marker", "//#x 1.0\n", "x 1.0\n"},
        {"marker on a later line", "//! tool 2\ntype T { global x }\n//# late 1.2\n", "late 1.2\n"},
        {"only the first marker line counts", "//# first 1\n//# second 2\n", "first 1\n"},
        {"an empty first marker line still counts", "//#\n//# second 2\n", ""},
        {"carriage returns before the marker", "\r\r//# cr 1.0\n", "cr 1.0\n"},
        {"Windows line end reads as a line feed", "//# crlf 1.0\r\n", "crlf 1.0\n"},
        {"marker not at the line start", " //# indented\n", ""},
        {"marker inside a line", "type T { global x } //# inside\n", ""},
        {"tool line only", "//! tool 2\n", ""},
        {"empty file", "", ""},
        {"last line without a line end", "//# open 3", "open 3"},
        {"78 characters and the line end fit", "//# " + std::string(78, 'a') + "\n",
         std::string(78, 'a') + "\n"},
        {"79 characters leave no room for the line end", "//#" + a79 + "\n", a79},
        {"longer texts are cut to 79", "//# " + std::string(120, 'a') + "\n", a79},
        {"the rest of a long line is skipped", std::string(83, 'x') + "//# hidden\n//# real 1\n", "real 1\n"},
        {"a line of exactly 83 characters is whole", std::string(82, 'x') + "\n//# next 1\n", "next 1\n"},
    };
    for (const HeaderCase &c : cases) {
        // A start value other than 0 and -1 shows that the status was really set.
        int status = -99;
        EXPECT_EQ(versionOf(c.contents, &status), c.text) << c.what;
        EXPECT_EQ(status, 0) << c.what;
    }
}

TEST_F(ReaderHeader, AFileThatCannotBeOpenedGivesMinusOneAndAnEmptyText) {
    char buffer[80] = "garbage";
    EXPECT_EQ(CDB_getVersion((folder + "/missing.cdb").c_str(), buffer), -1);
    EXPECT_STREQ(buffer, "");
    // Refilled because the call before emptied it. On Linux a folder can be opened for reading and
    // only the read fails, so this is a different failure from the missing file.
    std::strcpy(buffer, "garbage");
    EXPECT_EQ(CDB_getVersion(folder.c_str(), buffer), -1);   // a folder
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(CDB_getVersion(nullptr, buffer), -1);
}

TEST_F(ReaderHeader, NeedsNoDatabase) {
    // Read without CDB_init: the version line is read without parsing the file.
    EXPECT_EQ(versionOf("//# free 1.0\nnot a database at all {"), "free 1.0\n");
}

} // namespace
