// cdbupd --report: the JSON of sample conversions, member by member, against
// what the script says and what `cdbtool diff` prints for the backup and the
// new database; failures (statuses 20 to 36 as far as an installation can
// give them, a Quarn that writes nothing or a broken database) and their
// reports; the command line. Quarn is the tests' stand-in
// (examples/quarn-standin.sh), which copies ORVANE_QUARN_WRITES as the new
// database: no virtual machine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const fs::path kExamples = ORV_EXAMPLES;
const fs::path kSamples = kExamples / "install";
const fs::path kSeeds = kSamples / "packages/kor/orvane/config/cdb";
const fs::path kOriginalSeeds = kSamples / "packages/kor/orvane/config/update";

// The sample installation with the Quarn stand-in: a scratch root, made once,
// whose packages/ is a link to the sample installation's.
const fs::path &sampleInstall() {
    static testutil::Scratch scratch;
    static fs::path root = [] {
        fs::path made = fs::path(scratch.dir()) / "install";
        fs::create_directories(made / "ynktools");
        fs::create_directory_symlink(kSamples / "packages", made / "packages");
        fs::copy_file(kExamples / "quarn-standin.sh", made / "ynktools/quarn");
        return made;
    }();
    return root;
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// One conversion in a scratch folder: the application copied in, cdbupd
// run from that folder with the given arguments before the application.
struct Conversion {
    testutil::Scratch scratch;
    fs::path folder = scratch.dir();
    fs::path app;
    std::string original;  // the application's bytes before
    testutil::Result result;
    Json report;

    fs::path file(const std::string &name) const { return folder / name; }
    std::string text(const std::string &name) const { return testutil::readFile(file(name).string()); }
    std::vector<std::string> script() const { return linesOf(text(app.stem().string() + ".tcf")); }
};

void copyApp(Conversion &r, const fs::path &from, const std::string &name, const std::string &text = "") {
    r.app = r.folder / name;
    testutil::writeFile(r.app.string(), text.empty() ? testutil::readFile(from.string()) : text);
    r.original = testutil::readFile(r.app.string());
}

// Runs cdbupd in the run's folder: --root ROOT [extra...] --report REPORT APP.
// `application` names another application than the run's copy (which is
// then the --input of `extra`).
void convert(Conversion &r, const std::string &report, const fs::path &root = sampleInstall(),
             const std::vector<std::string> &extra = {}, const std::string &application = "") {
    std::vector<std::string> argv = {"/usr/bin/env", "-C", r.folder.string(), CDBUPD, "--root", root.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {"--report", report, application.empty() ? r.app.filename().string() : application});
    r.result = testutil::run(argv, "", 60000);
    fs::path written = r.folder / report;
    if (report.size() > 5 && report.substr(report.size() - 5) == ".json" && fs::exists(written))
        r.report = Json::parse(testutil::readFile(written.string()));
}

// The stand-in Quarn copies this database as the new one (unset: none).
struct QuarnWrites {
    explicit QuarnWrites(const std::string &database) { setenv("ORVANE_QUARN_WRITES", database.c_str(), 1); }
    ~QuarnWrites() { unsetenv("ORVANE_QUARN_WRITES"); }
};

// `cdbtool diff A B` as the report's differences would have it.
Json diffAsReport(const std::string &a, const std::string &b) {
    testutil::Result diff = testutil::run({CDBTOOL, "diff", a, b});
    EXPECT_TRUE(diff.status == 0 || diff.status == 1) << diff.err;
    Json list = Json::array();
    for (const std::string &line : linesOf(diff.out)) {
        for (const auto &[prefix, side] : {std::pair{"only in " + a + ": ", "backup"}, {"only in " + b + ": ", "new"}}) {
            if (line.rfind(prefix, 0) == 0) {
                list.push_back({{"what", line.substr(prefix.size())}, {"before", nullptr}, {"after", nullptr},
                                {"only", side}});
                goto next;
            }
        }
        {
            size_t colon = line.find(": "), arrow = line.find(" -> ", colon);
            list.push_back({{"what", line.substr(0, colon)},
                            {"before", line.substr(colon + 2, arrow - colon - 2)},
                            {"after", line.substr(arrow + 4)},
                            {"only", nullptr}});
        }
    next:;
    }
    return list;
}

const Json *findChange(const Json &report, const std::string &object, const std::string &field) {
    for (const Json &c : report["changes"])
        if (c["object"] == object && c["field"] == field) return &c;
    return nullptr;
}

size_t countOutcome(const Json &report, const std::string &outcome) {
    size_t n = 0;
    for (const Json &c : report["changes"]) n += c["outcome"] == outcome;
    return n;
}

// The lines of the change section that hold a statement, by line number.
std::map<long, std::string> statementLines(const std::vector<std::string> &script) {
    std::map<long, std::string> out;
    bool inChanges = false;
    for (size_t i = 0; i < script.size(); i++) {
        if (script[i] == "/* applying user changes */") inChanges = true;
        if (script[i].rfind("// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!", 0) == 0) break;
        if (inChanges && script[i].rfind("orvane.", 0) == 0) out[static_cast<long>(i + 1)] = script[i];
    }
    return out;
}

TEST(CdbupdReport, BlinkyIsReportedAsTheScriptAndCdbtoolDiffSayIt) {
    Conversion r;
    copyApp(r, kExamples / "apps/k95xx_blinky.cdb", "k95xx_blinky.cdb");
    QuarnWrites quarn((kSeeds / "k95xx.cdb").string());
    convert(r, "report.json");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    const Json &j = r.report;
    std::string app = r.app.string();

    EXPECT_EQ(j["format"], "orvane-migration-report");
    EXPECT_EQ(j["formatVersion"], 1);
    EXPECT_EQ(j["tool"], "cdbupd");
    EXPECT_EQ(j["toolVersion"], ORV_EXPECT_VERSION);
    EXPECT_EQ(j["application"], "k95xx_blinky.cdb");  // as given
    EXPECT_EQ(j["succeeded"], true);
    EXPECT_EQ(j["status"], 0);
    EXPECT_EQ(j["message"], "");
    EXPECT_EQ(j["failure"], nullptr);
    EXPECT_EQ(j["headline"], "k95xx_blinky.cdb was converted to the 5.20.4 seed: 70 changes written, 2 dropped, "
                             "1 warning; the new database loads");
    EXPECT_EQ(j["script"], r.file("k95xx_blinky.tcf").string());
    ASSERT_TRUE(j["backup"].is_string());
    std::string backup = j["backup"];
    EXPECT_EQ(backup.rfind(app + ".", 0), 0u) << backup;
    EXPECT_EQ(testutil::readFile(backup), r.original);
    EXPECT_EQ(j["tcfopts"], r.file("tcfopts.dat").string());
    Json pkb = Json::array();
    pkb.push_back(r.file("k95xx_blinkycfg_pkb.c").string());
    pkb.push_back(r.file("k95xx_blinkycfg_pkb.h").string());
    EXPECT_EQ(j["pkbFiles"], pkb);
    for (const Json &f : j["pkbFiles"]) EXPECT_TRUE(fs::exists(f.get<std::string>())) << f;
    EXPECT_EQ(j["newDatabase"], (Json{{"path", app}, {"written", true}, {"loads", true}}));
    EXPECT_EQ(j["seeds"]["original"]["path"],
              (sampleInstall() / "packages/kor/orvane/config/update/4.90.270/k95xx.cdb").string());
    EXPECT_EQ(j["seeds"]["original"]["versionLine"], "k95xx.cdb 4.90.270");
    EXPECT_EQ(j["seeds"]["new"]["version"], "5.20.4");
    EXPECT_EQ(j["versionLine"], "k95xx.cdb 4.90.270");
    EXPECT_EQ(j["device"], (Json{{"name", "9579"}, {"familySeed", nullptr}, {"originalChipType", nullptr}}));
    EXPECT_EQ(j["quarn"], (Json{{"started", true}, {"exitStatus", 0}, {"signal", nullptr}}));
    EXPECT_EQ(j["extensionModules"], (Json{{"removed", Json::array()}, {"restored", Json::array()}}));
    EXPECT_EQ(j["steps"], Json::array({"version", "originalSeed", "script", "application", "device", "platform",
                                       "pkb", "collect", "find", "newSeed", "apply", "trailer", "commit",
                                       "tcfopts", "backup", "quarn"}));

    std::vector<std::string> script = r.script();
    // The platform's parameters are the script's.
    const Json &platform = j["platform"];
    auto hasLine = [&](const std::string &line) { return std::find(script.begin(), script.end(), line) != script.end(); };
    EXPECT_TRUE(hasLine("params.clockRate = " + platform["clockRate"].dump() + ";"));
    EXPECT_TRUE(hasLine("params.deviceName = \"" + platform["deviceName"].get<std::string>() + "\";"));
    EXPECT_TRUE(hasLine("params.catalogName = \"" + platform["catalogName"].get<std::string>() + "\";"));
    char pllcr[32];
    std::snprintf(pllcr, sizeof pllcr, "params.regs.pllcr = 0x%x;", platform["regs"]["pllcr"].get<unsigned>());
    EXPECT_TRUE(hasLine(pllcr));

    // Every statement of the change section is the record of one decision:
    // a change written (its line and its text), an object created or
    // removed, or a line of one of the converter's rules.
    std::map<long, std::string> statements = statementLines(script);
    std::set<long> accounted;
    for (const Json &c : j["changes"]) {
        if (c["outcome"] == "dropped") {
            EXPECT_EQ(c["line"], nullptr);
            EXPECT_EQ(c["statement"], nullptr);
            EXPECT_TRUE(c["reason"].is_string());
            continue;
        }
        long line = c["line"];
        ASSERT_TRUE(statements.count(line)) << c;
        EXPECT_EQ(statements[line], c["statement"].get<std::string>()) << c;
        std::string statement = c["statement"];
        std::string head = "orvane." + c["scriptObject"].get<std::string>() + "." + c["scriptField"].get<std::string>();
        EXPECT_EQ(statement.rfind(head + " = ", 0), 0u) << c;
        std::string tail = " = " + c["value"].get<std::string>() + ";";
        EXPECT_EQ(statement.substr(statement.size() - tail.size()), tail) << c;
        accounted.insert(line);
    }
    for (const Json &o : j["created"]) {
        long line = o["line"];
        std::string object = o["object"];
        EXPECT_EQ(statements[line].rfind("orvane." + object + " = orvane.", 0), 0u) << o;
        EXPECT_NE(statements[line].find(".create(\"" + object + "\");"), std::string::npos) << o;
        accounted.insert(line);
    }
    ASSERT_EQ(j["removals"].size(), 1u);
    EXPECT_EQ(j["removals"][0]["object"], "L1SARAM");
    EXPECT_EQ(j["removals"][0]["outcome"], "removed");
    EXPECT_EQ(statements[j["removals"][0]["line"].get<long>()], "orvane.L1SARAM.destroy();");
    accounted.insert(j["removals"][0]["line"].get<long>());
    for (const Json &rule : j["rules"])
        for (long line = rule["firstLine"]; line <= rule["lastLine"].get<long>(); line++) accounted.insert(line);
    for (const auto &[line, text] : statements) EXPECT_TRUE(accounted.count(line)) << line << ": " << text;

    // The decisions the sample is made for, with the words the converter printed.
    const Json *mailbox = findChange(j, "swiLed", "mailbox");
    ASSERT_NE(mailbox, nullptr);
    EXPECT_EQ((*mailbox)["outcome"], "warned");
    EXPECT_EQ((*mailbox)["reason"], "its type changed: \"int\" in the application, \"bitmask\" in the new seed");
    const Json *timer = findChange(j, "CLK", "TIMERSELECT");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(*timer, (Json{{"object", "CLK"}, {"module", "CLK"}, {"kind", "module"}, {"field", "TIMERSELECT"},
                            {"value", "\"Timer 1\""}, {"outcome", "dropped"}, {"line", nullptr},
                            {"statement", nullptr}, {"scriptObject", nullptr}, {"scriptField", nullptr},
                            {"reason", "the new seed has no parameter TIMERSELECT"}}));
    const Json *qlnk = findChange(j, "QLNK", "QLNKDATASEG");
    ASSERT_NE(qlnk, nullptr);
    EXPECT_EQ((*qlnk)["reason"], "the parameter is read-only in the new seed");
    EXPECT_EQ(j["messages"], Json::array({"Warning: the type of the configuration parameter SWI.swiLed.mailbox changed",
                                          "Warning: Field TIMERSELECT no longer exists in cdb file."}));

    // The summary counts what the lists hold.
    const Json &summary = j["summary"];
    EXPECT_EQ(summary["written"], countOutcome(j, "written"));
    EXPECT_EQ(summary["warned"], countOutcome(j, "warned"));
    EXPECT_EQ(summary["dropped"], countOutcome(j, "dropped"));
    EXPECT_EQ(summary["kept"], j["kept"].size());
    EXPECT_EQ(summary["created"], j["created"].size());
    EXPECT_EQ(summary["removed"], 1);
    EXPECT_EQ(summary["differences"], j["differences"].size());

    // The differences are cdbtool diff's, line for line.
    EXPECT_EQ(j["differences"], diffAsReport(backup, app));
    EXPECT_FALSE(j["differences"].empty());
}

// A change dropped for each reason the converter has, with its words, and
// no statement for it in the script.
TEST(CdbupdReport, DroppedChangesSayWhy) {
    struct Case {
        const char *app, *object, *field, *reason;
    };
    const Case cases[] = {
        {"k95xx_refused", "CLK", "MICROSECONDS",
         "the new seed's Set refused it: \"The clock interrupts every 10 to 100000 microseconds\""},
        {"k95xx_refused", "hstCmd", "numframes", "the parameter is read-only in the new seed"},
        {"changes_values", "CLK", "TIMERSELECT", "the new seed has no parameter TIMERSELECT"},
        {"changes_renames", "EDMA_Channel12_XINT0", "iLinkTo",
         "it refers to EDMA_Channel13_RINT0, which the new seed does not have"},
        {"changes_renames", "EDMA_Channel13_RINT0", "fxn",
         "the object EDMA_Channel13_RINT0 could not be created: the new seed's CanCreate refused it: "
         "\"Channels are fixed by the device\""},
    };
    std::map<std::string, Json> reports;
    std::map<std::string, std::vector<std::string>> scripts;
    for (const Case &c : cases) {
        if (reports.count(c.app)) continue;
        Conversion r;
        fs::path sample = kExamples / "apps" / (std::string(c.app) + ".cdb");
        copyApp(r, sample, std::string(c.app) + ".cdb");
        QuarnWrites quarn(sample.string());
        convert(r, "r.json");
        EXPECT_EQ(r.result.status, 0) << c.app << r.result.err;
        reports[c.app] = r.report;
        scripts[c.app] = r.script();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.app) + " " + c.object + "." + c.field);
        const Json *change = findChange(reports[c.app], c.object, c.field);
        ASSERT_NE(change, nullptr) << reports[c.app]["changes"].dump(1);
        EXPECT_EQ((*change)["outcome"], "dropped");
        EXPECT_EQ((*change)["reason"], c.reason);
        for (const std::string &line : scripts[c.app])
            EXPECT_EQ(line.find("orvane." + std::string(c.object) + "." + c.field + " = "), std::string::npos);
    }
    // The object the new seed will not create, with the seed's words.
    EXPECT_EQ(reports["changes_renames"]["notCreated"],
              Json::array({{{"object", "EDMA_Channel13_RINT0"}, {"module", "EDMA"},
                            {"reason", "the new seed's CanCreate refused it: \"Channels are fixed by the device\""}}}));
}

// Failures the converter reports with its status: the report says the
// status and its words, what was done up to there, and that nothing was
// left in place; the application is as it was.
TEST(CdbupdReport, FailuresAreReportedWithTheirStatus) {
    const std::string blinky = testutil::readFile((kExamples / "apps/k95xx_blinky.cdb").string());
    auto withVersion = [&](const std::string &line) {
        std::string text = blinky;
        size_t at = text.find("//# k95xx.cdb 4.90.270\n");
        text.replace(at, std::string("//# k95xx.cdb 4.90.270\n").size(), line);
        return text;
    };
    // An installation of the k95xx seeds in the run's folder, with the seeds
    // as given ("" the sample's) and Quarn or none.
    auto install = [](Conversion &r, const std::string &original, const std::string &current, bool quarn) {
        fs::path root = r.file("prod");
        fs::create_directories(root / "packages/kor/orvane/config/update/4.90.270");
        fs::create_directories(root / "packages/kor/orvane/config/cdb");
        fs::create_directories(root / "ynktools");
        testutil::writeFile((root / "packages/kor/orvane/config/update/4.90.270/k95xx.cdb").string(),
                            original.empty() ? testutil::readFile((kOriginalSeeds / "4.90.270/k95xx.cdb").string())
                                             : original);
        testutil::writeFile((root / "packages/kor/orvane/config/cdb/k95xx.cdb").string(),
                            current.empty() ? testutil::readFile((kSeeds / "k95xx.cdb").string()) : current);
        if (quarn) fs::copy_file(kExamples / "quarn-standin.sh", root / "ynktools/quarn");
    };
    const std::string broken = "//# k95xx.cdb 4.90.270\ntype {{{\n";
    struct Case {
        int status;
        std::string name, text;                      // the application
        std::function<void(Conversion &)> prepare;   // more of the folder, "prod" an installation
        std::string lastStep;                        // "" when none was reached
        const char *message;
        std::vector<std::string> extra = {};         // more arguments
        std::string application = "";                // the application named, when not the copy
    };
    const Case cases[] = {
        {20, "old.cdb", withVersion("//# k95xx.cdb 3.10\n"), nullptr, "version", "Old seed CDB not found"},
        {21, "k95xx_blinky.cdb", blinky, [&](Conversion &r) { install(r, broken, "", true); }, "collect",
         "Old seed CDB cannot be loaded"},
        {22, "k95xx_blinky.cdb", blinky, nullptr, "", "Original app CDB not found", {"--input", "missing.cdb"}},
        {23, "bad.cdb", blinky + "\nobject ?? broken\n", nullptr, "script", "App CDB cannot be loaded"},
        {25, "k95xx_blinky.cdb", blinky, [&](Conversion &r) { install(r, "", broken, true); }, "find",
         "New CDB seed cannot be loaded"},
        {26, "noversion.cdb", withVersion(""), nullptr, "", "CDB has incorrect version string"},
        {27, "differs.cdb", withVersion("//# k95xx.cdb  4.90.270\n"), nullptr, "version",
         "Seed and app versions don't match"},
        {28, "five.cdb", withVersion("//# k95xx.cdb 5.00\n"),
         [&](Conversion &r) {
             install(r, "", "", true);
             fs::create_directories(r.file("prod/packages/kor/orvane/config/update/5.00"));
             testutil::writeFile(r.file("prod/packages/kor/orvane/config/update/5.00/k95xx.cdb").string(),
                                 "//# k95xx.cdb 5.00.1\n");
         },
         "version", "App CDB is ORVANE 5.x CDB"},
        {29, "k95xx_blinky.cdb", blinky, [](Conversion &r) { testutil::writeFile(r.file("k95xx_blinky.tcf").string(), "x"); },
         "originalSeed", "TCF file already exists"},
        // The application's folder cannot be entered: its script cannot be made.
        {30, "k95xx_blinky.cdb", blinky, nullptr, "", "Cannot open TCF file", {"--input", "k95xx_blinky.cdb"},
         "missing-folder/k95xx_blinky.cdb"},
        {31, "k95xx_blinky.cdb", blinky, [](Conversion &r) { fs::create_directory(r.file("tcfopts.dat")); },
         "rolledBack", "Cannot open configuration file"},
        {32, "blinky", blinky, nullptr, "script", "App file doesn't have extension"},
        {33, "k95xx_blinky.cdb", blinky, [&](Conversion &r) { install(r, "", "", false); }, "rolledBack",
         "Quarn execution failed"},
        {34, "bridge.cdb", testutil::readFile((kExamples / "apps/unsupported/k95xx_bridge.cdb").string()), nullptr,
         "application", "Seed CDB not supported"},
        {35, "noclock.cdb", testutil::readFile((kExamples / "apps/unsupported/platform_k3387_noclock.cdb").string()),
         nullptr, "device", "Required parameter is missing"},
        {36, "extra.cdb", blinky + "type XTRA {\n    global COUNT :: 5 { prop Visible :: 1 }\n}\n", nullptr,
         "newSeed", "Internal error, possible bug"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        Conversion r;
        copyApp(r, "", c.name, c.text);
        if (c.prepare) c.prepare(r);
        convert(r, "r.json", fs::exists(r.file("prod")) ? r.file("prod") : sampleInstall(), c.extra, c.application);
        EXPECT_EQ(r.result.status, 1);
        const Json &j = r.report;
        ASSERT_TRUE(j.is_object()) << r.result.err;
        EXPECT_EQ(j["succeeded"], false);
        EXPECT_EQ(j["status"], c.status);
        EXPECT_EQ(j["message"], c.message);
        std::string named = c.application.empty() ? c.name : fs::path(c.application).filename().string();
        EXPECT_EQ(j["headline"], named + " was not converted: " + c.message + " (status " + std::to_string(c.status) +
                                     ")");
        EXPECT_EQ(j["script"], nullptr);  // 29: the file there is not this conversion's
        EXPECT_EQ(j["backup"], nullptr);
        EXPECT_EQ(j["newDatabase"]["written"], false);
        EXPECT_EQ(j["differences"], nullptr);
        EXPECT_EQ(j["steps"].empty() ? "" : j["steps"].back().get<std::string>(), c.lastStep);
        EXPECT_NE(std::find(j["notes"].begin(), j["notes"].end(),
                            std::string(c.message) + " (status " + std::to_string(c.status) + ")"),
                  j["notes"].end())
            << j["notes"];
        EXPECT_EQ(testutil::readFile(r.app.string()), r.original);
    }
}

// 36 for a module the new seed lacks: the values it held are dropped, and
// say so.
TEST(CdbupdReport, AModuleTheNewSeedLacksIsNamed) {
    Conversion r;
    std::string blinky = testutil::readFile((kExamples / "apps/k95xx_blinky.cdb").string());
    copyApp(r, "", "extra.cdb", blinky + "type XTRA {\n    global COUNT :: 5 { prop Visible :: 1 }\n}\n");
    convert(r, "r.json");
    const Json *count = findChange(r.report, "XTRA", "COUNT");
    ASSERT_NE(count, nullptr) << r.report["changes"].dump(1);
    EXPECT_EQ((*count)["outcome"], "dropped");
    EXPECT_EQ((*count)["reason"], "the new seed has no module XTRA");
}

// Quarn that writes no database, or one that does not load: the converter
// succeeded, the run did not; the report says what Quarn left and that the
// application is back.
TEST(CdbupdReport, AQuarnWithoutADatabaseThatLoadsFailsTheRun) {
    struct Case {
        const char *writes;  // what the stand-in writes ("" nothing)
        const char *part;
    };
    testutil::Scratch broken;
    std::string brokenDb = broken.path("broken.cdb");
    testutil::writeFile(brokenDb, "//# k95xx.cdb 5.20.4\ntype {{{\n");
    for (const Case &c : {Case{"", "Quarn wrote no new database"}, Case{"broken", "the new database does not load"}}) {
        SCOPED_TRACE(c.part);
        Conversion r;
        copyApp(r, kExamples / "apps/k95xx_blinky.cdb", "k95xx_blinky.cdb");
        std::unique_ptr<QuarnWrites> quarn;
        if (c.writes[0] != '\0') quarn = std::make_unique<QuarnWrites>(brokenDb);
        convert(r, "r.json");
        EXPECT_EQ(r.result.status, 1);
        const Json &j = r.report;
        EXPECT_EQ(j["succeeded"], false);
        EXPECT_EQ(j["status"], 0);
        EXPECT_EQ(j["message"], "");
        EXPECT_EQ(j["failure"], "the original database is back under its own name");
        EXPECT_EQ(j["headline"], std::string("k95xx_blinky.cdb was converted to the 5.20.4 seed: 70 changes written, "
                                             "2 dropped, 1 warning; ") +
                                     c.part + "; the original database is back under its own name");
        EXPECT_EQ(j["newDatabase"]["written"], c.writes[0] != '\0');
        EXPECT_EQ(j["newDatabase"]["loads"], false);
        EXPECT_EQ(j["script"], nullptr);
        EXPECT_EQ(j["backup"], nullptr);
        EXPECT_EQ(j["differences"], nullptr);
        EXPECT_EQ(testutil::readFile(r.app.string()), r.original);
    }
}

TEST(CdbupdReport, CommandLineAndReportFiles) {
    Conversion r;
    copyApp(r, kExamples / "apps/k95xx_blinky.cdb", "k95xx_blinky.cdb");
    // A name that asks for no format is a usage error, before anything runs.
    testutil::Result txt = testutil::run({CDBUPD, "--root", sampleInstall().string(), "--report", r.file("r.txt").string(),
                                          r.app.string()});
    EXPECT_EQ(txt.status, 2);
    EXPECT_EQ(txt.err, "cdbupd: --report FILE must end in .json or .html\n"
                       "usage: cdbupd --root INSTALL_ROOT [--input FILE] [--report FILE] APPLICATION.cdb\n");
    EXPECT_FALSE(fs::exists(r.file("r.txt")));
    // A failure before the converter runs is reported too (the path as given).
    testutil::Result noRoot = testutil::run({"/usr/bin/env", "-C", r.folder.string(), CDBUPD, "--root",
                                             "/nonexistent", "--report=r.json", "k95xx_blinky.cdb"});
    EXPECT_EQ(noRoot.status, 1);
    Json j = Json::parse(testutil::readFile(r.file("r.json").string()));
    EXPECT_EQ(j["status"], nullptr);
    EXPECT_EQ(j["converter"], nullptr);
    EXPECT_EQ(j["headline"], "k95xx_blinky.cdb was not converted: --root /nonexistent: No such file or directory");
    // A report that cannot be written fails the run (the conversion stays).
    QuarnWrites quarn((kSeeds / "k95xx.cdb").string());
    testutil::Result unwritable = testutil::run({CDBUPD, "--root", sampleInstall().string(), "--report",
                                                 r.file("missing/r.html").string(), r.app.string()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cdbupd: cannot write the report " + r.file("missing/r.html").string() +
                                  ": No such file or directory\n"),
              std::string::npos)
        << unwritable.err;
    EXPECT_TRUE(fs::exists(r.file("k95xx_blinky.tcf")));
}

}  // namespace
