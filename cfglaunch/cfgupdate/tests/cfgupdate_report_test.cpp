// cfgupdate --report (Update::WriteReport): the report of an update of an
// application with extension modules, checked against the script, the
// modules in the new database and cdbtool diff of the backup and the new
// database; the report of an update that fails after the conversion and of
// one that never starts; the command line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "scratch_install.h"

namespace {

using Json = nlohmann::ordered_json;

// A newline at the end adds no empty last entry, and an empty text gives an empty vector. Line n
// of a file, counted from 1, is at index n - 1.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// `install` has to stay the first member: members are initialised in the order they are declared,
// and `tmpdir`, `seed` and `report` take their paths from it.
class CfgUpdateReport : public ::testing::Test {
protected:
    ScratchInstall install;
    EnvVar tmpdir{"TMPDIR", install.scratch.path().c_str()};
    UiLog log;
    std::string seed = (install.seeds / "k95xx.cdb").string();
    fs::path report = install.scratch.path() / "update.json";

    // Runs the program with --report and returns the parsed report. A wrong exit status is
    // recorded but does not stop the test, so the report's fields are still compared. A missing or
    // broken report makes the parse throw, which fails the test. Each call uses the same report
    // file, so the JSON has to be that of the latest run.
    Json update(const std::string &app, int status) {
        testutil::Result result = install.cfgupdate({"--report", report.string(), app});
        EXPECT_EQ(result.status, status) << result.err;
        return Json::parse(readFile(report));
    }
};

TEST_F(CfgUpdateReport, AnUpdateWithExtensionModules) {
    std::string app = install.app("xmods/k95xx_filtered.cdb");
    // Read before the update, because afterwards the same path holds the new database.
    const std::string original = readFile(app);
    EnvVar writes("ORVANE_TEST_QUARN_WRITES", seed.c_str());
    EnvVar saves("ORVANE_TEST_QUARN_CDBTOOL", UPDATE_CDBTOOL);
    Json j = update(app, 0);

    EXPECT_EQ(j["tool"], "cfgupdate");
    EXPECT_EQ(j["application"], app);
    EXPECT_EQ(j["succeeded"], true);
    EXPECT_EQ(j["status"], 0);
    EXPECT_EQ(j["updateStatus"], 0);
    EXPECT_EQ(j["failure"], nullptr);
    EXPECT_EQ(j["headline"], "k95xx_filtered.cdb was converted to the 5.20.4 seed: 1 change written, 1 dropped, "
                             "0 warnings; the new database loads");
    Json modules = Json::array({"ACME_FIR", "ZED_LINK"});
    // Arrays compare by position, and ordered_json objects by key order too, so "removed" must
    // come before "restored" and the modules must keep their order.
    EXPECT_EQ(j["extensionModules"], (Json{{"removed", modules}, {"restored", modules}}));
    for (const Json &module : modules)
        EXPECT_NE(readFile(app).find("type " + module.get<std::string>()), std::string::npos) << module;
    EXPECT_EQ(j["newDatabase"], (Json{{"path", app}, {"written", true}, {"loads", true}}));
    // The converter read the copy without the modules; the backup is the
    // application as it was, modules and all.
    EXPECT_NE(j["converter"]["input"], app);
    // Stops the test here, since taking a string from a null value would throw on the next line.
    ASSERT_TRUE(j["backup"].is_string());
    EXPECT_EQ(readFile(j["backup"].get<std::string>()), original);

    std::vector<std::string> script = linesOf(readFile(j["script"].get<std::string>()));
    for (const Json &c : j["changes"]) {
        // A dropped change put no statement into the script, so there is no line to compare.
        if (c["outcome"] == "dropped") continue;
        long line = c["line"];
        ASSERT_LE(line, static_cast<long>(script.size())) << c;
        EXPECT_EQ(script[line - 1], c["statement"]) << c;
    }

    // The differences are cdbtool diff's of the backup and the new database.
    testutil::Result diff = run({UPDATE_CDBTOOL, "diff", j["backup"].get<std::string>(), app});
    std::vector<std::string> expected = linesOf(diff.out);
    // Equal sizes are needed before the loop, which uses one index for both lists.
    ASSERT_EQ(j["differences"].size(), expected.size()) << diff.out;
    for (size_t i = 0; i < expected.size(); i++) {
        const Json &d = j["differences"][i];
        // Rebuilds the text line of the diff from the report's fields. With "only" null the entry
        // differs on both sides and reads "what: before -> after"; otherwise it exists on one side
        // and reads "only in PATH: what", with the backup's path for "backup" and the
        // application's for the other side.
        std::string line = d["only"].is_null() ? d["what"].get<std::string>() + ": " + d["before"].get<std::string>() +
                                                     " -> " + d["after"].get<std::string>()
                           : "only in " + (d["only"] == "backup" ? j["backup"].get<std::string>() : app) + ": " +
                                 d["what"].get<std::string>();
        EXPECT_EQ(line, expected[i]);
    }
    EXPECT_EQ(j["summary"]["differences"], expected.size());
}

// Quarn leaves no database: the conversion succeeded, the update did not;
// the report says what the update said, and that the modules did not come
// back.
TEST_F(CfgUpdateReport, AnUpdateWhoseQuarnWritesNothing) {
    std::string app = install.app("xmods/k95xx_filtered.cdb");
    // ORVANE_TEST_QUARN_WRITES is not set here, so the test Quarn leaves no database and the
    // program exits with 1.
    Json j = update(app, 1);
    EXPECT_EQ(j["succeeded"], false);
    // "status" stays 0 because the conversion itself went through; the failure after it shows only
    // in "updateStatus".
    EXPECT_EQ(j["status"], 0);
    EXPECT_EQ(j["updateStatus"], 5);
    ASSERT_EQ(log.lines().size(), 2u);
    // A log line has its message after the last tab. The report's "failure" is the two messages
    // joined by one space, in the order they were shown.
    std::string said = log.lines()[0].substr(log.lines()[0].rfind('\t') + 1) + " " +
                       log.lines()[1].substr(log.lines()[1].rfind('\t') + 1);
    EXPECT_EQ(j["failure"], said);
    EXPECT_EQ(j["notes"].size(), 2u);
    EXPECT_EQ(j["extensionModules"]["removed"], Json::array({"ACME_FIR", "ZED_LINK"}));
    EXPECT_EQ(j["extensionModules"]["restored"], Json::array());
    EXPECT_EQ(j["newDatabase"]["written"], false);
    EXPECT_EQ(j["newDatabase"]["loads"], false);
    // The application is back under its own name and the script is gone, so the report must not
    // name either file.
    EXPECT_EQ(j["backup"], nullptr);
    EXPECT_EQ(j["script"], nullptr);
    // Null means that nothing was compared; an empty array would mean two equal databases.
    EXPECT_EQ(j["differences"], nullptr);
    EXPECT_EQ(j["headline"].get<std::string>().rfind("k95xx_filtered.cdb was converted to the 5.20.4 seed: ", 0), 0u);
}

TEST_F(CfgUpdateReport, AnUpdateThatNeverStartsAndTheCommandLine) {
    std::string missing = (install.apps / "missing.cdb").string();
    Json j = update(missing, 1);
    // Null, unlike 0, tells that neither the conversion nor the update ran.
    EXPECT_EQ(j["status"], nullptr);
    EXPECT_EQ(j["updateStatus"], nullptr);
    EXPECT_EQ(j["headline"], "missing.cdb was not converted: Error retrieving version in file " + missing +
                                 ": Failed to open file.");

    // A plain copy of the seed counts as up to date, so the run ends before any conversion.
    std::string current = install.app("current.cdb", readFile(install.seeds / "k95xx.cdb"));
    j = update(current, 0);
    EXPECT_EQ(j["succeeded"], true);
    EXPECT_EQ(j["upToDate"], true);
    EXPECT_EQ(j["headline"], "current.cdb is up to date: nothing was converted");

    testutil::Result txt = install.cfgupdate({"--report", "r.txt", current});
    EXPECT_EQ(txt.status, 2);
    EXPECT_EQ(txt.err, "cfgupdate: --report FILE must end in .json or .html\n"
                       "usage: cfgupdate [--check] [--report FILE] APPLICATION.cdb\n");
    // The application is up to date, which alone would exit with 0; the failed report turns that
    // into 1.
    testutil::Result unwritable = install.cfgupdate({"--report", "/nonexistent/r.html", current});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(log.lines().back(),
              "Config\terror\tThe update report cannot be written to /nonexistent/r.html: No such file or directory");
}

}  // namespace
