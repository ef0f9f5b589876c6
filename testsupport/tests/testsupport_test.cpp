// Test support tests: bounded runs, scratch folders and installations, and
// finding a test's own servers, over /bin/sh and /bin/sleep. Touches only
// the scratch folders and processes it makes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using testutil::Result;
using testutil::RunOptions;

// The script travels as one argument after -c, so no quoting is needed on this side. The shell
// does the splitting and redirecting, and its exit status is what the tests compare.
Result sh(const std::string &script, const RunOptions &options = {}) {
    return testutil::run({"/bin/sh", "-c", script}, options);
}

TEST(Run, GivesStatusOutputAndErrors) {
    // Input is fed to the script's standard input. In the third row the shell kills itself with
    // SIGTERM (15), so the expected status is 128 + 15 = 143, as shells report death by a signal.
    struct Case {
        std::string script, input;
        int status;
        std::string out, err;
    } cases[] = {
        {"echo out; echo err >&2; exit 3", "", 3, "out\n", "err\n"},
        {"cat", "line one\nline two", 0, "line one\nline two", ""},
        {"kill -TERM $$", "", 128 + SIGTERM, "", ""},
        // Output still held by what the program left running is waited for.
        {"(sleep 0.2; echo late) & echo early", "", 0, "early\nlate\n", ""},
    };
    for (const Case &c : cases) {
        RunOptions options;
        options.input = c.input;
        Result r = sh(c.script, options);
        // The script is added to each message because EXPECT goes on after a failure, and the row
        // could not be told otherwise.
        EXPECT_EQ(r.status, c.status) << c.script;
        EXPECT_EQ(r.out, c.out) << c.script;
        EXPECT_EQ(r.err, c.err) << c.script;
        EXPECT_FALSE(r.timedOut) << c.script;
    }
}

TEST(Run, InAFolderWithAChangedEnvironment) {
    testutil::ScratchFolder folder;
    testutil::EnvVar gone("ORV_TEST_GONE", "here");
    RunOptions options;
    options.cwd = folder.dir();
    // An empty value must remove the variable, not set it to "". The test process holds it as
    // "here", and ${ORV_TEST_GONE-unset} prints "unset" only when the variable is absent; an empty
    // one would print nothing.
    options.env = {{"ORV_TEST_SET", "a b"}, {"ORV_TEST_GONE", ""}};
    Result r = sh("pwd; echo \"$ORV_TEST_SET|${ORV_TEST_GONE-unset}\"", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, folder.dir() + "\na b|unset\n");
}

TEST(Run, KillsAProgramThatOverstaysItsWait) {
    RunOptions options;
    options.timeoutMs = 200;
    auto start = std::chrono::steady_clock::now();
    // With exec, sleep takes over the shell's process, so the kill hits the sleeper itself. The
    // echo comes before it, to show that output written before the kill is kept.
    Result r = sh("echo started; exec sleep 30", options);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_EQ(r.out, "started\n");
    // The bound lies between the 200 ms limit and the 30 s sleep, so passing it shows that the
    // wait was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A program of its own group takes what it left running with it.
TEST(Run, OwnGroupEndsWhatTheProgramLeftRunning) {
    testutil::ScratchFolder folder;
    RunOptions options;
    options.ownGroup = true;
    options.timeoutMs = 20000;
    auto start = std::chrono::steady_clock::now();
    // The background sleep inherits standard output and would hold it open for 30 s. Its process
    // id goes to a file, which keeps standard output down to "done".
    Result r = sh("sleep 30 & echo $! > " + folder.path("pid") + "; echo done", options);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "done\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    int left = std::atoi(testutil::readFile(folder.path("pid")).c_str());
    // atoi gives 0 for an empty or unreadable text, and 0 is no process to wait for, so the test
    // stops here.
    ASSERT_GT(left, 0);
    EXPECT_TRUE(testutil::waitGone(left, 5000));
}

TEST(Run, SaysWhenAProgramCannotStart) {
    Result r = testutil::run({"/nonexistent/program"});
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.err.rfind("cannot start: ", 0), 0u) << r.err;
    RunOptions options;
    options.cwd = "/nonexistent/folder";
    // The command true would exit 0, so -1 can only come from the missing folder.
    EXPECT_EQ(sh("true", options).status, -1);
}

TEST(ScratchFolder, IsRealFreshAndGoesWithEverythingInIt) {
    // Declared outside the block so that the path is still known after the folder's destructor has
    // run.
    std::string dir;
    {
        testutil::ScratchFolder folder("probe");
        dir = folder.dir();
        EXPECT_EQ(fs::path(dir).filename().string().rfind(std::string(testutil::kScratchPrefix) + "probe-", 0), 0u);
        EXPECT_EQ(fs::canonical(dir).string(), dir);
        EXPECT_EQ(testutil::readFile(folder.write("a/b/c.txt", "text")), "text");
        folder.link("a/link", "/nonexistent");
        folder.mkdir("closed/inner");
        // The file is written before the modes change. The inner folder is then closed first,
        // since an ordinary user cannot reach it once its parent has mode 0. Removal has to cope
        // with both.
        folder.write("closed/inner/file", "x");
        ::chmod(folder.path("closed/inner").c_str(), 0);
        ::chmod(folder.path("closed").c_str(), 0);
    }
    EXPECT_FALSE(fs::exists(dir));
}

TEST(Scratch, NamesItsRegistryWhileItLives) {
    // A known earlier value lets the last check tell a restored variable from one that was merely
    // removed.
    testutil::EnvVar before("ORVANE_REGISTRY", "/before.db");
    {
        testutil::Scratch scratch;
        EXPECT_EQ(std::getenv("ORVANE_REGISTRY"), scratch.registry());
        EXPECT_EQ(scratch.registry(), scratch.dir() + "/registry.db");
    }
    EXPECT_STREQ(std::getenv("ORVANE_REGISTRY"), "/before.db");
}

TEST(ScratchInstallation, HoldsRealFilesAndLinks) {
    testutil::ScratchInstallation tree;
    testutil::ScratchFolder source;
    std::string from = source.write("program", "bytes");
    std::string copied = tree.copy(from, "a/copy"), placed = tree.place(from, "b/placed");
    std::string linked = tree.link(from, "c/link");
    EXPECT_EQ(tree.root(), tree.scratch / "install");
    EXPECT_EQ(placed, tree.at("b/placed"));
    for (const std::string &file : {copied, placed}) {
        // symlink_status does not follow links, so a link to a regular file would fail here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
        EXPECT_EQ(testutil::readFile(file), "bytes");
    }
    EXPECT_EQ(fs::read_symlink(linked), from);
    // What is at a name is replaced, never written through.
    tree.link(from, "d/over");
    // The name holds a link to the source at this point. Copying through it would leave the link
    // standing, which the next check would catch.
    tree.copy(copied, "d/over");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tree.at("d/over"))));
}

// The processes of a program found by the registry they were started with.
TEST(Servers, FoundByProgramAndRegistry) {
    testutil::ScratchFolder folder;
    const std::string mine = folder.path("mine.db"), other = folder.path("other.db");
    int ours, theirs, otherProgram;
    {
        // Children take their environment at spawn, so the variable needs to be set only while
        // this block starts them. The tail process shares the registry but not the program, and
        // must not be found.
        testutil::EnvVar registry("ORVANE_REGISTRY", mine.c_str());
        ours = testutil::spawn({"/bin/sleep", "30"});
        otherProgram = testutil::spawn({"/usr/bin/tail", "-f", "/dev/null"});
    }
    {
        testutil::EnvVar registry("ORVANE_REGISTRY", other.c_str());
        theirs = testutil::spawn({"/bin/sleep", "30"});
    }
    ASSERT_GT(ours, 0);
    // /bin/sleep may itself be a link, so the search is tried with the given path and with the
    // resolved one.
    std::string sleep = fs::canonical("/bin/sleep").string();
    EXPECT_EQ(testutil::serverPids("/bin/sleep", mine), std::vector<pid_t>{ours});
    EXPECT_EQ(testutil::reapServers("/bin/sleep", mine), 1);
    EXPECT_TRUE(testutil::processGone(ours));
    EXPECT_TRUE(testutil::serverPids(sleep, mine).empty());
    EXPECT_FALSE(testutil::processGone(theirs));
    // These two were not reaped, so the test kills them and then collects them, or they would stay
    // as zombies of the test process.
    for (int pid : {theirs, otherProgram}) {
        ::kill(pid, SIGKILL);
        testutil::waitChild(pid, 5000);
    }
}

}  // namespace
