// cfgsh end to end: the program against a registered server of a scratch
// installation (and of the staged installation, when the build has one).
// Asserts what cfgsh prints and its exit statuses; usage errors start no
// server at all. Every server started is reaped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orvlayout.h"
#include "server_support.h"

namespace {

using testutil::Result;
using testutil::ScratchFolder;
using svrtest::ScratchInstall;

constexpr const char kUsage[] = "usage: cfgsh [-C DIR] [--args TEXT] [-e COMMAND]... [FILE | -]\n"
                                "Try 'cfgsh --help' for more information.\n";

Result Cfgsh(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.begin(), CFGSH);
    return testutil::run(args, input);
}

TEST(CfgshUsage, RefusesBadCommandLinesWithoutAServer) {
    ScratchFolder scratch;
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"-C"}, "-C needs a value"},
        {{"--args"}, "--args needs a value"},
        {{"-e"}, "-e needs a value"},
        {{"-C", ""}, "-C needs a folder"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--args", "a", "--args=b"}, "--args given twice"},
        {{"-C", "a", "-C", "b"}, "-C given twice"},
        {{"--time-limit"}, "--time-limit needs a value"},
        {{"--time-limit", "soon"}, "--time-limit takes a number of seconds, 0 or more (0: no limit), not 'soon'"},
        {{"--time-limit=-1"}, "--time-limit takes a number of seconds, 0 or more (0: no limit), not '-1'"},
        {{"--time-limit", "1", "--time-limit=2"}, "--time-limit given twice"},
        {{"one.tcf", "two.tcf"}, "name at most one FILE"},
        {{""}, "the FILE name is empty"},
        {{scratch / "missing.tcf"}, scratch.path("missing.tcf") + ": No such file or directory"},
        {{scratch.dir()}, scratch.dir() + ": is a folder"},
    };
    for (const Case &c : cases) {
        Result r = Cfgsh(c.args);
        EXPECT_EQ(r.status, 2) << c.problem;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "cfgsh: " + c.problem + "\n" + kUsage);
    }
    Result r = Cfgsh({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("cfgsh (Orvane host tools) ", 0), 0u) << r.out;
    r = Cfgsh({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: cfgsh [-C DIR] [--args TEXT] [-e COMMAND]... [FILE | -]\n", 0), 0u);
    EXPECT_NE(r.out.find("Exit status: 0 every call succeeded"), std::string::npos);
    EXPECT_NE(r.out.find("  --time-limit SECONDS\n"), std::string::npos);
    EXPECT_NE(r.out.find("Environment: ORVANE_COM_CALL_TIMEOUT_MS bounds one call"), std::string::npos);
    EXPECT_NE(r.out.find("so \"-f setup.tcf a b\" is the one file\n                name \"setup.tcf a b\""),
              std::string::npos)
        << r.out;
}

TEST(Cfgsh, SaysWhenTheServerIsNotRegistered) {
    testutil::Scratch emptyRegistry;
    Result r = Cfgsh({"-e", "print(1)"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cfgsh: OrvaneConfigOutOfProc: CoCreateInstance failed: 0x80040154 (the class is not "
                     "registered; OrvaneConfigSvrOutOfProc -RegServer registers it)\n");
}

TEST(Cfgsh, SaysWhatIsWrongWithABrokenRegistry) {
    ScratchFolder scratch;
    const std::string garbage = scratch.write("garbage.db", std::string(5000, 'g'));
    const std::string folder = scratch / "folder.db";
    std::filesystem::create_directory(folder);
    struct Case {
        std::string file, problem;
    } cases[] = {
        {garbage, "not a registry database"},
        {folder, "the registry file cannot be opened"},
    };
    for (const Case &c : cases) {
        ::setenv("ORVANE_REGISTRY", c.file.c_str(), 1);
        Result r = Cfgsh({"-e", "print(1)"});
        EXPECT_EQ(r.status, 3) << c.file;
        EXPECT_EQ(r.err, "cfgsh: OrvaneConfigOutOfProc: CoCreateInstance failed: 0x80040150 (the registry cannot "
                         "be read: " + c.file + ": " + c.problem + ")\n");
    }
    ::unsetenv("ORVANE_REGISTRY");
}

TEST(Cfgsh, CreateFailsForAFolderThatIsNotThere) {
    ScratchInstall install;
    std::string missing = install.root() + "/no-such-folder";
    Result r = Cfgsh({"-C", missing, "-e", "print(1)"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cfgsh: " + missing + ": Create failed: 0xA0000506 (the folder does not exist, or the "
                     "script host (Java) cannot be created)\n");
}

TEST(Cfgsh, RunsCommandsThenFileLinesAndGoesOnAfterAFailure) {
    ScratchInstall install;
    ScratchFolder work("cfgsh-work");
    std::string file = work.write("lines.tcf",
                                  "var n = 6;\n"
                                  "print(n * 7)\r\n"
                                  "nosuch()\n"
                                  "print('after')\n"
                                  "function f() {\n"
                                  "  return 'multi'; }\n"
                                  "print(f(), new java.io.File('/proc/self/cwd').getCanonicalPath())\n");
    Result r = Cfgsh({"-C", work.dir(), "--args", "-e environment['WHO']='a b'", "-e",
                         "print(environment['WHO'])", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "a b\n42\nafter\nmulti " + std::filesystem::canonical(work.dir()).string() + "\n");
    EXPECT_EQ(r.err, "cfgsh: " + file + ":3: Process failed: 0xA0000510 (shell status 3: the command threw an "
                     "error)\ninput, line 4: ReferenceError: \"nosuch\" is not defined.\n");
}

TEST(Cfgsh, ReadsStandardInputAndEndsWell) {
    ScratchInstall install;
    Result r = Cfgsh({"-"}, "print(1 + 1)\n\nprint('x'.repeat(3000).length)\r\nprint('last')");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2\n3000\nlast\n");
    EXPECT_EQ(r.err, "");
}

// A runaway line is stopped at the shell's own time limit; the next line
// runs in the same shell.
TEST(Cfgsh, ATimeLimitStopsARunawayLineAndTheRunGoesOn) {
    ScratchInstall install;
    Result r = Cfgsh({"--time-limit", "1", "-e", "var n = 0; while (true) { n++; }", "-e", "print(n > 0)"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "true\n");
    EXPECT_EQ(r.err, "cfgsh: -e #1: Process failed: 0xA0000510 (shell status 3: the command threw an error)\n"
                     "input, line 1: Error: the script ran longer than the time limit of 1 s (config.timeLimit)\n");
}

// A statement still unfinished when the input ends is an error, from a
// file, from standard input and after the -e commands; a start argument
// that fails ends the run with status 3, its report shown.
TEST(Cfgsh, AnUnfinishedStatementOrAFailedStartArgumentIsAnError) {
    ScratchInstall install;
    ScratchFolder work("cfgsh-work");
    std::string file = work.write("open.tcf", "print(1)\nfunction setup() {\n  print(2)\n");
    Result r = Cfgsh({"-C", work.dir(), file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.err, "cfgsh: " + file + ": end of input: Process failed: 0xA0000509 (shell status 2: the command "
                     "does not compile)\ninput, line 2: unexpected end of input: function setup() {\n");

    r = Cfgsh({"-"}, "print(\nprint(2)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cfgsh: <stdin>: end of input: Process failed: 0xA0000509 (shell status 2: the command does "
                     "not compile)\ninput, line 1: unexpected end of input: print(\n");

    r = Cfgsh({"-C", work.dir(), "--args", "-f nosuch.tcf", "-e", "print(1)"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cfgsh: --args -f nosuch.tcf: Start failed: 0xA0000507 (the shell cannot be started, or a "
                     "start argument (-f, -e) failed)\nnosuch.tcf: can't read file\n");
}

// Without a Java virtual machine in the installation, registering and
// every Create say what is missing and where it was looked for.
TEST(Cfgsh, AnInstallationWithoutJavaSaysSo) {
    ScratchInstall install(/*withJre=*/false);
    const std::string tools = std::filesystem::canonical(install.root()).string() + "/ynktools";
    const std::string why = "no Java virtual machine was found: looked for jre/lib/client/libjvm.so, "
                            "jre/lib/server/libjvm.so, jre/lib/amd64/server/libjvm.so in " +
                            tools + " and " + tools + "/packages/ynk/shelf/java";
    Result reg = testutil::run({install.server(), "-RegServer"});
    EXPECT_EQ(reg.status, 0);
    EXPECT_EQ(reg.err, "OrvaneConfigSvrOutOfProc: -RegServer: registered, but no script can run: " + why + "\n");
    ScratchFolder work("cfgsh-work");
    Result r = Cfgsh({"-C", work.dir(), "-e", "print(1)"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "OrvaneConfigSvrOutOfProc: Create: " + why + "\ncfgsh: " + work.dir() +
                         ": Create failed: 0xA0000506 (the folder does not exist, or the script host (Java) cannot "
                         "be created)\n");
}

// A script that ends the virtual machine ends the server with it: the
// client hears that the server is gone, and the server prints nothing.
TEST(Cfgsh, AServerEndedByItsScriptIsGoneQuietly) {
    ScratchInstall install;
    Result r = Cfgsh({"-e", "java.lang.System.exit(3)", "-e", "print(1)"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cfgsh: -e #1: Process failed: 0x80010108 (the server is gone)\n");
}

// The staged installation of this build, when it has been staged: its
// server registered in a scratch registry for each test, cfgsh from there.
class StagedInstallation : public ::testing::Test {
protected:
    static constexpr const char kServer[] = ORV_LAYOUT_VELL_BIN "/OrvaneConfigSvrOutOfProc";
    const std::string root = testutil::stagedInstallation(kServer);
    const std::string server = root + "/" + kServer;
    const std::string cfgsh = root + "/" ORV_LAYOUT_BIN "/cfgsh";
    testutil::Scratch scratch;

    void SetUp() override {
        if (root.empty()) GTEST_SKIP() << testutil::notStaged(kServer);
        ASSERT_EQ(testutil::run({server, "-RegServer"}).status, 0);
        registered = true;
    }
    void TearDown() override {
        if (!registered) return;
        EXPECT_EQ(testutil::run({server, "-UnregServer"}).status, 0);
        // Other tests may run servers of the same installation at the same
        // time: only this test's own (its scratch registry) are reaped.
        testutil::reapServers(server, scratch.registry());
    }
    bool registered = false;
};

// The server and cfgsh from there, reading a seed through config.CDBFile.
TEST_F(StagedInstallation, ServesThroughCfgsh) {
    Result r = testutil::run({cfgsh, "-C", root + "/packages/kor/orvane/config/cdb", "-e",
                       "var db = Packages.config.CDBFile.open('k95xx.cdb')", "-e",
                       "print(db.get('GBL', null, 'CHIPTYPE'), db.instances('MEM').length > 0)"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\"9579\" true\n");
}

// A script written on Windows (Windows-1252 bytes) keeps its characters
// through the server, whether cfgsh sends its lines (Process) or the shell
// reads the file itself (-f): both write the same database, holding the
// text in UTF-8.
TEST_F(StagedInstallation, KeepsWindows1252Characters) {
    ScratchFolder work("cfgsh-text");
    const std::string script = "var params = {};\r\n"
                               "params.deviceName = \"3387\"; params.clockRate = 100;\r\n"
                               "utils.loadPlatform(\"kor.platforms.generic\", params);\r\n"
                               "orvane.DARAM.comment = \"m\xe9moire partag\xe9" "e (\xb5s) \x80\";\r\n"
                               "print(orvane.DARAM.comment, orvane.DARAM.comment.length);\r\n"
                               "prog.gen();\r\n";
    const std::string printed = "m\xc3\xa9moire partag\xc3\xa9" "e (\xc2\xb5s) \xe2\x82\xac 23\n";
    std::string lines = work.write("lines.tcf", script), whole = work.write("whole.tcf", script);
    auto named = [](const std::string &file) { return "environment['config.scriptName']='" + file + "'"; };
    Result r = testutil::run({cfgsh, "-C", work.dir(), "-e", named(lines), lines}, "", 60000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, printed);
    r = testutil::run({cfgsh, "-C", work.dir(), "--args", "-e " + named(whole) + " -f " + whole}, "", 60000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, printed);
    const std::string cdbtool = root + "/bin/cdbtool";
    EXPECT_EQ(testutil::run({cdbtool, "get", work / "lines.cdb", "DARAM.comment"}).out,
              "\"m\xc3\xa9moire partag\xc3\xa9" "e (\xc2\xb5s) \xe2\x82\xac\"\n");
    Result diff = testutil::run({cdbtool, "diff", work / "lines.cdb", work / "whole.cdb"});
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
}

// A server started with no locale at all (env -i, as from cron) reads file
// names as UTF-8: its folder "w\xc3\xb6rk" is user.dir as it is, and -f
// finds a file there by a relative name.
TEST_F(StagedInstallation, ReadsFileNamesAsUtf8WithoutALocale) {
    ScratchFolder parent("cfgsh-locale");
    std::string folder = parent / "w\xc3\xb6rk";
    std::filesystem::create_directory(folder);
    testutil::writeFile(folder + "/a.tcf", "print('read', environment['user.dir']);\n");
    std::vector<std::string> argv = {"/usr/bin/env", "-i", "ORVANE_REGISTRY=" + scratch.registry()};
    if (const char *asan = std::getenv("ASAN_OPTIONS")) argv.push_back(std::string("ASAN_OPTIONS=") + asan);
    for (const std::string &arg : {cfgsh, std::string("-C"), folder, std::string("--args"), std::string("-f a.tcf"),
                                   std::string("-e"), std::string("print(new java.io.File('a.tcf').isFile())")})
        argv.push_back(arg);
    Result r = testutil::run(argv, "", 60000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "read " + std::filesystem::canonical(folder).string() + "\ntrue\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
