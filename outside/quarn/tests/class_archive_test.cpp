// Quarn tests: how the virtual machine starts. The class archive of a tools
// folder (quarn.jsa): written by --write-class-archive, used by the runs
// after it, and never in the way of a run when it is cut short or was
// written for another folder, in scratch tools folders laid out as an
// installation's ynktools, made of links into the build tree's; and the
// start-up options, which give way to the script's -D options. Each run
// starts one virtual machine.
#include "support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qtest;

const int kWait = 120;   // seconds a quarn run may take before the test fails

const char kScript[] =
    "utils.loadPlatform(\"kor.platforms.generic\", { deviceName: \"9579\" });\n"
    "orvane.EXTRA = orvane.MEM.create(\"EXTRA\");\n"
    "orvane.EXTRA.len = 0x100;\n"
    "print(orvane.GBL.CHIPTYPE, orvane.EXTRA.len, orvane.MEM.instances().length);\n";
const char kOutput[] = "9579 256 7\n";

// An installation's ynktools in the scratch folder, with its own copy of
// quarn (which works from the folder it lies in).
fs::path makeTools(const ScratchFolder &scratch, const std::string &name) {
    fs::path root = scratch / name, tools = root / "ynktools";
    fs::path tree = QUARN_TREE;
    fs::create_directories(tools);
    for (const char *entry : {"quarnini.tcf", "configlib.tci", "jre", "packages"})
        fs::create_symlink(fs::canonical(tree / "ynktools" / entry), tools / entry);
    fs::create_symlink(fs::canonical(tree / "packages"), root / "packages");
    fs::copy_file(QUARN_PROGRAM, tools / "quarn");
    return tools;
}

Result quarnIn(const fs::path &tools, const ScratchFolder &scratch, std::vector<std::string> args,
               std::map<std::string, std::string> env = {}) {
    args.insert(args.begin(), (tools / "quarn").string());
    std::map<std::string, std::string> environment = childEnvironment(scratch);
    environment.insert(env.begin(), env.end());
    return run(args, scratch.path(), environment, kWait);
}

// Whether the machine took its classes from a class archive of the folder
// (its log, which the host hands to standard error).
bool fromArchive(const Result &r) {
    return r.err.find("config.Shell source: shared objects file (top)") != std::string::npos;
}

TEST(QuarnClassArchive, WrittenUsedAndNeverInTheWay) {
    ScratchFolder scratch;
    writeFile(scratch / "s.tcf", kScript);
    fs::path tools = makeTools(scratch, "one");
    const std::map<std::string, std::string> logClasses = {{"JAVA_TOOL_OPTIONS", "-Xlog:class+load"}};

    Result plain = quarnIn(tools, scratch, {"s.tcf"}, logClasses);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(fromArchive(plain));

    Result written = quarnIn(tools, scratch, {"--write-class-archive", "s.tcf"});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, kOutput);
    EXPECT_EQ(written.err, "");
    ASSERT_TRUE(fs::is_regular_file(tools / "quarn.jsa"));
    ASSERT_TRUE(fs::is_regular_file(tools / "quarn.jsa.stamp"));
    for (const auto &entry : fs::directory_iterator(tools))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();

    Result used = quarnIn(tools, scratch, {"s.tcf"}, logClasses);
    EXPECT_EQ(used.status, 0) << used.err;
    EXPECT_TRUE(fromArchive(used)) << used.err.substr(0, 2000);
    Result same = quarnIn(tools, scratch, {"s.tcf"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, kOutput);
    EXPECT_EQ(same.err, "");

    // Written for another folder (another class path): the machine refuses
    // it and says nothing.
    fs::path other = makeTools(scratch, "two");
    fs::copy_file(tools / "quarn.jsa", other / "quarn.jsa");
    fs::copy_file(tools / "quarn.jsa.stamp", other / "quarn.jsa.stamp");
    fs::last_write_time(other / "quarn.jsa", fs::last_write_time(tools / "quarn.jsa"));
    Result moved = quarnIn(other, scratch, {"s.tcf"});
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.out, kOutput);
    EXPECT_EQ(moved.err, "");

    // Cut short after it was written (the machine would fail on it): not used.
    std::string archive = readFile(tools / "quarn.jsa");
    fs::permissions(tools / "quarn.jsa", fs::perms::owner_write, fs::perm_options::add);
    writeFile(tools / "quarn.jsa", archive.substr(0, archive.size() / 2));
    Result cut = quarnIn(tools, scratch, {"s.tcf"});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out, kOutput);
    EXPECT_EQ(cut.err, "");
}

// A script that fails writes no archive and leaves the one there alone.
TEST(QuarnClassArchive, AFailedRunKeepsTheArchive) {
    ScratchFolder scratch;
    fs::path tools = makeTools(scratch, "one");
    writeFile(tools / "quarn.jsa", "an earlier archive");
    writeFile(scratch / "bad.tcf", "orvane.NOSUCH.len = 1;\n");
    Result r = quarnIn(tools, scratch, {"--write-class-archive", "bad.tcf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "bad.tcf, line 1: orvane.NOSUCH: no platform is loaded (utils.loadPlatform comes first)\n");
    EXPECT_EQ(readFile(tools / "quarn.jsa"), "an earlier archive");
    EXPECT_FALSE(fs::exists(tools / "quarn.jsa.stamp"));
    for (const auto &entry : fs::directory_iterator(tools))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
}

// The machine's own view of the start-up options: the first compiler tier
// only, half of the memory for the heap, the build tree's archive; 52 -D
// options leave no room for them, and the run goes on without.
TEST(QuarnStartup, OptionsGiveWayToTheScripts) {
    ScratchFolder scratch;
    writeFile(scratch / "opt.tcf",
              "var bean = java.lang.management.ManagementFactory.getPlatformMXBean("
              "Packages.com.sun.management.HotSpotDiagnosticMXBean);\n"
              "print(bean.getVMOption('TieredStopAtLevel').getValue(), bean.getVMOption('MaxRAMPercentage').getValue(),\n"
              "      bean.getVMOption('SharedArchiveFile').getValue() != '');\n");
    Result r = run({QUARN_PROGRAM, "opt.tcf"}, scratch.path(), childEnvironment(scratch), kWait);
    EXPECT_EQ(r.status, 0) << r.err;
#ifdef QUARN_BUILD_ARCHIVE
    EXPECT_EQ(r.out, "1 50.0 true\n");
#else
    EXPECT_EQ(r.out, "1 50.0 false\n");   // the sanitizer build writes no archive
#endif
    std::vector<std::string> args = {QUARN_PROGRAM};
    for (int i = 1; i <= 52; i++) args.push_back("-Dx" + std::to_string(i) + "=1");
    args.push_back("opt.tcf");
    Result full = run(args, scratch.path(), childEnvironment(scratch), kWait);
    EXPECT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(full.out, "4 25.0 false\n");
}

}  // namespace
