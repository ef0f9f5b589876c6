// Quarn tests, texts: a legacy application whose comments were typed on
// Windows (Windows-1252 bytes, and UTF-8 after them in one text) converted by
// cdbupd with the real Quarn of the staged installation, and a script
// holding such bytes run by quarn, keep every character: the new database
// holds their UTF-8 form and `cdbtool diff` finds no text changed. The
// installation is this build's install/ (scripts/setup and scripts/test
// stage it), else one staged into a scratch folder. One virtual machine per quarn run.
#include "orvlayout.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qtest;

const int kInstallWait = 300;   // seconds for staging an installation
const int kRunWait = 300;       // seconds for a conversion with its quarn run

const char kFixture[] = "/apps/text/k3387_accents.cdb";
// The fixture's comments as bytes, and as the new database prints them.
const std::string kDaramBytes = "m\xe9moire partag\xe9" "e (\xb5s)";
const std::string kDaramUtf8 = "\"m\xc3\xa9moire partag\xc3\xa9" "e (\xc2\xb5s)\"\n";
const std::string kSaramUtf8 = "\"\xe2\x80\x9clente\xe2\x80\x9d \xe2\x82\xac, d\xc3\xa9j\xc3\xa0 UTF-8\"\n";

class Texts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new testutil::ScratchInstallation("install", "quarn-text");
        install = testutil::stagedInstallation(ORV_LAYOUT_QUARN);
        if (!install.empty() && fs::exists(install + "/" ORV_LAYOUT_BIN "/cdbupd")) return;
        install = tree->root().string();
        staged = tree->stage(kInstallWait);
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    void SetUp() override { ASSERT_EQ(staged, ""); }

    static Result tool(const std::string &name, const std::vector<std::string> &args, const fs::path &cwd) {
        std::vector<std::string> argv = {install + "/bin/" + name};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, cwd, childEnvironment(tree->scratch), kRunWait);
    }
    static std::string get(const fs::path &db, const std::string &what) {
        Result r = tool("cdbtool", {"get", db.string(), what}, db.parent_path());
        return r.status == 0 ? r.out : "(" + r.err + ")";
    }
    // The backup a conversion left beside APP.cdb.
    static std::string backupOf(const fs::path &app) {
        for (const auto &entry : fs::directory_iterator(app.parent_path()))
            if (entry.path().filename().string().rfind(app.filename().string() + ".", 0) == 0)
                return entry.path().string();
        return "";
    }

    static inline testutil::ScratchInstallation *tree;
    static inline std::string install, staged;
};

// The lines of `cdbtool diff` that name a comment.
std::string commentChanges(const std::string &diff) {
    std::string lines;
    size_t start = 0;
    while (start < diff.size()) {
        size_t end = diff.find('\n', start);
        if (end == std::string::npos) end = diff.size();
        std::string line = diff.substr(start, end - start);
        if (line.find(".comment: ") != std::string::npos) lines += line + "\n";
        start = end + 1;
    }
    return lines;
}

TEST_F(Texts, AConversionKeepsWindows1252Characters) {
    fs::path folder = tree->scratch.path() / "cdbupd";
    fs::create_directories(folder);
    fs::path app = folder / "accents.cdb";
    fs::copy_file(std::string(ORV_EXAMPLES) + kFixture, app);
    Result r = tool("cdbupd", {"--root", install, app.string()}, folder);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The script keeps the application's bytes; Quarn reads them as characters.
    EXPECT_NE(readFile(folder / "accents.tcf").find("orvane.DARAM.comment = \"" + kDaramBytes + "\";\n"),
              std::string::npos);
    std::string backup = backupOf(app);
    ASSERT_NE(backup, "");
    EXPECT_EQ(readFile(backup), readFile(std::string(ORV_EXAMPLES) + kFixture));
    EXPECT_EQ(get(app, "DARAM.comment"), kDaramUtf8);
    EXPECT_EQ(get(app, "SARAM.comment"), kSaramUtf8);
    Result diff = tool("cdbtool", {"diff", backup, app.string()}, folder);
    EXPECT_EQ(diff.status, 1) << diff.err;   // the conversion's own changes (heaps, links) differ
    EXPECT_EQ(commentChanges(diff.out), "") << diff.out;
}

// Two scripts alike but for the code of their texts, one written on Windows
// (Windows-1252) and one in UTF-8, make the same database.
TEST_F(Texts, QuarnReadsAWindows1252ScriptAsItsCharacters) {
    fs::path folder = tree->scratch.path() / "quarn";
    fs::create_directories(folder);
    auto script = [](const std::string &comment) {
        return "var params = {};\r\nparams.clockRate = 100;\r\nparams.deviceName = \"3387\";\r\n"
               "utils.loadPlatform(\"kor.platforms.generic\", params);\r\n"
               "orvane.DARAM.comment = \"" + comment + "\";\r\n"
               "prog.gen();\r\n";
    };
    writeFile(folder / "windows.tcf", script(kDaramBytes));
    writeFile(folder / "utf8.tcf", script("m\xc3\xa9moire partag\xc3\xa9" "e (\xc2\xb5s)"));
    for (const char *name : {"windows.tcf", "utf8.tcf"}) {
        Result r = run({install + "/ynktools/quarn", name}, folder, childEnvironment(tree->scratch), kRunWait);
        EXPECT_EQ(r.status, 0) << name << ": " << r.out << r.err;
        EXPECT_EQ(r.err, "") << name;
    }
    EXPECT_EQ(get(folder / "windows.cdb", "DARAM.comment"), kDaramUtf8);
    Result diff = tool("cdbtool", {"diff", "windows.cdb", "utf8.cdb"}, folder);
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
    EXPECT_EQ(diff.out, "");
}

// With no locale at all (env -i, as from cron) quarn reads file names as
// UTF-8: in a folder "w\xc3\xb6rk" user.dir is that folder and the script,
// named relative to it, is found and read.
TEST_F(Texts, QuarnReadsFileNamesAsUtf8WithoutALocale) {
    fs::path folder = tree->scratch.path() / "w\xc3\xb6rk";
    fs::create_directories(folder);
    writeFile(folder / "a.tcf", "print('read', environment['user.dir']);\n");
    std::vector<std::string> argv = {"/usr/bin/env", "-i"};
    for (const auto &[name, value] : childEnvironment(tree->scratch)) argv.push_back(name + "=" + value);
    argv.push_back(install + "/ynktools/quarn");
    argv.push_back("a.tcf");
    Result r = run(argv, folder, {}, kRunWait);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "read " + fs::canonical(folder).string() + "\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
