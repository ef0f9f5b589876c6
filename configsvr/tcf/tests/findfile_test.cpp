// Script shell host: the file search every needed file goes through.
#include "tcf_internal.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace {

using tcftest::captured;
using tcftest::ScratchFolder;

// Checks tcf::findFile against real files in two scratch folders, once for the path it returns and
// once for the trace lines it writes. The folders share some names, and one name is a folder in a
// but a file in b, so the path found shows which candidate was taken. Capturing starts after the
// set-up and stops before TCF_exit.
class FindFile : public ::testing::Test {
protected:
    void SetUp() override {
        TCF_init();
        a = scratch.mkdir("a");
        b = scratch.mkdir("b");
        scratch.write("b/only-in-b.txt", "b");
        scratch.write("a/both.txt", "a");
        scratch.write("b/both.txt", "b");
        scratch.mkdir("a/dir-in-a.txt");  // a folder where a file is looked for
        scratch.write("b/dir-in-a.txt", "b");
        tcftest::captureTraces("TC=01");
    }
    void TearDown() override {
        tcftest::stopCapturing();
        TCF_exit();
    }
    ScratchFolder scratch;
    std::string a, b;
};

TEST_F(FindFile, Cases) {
    const char *dirs[] = {a.c_str(), b.c_str(), nullptr};
    std::string absolute = scratch / "b/both.txt";
    std::string folder = scratch / "a";
    // Each row is one search; a null result is compared as "", so misses and hits share one check.
    struct Case {
        std::string name;
        const char *const *dirs;
        std::string found;  // "" for nothing
    } cases[] = {
        {"both.txt", dirs, a + "/both.txt"},              // the first folder wins
        {"only-in-b.txt", dirs, b + "/only-in-b.txt"},
        {"dir-in-a.txt", dirs, b + "/dir-in-a.txt"},      // a folder is not a file
        {absolute, dirs, absolute},                       // absolute: used as it is
        {absolute, nullptr, absolute},
        {folder, dirs, ""},                               // an absolute folder is not a file
        {"missing.txt", dirs, ""},
        {"both.txt", nullptr, ""},                        // no folders, nothing found
        {"", dirs, ""},
        {"../b/only-in-b.txt", dirs, a + "/../b/only-in-b.txt"},  // the name is appended unchanged
    };
    for (const Case &c : cases) {
        const char *found = tcf::findFile(c.name.c_str(), c.dirs);
        // The result is copied at once, before the next search overwrites the static buffer.
        EXPECT_EQ(found ? std::string(found) : std::string(), c.found) << c.name;
    }
}

TEST_F(FindFile, TracesEveryCandidate) {
    const char *dirs[] = {a.c_str(), b.c_str(), nullptr};
    // The first trace line holds the address of dirs, which differs from run to run, so the
    // expected text is formatted here.
    char head[256];
    std::snprintf(head, sizeof head, "TC - 0: findFile(%s, 0x%lx)\n", "only-in-b.txt",
                  reinterpret_cast<unsigned long>(dirs));
    tcf::findFile("only-in-b.txt", dirs);
    // Compares the whole capture, so an extra line or a changed order fails too.
    EXPECT_EQ(captured(), std::string(head) +
                              "TC - 0:     testing " + a + "/only-in-b.txt ...\n"
                              "TC - 0:     testing " + b + "/only-in-b.txt ...\n"
                              "TC - 0:     found " + b + "/only-in-b.txt\n");

    // Emptied between searches so that lines of an earlier one cannot satisfy the next check.
    captured().clear();
    std::string absolute = scratch / "b/both.txt";
    tcf::findFile(absolute.c_str(), dirs);
    EXPECT_NE(captured().find("TC - 0: found " + absolute + "\n"), std::string::npos) << captured();

    captured().clear();
    // With a single folder, the "not found" line must directly follow the only candidate tested.
    const char *one[] = {a.c_str(), nullptr};
    tcf::findFile("missing.txt", one);
    EXPECT_NE(captured().find("TC - 0:     testing " + a + "/missing.txt ...\n"
                              "TC - 0:     file 'missing.txt' not found.\n"),
              std::string::npos)
        << captured();
}

}  // namespace
