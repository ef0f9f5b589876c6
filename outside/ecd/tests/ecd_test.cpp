// Extension library tests: which files are module files, adding and
// removing modules (round trips byte for byte, values kept), what is
// refused without touching a file, and the module list of the engine's
// current database. Works on copies of the sample modules and the 95xx
// sample application in scratch folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cdb.h"
#include "ecd.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::readFile;

namespace {

// The sample folders come from macros set at build time, so the tests don't depend on the folder
// they are started from. The plain application holds no module; the filtered one already holds
// ACME_FIR 1.2.0 and ZED_LINK 0.9.3, as ModuleListNeedsALoadedDatabase checks.
const std::string kSamples = ECD_SAMPLES;
const std::string kPlainApp = std::string(ECD_SAMPLE_APPS) + "/k95xx_plain.cdb";
const std::string kFilteredApp = std::string(ECD_SAMPLE_APPS) + "/xmods/k95xx_filtered.cdb";

// A small module for the table tests: one type and one object.
const std::string kSmallModule =
    "//@ module TINY 2.0\n"
    "type TINY { inst size :: 4 }\n"
    "object TINY_a :: TINY { param size :: 8 }\n";

// Runs both libraries around each test and gives short forms for the file and engine calls. The
// test framework builds a new fixture object for every test, so each starts with its own scratch
// folder and with no database loaded by an earlier test.
class Ecd : public ::testing::Test {
protected:
    void SetUp() override {
        CDB_init();
        // A fatal failure here keeps the test body from running, so no test reports errors that
        // only follow from a library that did not start.
        ASSERT_EQ(ECD_init(), ECD_OK);
    }
    void TearDown() override {
        // Stopped in the reverse order of SetUp. Tests that stop a library themselves start it
        // again before they end, so that these calls find the state SetUp left.
        ECD_exit();
        CDB_exit();
    }
    std::string path(const std::string &name) const { return scratch.path(name); }
    // Writes or overwrites a scratch file and returns its full path, so a call can be nested in
    // another's arguments. Where c_str() is taken from the result directly, the text lives until
    // the end of that full expression, long enough for the call.
    std::string write(const std::string &name, const std::string &text) const {
        testutil::writeFile(path(name), text);
        return path(name);
    }
    std::string copy(const std::string &from, const std::string &name) const {
        return write(name, readFile(from));
    }
    std::string sample(const char *module) const { return kSamples + "/" + module + ".xmod"; }
    // Gives only the version text and drops the status. The buffer starts as "junk", so a call
    // that failed to fill or clear it shows up in the comparison.
    static std::string version(const std::string &file) {
        char buffer[ECD_VERSION_SIZE] = "junk";
        ECD_getVersion(file.c_str(), buffer);
        return buffer;
    }
    // The value of OWNER.FIELD in the engine's current database, printed.
    static std::string value(const char *owner, const char *field) {
        // Each lookup that fails returns a text of its own instead of asserting, so a failed
        // comparison prints which step went wrong. For ACME_FIR_lowpass and taps: the object is
        // found by name, taps is found in its type ACME_FIR, and the value is then read from the
        // object, giving "64".
        CDB_Elem o{}, module{}, f{};
        if (CDB_find(owner, nullptr, &o) != CDB_OK) return "(no " + std::string(owner) + ")";
        // Fields are looked up in the type, not in the object, so an instance needs this extra
        // step; a type or class serves as its own scope.
        if (o.kind == CDB_KIND_INSTANCE) CDB_getType(&o, &module);
        else module = o;
        if (CDB_find(field, &module, &f) != CDB_OK) return "(no field)";
        CDB_Value v{};
        if (CDB_get(&o, &f, &v) != CDB_OK) return "(no value)";
        switch (v.tag) {
        case CDB_TAG_INTEGER: return std::to_string(v.ival);
        // std::to_string prints six decimals, so a gain of 0.5 is expected as "0.500000".
        case CDB_TAG_FLOAT: return std::to_string(v.fval);
        // Strings get quotes and references do not, so the string even and an object named even
        // would print differently.
        case CDB_TAG_STRING: return "\"" + std::string(v.sval) + "\"";
        case CDB_TAG_REFERENCE: return v.sval;
        default: return "tag " + std::to_string(v.tag);
        }
    }
    // Lists the modules of the current database as "NAME VERSION", in the order the library
    // returns them. The checks are EXPECT because an ASSERT may only stand in a function that
    // returns void.
    static std::vector<std::string> xmods() {
        ECD_Obj *list = nullptr;
        std::vector<std::string> names;
        EXPECT_EQ(ECD_xmods(&list), ECD_OK);
        for (ECD_Obj *node = list; node; node = node->next) names.push_back(std::string(node->name) + " " + node->version);
        // The names and versions are copied into strings before the list is handed back, as its
        // nodes must not be read afterwards. The call must also set the caller's pointer to null.
        ECD_clean(&list);
        EXPECT_EQ(list, nullptr);
        return names;
    }

    testutil::Scratch scratch;
};

// The version call doubles as the test for being a module file: it gives a version for a good
// file, and a format error with an empty version for the others in the table.
TEST_F(Ecd, VersionTellsModuleFilesFromEverythingElse) {
    struct Case {
        const char *what;
        std::string text;
        int status;
        const char *version;
    };
    const std::string type = "type T { inst x :: 1 }\n";
    // Some rows differ by little. A second section named tiny repeats TINY, because case is
    // ignored. An expression is refused for XmodName, even one that yields the right name, but
    // accepted for XmodVersion, where the head line's version is reported. In the last row the
    // head line for U sits inside T's braces and starts no section, while V after the closing
    // brace does, and the first section's version 1 is the answer.
    const Case cases[] = {
        {"one module", kSmallModule, ECD_OK, "2.0"},
        {"two modules: the first", kSmallModule + "//@ module OTHER 3\n" + "type OTHER { prop P :: 1 }\n", ECD_OK, "2.0"},
        {"comments first, CR LF lines", "//! writer 1\r\n/* about */\r\n//@ module T 1.0-rc+2\r\n" + type, ECD_OK, "1.0-rc+2"},
        {"a class and an object", "//@ module T 1\nclass C { inst y :: 2 }\ntype T { isa C }\nobject o :: T { }\n", ECD_OK, "1"},
        {"a plain database", "//# k95xx.cdb 5.20.4\n" + type, ECD_EFORMAT, ""},
        {"an empty file", "", ECD_EFORMAT, ""},
        {"no type", "//@ module T 1\nclass C { inst y :: 2 }\n", ECD_EFORMAT, ""},
        {"a head without version", "//@ module T\n" + type, ECD_EFORMAT, ""},
        {"a head with more words", "//@ module T 1 extra\n" + type, ECD_EFORMAT, ""},
        {"a name that is a keyword", "//@ module object 1\n" + type, ECD_EFORMAT, ""},
        {"a version with a slash", "//@ module T 1/2\n" + type, ECD_EFORMAT, ""},
        {"a head inside a comment", "/*\n//@ module T 1\n*/\n" + type, ECD_EFORMAT, ""},
        {"an object of another module", "//@ module T 1\n" + type + "object o :: MEM { }\n", ECD_EFORMAT, ""},
        {"a name twice", "//@ module T 1\n" + type + "object T :: T { }\n", ECD_EFORMAT, ""},
        {"a module twice", kSmallModule + "//@ module tiny 3\n" + type, ECD_EFORMAT, ""},
        {"a body that never ends", "//@ module T 1\ntype T { inst x :: { 1 }\n", ECD_EFORMAT, ""},
        {"an empty type", "//@ module T 1\ntype T { }\n", ECD_EFORMAT, ""},
        {"a string that never ends", "//@ module T 1\ntype T { prop P :: \"x }\n", ECD_EFORMAT, ""},
        {"a stray character", "//@ module T 1\ntype T { prop P :: `x` }\n", ECD_EFORMAT, ""},
        {"marked for another module", "//@ module T 1\ntype T { prop XmodName :: \"U\" }\n", ECD_EFORMAT, ""},
        {"marked as another module by an expression", "//@ module T 1\ntype T { prop XmodName :: \"T\" + \"\" }\n",
         ECD_EFORMAT, ""},
        {"a version marker that is an expression",
         "//@ module T 1\ntype T { prop XmodVersion :: 1 ? \"2\" : \"3\" inst x :: 1 }\n", ECD_OK, "1"},
        {"a head line inside a declaration is a comment",
         "//@ module T 1\ntype T {\n//@ module U 2\n    inst x :: 1\n}\n//@ module V 3\ntype V { inst y :: 1 }\n", ECD_OK,
         "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = write("module.xmod", c.text);
        // Filled afresh for each row, so a refused file must actively clear the buffer to match
        // the empty version.
        char buffer[ECD_VERSION_SIZE] = "junk";
        EXPECT_EQ(ECD_getVersion(file.c_str(), buffer), c.status);
        EXPECT_STREQ(buffer, c.version);
    }
    EXPECT_EQ(version(sample("acme_fir")), "1.2.0");
    EXPECT_EQ(version(sample("zed_link")), "0.9.3");
    char buffer[ECD_VERSION_SIZE] = "junk";
    // A file that cannot be read is told apart from one that is read and is no module file. A
    // folder, checked below, counts as unreadable too, since only regular files are read.
    EXPECT_EQ(ECD_getVersion(path("missing.xmod").c_str(), buffer), ECD_EREAD);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(ECD_getVersion(scratch.dir().c_str(), buffer), ECD_EREAD);
}

TEST_F(Ecd, CallsOutsideInitAndBadArgumentsAreRefused) {
    std::string db = copy(kPlainApp, "app.cdb");
    // Undoes the start made by SetUp, so the calls below meet a stopped library. Their arguments
    // are good ones, which leaves the missing start as the only reason to refuse.
    ECD_exit();
    char buffer[ECD_VERSION_SIZE];
    ECD_Obj *list = nullptr;
    EXPECT_EQ(ECD_add("ACME_FIR", db.c_str(), sample("acme_fir").c_str(), path("out.cdb").c_str()), ECD_ENOTINIT);
    EXPECT_EQ(ECD_rem("ACME_FIR", db.c_str(), path("out.cdb").c_str(), path("d.xmod").c_str()), ECD_ENOTINIT);
    EXPECT_EQ(ECD_xmods(&list), ECD_ENOTINIT);
    EXPECT_EQ(ECD_getVersion(sample("acme_fir").c_str(), buffer), ECD_ENOTINIT);
    ECD_exit();   // one stop too many does no harm
    ECD_clean(nullptr);
    // Started again so that the calls below get past the check for a started library and reach the
    // argument checks; TearDown also expects it running.
    ECD_init();
    EXPECT_EQ(ECD_add(nullptr, db.c_str(), sample("acme_fir").c_str(), path("out.cdb").c_str()), ECD_EARG);
    // An empty path is a bad argument like a null one, not a file that cannot be read.
    EXPECT_EQ(ECD_add("ACME_FIR", db.c_str(), "", path("out.cdb").c_str()), ECD_EARG);
    EXPECT_EQ(ECD_rem("ACME_FIR", db.c_str(), path("out.cdb").c_str(), nullptr), ECD_EARG);
    EXPECT_EQ(ECD_xmods(nullptr), ECD_EARG);
    EXPECT_EQ(ECD_getVersion(nullptr, buffer), ECD_EARG);
    EXPECT_FALSE(fs::exists(path("out.cdb")));
}

TEST_F(Ecd, AddThenRemoveGivesTheDatabaseBackByteForByte) {
    std::string app = copy(kPlainApp, "app.cdb");
    const std::string original = readFile(app);
    ASSERT_EQ(ECD_add("ACME_FIR", app.c_str(), sample("acme_fir").c_str(), path("a1.cdb").c_str()), ECD_OK);
    // The module is asked for in lower case while the list below shows ZED_LINK: the section is
    // found ignoring case, and the spelling in the file is what ends up in the database.
    ASSERT_EQ(ECD_add("zed_link", path("a1.cdb").c_str(), sample("zed_link").c_str(), path("a2.cdb").c_str()), ECD_OK);
    // A compare result of 0 over the first original.size() characters means the old text is an
    // unchanged prefix, so modules are appended after it.
    EXPECT_EQ(readFile(path("a2.cdb")).compare(0, original.size(), original), 0) << "the database's own text comes first";

    ASSERT_EQ(CDB_namedLoad(path("a2.cdb").c_str()), CDB_OK);
    EXPECT_EQ(xmods(), (std::vector<std::string>{"ACME_FIR 1.2.0", "ZED_LINK 0.9.3"}));
    EXPECT_EQ(value("ACME_FIR_lowpass", "taps"), "64");
    EXPECT_EQ(value("ACME_FIR_lowpass", "coeffSeg"), "M1SARAM");   // the seed's MEM.SEGZERO
    EXPECT_EQ(value("ZED_LINK_console", "baud"), "115200");       // from the module's class

    // Removed in the order added, and in the other order.
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse order" : "order added");
        // The data file must be gone before each pass. ECD_rem adds to an existing one and refuses
        // a module it already holds, so the second pass would fail on what the first had stored.
        // Removing a file that is not there is no error.
        fs::remove(path("data.xmod"));
        const char *first = reverse ? "ZED_LINK" : "ACME_FIR";
        const char *second = reverse ? "ACME_FIR" : "ZED_LINK";
        ASSERT_EQ(ECD_rem(first, path("a2.cdb").c_str(), path("r1.cdb").c_str(), path("data.xmod").c_str()), ECD_OK);
        ASSERT_EQ(ECD_rem(second, path("r1.cdb").c_str(), path("r2.cdb").c_str(), path("data.xmod").c_str()), ECD_OK);
        EXPECT_EQ(readFile(path("r2.cdb")), original);
        // Sections are stored in the order of removal and the version call reports the first, so
        // the reverse pass, which removes ZED_LINK first, gives 0.9.3.
        EXPECT_EQ(version(path("data.xmod")), reverse ? "0.9.3" : "1.2.0");
    }

    // The data file adds both back as they were.
    ASSERT_EQ(ECD_add("ACME_FIR", app.c_str(), path("data.xmod").c_str(), path("b1.cdb").c_str()), ECD_OK);
    ASSERT_EQ(ECD_add("ZED_LINK", path("b1.cdb").c_str(), path("data.xmod").c_str(), path("b2.cdb").c_str()), ECD_OK);
    // The data file left by the loop holds ZED_LINK before ACME_FIR, yet the result equals the
    // first database: sections are picked by name, and the order of the ECD_add calls alone
    // decides the order in the database.
    EXPECT_EQ(readFile(path("b2.cdb")), readFile(path("a2.cdb")));

    // An empty database too: the blank line before the module goes with it.
    std::string empty = write("empty.cdb", "");
    ASSERT_EQ(ECD_add("ZED_LINK", empty.c_str(), sample("zed_link").c_str(), path("e1.cdb").c_str()), ECD_OK);
    // It still holds ZED_LINK from the steps above, which would make the removal fail with
    // ECD_EEXISTS.
    fs::remove(path("data.xmod"));
    ASSERT_EQ(ECD_rem("ZED_LINK", path("e1.cdb").c_str(), path("e2.cdb").c_str(), path("data.xmod").c_str()), ECD_OK);
    EXPECT_EQ(readFile(path("e2.cdb")), "");
}

// Whatever a marked declaration holds that the engine reads, its module
// data adds it back: an XmodVersion that is an expression, a comment line
// that looks like a module file's head line.
TEST_F(Ecd, RemovedModulesAddBackWhateverTheirDeclarationsHold) {
    const std::string base = "type GBL { global X :: 1 }\n";
    struct Case {
        const char *what;
        std::string declarations;
        const char *version;   // of the module data
    } cases[] = {
        {"a version that is an expression",
         "type T {\n    prop XmodName :: \"T\"\n    prop XmodVersion :: 1 ? \"0.9.3\" : \"0\"\n    inst a :: 1\n}\n"
         "\nobject T_a :: T { param a :: 2 }\n",
         "0"},
        {"a head line inside a type",
         "type T {\n    prop XmodName :: \"T\"\n    prop XmodVersion :: \"1.0\"\n//@ module U 2\n    inst a :: 1\n}\n",
         "1.0"},
        {"a head line between a type's name and its body",
         "type T\n//@ module U 2\n{ prop XmodName :: \"T\" prop XmodVersion :: \"1.0\" inst a :: 1 }\n", "1.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The blank line is the separator ECD_add puts before a module. With it in place, removal
        // must give back exactly the base text, and adding again must give exactly this text.
        const std::string original = base + "\n" + c.declarations;
        std::string db = write("app.cdb", original);
        // Every row uses a module named T, so the data file of the row before would block the
        // removal.
        fs::remove(path("data.xmod"));
        ASSERT_EQ(ECD_rem("T", db.c_str(), path("without.cdb").c_str(), path("data.xmod").c_str()), ECD_OK);
        EXPECT_EQ(readFile(path("without.cdb")), base);
        // The version is read from the head line written for the data file. An expression cannot
        // stand there, so the first row expects 0 rather than the 0.9.3 the expression would
        // yield; the marker itself stays as written, which the byte comparison below proves.
        EXPECT_EQ(version(path("data.xmod")), c.version);
        ASSERT_EQ(ECD_add("T", path("without.cdb").c_str(), path("data.xmod").c_str(), path("again.cdb").c_str()),
                  ECD_OK);
        EXPECT_EQ(readFile(path("again.cdb")), original);
        ASSERT_EQ(CDB_namedLoad(path("again.cdb").c_str()), CDB_OK);
    }
}

TEST_F(Ecd, RemoveTakesObjectsWithTheirCurrentValues) {
    // The engine changes and saves a database with a module, as an editor
    // would; the module data keeps what was saved, new objects included.
    std::string app = copy(kFilteredApp, "app.cdb");
    // ACME_FIR is found as a type and taps within it; both handles are then used to create an
    // object and set its field, much as value() reads one.
    ASSERT_EQ(CDB_namedLoad(app.c_str()), CDB_OK);
    CDB_Elem fir{}, taps{}, added{};
    ASSERT_EQ(CDB_find("ACME_FIR", nullptr, &fir), CDB_OK);
    ASSERT_EQ(CDB_find("taps", &fir, &taps), CDB_OK);
    ASSERT_EQ(CDB_new("ACME_FIR_bandpass", &fir, &added), CDB_OK);
    CDB_Value taps99{CDB_TAG_INTEGER, 99, 0, nullptr, 0};
    ASSERT_EQ(CDB_set(&added, &taps, &taps99), CDB_OK);
    // ECD_rem works on the file, not on the engine's memory, so without this save the new object
    // and its 99 would not reach the module data.
    ASSERT_EQ(CDB_namedSave(app.c_str()), CDB_OK);

    ASSERT_EQ(ECD_rem("ACME_FIR", app.c_str(), path("without.cdb").c_str(), path("data.xmod").c_str()), ECD_OK);
    ASSERT_EQ(CDB_namedLoad(path("without.cdb").c_str()), CDB_OK);
    CDB_Elem gone{};
    EXPECT_EQ(CDB_find("ACME_FIR", nullptr, &gone), CDB_NOTFOUND);
    // Objects go together with their type, including those the application made itself.
    EXPECT_EQ(CDB_find("ACME_FIR_notch", nullptr, &gone), CDB_NOTFOUND);
    EXPECT_EQ(xmods(), std::vector<std::string>{"ZED_LINK 0.9.3"});

    ASSERT_EQ(ECD_add("ACME_FIR", path("without.cdb").c_str(), path("data.xmod").c_str(), path("back.cdb").c_str()),
              ECD_OK);
    ASSERT_EQ(CDB_namedLoad(path("back.cdb").c_str()), CDB_OK);
    // The application's saved 48, not the 64 that the sample module brings, shows that the values
    // came from the module data.
    EXPECT_EQ(value("ACME_FIR_lowpass", "taps"), "48");
    EXPECT_EQ(value("ACME_FIR_lowpass", "gain"), "0.500000");
    EXPECT_EQ(value("ACME_FIR_notch", "coeffSeg"), "M1SARAM");
    EXPECT_EQ(value("ACME_FIR_bandpass", "taps"), "99");
    EXPECT_EQ(value("ZED_LINK_console", "parity"), "\"even\"");
}

TEST_F(Ecd, RemoveWorksInPlaceAndLeavesTheEngineAlone) {
    std::string app = copy(kFilteredApp, "app.cdb");
    // Loads another database than the one changed below. It has no ACME_FIR, so the lookup at the
    // end would succeed if either call had loaded the file it worked on.
    ASSERT_EQ(CDB_namedLoad(kPlainApp.c_str()), CDB_OK);
    // Input and output are the same path, so the input has to be read completely before it is
    // replaced.
    ASSERT_EQ(ECD_rem("ZED_LINK", app.c_str(), app.c_str(), path("data.xmod").c_str()), ECD_OK);
    // ECD_add appends, so the text can match byte for byte only because ZED_LINK is the last
    // module in this file.
    ASSERT_EQ(ECD_add("ZED_LINK", app.c_str(), path("data.xmod").c_str(), app.c_str()), ECD_OK);
    EXPECT_EQ(readFile(app), readFile(kFilteredApp));
    // The current database is still the one loaded before.
    CDB_Elem elem{};
    EXPECT_EQ(CDB_find("ACME_FIR", nullptr, &elem), CDB_NOTFOUND);
    EXPECT_EQ(CDB_find("GBL", nullptr, &elem), CDB_OK);
}

TEST_F(Ecd, WhatCannotBeAddedChangesNoFile) {
    std::string app = copy(kPlainApp, "app.cdb");
    std::string withFir = path("fir.cdb");
    ASSERT_EQ(ECD_add("ACME_FIR", app.c_str(), sample("acme_fir").c_str(), withFir.c_str()), ECD_OK);
    // Here the module is absent but one of its object names is taken by an unrelated MEM object.
    // The next file does the same with a class name of ZED_LINK, so the check has to cover every
    // declared name, not just the module's.
    std::string clash = write("clash.cdb", readFile(app) + "object ACME_FIR_lowpass :: MEM { }\n");
    std::string classClash = write("classclash.cdb", readFile(app) + "class ZedPort { inst q :: 1 }\n");
    std::string notDb = write("notdb.cdb", "this is { not a database\n");
    std::string notModule = copy(kPlainApp, "notmodule.xmod");
    struct Case {
        const char *what;
        const char *module;
        std::string input, moduleFile;
        int status;
    };
    const Case cases[] = {
        {"a module the file does not hold", "ACME_IIR", app, sample("acme_fir"), ECD_ENOMODULE},
        {"a module already there", "ACME_FIR", withFir, sample("acme_fir"), ECD_EEXISTS},
        {"an object name already used", "ACME_FIR", clash, sample("acme_fir"), ECD_EEXISTS},
        {"a class name already used", "ZED_LINK", classClash, sample("zed_link"), ECD_EEXISTS},
        {"an input that is no database", "ACME_FIR", notDb, sample("acme_fir"), ECD_EDATABASE},
        {"a missing input", "ACME_FIR", path("missing.cdb"), sample("acme_fir"), ECD_EREAD},
        {"a module file that is none", "ACME_FIR", app, notModule, ECD_EFORMAT},
        {"a missing module file", "ACME_FIR", app, path("missing.xmod"), ECD_EREAD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Known contents are put back before each row, so creating, emptying or removing the
        // output would all be noticed.
        std::string out = write("out.cdb", "untouched");
        EXPECT_EQ(ECD_add(c.module, c.input.c_str(), c.moduleFile.c_str(), out.c_str()), c.status);
        EXPECT_EQ(readFile(out), "untouched");
    }
}

TEST_F(Ecd, WhatCannotBeRemovedChangesNoFile) {
    std::string app = copy(kFilteredApp, "app.cdb");
    std::string notModule = copy(kPlainApp, "notmodule.xmod");
    // A data file that already holds ZED_LINK. It serves twice: removing ZED_LINK into it is
    // refused, while ACME_FIR could be added to it and fails only because of the output.
    std::string holding = write("holding.xmod", readFile(sample("zed_link")));
    struct Case {
        const char *what;
        const char *module;
        std::string output, data;
        int status;
    };
    // The last row is the one with two files at stake: its output folder does not exist, and the
    // data file, though acceptable, must come out unchanged when the output cannot be written.
    const Case cases[] = {
        {"a module the database does not hold", "ACME_IIR", path("out.cdb"), path("data.xmod"), ECD_ENOMODULE},
        {"a data file that is no module file", "ACME_FIR", path("out.cdb"), notModule, ECD_EFORMAT},
        {"a data file holding the module", "ZED_LINK", path("out.cdb"), holding, ECD_EEXISTS},
        {"an output that cannot be written", "ACME_FIR", path("no/such/folder/out.cdb"), holding, ECD_EWRITE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both outcomes count as unchanged: a data file that was there keeps its bytes, and one
        // that was not there must not appear.
        bool dataExisted = fs::exists(c.data);
        std::string dataBefore = dataExisted ? readFile(c.data) : "";
        write("out.cdb", "untouched");
        EXPECT_EQ(ECD_rem(c.module, app.c_str(), c.output.c_str(), c.data.c_str()), c.status);
        EXPECT_EQ(readFile(path("out.cdb")), "untouched");
        EXPECT_EQ(fs::exists(c.data), dataExisted);
        if (dataExisted) {
            EXPECT_EQ(readFile(c.data), dataBefore);
        }
    }
    EXPECT_EQ(readFile(app), readFile(kFilteredApp));
}

// ECD_rem refuses (106) what its module data could not add back, and
// writes nothing.
TEST_F(Ecd, ModulesWhoseDataWouldNotAddBackAreNotRemoved) {
    // Both markers as each declaration of module T carries them, which is how ECD_rem tells what
    // belongs to the module.
    const std::string marked = "prop XmodName :: \"T\" prop XmodVersion :: \"1\"";
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"a type declared twice", "type T { " + marked + " inst a :: 1 }\ntype T { " + marked + " inst b :: 2 }\n"},
        {"a module without a type", "class C { " + marked + " inst a :: 1 }\n"},
        {"a name another declaration keeps", "type T { " + marked + " inst a :: 1 }\nobject T :: MEM { }\n"},
    };
    // Each row breaks a rule that adding back would meet: a name may be declared once per module,
    // a module needs a type, and no name may be in use already. In the third row the unmarked
    // object T would stay in the database and clash with the returning type T.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string db = write("app.cdb", c.text);
        EXPECT_EQ(ECD_rem("T", db.c_str(), path("out.cdb").c_str(), path("data.xmod").c_str()), ECD_EDATABASE);
        EXPECT_FALSE(fs::exists(path("out.cdb")));
        EXPECT_FALSE(fs::exists(path("data.xmod")));
        EXPECT_EQ(readFile(db), c.text);
    }
}

// Text is appended to the database, so how the old text ends matters. After an open comment the
// whole module would be swallowed as comment text, and after an unfinished line its first line
// would be joined to that line.
TEST_F(Ecd, AddEndsAnOpenLastLineOrCommentFirst) {
    std::string base = readFile(kPlainApp);
    const std::pair<const char *, std::string> inputs[] = {
        {"a comment left open", base + "/* notes that never end"},
        {"a last line without its end", base + "object extraSeg :: MEM { param len :: 0x10 }"},
    };
    for (const auto &[what, text] : inputs) {
        SCOPED_TRACE(what);
        std::string in = write("in.cdb", text);
        ASSERT_EQ(ECD_add("TINY", in.c_str(), write("tiny.xmod", kSmallModule).c_str(), path("out.cdb").c_str()),
                  ECD_OK);
        ASSERT_EQ(CDB_namedLoad(path("out.cdb").c_str()), CDB_OK);
        // The 8 set by the object, not the type's default of 4, proves that both declarations of
        // the module were read by the engine.
        EXPECT_EQ(value("TINY_a", "size"), "8");
    }
}

TEST_F(Ecd, OutputsKeepTheirPermissions) {
    std::string app = copy(kPlainApp, "app.cdb");
    // The output has to exist beforehand, or there would be no permissions to keep.
    std::string out = write("out.cdb", "");
    ASSERT_EQ(chmod(out.c_str(), 0600), 0);
    // The module file is read from the sample folder and not copied, so app.cdb and out.cdb are
    // the only two entries the count at the end may find.
    ASSERT_EQ(ECD_add("ACME_FIR", app.c_str(), sample("acme_fir").c_str(), out.c_str()), ECD_OK);
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Only the two files named were written: no temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir()), fs::directory_iterator()), 2);
}

TEST_F(Ecd, ModuleListNeedsALoadedDatabase) {
    ASSERT_EQ(CDB_namedLoad(kPlainApp.c_str()), CDB_OK);
    // A loaded database without modules gives success and an empty list, unlike the case below
    // where no database is loaded.
    EXPECT_TRUE(xmods().empty());
    ASSERT_EQ(CDB_namedLoad(kFilteredApp.c_str()), CDB_OK);
    EXPECT_EQ(xmods(), (std::vector<std::string>{"ACME_FIR 1.2.0", "ZED_LINK 0.9.3"}));
    CDB_exit();
    // A pointer that is not null and is never followed: the failing call has to set it to null
    // itself, so a caller can pass the list to ECD_clean whatever the status.
    ECD_Obj *list = reinterpret_cast<ECD_Obj *>(1);
    EXPECT_EQ(ECD_xmods(&list), ECD_ENOTLOADED);
    EXPECT_EQ(list, nullptr);
    // Starts the engine again so that the CDB_exit in TearDown has a start to match.
    CDB_init();
}

}  // namespace
