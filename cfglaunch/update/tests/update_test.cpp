// Legacy update tests: which versions need an update, the messages of every
// failure, and whole updates in a scratch installation (with and without
// the task module, with extension modules, failing conversions). Update
// runs in the probe program beside a copy of the library, since the device
// family catalogue takes the installation from the library's place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "as_user.h"
#include "cdb.h"
#include "scratch_install.h"

namespace {

// The smallest body these tests need. They put a version line in front of it, or leave that line
// out to provoke a message.
const std::string kSeedText = "type T { global X :: 1 }\n";

// The newline that ends the text adds no empty last line, and an empty text gives no lines at all.
// Empty lines in between are kept.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The files of an application's folder that tell its state: the generated
// chip-support sources and tcfopts.dat, which a failed conversion leaves
// (they are made again alike), are left out.
std::vector<std::string> appFiles(const fs::path &folder);

// Names without their folder, sorted because a directory has no fixed order. A folder that does
// not exist counts as empty.
std::vector<std::string> filesIn(const fs::path &folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> appFiles(const fs::path &folder) {
    std::vector<std::string> names;
    for (const std::string &name : filesIn(folder))
        if (name != "tcfopts.dat" && name.find("_pkb.") == std::string::npos) names.push_back(name);
    return names;
}

// The converter's backup of `app`: "" when there is none, the one name
// otherwise.
std::string backupOf(const std::string &app) {
    std::string found;
    fs::path path(app);
    // A backup is named after the application with a dot and more behind it. For app.cdb the name
    // app.cdb.1 would match, while app.cdb itself and the script app.tcf do not.
    for (const std::string &name : filesIn(path.parent_path()))
        if (name.rfind(path.filename().string() + ".", 0) == 0) {
            // Every match is looked at, so a second backup is reported instead of being passed
            // over.
            EXPECT_TRUE(found.empty()) << "two backups";
            found = (path.parent_path() / name).string();
        }
    return found;
}

// The value of OWNER.FIELD in database `file`, printed (the test's own engine).
std::string valueIn(const std::string &file, const char *owner, const char *field) {
    // The engine is started and ended in each call, as this fixture keeps none running. There is
    // one way out, so that CDB_exit always follows CDB_init, and the value is copied into `text`
    // before the engine and its strings go.
    CDB_init();
    std::string text = "(does not load)";
    if (CDB_namedLoad(file.c_str()) == CDB_OK) {
        CDB_Elem o{}, module{}, f{};
        CDB_Value v{};
        text = "(missing)";
        if (CDB_find(owner, nullptr, &o) == CDB_OK) {
            // The field is looked up in the module that declares it: the type of an instance, or
            // the module itself. The value is then read from the owner.
            if (o.kind == CDB_KIND_INSTANCE) CDB_getType(&o, &module);
            else module = o;
            if (CDB_find(field, &module, &f) == CDB_OK && CDB_get(&o, &f, &v) == CDB_OK) {
                // std::to_string prints a float with six decimals, so 0.5 is expected as
                // "0.500000". The "@" tells an external symbol from a reference, which is printed
                // as its bare name.
                if (v.tag == CDB_TAG_INTEGER) text = std::to_string(v.ival);
                else if (v.tag == CDB_TAG_FLOAT) text = std::to_string(v.fval);
                else if (v.tag == CDB_TAG_STRING) text = "\"" + std::string(v.sval) + "\"";
                else if (v.tag == CDB_TAG_EXTERN) text = "@" + std::string(v.sval);
                else if (v.tag == CDB_TAG_REFERENCE) text = v.sval;
                else text = "tag " + std::to_string(v.tag);
            }
        }
    }
    CDB_exit();
    return text;
}

// The update runs in a child process, the probe, so the settings reach it through environment
// variables and its messages come back through the log file. A test that needs another setting
// declares an EnvVar of the same name in its own scope.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders are only named by the members below; they have to exist before the probe
        // and the test Quarn use them.
        fs::create_directories(temp);
        fs::create_directories(snapshot);
    }
    // The probe's "update" run: the lines it printed.
    std::vector<std::string> update(const std::string &app, const std::string &name = "") {
        // Without a name the probe leaves out its "current" line, so the result has two lines
        // instead of three.
        std::vector<std::string> args = {"update", app};
        if (!name.empty()) args.push_back(name);
        testutil::Result result = install.probe(args);
        // The probe exits with 0 even when the update fails. The outcome is the number in its
        // "update" line, and any other exit status means that the probe itself went wrong.
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> out;
        // The converter prints its own report to the same output. The three prefixes pick out the
        // lines of the probe.
        for (const std::string &line : lines(result.out))
            if (line.rfind("required ", 0) == 0 || line.rfind("update ", 0) == 0 || line.rfind("current ", 0) == 0)
                out.push_back(line);
        return out;
    }
    // A log that does not exist means that Quarn was never started, and gives an empty list.
    std::vector<std::string> quarnCalls() const {
        std::vector<std::string> out = lines(fs::exists(quarnLog) ? readFile(quarnLog) : "");
        return out;
    }
    // The names and bytes find a seed that was changed or is gone, and the count finds a file that
    // was added, such as a scaled-down copy left in the seed folder.
    void expectSeedsUnchanged() const {
        for (const auto &[name, bytes] : ScratchInstall::sampleSeeds()) EXPECT_EQ(readFile(install.seeds / name), bytes) << name;
        EXPECT_EQ(filesIn(install.seeds).size(), ScratchInstall::sampleSeeds().size());
    }

    // Stays the first member: the paths below are built from it, and the environment variables
    // from those paths.
    ScratchInstall install;
    UiLog log;
    fs::path temp = install.scratch / "tmp";
    fs::path snapshot = install.scratch / "snapshot";
    fs::path quarnLog = install.scratch / "quarn.log";
    EnvVar tmpdir{"TMPDIR", temp.c_str()};
    EnvVar quarnLogVar{"ORVANE_TEST_QUARN_LOG", quarnLog.c_str()};
    EnvVar snapshotVar{"ORVANE_TEST_QUARN_SNAPSHOT", snapshot.c_str()};
    // Quarn writes the new seed as the new database, unless a test says otherwise.
    std::string newSeed = (kExamples / "install/packages/kor/orvane/config/cdb/k95xx.cdb").string();
    EnvVar quarnWrites{"ORVANE_TEST_QUARN_WRITES", newSeed.c_str()};
};

// One run of the probe answers all the cases, each with a seed and an application of its own.
TEST_F(UpdateTest, VersionsAreComparedPartByPart) {
    struct Case {
        const char *app, *seed;
        long code;
    };
    const Case cases[] = {
        {"4.90.270", "5.20.4", 7},  {"4.90.270", "5.00.123", 7}, {"5.10", "5.2", 6},    {"5.1", "5.1.1", 7},
        {"5.20.4", "5.20.4", 6},    {"5.20.A", "5.20.a", 6},     {"5.3", "5.20", 7},     {"6", "5", 6},
        {"10.0.0", "9.9.9", 6},     {"5.20.3", "5.20.4", 7},     {"5.21.0", "5.20.9", 6}, {"5.2.1.0", "5.2.1.9", 6},
        {"5.20.x", "5.20.4", 7},    {"5..7", "5.0.6", 6},
    };
    std::vector<std::string> args = {"required"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string seed = "t" + std::to_string(i) + ".cdb";
        writeFile(install.seeds / seed, "//# " + seed + " " + cases[i].seed + "\n" + kSeedText);
        // The third word gives the family, because a seed name like t0.cdb tells none.
        args.push_back(install.app("app" + std::to_string(i) + ".cdb",
                                   "//# " + seed + " " + cases[i].app + " VQ900K95XX\n" + kSeedText));
    }
    testutil::Result result = install.probe(args);
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> out = lines(result.out);
    ASSERT_EQ(out.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].app) + " against " + cases[i].seed);
        // args[0] is the word "required", so the application of case i stands at args[i + 1].
        EXPECT_EQ(out[i], args[i + 1] + "\t" + std::to_string(cases[i].code) + "\tVQ900K95XX\t" +
                              (install.seeds / ("t" + std::to_string(i) + ".cdb")).string());
    }
    EXPECT_TRUE(log.lines().empty());
}

// Without a third word the family is taken from the seed name, k33xx.cdb giving VQ900K33XX. With
// one, the word decides the family, but the seed is still the file named first: VQ900K36XX is
// reported together with k95xx.cdb.
TEST_F(UpdateTest, FamilyComesFromTheThirdWordOrTheSeedName) {
    std::string twoWords = install.app("two.cdb", "//# k33xx.cdb 4.90.270\n" + kSeedText);
    std::string threeWords = install.app("three.cdb", "//# k95xx.cdb 4.90.270 VQ900K36XX\n" + kSeedText);
    testutil::Result result = install.probe({"required", twoWords, threeWords});
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{
                                     twoWords + "\t7\tVQ900K33XX\t" + (install.seeds / "k33xx.cdb").string(),
                                     threeWords + "\t7\tVQ900K36XX\t" + (install.seeds / "k95xx.cdb").string()}));
}

// Original seeds the installation no longer has under their own name are
// compared with the current seed the converter puts in their place.
TEST_F(UpdateTest, ASeedReplacedByAFamilySeedIsComparedWithThatSeed) {
    std::string gateway = install.app("k8977_gateway.cdb");
    std::string codec = install.app("k33ulka7374_codec.cdb");
    testutil::Result result = install.probe({"required", gateway, codec});
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{
                                     gateway + "\t7\tVQ900K89XX\t" + (install.seeds / "k8x7x.cdb").string(),
                                     codec + "\t7\tVQ900K33XX\t" + (install.seeds / "k33ulka7374.cdb").string()}));
    // The seed is replaced silently; the user sees no message about it.
    EXPECT_TRUE(log.lines().empty()) << readFile(log.path());
}

TEST_F(UpdateTest, EveryVersionProblemShowsItsMessage) {
    writeFile(install.seeds / "nover.cdb", "//! seed without version\n" + kSeedText);
    writeFile(install.seeds / "oneword.cdb", "//# oneword.cdb\n" + kSeedText);
    // This message comes first when a family has no seeds. An empty text in the table below means
    // this one.
    const std::string unknown =
        "Config\tnone\tCDspInfo::FindProductSeedPath() Unable to open file due to invalid registry entries!";
    struct Case {
        const char *what;
        const char *text;   // null: the application does not exist
        std::vector<std::string> boxes;
    };
    // Problems in the application are reported with its full path, written as APP here, and
    // problems in the seed with the seed's file name alone.
    const Case cases[] = {
        {"no application", nullptr, {"Error retrieving version in file APP: Failed to open file."}},
        {"no version line", "//! tool\n", {"Error retrieving version in file APP: Version string not found."}},
        {"one word", "//# k95xx.cdb\n", {"Error retrieving version in file APP: Bad version string."}},
        {"a family without seeds", "//# k54xx.cdb 4.90.270 VQ900K54XX\n", {"", "No seeds found for this architecture."}},
        {"no such seed", "//# k95missing.cdb 4.90.270\n",
         {"Error retrieving version in file k95missing.cdb: Failed to open file."}},
        {"a seed without version", "//# nover.cdb 4.90.270 VQ900K95XX\n",
         {"Error retrieving version in file nover.cdb: Version string not found."}},
        {"a seed with one word", "//# oneword.cdb 4.90.270 VQ900K95XX\n",
         {"Error retrieving version in file oneword.cdb: Bad version string."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UiLog boxes;
        std::string app = (install.apps / "problem.cdb").string();
        // All cases share one file name, so the file of the case before must go, above all for a
        // case that wants no application there.
        fs::remove(app);
        if (c.text) install.app("problem.cdb", std::string(c.text) + kSeedText);
        testutil::Result result = install.probe({"required", app});
        ASSERT_EQ(lines(result.out).size(), 1u) << result.err;
        // The probe's line is the path, a tab, the code and another tab. The three characters
        // after the path are therefore the code 5 between its tabs; the family and seed printed
        // behind it are not compared.
        EXPECT_EQ(lines(result.out)[0].substr(app.size(), 3), "\t5\t");
        std::vector<std::string> expected;
        // Turns the short texts of the table into the full log lines: title and icon go in front,
        // and APP becomes the path of the application.
        for (const std::string &box : c.boxes) {
            std::string text = box.empty() ? unknown : "Config\tnone\t" + box;
            size_t at = text.find("APP");
            if (at != std::string::npos) text.replace(at, 3, app);
            expected.push_back(text);
        }
        EXPECT_EQ(boxes.lines(), expected);
    }
}

TEST_F(UpdateTest, AnApplicationWithTasksConvertsOnTheNewSeedItself) {
    std::string app = install.app("k95xx_blinky.cdb");
    // Read before the update, which writes a new database under the same name.
    const std::string original = readFile(app);
    EXPECT_EQ(update(app, "tskBlink"), (std::vector<std::string>{"required 7", "update 0", "current tskBlink 0"}));
    // A single "call" line shows that Quarn ran once. It ran in the application's folder, and the
    // script has the application's name with the ending .tcf.
    EXPECT_EQ(quarnCalls(), (std::vector<std::string>{
                                "call", "cwd " + install.apps.string(), "arg " + (install.root() / "ynktools/quarn").string(),
                                "arg -Dconfig.importPath=" + (install.root() / "packages").string(),
                                "arg " + (install.apps / "k95xx_blinky.tcf").string()}));
    EXPECT_TRUE(filesIn(snapshot).empty()) << "no scaled-down copy";
    std::string backup = backupOf(app);
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(readFile(backup), original);
    // After an update that succeeds, the script stays beside the application, as the backup does.
    EXPECT_TRUE(fs::exists(install.apps / "k95xx_blinky.tcf"));
    expectSeedsUnchanged();
    EXPECT_TRUE(leftovers(temp).empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(UpdateTest, AnApplicationWithoutTasksGetsAScaledDownSeedForTheConversion) {
    std::string app = install.app("k95xx_notask.cdb");
    EXPECT_EQ(update(app), (std::vector<std::string>{"required 7", "update 0"}));
    // Quarn saw the copy beside the application (the installation may not
    // be the user's to write); it is gone afterwards.
    ASSERT_EQ(filesIn(snapshot), std::vector<std::string>{"k95xx_sc.cdb"});
    // The application's folder is searched by part of the name, so a copy left under a slightly
    // different name is found too.
    for (const std::string &name : filesIn(install.apps)) EXPECT_EQ(name.find("_sc"), std::string::npos) << name;
    // The snapshot folder keeps what Quarn saw, which is the one way to look into a copy that the
    // update has deleted since.
    std::string copy = (snapshot / "k95xx_sc.cdb").string();
    // Scaling down turns the task module off, declares that there are no heaps, and points the
    // four SYS hooks at a function that does nothing.
    EXPECT_EQ(valueIn(copy, "TSK", "USETSK"), "0");
    EXPECT_EQ(valueIn(copy, "MEM", "NOHEAPS"), "1");
    for (const char *hook : {"ABORTFXN", "ERRORFXN", "EXITFXN", "PUTCFXN"})
        EXPECT_EQ(valueIn(copy, "SYS", hook), "@_FXN_F_nop") << hook;
    EXPECT_EQ(valueIn(copy, "TSK", "STACKSIZE"), "512") << "the rest is the new seed's";
    expectSeedsUnchanged();
    EXPECT_FALSE(backupOf(app).empty());
    EXPECT_TRUE(leftovers(temp).empty());
    EXPECT_TRUE(log.lines().empty());
}

// The copy is a working file beside the application: one that cannot be
// made says why after the product's text, and nothing is converted.
TEST_F(UpdateTest, AScaledDownCopyThatCannotBeMadeSaysWhy) {
    // An application without tasks is needed here, since one with tasks makes no copy.
    std::string app = install.app("k95xx_notask.cdb");
    EnvVar faults("ORVANE_FILE_FAULT_LOG", (install.scratch / "faults.log").c_str());
    // The first file the update creates fails as if the disk were full, and for this application
    // that file is the scaled-down copy.
    EnvVar fault("ORVANE_FILE_FAULT", "1 fail create");
    EXPECT_EQ(update(app), (std::vector<std::string>{"required 7", "update 9"}));
    // A line break inside a message is logged as a backslash and an n, so one message always takes
    // one line of the log.
    EXPECT_EQ(log.only(), "Config\tnone\tUpdate::ScaleDownToOrvane1 failed: Errors 2 4 0\\nThe scaled-down seed copy "
                          "cannot be written beside " + app + ": No space left on device");
    EXPECT_TRUE(quarnCalls().empty());
    // Neither a script nor a backup nor part of a copy is left beside the application.
    EXPECT_EQ(filesIn(install.apps), std::vector<std::string>{"k95xx_notask.cdb"});
    expectSeedsUnchanged();
}

TEST_F(UpdateTest, ASeedThatRefusesTheScaleDownStopsBeforeTheConversion) {
    fs::path seed = install.seeds / "k95xx.cdb";
    std::string text = readFile(seed);
    // Has to match the text in the seed exactly. If the sample seed changes this property, the
    // ASSERT below stops the test, which would otherwise check nothing.
    const std::string set = "prop Set :: if ($1 == 0 || $1 == 1) { .USETSK = $1, \"ok\" }";
    size_t at = text.find(set);
    ASSERT_NE(at, std::string::npos);
    // With a condition that is never true, Set refuses each value, so the task module cannot be
    // turned off in the copy.
    text.replace(at, set.size(), "prop Set :: if (0) { \"ok\" }");
    writeFile(seed, text);
    std::string app = install.app("k95xx_notask.cdb");

    EXPECT_EQ(update(app), (std::vector<std::string>{"required 7", "update 9"}));
    // The status is 9 as for a copy that cannot be written; the numbers in the message tell the
    // two apart, and no reason follows here.
    EXPECT_EQ(log.only(), "Config\tnone\tUpdate::ScaleDownToOrvane1 failed: Errors 1 4 1");
    EXPECT_TRUE(quarnCalls().empty());
    EXPECT_EQ(filesIn(install.apps), std::vector<std::string>{"k95xx_notask.cdb"});
    // The seed was changed by the test itself, so it is compared with that text and not with the
    // sample seeds.
    EXPECT_EQ(readFile(seed), text);
    EXPECT_FALSE(fs::exists(install.seeds / "k95xx_sc.cdb")) << "the copy made is removed";
}

// The whole path of the modules: they are taken out with their settings, the plain rest is
// converted, and the modules are added to the database that Quarn wrote.
TEST_F(UpdateTest, ExtensionModulesAreTakenOutConvertedAndPutBack) {
    std::string app = install.app("xmods/k95xx_filtered.cdb");
    const std::string original = readFile(app);
    // Quarn writes the new database: the new seed, as the script applied to it.
    EnvVar writes("ORVANE_TEST_QUARN_WRITES", (kExamples / "install/packages/kor/orvane/config/cdb/k95xx.cdb").c_str());
    EXPECT_EQ(update(app), (std::vector<std::string>{"required 7", "update 0"}));
    EXPECT_TRUE(log.lines().empty()) << readFile(log.path());

    // Both modules are back, with the values the application gave them.
    EXPECT_EQ(valueIn(app, "ACME_FIR_lowpass", "taps"), "48");
    EXPECT_EQ(valueIn(app, "ACME_FIR_lowpass", "gain"), "0.500000");
    // L1SARAM exists in the new seed too, so this reference comes through unchanged, unlike that
    // of ACME_FIR_notch below.
    EXPECT_EQ(valueIn(app, "ACME_FIR_lowpass", "coeffSeg"), "L1SARAM");
    EXPECT_EQ(valueIn(app, "ACME_FIR_notch", "taps"), "128");
    // M1SARAM became part of M0SARAM: the module's reference follows.
    EXPECT_EQ(valueIn(app, "ACME_FIR_notch", "coeffSeg"), "M0SARAM");
    EXPECT_EQ(valueIn(app, "ZED_LINK_console", "baud"), "57600");
    EXPECT_EQ(valueIn(app, "ZED_LINK_console", "parity"), "\"even\"");
    EXPECT_EQ(valueIn(app, "GBL", "BOARD"), "\"k95xx\"");
    EXPECT_NE(readFile(app).find("//# k95xx.cdb 5.20.4"), std::string::npos) << "the database Quarn wrote";
    // The script was made from the application without its modules.
    std::string script = readFile(install.apps / "k95xx_filtered.tcf");
    EXPECT_EQ(script.find("ACME"), std::string::npos);
    // The backup is the application as the user had it, modules included, and not the stripped
    // database that was converted.
    EXPECT_EQ(readFile(backupOf(app)), original);
    expectSeedsUnchanged();
    EXPECT_TRUE(leftovers(temp).empty());
}

// A reference to an object that went with nothing in its place is named
// (and is nil); one whose object merged into another follows it.
TEST_F(UpdateTest, AModuleReferenceThatCannotBeKeptIsNamed) {
    std::string text = readFile(kExamples / "apps/xmods/k95xx_filtered.cdb");
    auto replace = [&](const std::string &from, const std::string &to) {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // Makes ACME_FIR_lowpass refer to the segment that the new seed merges into M0SARAM.
    replace("param coeffSeg :: L1SARAM", "param coeffSeg :: M1SARAM");
    // Two references to M1SARAM exist after the line above. The closing brace in the search text
    // picks the one of ACME_FIR_notch, so the order of these two replacements matters.
    replace("param coeffSeg :: M1SARAM }", "param coeffSeg :: XSEG }");
    // XSEG has to exist in the old database, or the application would not be a valid one to begin
    // with. It is declared ahead of M1SARAM.
    replace("object M1SARAM :: MEM {",
            "object XSEG :: MEM { param comment :: \"mine\" param base :: 0x20000 param len :: 0x100 "
            "param space :: \"data\" }\nobject M1SARAM :: MEM {");
    std::string app = install.app("k95xx_filtered.cdb", text);
    // Quarn writes the new seed, which has no XSEG.
    EnvVar writes("ORVANE_TEST_QUARN_WRITES", (kExamples / "install/packages/kor/orvane/config/cdb/k95xx.cdb").c_str());
    // Calls the probe directly, because update() would filter out the converter's report that is
    // checked here.
    testutil::Result result = install.probe({"update", app});
    EXPECT_NE(result.out.find("Application: " + app + " (read from "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("update 0"), std::string::npos) << result.out;
    EXPECT_EQ(valueIn(app, "ACME_FIR_lowpass", "coeffSeg"), "M0SARAM");
    EXPECT_EQ(valueIn(app, "ACME_FIR_notch", "coeffSeg"), "tag 4");  // nil
    // The update still ends with 0: a lost reference is a warning that names the instance, its
    // field and the missing object, and not a failure.
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "Config\twarning\tPostSeedUpdate: The extension modules refer to objects the update "
                               "removed, with nothing in their place; these references are nil now: "
                               "ACME_FIR_notch.coeffSeg (XSEG)."});
    EXPECT_TRUE(leftovers(temp).empty());
}

TEST_F(UpdateTest, WhenTheModulesCannotGoBackTheApplicationIsPutBack) {
    // Quarn writes nothing, so there is no database to put the modules in.
    EnvVar nothing("ORVANE_TEST_QUARN_WRITES", nullptr);
    std::string app = install.app("xmods/k95xx_filtered.cdb");
    const std::string original = readFile(app);
    // 5 is the status of PostSeedUpdate for an updated database it cannot load, handed on by
    // DoUpdate.
    EXPECT_EQ(update(app), (std::vector<std::string>{"required 7", "update 5"}));
    std::vector<std::string> boxes = log.lines();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Config\tnone\tPostSeedUpdate: Could not load updated seed modules.");
    const std::string head = "Config\twarning\tThe update of " + app + " did not finish. Its original database, saved as " +
                             app + ".";
    // The end of the backup's name is not known beforehand. The message is therefore checked up to
    // the dot after the application's name, then for some more text, and then for its closing
    // words.
    EXPECT_EQ(boxes[1].rfind(head, 0), 0u) << boxes[1];
    EXPECT_TRUE(boxes[1].size() > head.size() && boxes[1].find(", is back under its own name.") != std::string::npos)
        << boxes[1];
    EXPECT_EQ(readFile(app), original);
    // The backup has become the application again, so one file remains.
    EXPECT_EQ(appFiles(install.apps), std::vector<std::string>{"k95xx_filtered.cdb"}) << "no script, backup or copy";
    EXPECT_TRUE(leftovers(temp).empty());
}

// Each case runs twice: first with a Quarn that gives nothing usable, then with one that works, to
// show that the failure left nothing in the way of a second try.
TEST_F(UpdateTest, QuarnWithoutANewDatabaseFailsAndPutsTheApplicationBack) {
    fs::path broken = install.scratch / "broken.cdb";
    // The version line is in order and the body is not, so the fault shows only when the database
    // is loaded.
    writeFile(broken, "//# k95xx.cdb 5.20.4\ntype {\n");
    const struct {
        const char *what;
        const char *writes;   // what Quarn writes (null: nothing)
        std::string box;
    } cases[] = {
        {"nothing written", nullptr, "Quarn wrote no new APP."},
        {"a database that does not load", broken.c_str(), "The APP that Quarn wrote does not load."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UiLog boxes;
        EnvVar writes("ORVANE_TEST_QUARN_WRITES", c.writes);
        // The sample is copied again in each round, and the copy throws if the file is still
        // there.
        for (const std::string &name : filesIn(install.apps)) fs::remove(install.apps / name);
        std::string app = install.app("k95xx_blinky.cdb");
        const std::string original = readFile(app);
        EXPECT_EQ(update(app), (std::vector<std::string>{"required 7", "update 15"}));
        std::vector<std::string> shown = boxes.lines();
        ASSERT_EQ(shown.size(), 2u);
        std::string box = c.box;
        box.replace(box.find("APP"), 3, app);
        EXPECT_EQ(shown[0], "Config\terror\t" + box);
        EXPECT_NE(shown[1].find("Its original database, saved as " + app + "."), std::string::npos) << shown[1];
        EXPECT_EQ(readFile(app), original);
        // appFiles() leaves out the generated files, which may stay. A script left here would make
        // the next update fail, as a script already there does.
        EXPECT_EQ(appFiles(install.apps), std::vector<std::string>{"k95xx_blinky.cdb"});
        // The next update runs as the first would have.
        EnvVar good("ORVANE_TEST_QUARN_WRITES", newSeed.c_str());
        EXPECT_EQ(update(app), (std::vector<std::string>{"required 7", "update 0"}));
        // The backup of the second run holds the original too, so the failed first run did not
        // alter what the user had.
        EXPECT_EQ(readFile(backupOf(app)), original);
    }
}

TEST_F(UpdateTest, FailedConversionsShowTheConverterMessageAndKeepTheApplication) {
    const std::string plain = readFile(kExamples / "apps/k95xx_plain.cdb");
    // Cuts everything up to the end of the "//#" line, so that the cases below can put a version
    // line of their own in front of an otherwise good database.
    const std::string plainBody = plain.substr(plain.find('\n', plain.find("//#")) + 1);
    struct Case {
        const char *what;
        std::string sample;   // from examples/apps, or
        std::string text;     // an application of its own
        // Runs after the folder is emptied and the application is put there; a script written
        // earlier would be deleted again.
        std::function<void()> prepare;
        long status;
        std::string box;
    };
    const fs::path tcf = install.apps / "k95xx_blinky.tcf";
    const Case cases[] = {
        {"a script already there", "k95xx_blinky.cdb", "", [&] { writeFile(tcf, "// mine\n"); }, 29,
         "Config\terror\tTCF file already exists\\n" + tcf.string() + " exists already"},
        {"no original seed", "", "//# k95xx.cdb 4.80.1\n" + plainBody, nullptr, 20,
         "Config\terror\tOld seed CDB not found"},
        {"a family word the original seed lacks", "", "//# k95xx.cdb 4.90.270 VQ900K95XX\n" + plainBody, nullptr,
         27, "Config\terror\tSeed and app versions don't match"},
        {"the bridge", "unsupported/k95xx_bridge.cdb", "", nullptr, 34, "Config\terror\tSeed CDB not supported"},
        {"an application that does not load", "", "//# k95xx.cdb 4.90.270\ntype {\n", nullptr, 13,
         "Config\tnone\tProblem loading the CDB file. Aborting update."},
        // Last: the installation has no Quarn from here on.
        {"no Quarn", "k95xx_blinky.cdb", "", [&] { fs::remove(install.root() / "ynktools/quarn"); }, 33,
         "Config\terror\tQuarn execution failed"},
    };
    // The installation is shared by all the rounds and only apps/ is emptied between them, so a
    // change that a case makes elsewhere lasts to the end.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UiLog boxes;
        for (const std::string &name : filesIn(install.apps)) fs::remove(install.apps / name);
        std::string app = c.sample.empty() ? install.app("app.cdb", c.text) : install.app(c.sample);
        const std::string original = readFile(app);
        if (c.prepare) c.prepare();
        // Each case asks for an update, so the version check lets it through and the failure comes
        // from DoUpdate.
        EXPECT_EQ(update(app), (std::vector<std::string>{"required 7", "update " + std::to_string(c.status)}));
        EXPECT_EQ(boxes.lines(), std::vector<std::string>{c.box});
        EXPECT_EQ(readFile(app), original);
        // The application never left its place and no backup is lying about, which would suggest
        // an update that was half done.
        EXPECT_TRUE(backupOf(app).empty());
        expectSeedsUnchanged();
        EXPECT_TRUE(leftovers(temp).empty());
    }
}

// Folders that cannot be written: as a user only (root writes in any).
class UpdateAsUser : public UpdateTest {};

TEST_F(UpdateAsUser, AScriptThatCannotBeCreatedSaysWhy) {
    ORV_SKIP_AS_ROOT();
    std::string app = install.app("k95xx_blinky.cdb");
    // Reading and entering stay allowed, so the application still loads; creating a file in the
    // folder is what fails. The application had to be copied in before this.
    fs::permissions(install.apps, fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<std::string> result = update(app);
    // Write access is given back before anything is checked, so that the scratch folder can be
    // removed whatever the outcome.
    fs::permissions(install.apps, fs::perms::owner_all);
    EXPECT_EQ(result, (std::vector<std::string>{"required 7", "update 30"}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Config\terror\tCannot open TCF file\\n" +
                                                    (install.apps / "k95xx_blinky.tcf").string() +
                                                    ": Permission denied"});
}

TEST_F(UpdateTest, NoTemporaryFileStopsTheUpdateOfAnApplicationWithModules) {
    std::string app = install.app("xmods/k95xx_filtered.cdb");
    // The first working copy, beside the application, cannot be made.
    EnvVar faults("ORVANE_FILE_FAULT_LOG", (install.scratch / "faults.log").c_str());
    // The same fault as for the scaled-down copy, but with modules the first file created is the
    // working copy for taking them out, so the failure has status 12 and another message.
    EnvVar fault("ORVANE_FILE_FAULT", "1 fail create");
    EXPECT_EQ(update(app), (std::vector<std::string>{"required 7", "update 12"}));
    EXPECT_EQ(log.only(), "Config\terror\tPreUpdate: Failed to allocate temporary file.");
    // The update stops ahead of the conversion, so Quarn is not started and the application keeps
    // its bytes.
    EXPECT_TRUE(quarnCalls().empty());
    EXPECT_EQ(readFile(app), readFile(kExamples / "apps/xmods/k95xx_filtered.cdb"));
}

}  // namespace
