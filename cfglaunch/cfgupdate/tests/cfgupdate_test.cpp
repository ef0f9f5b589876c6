// cfgupdate tests: the command line, --check, an update run from a copy in
// a scratch installation (messages on standard error when there is no
// message log, also after the converter silenced the process's own), and
// an update with the program of a staged installation when there is one.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "orvlayout.h"
#include "scratch_install.h"

namespace {

constexpr const char kUsage[] = "usage: cfgupdate [--check] [--report FILE] APPLICATION.cdb\n";

class CfgUpdate : public ::testing::Test {
protected:
    ScratchInstall install;
    EnvVar tmpdir{"TMPDIR", install.scratch.path().c_str()};
};

TEST_F(CfgUpdate, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;   // the whole text, or its start for --help
    };
    const Case cases[] = {
        {{"--help"}, 0, kUsage, ""},
        {{"--version"}, 0, "cfgupdate (Orvane host tools) ", ""},
        {{}, 2, "", std::string("cfgupdate: name exactly one application database\n") + kUsage},
        {{"a.cdb", "b.cdb"}, 2, "", std::string("cfgupdate: name exactly one application database\n") + kUsage},
        {{"--bogus", "a.cdb"}, 2, "", std::string("cfgupdate: unknown option --bogus\n") + kUsage},
        {{""}, 2, "", std::string("cfgupdate: the application database name is empty\n") + kUsage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        testutil::Result result = install.cfgupdate(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(result.err, c.status == 0 ? "" : c.err);
    }
}

TEST_F(CfgUpdate, CheckTellsWhetherAnUpdateIsRequired) {
    std::string legacy = install.app("k95xx_blinky.cdb");
    std::string current = install.app("current.cdb", readFile(install.seeds / "k95xx.cdb"));
    EXPECT_EQ(install.cfgupdate({"--check", legacy}).out, "update required\n");
    testutil::Result upToDate = install.cfgupdate({"--check", current});
    EXPECT_EQ(upToDate.status, 0);
    EXPECT_EQ(upToDate.out, "up to date\n");
    // A relative path, from the application's folder.
    testutil::Result relative = run({"/usr/bin/env", "-C", install.apps.string(),
                                     (install.bin / "cfgupdate").string(), "--check", "k95xx_blinky.cdb"},
                                    "", 60000);
    EXPECT_EQ(relative.out, "update required\n") << relative.err;
    // Without a message log, the message goes to standard error.
    EnvVar noLog("ORVANE_UI_LOG", nullptr);
    std::string missing = (install.apps / "missing.cdb").string();
    testutil::Result failed = install.cfgupdate({"--check", missing});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "Config\tnone\tError retrieving version in file " + missing + ": Failed to open file.\n");
    // A relative path is named as it was given.
    testutil::Result relativeMissing = run({"/usr/bin/env", "-C", install.apps.string(),
                                            (install.bin / "cfgupdate").string(), "--check", "missing.cdb"},
                                           "", 60000);
    EXPECT_EQ(relativeMissing.err, "Config\tnone\tError retrieving version in file missing.cdb: Failed to open file.\n");
    EXPECT_TRUE(fs::exists(install.apps / "k95xx_blinky.cdb"));
}

TEST_F(CfgUpdate, SucceedsOnlyWithANewDatabaseAndSaysWhenQuarnLeftNone) {
    UiLog log;
    std::string app = install.app("k95xx_blinky.cdb");
    const std::string original = readFile(app);
    std::string tcf = (install.apps / "k95xx_blinky.tcf").string();
    // The test Quarn writes nothing: a failure, said on standard error, and
    // the application is back under its own name without a script.
    testutil::Result failed = install.cfgupdate({app});
    EXPECT_EQ(failed.status, 1);
    const std::string note =
        "cfgupdate: Quarn wrote no new " + app + " that loads; the application is back under its own name\n";
    ASSERT_GE(failed.err.size(), note.size());
    EXPECT_EQ(failed.err.substr(failed.err.size() - note.size()), note);
    EXPECT_EQ(failed.out.find("cfgupdate:"), std::string::npos) << "nothing of it on standard output";
    EXPECT_EQ(readFile(app), original);
    EXPECT_FALSE(fs::exists(tcf));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "Config\terror\tQuarn wrote no new " + app + ".");

    // With a new database the update succeeds, and is up to date afterwards.
    std::string seed = (install.seeds / "k95xx.cdb").string();
    EnvVar writes("ORVANE_TEST_QUARN_WRITES", seed.c_str());
    testutil::Result result = install.cfgupdate({app});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(tcf));
    EXPECT_EQ(readFile(app), readFile(seed));
    testutil::Result again = install.cfgupdate({app});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "up to date\n");

    // A relative path from the application's folder: the converter writes
    // beside it.
    install.app("k95xx_plain.cdb");
    testutil::Result relative = run({"/usr/bin/env", "-C", install.apps.string(),
                                     (install.bin / "cfgupdate").string(), "k95xx_plain.cdb"},
                                    "", 60000);
    EXPECT_EQ(relative.status, 0) << relative.err;
    EXPECT_TRUE(fs::exists(install.apps / "k95xx_plain.tcf"));
}

TEST_F(CfgUpdate, AFailedConversionIsReportedOnStandardError) {
    EnvVar noLog("ORVANE_UI_LOG", nullptr);
    std::string app = install.app("k95xx_blinky.cdb");
    writeFile(install.apps / "k95xx_blinky.tcf", "// a script of the user's\n");
    testutil::Result result = install.cfgupdate({app});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Config\terror\tTCF file already exists\\n" +
                              (install.apps / "k95xx_blinky.tcf").string() + " exists already\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(install.apps / "k95xx_blinky.tcf"), "// a script of the user's\n");
}

// SIGTERM or SIGHUP to cfgupdate, or Ctrl-C (SIGINT to its process group),
// while Quarn runs: Quarn is ended, the application is back under its own
// name with its modules, nothing of the update is left, and the exit status
// is 128 + the signal. The next update then runs whole.
TEST_F(CfgUpdate, AnInterruptedUpdatePutsTheApplicationBack) {
    UiLog log;
    const struct {
        const char *what;
        int sig;
        bool group;
    } cases[] = {
        {"SIGTERM to cfgupdate", SIGTERM, false},
        {"SIGHUP to cfgupdate", SIGHUP, false},
        {"SIGINT to its process group", SIGINT, true},
    };
    const std::string original = readFile(kExamples / "apps/xmods/k95xx_filtered.cdb");
    const fs::path pidFile = install.scratch.path() / "quarn.pid";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &entry : fs::directory_iterator(install.apps)) fs::remove_all(entry.path());
        std::string app = install.app("xmods/k95xx_filtered.cdb");
        fs::remove(pidFile);
        int pid, status;
        {
            EnvVar wait("ORVANE_TEST_QUARN_WAIT", pidFile.c_str());
            // A session of its own, with the signals' default handling (a test
            // runner may ignore SIGHUP).
            pid = testutil::spawn({"/usr/bin/setsid", "/usr/bin/env", "--default-signal=INT,TERM,HUP",
                                   (install.bin / "cfgupdate").string(), app});
            ASSERT_GT(pid, 0);
            for (int i = 0; i < 2000 && !fs::exists(pidFile); i++) usleep(10000);
            ASSERT_TRUE(fs::exists(pidFile)) << "Quarn did not start";
            int quarn = std::stoi(readFile(pidFile));
            ::kill(c.group ? -pid : pid, c.sig);
            status = testutil::waitChild(pid, 20000);
            EXPECT_EQ(status, 128 + c.sig);
            for (int i = 0; i < 500 && !testutil::processGone(quarn); i++) usleep(10000);
            EXPECT_TRUE(testutil::processGone(quarn)) << "Quarn was ended";
            if (!testutil::processGone(quarn)) ::kill(quarn, SIGKILL);
        }
        EXPECT_EQ(readFile(app), original);
        for (const auto &entry : fs::directory_iterator(install.apps)) {
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "k95xx_filtered.cdb" || name == "tcfopts.dat") << "left over: " << name;
        }
        std::string seed = (install.seeds / "k95xx.cdb").string();
        EnvVar writes("ORVANE_TEST_QUARN_WRITES", seed.c_str());
        testutil::Result next = install.cfgupdate({app});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_NE(readFile(app).find("ACME_FIR"), std::string::npos) << "the modules are back";
    }
}

// The staged program.
constexpr const char kStagedCfgUpdate[] = ORV_LAYOUT_BIN "/cfgupdate";

// An update of a copy of a sample application with the staged
// installation's cfgupdate, its messages in a log of its own.
class CfgUpdateStaged : public ::testing::Test {
protected:
    void SetUp() override {
        if (root.empty()) GTEST_SKIP() << testutil::notStaged(kStagedCfgUpdate);
    }
    testutil::Result update(const std::string &sample, const std::string &name) {
        app = scratch / name;
        fs::copy_file(kExamples / sample, app);
        return run({(root / "bin/cfgupdate").string(), app.string()}, "", 120000);
    }
    const fs::path root = testutil::stagedInstallation(kStagedCfgUpdate);
    Scratch scratch;
    UiLog log;
    fs::path app;
};

// What the user finds after the update: the new database on the current
// seed with the application's changes in it (a removed segment gone, a new
// one with its values, moved references, new objects), the script that made
// it, and the original database kept whole under its backup name.
TEST_F(CfgUpdateStaged, ConvertsASampleApplication) {
    testutil::Result result = update("apps/k95xx_blinky.cdb", "k95xx_blinky.cdb");
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(log.lines().empty()) << readFile(log.path());
    const std::string cdbtool = (root / "bin/cdbtool").string();
    auto tool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), cdbtool);
        testutil::Result r = run(args, "", 60000);
        return r.status == 0 ? r.out : "(exit " + std::to_string(r.status) + ": " + r.err + ")";
    };
    const std::string db = app.string();
    EXPECT_EQ(tool({"version", db}), "k95xx.cdb 5.20.4\n");
    EXPECT_EQ(tool({"version", db}),
              tool({"version", (root / "packages/kor/orvane/config/cdb/k95xx.cdb").string()}));
    EXPECT_EQ(tool({"instances", db, "MEM"}), "MEM_NULL\nFLASHA\nH0SARAM\nL0SARAM\nM0SARAM\nEXTRAM\n");
    EXPECT_EQ(tool({"get", db, "EXTRAM.len"}), "65536\n");
    EXPECT_EQ(tool({"get", db, "MEM.MALLOCSEG"}), "EXTRAM\n");
    EXPECT_EQ(tool({"get", db, "TSK_idle.stackSize"}), "384\n");
    EXPECT_EQ(tool({"get", db, "tskBlink.priority"}), "3\n");
    EXPECT_EQ(tool({"instances", db, "SEM"}), "semButton\n");

    std::string script = readFile(scratch / "k95xx_blinky.tcf");
    EXPECT_NE(script.find("orvane.EXTRAM = orvane.MEM.create(\"EXTRAM\");\n"), std::string::npos) << script;
    EXPECT_NE(script.find("orvane.L1SARAM.destroy();\n"), std::string::npos) << script;
    std::vector<std::string> backups;
    for (const auto &entry : fs::directory_iterator(scratch.path()))
        if (entry.path().filename().string().rfind("k95xx_blinky.cdb.", 0) == 0) backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readFile(backups[0]), readFile(kExamples / "apps/k95xx_blinky.cdb"));
    EXPECT_NE(result.out.find("Saving original " + db + " in " + backups[0] + "\n"), std::string::npos)
        << result.out;
}

// Comments typed on Windows (Windows-1252 bytes, and UTF-8 after them in one
// text) come through the update as the same characters, in UTF-8.
TEST_F(CfgUpdateStaged, KeepsWindows1252Characters) {
    testutil::Result result = update("apps/text/k3387_accents.cdb", "accents.cdb");
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::string cdbtool = (root / "bin/cdbtool").string();
    auto get = [&](const std::string &what) { return run({cdbtool, "get", app.string(), what}, "", 60000).out; };
    EXPECT_EQ(get("DARAM.comment"), "\"m\xc3\xa9moire partag\xc3\xa9" "e (\xc2\xb5s)\"\n");
    EXPECT_EQ(get("SARAM.comment"), "\"\xe2\x80\x9clente\xe2\x80\x9d \xe2\x82\xac, d\xc3\xa9j\xc3\xa0 UTF-8\"\n");
    std::string backup;
    for (const auto &entry : fs::directory_iterator(scratch.path()))
        if (entry.path().filename().string().rfind("accents.cdb.", 0) == 0) backup = entry.path().string();
    ASSERT_NE(backup, "");
    testutil::Result diff = run({cdbtool, "diff", backup, app.string()}, "", 60000);
    EXPECT_EQ(diff.out.find(".comment: "), std::string::npos) << diff.out;
    EXPECT_TRUE(log.lines().empty()) << readFile(log.path());
}

}  // namespace
