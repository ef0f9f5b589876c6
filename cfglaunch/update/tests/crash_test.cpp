// cfgupdate stopped at every file operation in turn (the file module's fault
// injection: killed, failing as on a full disk, interrupted by SIGTERM), on
// an application with two extension modules, with a Quarn that saves the
// new database through cdbtool. After each stop the application is under
// its own name, completely updated (its modules back, the backup holding
// the original bytes), or, after a SIGKILL between Quarn and the modules'
// return, recorded in the journal for the next run; nothing partial stands
// under a final name; nothing is in $TMPDIR. The next run then succeeds,
// never "up to date" without the modules, and leaves no working copy.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <sstream>

#include "scratch_install.h"

namespace {

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The application folder's entries, dot files among them.
std::vector<std::string> entries(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CfgUpdateCrash : public ::testing::Test {
protected:
    // One run of cfgupdate, with the fault "N ACTION" (none for "").
    testutil::Result update(const std::string &fault) {
        fs::remove(faultLog);
        EnvVar faults("ORVANE_FILE_FAULT", fault.empty() ? nullptr : fault.c_str());
        return install.cfgupdate({app});
    }
    // A run stopped by the fault, in a session of its own: a Quarn that
    // outlives a killed cfgupdate is waited for too (up to 20 s).
    void stoppedUpdate(const std::string &fault) {
        fs::remove(faultLog);
        EnvVar faults("ORVANE_FILE_FAULT", fault.c_str());
        int pid = testutil::spawn({"/usr/bin/setsid", (install.bin / "cfgupdate").string(), app});
        ASSERT_GT(pid, 0);
        EXPECT_GE(testutil::waitChild(pid, 60000), 0) << "cfgupdate ended";
        for (int i = 0; i < 2000 && ::kill(-pid, 0) == 0; i++) usleep(10000);
    }
    // A fresh copy of the application, alone in its folder.
    void fresh() {
        for (const std::string &name : entries(install.apps)) fs::remove_all(install.apps / name);
        install.app("xmods/k95xx_filtered.cdb");
    }

    ScratchInstall install;
    UiLog log;
    fs::path temp = install.scratch / "tmp";
    fs::path faultLog = install.scratch / "faults.log";
    std::string seed = (install.seeds / "k95xx.cdb").string();
    std::string app = (install.apps / "k95xx_filtered.cdb").string();
    std::string original = readFile(kExamples / "apps/xmods/k95xx_filtered.cdb");
    EnvVar tmpdir{"TMPDIR", temp.c_str()};
    EnvVar writes{"ORVANE_TEST_QUARN_WRITES", seed.c_str()};
    EnvVar cdbtool{"ORVANE_TEST_QUARN_CDBTOOL", UPDATE_CDBTOOL};
    EnvVar faultLogVar{"ORVANE_FILE_FAULT_LOG", faultLog.c_str()};
};

TEST_F(CfgUpdateCrash, EveryFileOperationStoppedInTurn) {
    fs::create_directories(temp);
    // A whole update: what it leaves is the reference.
    fresh();
    testutil::Result clean = update("");
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::vector<std::string> operations = linesOf(readFile(faultLog));
    const std::string updated = readFile(app);
    const std::string script = readFile(install.apps / "k95xx_filtered.tcf");
    ASSERT_NE(updated.find("ACME_FIR"), std::string::npos) << "the modules are back";
    ASSERT_GT(operations.size(), 20u);
    // What Quarn writes before the modules go back.
    fs::path saved = install.scratch / "quarn-wrote.cdb";
    ASSERT_EQ(run({UPDATE_CDBTOOL, "save", seed, saved.string()}).status, 0);
    const std::string quarnWrote = readFile(saved);

    int stops = 0;
    for (const char *action : {"kill", "fail", "term"}) {
        for (size_t n = 1; n <= operations.size(); n++) {
            SCOPED_TRACE(std::string(action) + " at #" + std::to_string(n) + ": " + operations[n - 1]);
            stops++;
            fresh();
            stoppedUpdate(std::to_string(n) + " " + action);

            // Right after the stop.
            bool journal = false, converted = fs::exists(app) && readFile(app) == updated;
            int backups = 0;
            for (const std::string &name : entries(install.apps)) {
                fs::path path = install.apps / name;
                if (name == "k95xx_filtered.cdb") {
                    // Quarn's own database stands there only until the modules
                    // are back: after a SIGKILL then, the journal records it.
                    bool quarns = std::string(action) == "kill" && readFile(path) == quarnWrote;
                    EXPECT_TRUE(converted || quarns || readFile(path) == original) << "the application is whole";
                } else if (name.rfind("k95xx_filtered.cdb.", 0) == 0) {
                    backups++;
                    EXPECT_EQ(readFile(path), original) << name;
                } else if (name == "k95xx_filtered.tcf") {
                    EXPECT_EQ(readFile(path), script) << "no partial script";
                } else if (name == ".k95xx_filtered.cdb.conversion") {
                    journal = true;
                } else if (name[0] == '.') {
                    bool removalFailed = std::string(action) == "fail" &&
                                         operations[n - 1].find(" remove ") != std::string::npos;
                    EXPECT_TRUE(std::string(action) == "kill" || removalFailed) << "temporary " << name;
                } else {
                    EXPECT_TRUE(name == "tcfopts.dat" || name.find("_pkb.") != std::string::npos) << name;
                }
            }
            bool ownName = fs::exists(app) && readFile(app) == original;
            EXPECT_TRUE(ownName || (converted && backups == 1) || (std::string(action) == "kill" && journal))
                << "neither under its own name nor updated nor recorded";
            EXPECT_TRUE(entries(temp).empty()) << "nothing in $TMPDIR";

            // The next run finishes the work.
            testutil::Result next = update("");
            EXPECT_EQ(next.status, 0) << next.err;
            // Up to date only when it is: with the modules back.
            EXPECT_EQ(readFile(app), updated);
            backups = 0;
            for (const std::string &name : entries(install.apps)) {
                EXPECT_NE(name[0], '.') << "left over: " << name;
                if (name.rfind("k95xx_filtered.cdb.", 0) == 0) {
                    backups++;
                    EXPECT_EQ(readFile(install.apps / name), original) << name;
                }
            }
            EXPECT_EQ(backups, 1);
            EXPECT_TRUE(entries(temp).empty()) << "nothing in $TMPDIR";
        }
    }
    std::printf("%d stops at %zu operations\n", stops, operations.size());
}

}  // namespace
