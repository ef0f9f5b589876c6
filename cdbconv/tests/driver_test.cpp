// Converter tests through the shipped library: every status the driver
// produces, the files it leaves, its progress texts and the Quarn call.
#include <gtest/gtest.h>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support.h"
#include "timestamps.h"

namespace {

// The length test must come first: the sizes are unsigned, so a text shorter than the tail would
// make the subtraction wrap. An empty tail matches every text, so a failure case that expects ""
// proves nothing about the output by itself.
bool endsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What closes a script after its last user change. The fixture application yields no changes, so
// ConvertsAndRunsQuarnOnce expects this text right behind the "applying user changes" line.
const std::string kTrailer =
    "// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!\n"
    "\n"
    "if (config.hasReportedError == false) {\n"
    "    prog.gen();\n}\n";

// The platform section of the fixture application (device 9579, integer
// clock rate, no PLLCR).
const std::string kPlatform9579 =
    "environment[\"kor.orvane.oldMemoryNames\"] = true;\n"
    "\n/* loading the generic platform */\n"
    "var params = {};\n"
    "params.clockRate = 100;\n"
    "params.deviceName = \"9579\";\n"
    "params.catalogName = \"kor.catalog.k9544\";\n"
    "params.regs = {};\n"
    "params.regs.pllcr = 0xa;\n"
    "utils.loadPlatform(\"kor.platforms.generic\", params);\n\n"
    "\n/* enabling Orvane components */\n"
    "orvane.GBL.ENABLEINST = true;\n"
    "orvane.MEM.NOMEMORYHEAPS = false;\n"
    "orvane.QLNK.ENABLEQLNK = true;\n"
    "orvane.HST.HOSTLINKTYPE = \"QLNK\";\n"
    "orvane.TSK.ENABLETSK = true;\n"
    "orvane.GBL.ENABLEALLTRC = true;\n\n"
    "orvane.M0SARAM.createHeap = true;\n"
    "orvane.M0SARAM.heapSize = 0x0200;\n\n"
    "orvane.L0SARAM.createHeap = true;\n"
    "orvane.L0SARAM.heapSize = 0x0200;\n\n"
    "orvane.MEM.ORVANEOBJSEG = prog.get(\"L0SARAM\");\n"
    "orvane.MEM.MALLOCSEG = prog.get(\"L0SARAM\");\n"
    "orvane.TSK.STACKSEG = prog.get(\"L0SARAM\");\n\n";

// A failing conversion: its status, the end of its progress text, and the
// promise that the work folder holds what it held before (only `kept`).
struct FailureCase {
    // Shown through SCOPED_TRACE, to tell which row of the table failed.
    const char *name;
    // Runs once the World and the default call exist and before the conversion, so it can break
    // either the files on disk or the arguments of the call.
    std::function<void(World &, ConversionCall &)> prepare;
    // Several rows share a status (20, 26, 29 and 34), so the status alone does not tell which
    // path was taken; the text from outTail does.
    int status;
    // A function and not a string because the messages contain paths of the scratch folder, which
    // are known once the World of that case exists.
    std::function<std::string(const World &)> outTail;
    // Compared as the complete listing of the work folder, so a leftover backup, script or
    // tcfopts.dat fails the case. A row that puts its own app.tcf there has to list it too.
    std::vector<std::string> kept = {"app.cdb"};
};

// Shared by both bridge rows: one reaches it right after loading the application, the other after
// the complaint about a missing original seed.
const std::string kBridge = "\n********\nOrvane Bridge is not supported\n********\n\n";

// One row for each way a conversion stops before the application database is renamed, roughly in
// the order of the statuses. Statuses 31 and 33 have tests of their own further down, because
// there the database has already been renamed and must be put back.
std::vector<FailureCase> failureCases() {
    // Builds a prepare step that gives the application another version line. The inner lambda
    // captures the line by value, since it runs long after this function has returned.
    auto appVersion = [](const std::string &line) {
        return [line](World &w, ConversionCall &) {
            writeFile(w.app, withVersionLine(fixture("app.cdb"), line));
        };
    };
    // Expected by every row with status 26: whatever is wrong with the version line, the message
    // is the same and names the application file.
    auto badVersion = [](const World &w) {
        return "CDB file " + w.app.string() + " contains an incorrect version string\n";
    };
    return {
        {"original seed missing", appVersion("//# k95xx.cdb 9.99\n"), 20,
         [](const World &w) {
             // The version from the application's first line shows up twice, in the seed's path
             // and in the folder the user is told to check. w.root() ends in a slash, so
             // "packages" is appended directly.
             return "Application: " + w.app.string() + "\nError: Seed file " + w.originalSeed("9.99") +
                    " cannot be found\nCheck if the directory " + w.root() +
                    "packages/kor/orvane/config/update/9.99 exists. If not, unzip the file "
                    "update.zip, available in 'update' directory and try again\n";
         }},
        {"converted already: the version is the current seed's",
         [](World &w, ConversionCall &) {
             // 2.00 is the version of the new seed. No original seed is installed for it, so the
             // status is 20 as in the row above, but the advice differs: there is nothing to
             // unzip, as the application needs no conversion.
             writeFile(w.app, withVersionLine(fixture("app.cdb"), "//# k95xx.cdb 2.00\n"));
         },
         20,
         [](const World &w) {
             return "Application: " + w.app.string() + "\nError: Seed file " + w.originalSeed("2.00") +
                    " cannot be found\nThe application is already at the version of the current seed k95xx.cdb "
                    "(2.00): it needs no conversion.\n";
         }},
        {"original seed does not load",
         [](World &w, ConversionCall &) {
             // Replaces the 1.00 seed that the fixture application refers to. The file is found,
             // so the run gets past status 20 and stops when loading it.
             w.install.addOriginalSeed("1.00", "k95xx", fixture("broken.cdb"));
         },
         21, [](const World &w) { return "Loading original seed: " + w.originalSeed() + "\n"; }},
        {"input missing",
         [](World &w, ConversionCall &c) { c.input = (w.work / "none.cdb").string(); }, 22,
         [](const World &w) { return "Error: " + (w.work / "none.cdb").string() + " cannot be found\n"; }},
        {"input does not load",
         [](World &w, ConversionCall &) { writeFile(w.app, fixture("broken.cdb")); }, 23,
         [](const World &) { return std::string("Loading application CDB file\n"); }},
        {"seed path without packages",
         [](World &w, ConversionCall &c) { c.seed = (w.install.root / "kor/config/cdb/").string(); },
         24, [](const World &) { return std::string(); }},
        {"new seed missing",
         [](World &w, ConversionCall &) {
             // The seed folder in the call stays valid and just the file is gone, which separates
             // status 25 from 24, where the path has no "packages" to find the root by.
             fs::remove(w.install.root / "packages/kor/orvane/config/cdb/k95xx.cdb");
         },
         25, [](const World &w) { return "New seed: " + w.newSeed() + "\nCouldn't open " + w.newSeed() + "\n"; }},
        {"no version line", appVersion(""), 26, badVersion},
        {"version line without a dot", appVersion("//# k95xxcdb 100\n"), 26, badVersion},
        {"version line without a space", appVersion("//# k95xx.cdb\n"), 26, badVersion},
        {"seed name too long", appVersion("//# " + std::string(50, 'k') + ".cdb 1.00\n"), 26, badVersion},
        {"version differs", appVersion("//# k95xx.cdb 1.00 C95\n"), 27,
         [](const World &w) { return "Application: " + w.app.string() + "\n"; }},
        {"version differs in a 5.x database",
         [](World &w, ConversionCall &) {
             // The 5.00 seed has to exist, or the run would stop with status 20 before the version
             // lines are compared.
             w.install.addOriginalSeed("5.00", "k95xx",
                                       withVersionLine(fixture("seed_old.cdb"), "//# k95xx.cdb 5.00\n"));
             // Name and version still lead to the seed installed above; the trailing C95 alone
             // makes the lines differ. The progress is the same as for status 27, so the 5.x
             // version shows in the status only.
             writeFile(w.app, withVersionLine(fixture("app.cdb"), "//# k95xx.cdb 5.00 C95\n"));
         },
         28, [](const World &w) { return "Application: " + w.app.string() + "\n"; }},
        {"script exists",
         [](World &w, ConversionCall &) { writeFile(w.work / "app.tcf", "// mine\n"); }, 29,
         [](const World &) {
             return std::string("Error: The file app.tcf already exists.\nCan't open a new TCF file.\n");
         },
         {"app.cdb", "app.tcf"}},
        {"script name is a dangling link",
         [](World &w, ConversionCall &) {
             // The target does not exist, so a check that follows links would take the name for
             // free and could create a file outside the work folder. The link itself has to count
             // as an existing script.
             fs::create_symlink(w.scratch.path() / "elsewhere.tcf", w.work / "app.tcf");
         },
         29,
         [](const World &) {
             return std::string("Error: The file app.tcf already exists.\nCan't open a new TCF file.\n");
         },
         {"app.cdb", "app.tcf"}},
        {"script cannot be created",
         [](World &w, ConversionCall &c) { c.application = (w.work / (std::string(252, 'a') + ".cdb")).string(); },
         30,
         [](const World &) {
             // 252 letters and ".tcf" make 256 characters, one more than the 255 a file name may
             // have on common file systems. Creating the script therefore fails though no such
             // file exists, which is status 30 and not 29. The input still names the real
             // database, so everything before this step works.
             return "Error: can't open " + std::string(252, 'a') + ".tcf.\nCan't open a new TCF file.\n";
         }},
        {"application without extension",
         [](World &w, ConversionCall &c) { c.application = (w.work / "app").string(); }, 32,
         [](const World &w) { return "Original seed file: " + w.originalSeed() + "\n"; }},
        {"bridge module", [](World &w, ConversionCall &) { writeFile(w.app, fixture("app_bridge.cdb")); },
         34, [](const World &) { return "Loading application CDB file\n" + kBridge; }},
        {"bridge module without original seed",
         [](World &w, ConversionCall &) {
             // No 9.99 seed is installed, so the missing seed is reported first, and "try again"
             // is the end of that report. The bridge module still decides the status: 34, not 20.
             writeFile(w.app, withVersionLine(fixture("app_bridge.cdb"), "//# k95xx.cdb 9.99\n"));
         },
         34, [](const World &) { return "try again\n" + kBridge; }},
        {"unsupported seed",
         [](World &w, ConversionCall &) {
             // Installed so that the lookup of the original seed succeeds and the refusal can come
             // from the seed's name alone.
             w.install.addOriginalSeed("1.00", "k99zz",
                                       withVersionLine(fixture("seed_old.cdb"), "//# k99zz.cdb 1.00\n"));
             writeFile(w.app, withVersionLine(fixture("app.cdb"), "//# k99zz.cdb 1.00\n"));
         },
         34, [](const World &) { return std::string("Loading application CDB file\nError: k99zz CDB is not supported.\n"); }},
    };
}

// Runs every row of failureCases() and checks the status, the end of the progress, the folder, the
// contents of the files and that Quarn was not called.
TEST(Driver, FailuresReturnTheirStatusAndChangeNothing) {
    for (const FailureCase &c : failureCases()) {
        SCOPED_TRACE(c.name);
        // A fresh World for each row, since the rows damage seeds and files that the next one
        // needs intact.
        World w;
        ConversionCall call = w.call();
        c.prepare(w, call);
        // Read after prepare, which may have rewritten the database; the promise is that the
        // conversion leaves it as prepare did.
        std::string appBefore = readFile(w.app);
        // fs::exists follows links, so the dangling link gives "" here and its row relies on the
        // folder listing to show that the link is still there.
        std::string scriptBefore = fs::exists(w.work / "app.tcf") ? readFile(w.work / "app.tcf") : "";

        ConversionRun run = runConversion(call);
        // Without a finished run the status means nothing. ASSERT leaves the whole test, so the
        // remaining rows are not tried either.
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(endsWith(run.out, c.outTail(w))) << run.out;
        EXPECT_EQ(w.workFiles(), c.kept);
        EXPECT_EQ(readFile(w.app), appBefore);
        if (!scriptBefore.empty()) {
            EXPECT_EQ(readFile(w.work / "app.tcf"), scriptBefore);
        }
        // An empty log means that Quarn was not started: a failed conversion must not run a
        // script.
        EXPECT_EQ(w.quarnLog(), "");
    }
}

// Completes the row for status 24 in the table, whose empty tail matches any output: here standard
// output must be truly empty and the message must be on standard error.
TEST(Driver, SeedPathWithoutPackagesIsReportedOnStandardError) {
    World w;
    ConversionCall call = w.call();
    call.seed = "/opt/kor/config/cdb/";
    ConversionRun run = runConversion(call);
    EXPECT_EQ(run.status, 24);
    EXPECT_EQ(run.err, "A new CDB seed cannot be found\n");
    EXPECT_EQ(run.out, "");
}

// A database that does not load shows the engine's messages, with file and
// line, on the old standard error (standard output keeps only the progress).
TEST(Driver, LoadFailuresShowTheEngineMessages) {
    struct Case {
        const char *name;
        // Returns the path because the engine's message names the broken file, and each case
        // breaks a different one.
        std::function<std::string(World &)> breakOne;   // returns the broken file's path
        int status;
    } cases[] = {
        {"application", [](World &w) { writeFile(w.app, fixture("broken.cdb")); return w.app.string(); }, 23},
        {"original seed",
         [](World &w) {
             w.install.addOriginalSeed("1.00", "k95xx", fixture("broken.cdb"));
             return w.originalSeed();
         },
         21},
        {"new seed",
         [](World &w) {
             // The new seed keeps a proper 2.00 version line, so the body is what fails to load
             // and not the version.
             w.install.addNewSeed("k95xx", withVersionLine(fixture("broken.cdb"), "//# k95xx.cdb 2.00\n"));
             return w.newSeed();
         },
         25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        std::string broken = c.breakOne(w);
        ConversionRun run = runConversion(w.call());
        EXPECT_EQ(run.status, c.status);
        std::string message = " *** ERR " + broken + ", line 4: parse error (\"}\")\n";
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        // The other half of the rule: engine messages must stay out of the progress text.
        EXPECT_EQ(run.out.find(" *** ERR"), std::string::npos) << run.out;
    }
}

// After the switch only the converter's own warnings and errors reach the
// old standard error (besides standard output, where they always go).
TEST(Driver, StandardErrorIsSilencedForTheRestOfTheProcess) {
    World w;
    ConversionCall call = w.call();
    call.input = (w.work / "none.cdb").string();
    // Writes to standard error once the conversion has returned. Since run.err is compared as a
    // whole below, "late" would show up there if the silencing ended with the call.
    call.after = [] { std::fputs("late\n", stderr); };
    ConversionRun run = runConversion(call);
    EXPECT_EQ(run.status, 22);
    std::string error = "Error: " + call.input + " cannot be found\n";
    // The same text is expected on both streams, as the converter's own errors go to each of them.
    EXPECT_EQ(run.out, error);
    EXPECT_EQ(run.err, error);
}

// The full success path, with every output compared exactly: backup, script, tcfopts.dat, the
// arguments Quarn gets and the whole progress text.
TEST(Driver, ConvertsAndRunsQuarnOnce) {
    // Set before the run so that local time and UTC differ; a backup stamped in UTC would then not
    // match the names computed below.
    testutil::TimeZone zone(testutil::kEastOfUtc);
    World w;
    // The times before and after bracket the run. The backup may be stamped in any second between
    // them, so a set of possible names is built instead of one.
    std::time_t before = std::time(nullptr);
    ConversionRun run = runConversion(w.call());
    std::time_t after = std::time(nullptr);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.status, 0) << run.out;

    // The backup is expected first because "app.cdb." sorts before "app.tcf".
    std::vector<std::string> files = w.workFiles();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1], "app.tcf");
    EXPECT_EQ(files[2], "tcfopts.dat");
    const std::string backup = files[0];
    std::set<std::string> names;  // the local time of the run, blanks as "_", colons as "."
    for (std::string stamp : testutil::ctimeTexts(before, after)) {
        // A time such as 10:20:30 becomes 10.20.30, and the two blanks before a one-digit day
        // become two underscores.
        for (char &c : stamp) c = c == ' ' ? '_' : c == ':' ? '.' : c;
        names.insert("app.cdb." + stamp);
    }
    EXPECT_EQ(names.count(backup), 1u) << backup << " is not named for the local time, such as " << *names.begin();
    EXPECT_EQ(readFile(w.work / backup), fixture("app.cdb"));

    // Nothing stands between the heading of the user changes and the trailer, as the fixture
    // application has no changes against its original seed.
    EXPECT_EQ(readFile(w.work / "app.tcf"), kPlatform9579 + "\n/* applying user changes */\n" + kTrailer);
    EXPECT_EQ(readFile(w.work / "tcfopts.dat"),
              "# Add the following to the Quarn command line\n"
              "-Dconfig.importPath=\"" + w.root() + "packages\"\n");

    const std::string script = (w.work / "app.tcf").string();
    // One "call" in an exact comparison proves a single start. Quarn runs in the application's
    // folder, and its import path has no quotes here, while tcfopts.dat has them for use on a
    // command line.
    EXPECT_EQ(w.quarnLog(), "call\ncwd " + w.work.string() + "\narg " + w.root() + "ynktools/quarn\n" +
                                "arg -Dconfig.importPath=" + w.root() + "packages\narg " + script + "\n");

    const std::string app = w.app.string();
    // Fixes the order of the steps: the application is unloaded before the original seed is
    // loaded, and the backup is saved before the script is created. The 10 in the PLLCR warning is
    // the 0xa in kPlatform9579.
    EXPECT_EQ(run.out,
              "Application: " + app + "\n"
              "Original seed file: " + w.originalSeed() + "\n"
              "Loading application CDB file\n"
              "Device name: 9579\n"
              "Catalog: kor.catalog.k9544\n"
              "Warning: GBL.PLLCR not found in the application database. Its value is set to 10.\n"
              "Generating PKB files\n"
              "Unloading the application CDB file\n"
              "Loading original seed: " + w.originalSeed() + "\n"
              "Finding user changes\n"
              "Loading new seed file\n"
              "New seed: " + w.newSeed() + "\n"
              "Applying changes\n"
              "Saving original " + app + " in " + (w.work / backup).string() + "\n"
              "Creating TCF file: " + w.work.string() + "/app.tcf\n"
              "Quarn search path information is required for running the generated tcf file.\n"
              "The search path info for the Quarn.exe command line has been saved in\n"
              "tcfopts.dat.\n"
              "quarn: would run " + script + " with the import path " + w.root() + "packages\n");
}

TEST(Driver, SecondConversionStopsAtTheExistingScript) {
    World w;
    ASSERT_EQ(runConversion(w.call()).status, 0);
    // Quarn would have generated a new app.cdb; put one there and convert again.
    writeFile(w.app, fixture("app.cdb"));
    // Removed so that a second run that got too far would show by writing it again.
    fs::remove(w.work / "tcfopts.dat");
    // Taken after the folder is set up, so it includes the first run's backup; a second backup
    // would make the lists differ.
    std::vector<std::string> before = w.workFiles();
    std::string script = readFile(w.work / "app.tcf");
    std::string log = w.quarnLog();

    ConversionRun run = runConversion(w.call());
    EXPECT_EQ(run.status, 29);
    EXPECT_EQ(w.workFiles(), before);
    EXPECT_EQ(readFile(w.work / "app.tcf"), script);
    // The log still holds the first run's call and nothing more.
    EXPECT_EQ(w.quarnLog(), log);
}

TEST(Driver, VersionLineWithCarriageReturnMatchesItsSeed) {
    World w;
    // If the carriage return were kept as part of the line, it would no longer equal the seed's
    // version line and the run would end with status 27.
    writeFile(w.app, withVersionLine(fixture("app.cdb"), "//# k95xx.cdb 1.00\r\n"));
    ConversionRun run = runConversion(w.call());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Original seed file: " + w.originalSeed() + "\n"), std::string::npos);
}

TEST(Driver, RootComesFromTheLastPackages) {
    // Puts the installation below a folder that is itself named packages, so the seed path
    // contains the word twice. Cutting at the first one would give the scratch folder as the root
    // instead of packages/prod.
    World w("packages/prod");
    ConversionRun run = runConversion(w.call());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(w.work / "tcfopts.dat"),
              "# Add the following to the Quarn command line\n"
              "-Dconfig.importPath=\"" + (w.scratch.path() / "packages/prod/packages").string() + "\"\n");
}

TEST(Driver, BackslashesBecomeSlashesInTheCallersBuffers) {
    World w;
    // A backslash is an ordinary character in a POSIX file name, so none of these paths would be
    // found unless the driver converts them.
    auto backslashed = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    };
    ConversionCall call = w.call();
    call.input = backslashed(call.input);
    call.application = backslashed(call.application);
    call.seed = backslashed(call.seed);
    ConversionRun run = runConversion(call);
    EXPECT_EQ(run.status, 0) << run.out;
    // run.input, run.application and run.seed are the caller's buffers as the call left them: the
    // driver rewrites them in place, which callers can see.
    EXPECT_EQ(run.input, w.app.string());
    EXPECT_EQ(run.application, w.app.string());
    EXPECT_EQ(run.seed, w.install.seedArg());
}

TEST(Driver, ApplicationWithoutFolderConvertsInTheCurrentFolder) {
    World w;
    ConversionCall call = w.call();
    call.input = "app.cdb";
    call.application = "app.cdb";
    // The conversion starts in the work folder, so the bare name resolves there and Quarn can be
    // given plain app.tcf.
    call.cwd = w.work.string();
    ConversionRun run = runConversion(call);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fs::exists(w.work / "app.tcf"));
    EXPECT_EQ(w.quarnLog(), "call\ncwd " + w.work.string() + "\narg " + w.root() + "ynktools/quarn\n" +
                                "arg -Dconfig.importPath=" + w.root() + "packages\narg app.tcf\n");
}

// A relative application path with a folder: the driver moves into that folder,
// so Quarn must get a script path that is right from there.
TEST(Driver, RelativeApplicationInAFolderGivesQuarnAWorkingPath) {
    World w;
    ConversionCall call = w.call();
    call.input = "work/app.cdb";
    call.application = "work/app.cdb";
    call.cwd = w.scratch.path().string();
    ConversionRun run = runConversion(call);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(w.workFiles().size(), 3u);  // backup, script, tcfopts.dat
    // The database was renamed to its backup, and the Quarn of this installation does not write a
    // new one.
    EXPECT_FALSE(fs::exists(w.app));
    EXPECT_NE(w.quarnLog().find("cwd " + w.work.string() + "\n"), std::string::npos);
    // From inside the work folder, work/app.tcf would mean work/work/app.tcf, so the full path is
    // expected here.
    EXPECT_TRUE(endsWith(w.quarnLog(), "arg " + (w.work / "app.tcf").string() + "\n")) << w.quarnLog();
}

TEST(Driver, ScriptNameReplacesTheLastThreeCharacters) {
    World w;
    ConversionCall call = w.call();
    // The extension is not looked up: "app.x" loses its last three characters "p.x", which leaves
    // "ap", and "tcf" is appended to give "aptcf".
    call.application = (w.work / "app.x").string();
    ConversionRun run = runConversion(call);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fs::exists(w.work / "aptcf"));
    EXPECT_NE(run.out.find("Creating TCF file: " + w.work.string() + "/aptcf\n"), std::string::npos);
}

// A backup name that is taken (a file of the same second, from an earlier
// run) is never replaced nor given up: the backup takes a free name beside it.
TEST(Driver, ATakenBackupNameGivesAFreeOne) {
    World w;
    const std::string original = readFile(w.app);
    // Every name the next seconds could give is taken.
    std::vector<std::string> taken;
    // Covers the current second and the four after it. The conversion has to make its backup
    // within that time to meet a taken name.
    for (int ahead = 0; ahead < 5; ahead++) {
        std::time_t when = std::time(nullptr) + ahead;
        char text[64];
        struct tm local;
        localtime_r(&when, &local);
        // %e pads a one-digit day with a blank, as the converter's stamp does; with %d the names
        // would not collide on those days.
        std::strftime(text, sizeof text, "%a_%b_%e_%H.%M.%S_%Y", &local);
        for (char &c : text)
            if (c == ' ') c = '_';
        taken.push_back("app.cdb." + std::string(text));
        // Each file gets its own text, so the last loop can tell whether any of them was
        // overwritten or swapped.
        writeFile(w.work / taken.back(), "earlier backup " + std::to_string(ahead) + "\n");
    }
    ConversionRun run = runConversion(w.call());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("Could not save a backup"), std::string::npos) << run.out;
    std::string made;
    // Picks the backup that was not there before. It still has to start with "app.cdb.", so the
    // free name is a variation and not an unrelated one.
    for (const std::string &name : w.workFiles())
        if (name.rfind("app.cdb.", 0) == 0 && std::find(taken.begin(), taken.end(), name) == taken.end()) made = name;
    ASSERT_FALSE(made.empty()) << run.out;
    EXPECT_EQ(readFile(w.work / made), original);
    EXPECT_NE(run.out.find("Saving original " + w.app.string() + " in " + (w.work / made).string() + "\n"),
              std::string::npos)
        << run.out;
    for (size_t i = 0; i < taken.size(); i++)
        EXPECT_EQ(readFile(w.work / taken[i]), "earlier backup " + std::to_string(i) + "\n");
}

// The input is a prepared copy and the application database is gone: the
// backup cannot be made, which is a warning and not a failure.
TEST(Driver, BackupThatCannotBeMadeIsOnlyAWarning) {
    World w;
    fs::path copy = w.scratch.path() / "copy.cdb";
    // Moved and not copied: the input can be read, while the path named as the application no
    // longer exists and there is nothing to rename to a backup.
    fs::rename(w.app, copy);
    ConversionCall call = w.call();
    call.input = copy.string();
    ConversionRun run = runConversion(call);
    EXPECT_EQ(run.status, 0);
    const std::string app = w.app.string();
    EXPECT_NE(run.out.find("Warning: Could not save a backup of " + app + "\n"
                           "The generated quarn script is going to rewrite " + app + " when it runs\n"
                           "Creating TCF file: "),
              std::string::npos)
        << run.out;
    // The extra parentheses keep the comma between the braces from being read as a separator of
    // macro arguments.
    EXPECT_EQ(w.workFiles(), (std::vector<std::string>{"app.tcf", "tcfopts.dat"}));
}

// A failure after the application database was renamed to its backup puts
// it back and removes the script: the folder holds the database as it was,
// so the conversion can simply run again.
void expectPutBack(const World &w, const ConversionRun &run, const std::string &error,
                   const std::string &reason = "") {
    std::string app = w.app.string();
    // The database is put back before the script is removed, and both lines must be the very last
    // of the progress.
    EXPECT_TRUE(endsWith(run.out, error + "Putting back original " + app + "\nRemoving app.tcf\n")) << run.out;
    // Standard error ends with the error and the optional reason: the lines about putting back go
    // to standard output only.
    EXPECT_TRUE(endsWith(run.err, error + reason)) << run.err;
    EXPECT_EQ(readFile(w.app), fixture("app.cdb"));
    EXPECT_FALSE(fs::exists(w.work / "app.tcf"));
    // No backup may remain, or the next run would start in a folder that differs from the first
    // one.
    for (const std::string &name : w.workFiles()) EXPECT_NE(name.rfind("app.cdb.", 0), 0u) << name;
}

TEST(Driver, OptionsFileThatCannotBeWrittenGives31) {
    World w;
    // A folder with the name of the options file makes opening it for writing fail, whatever
    // rights the user running the tests has.
    fs::create_directories(w.work / "tcfopts.dat");
    ConversionRun run = runConversion(w.call());
    EXPECT_EQ(run.status, 31);
    // It is never said to be saved when it was not.
    EXPECT_EQ(run.out.find("saved in\ntcfopts.dat."), std::string::npos) << run.out;
    expectPutBack(w, run, "Error: can't open tcfopts.dat.\n", "tcfopts.dat: Is a directory\n");
    EXPECT_EQ(w.quarnLog(), "");

    fs::remove(w.work / "tcfopts.dat");
    // Proves that the recovery is complete: a script left behind would stop this run with status
    // 29.
    ConversionRun again = runConversion(w.call());
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("saved in\ntcfopts.dat.\n"), std::string::npos) << again.out;
}

TEST(Driver, QuarnThatCannotStartGives33) {
    const std::vector<std::tuple<const char *, std::function<void(World &)>, const char *>> cases = {
        {"missing", [](World &w) { fs::remove(w.install.root / "ynktools/quarn"); }, "No such file or directory"},
        {"not executable",
         [](World &w) {
             // The file exists but has no execute bit, so starting it is refused for a different
             // reason than in the missing case.
             fs::permissions(w.install.root / "ynktools/quarn", fs::perms::owner_read | fs::perms::group_read);
         },
         "Permission denied"},
    };
    for (const auto &[name, prepare, reason] : cases) {
        SCOPED_TRACE(name);
        World w;
        prepare(w);
        ConversionRun run = runConversion(w.call());
        EXPECT_EQ(run.status, 33);
        // The system's reason is part of the error line here, so it is expected on both streams
        // and expectPutBack gets no separate reason.
        expectPutBack(w, run, "Error: can't start Quarn " + w.root() + "ynktools/quarn: " + reason + "\n");
    }
}

}  // namespace
