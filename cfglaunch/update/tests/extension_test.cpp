// Extension module manager tests: the registered modules (registry in a
// scratch file), the modules of the current database, adding (with and
// without inheritance) and removing, carrying every module across a seed
// update, and the messages and result codes of the failures. Every
// operation must leave no temporary file behind but the result it hands
// over ($TMPDIR points into the scratch folder).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "CfgLaunch.h"
#include "cdb.h"
#include "orvreg.h"
#include "scratch_install.h"

namespace {

// Read in place from the source tree. The tests pass these module files by path or copy them into
// the scratch folder, and none writes here.
const fs::path kXmods = fs::path(UPDATE_EXAMPLES) / "install/packages/xmods";
// Plays three parts below: the seed a module inherits from, the database a seed update wrote, and
// a file that is registered as a module but is not one.
const fs::path kNewSeed = fs::path(UPDATE_EXAMPLES) / "install/packages/kor/orvane/config/cdb/k95xx.cdb";

// The engine holds one current database for the whole process, so each test starts it in SetUp and
// ends it in TearDown. Adding a module and reading the removal list both work on that current
// database, which is why the tests load a file before those calls. The tests then compare result
// codes, shown messages and the content of the temporary folder.
class ExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TMPDIR already names this folder when the members are built, but nothing has created it
        // yet. Without it the code under test could make no temporary file.
        fs::create_directories(temp);
        CDB_init();
    }
    void TearDown() override { CDB_exit(); }

    // fs::copy_file throws when the target exists, so a name can be used once per test.
    std::string copy(const fs::path &from, const std::string &name) const {
        fs::copy_file(from, scratch / name);
        return (scratch / name).string();
    }
    // Whole paths in sorted order, so a list can be compared directly with the path of a result
    // file.
    std::vector<std::string> tempFiles() const { return leftovers(temp); }
    // Walks the linked list in its own order, so comparisons check the order too. A null list
    // gives an empty vector.
    static std::vector<std::string> names(const ECD_Obj *list) {
        std::vector<std::string> out;
        for (; list; list = list->next) out.push_back(list->name);
        return out;
    }
    // Loads `file` into the shared engine and so replaces the current database: a test that goes
    // on with another one has to load it again. Integers come back as digits, strings in quotes
    // and references as the bare name. The texts in brackets tell a file that does not load from
    // an unknown owner and from a field without a value.
    static std::string value(const std::string &file, const char *owner, const char *field) {
        if (CDB_namedLoad(file.c_str()) != CDB_OK) return "(does not load)";
        CDB_Elem o{}, module{}, f{};
        CDB_Value v{};
        if (CDB_find(owner, nullptr, &o) != CDB_OK) return "(missing)";
        // Fields are declared by the module. For an instance such as ZED_LINK_console the field is
        // therefore looked up in its type, while a module such as MEM is its own place to look.
        if (o.kind == CDB_KIND_INSTANCE) CDB_getType(&o, &module);
        else module = o;
        // The field comes from the module but the value is read from `o`, so an instance gives its
        // own setting.
        if (CDB_find(field, &module, &f) != CDB_OK || CDB_get(&o, &f, &v) != CDB_OK) return "(no value)";
        if (v.tag == CDB_TAG_INTEGER) return std::to_string(v.ival);
        if (v.tag == CDB_TAG_STRING) return "\"" + std::string(v.sval) + "\"";
        if (v.tag == CDB_TAG_REFERENCE) return v.sval;
        return "tag " + std::to_string(v.tag);
    }
    // The size passed counts the NUL, as REG_SZ data should. ASSERT_EQ returns from this helper
    // alone: a failure is recorded, but the calling test runs on.
    static void setText(HKEY key, const char *name, const std::string &text) {
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                 DWORD(text.size() + 1)),
                  ERROR_SUCCESS);
    }
    // `path` is family, "Extensions", vendor and module name, joined by backslashes. An empty
    // `file` or a null `description` leaves that value out of the key altogether, which is not the
    // same as storing an empty text.
    static void registerModule(const std::string &path, const std::string &file, const char *description) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\PARVO\\Trellon\\" + path).c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (!file.empty()) setText(key, "ModFileName", file);
        if (description) setText(key, "ModDescription", description);
        RegCloseKey(key);
    }

    // The order of these members matters: `temp` is built from `scratch`, and `tmpdir` from
    // `temp`. Destruction runs the other way round, so the scratch folder is the last to go.
    Scratch scratch;
    // Tests that expect messages open a further UiLog for the step in question, so that its lines
    // are compared by themselves.
    UiLog log;
    fs::path temp = scratch / "tmp";
    EnvVar tmpdir{"TMPDIR", temp.c_str()};
};

// Six keys are registered and three entries come out. The key without a file, the key whose file
// is a seed database and the key of an uncatalogued family drop out, and none of them shows a
// message.
TEST_F(ExtensionTest, RegisteredModulesWithModuleFilesMakeTheAddList) {
    // A registry without a single module key is no error; adding is just not available.
    Extension none;
    none.FindXmodsToAdd();
    EXPECT_EQ(none.IsXmodAddingAvailable(), 0);

    std::string fir = copy(kXmods / "acme_fir.xmod", "acme_fir.xmod");
    std::string zed = copy(kXmods / "zed_link.xmod", "zed_link.xmod");
    std::string windowsFir = fir;
    // The registry may hold a path with backslashes. The list is expected to give the same file
    // with forward slashes, so the manager has to turn them.
    for (char &c : windowsFir)
        if (c == '/') c = '\\';
    registerModule("VQ900K95XX\\Extensions\\Acme\\ACME_FIR", windowsFir, "Acme FIR filters");
    registerModule("VQ900K95XX\\Extensions\\Acme\\NOFILE", "", "a key without a module file");
    registerModule("VQ900K95XX\\Extensions\\Acme\\BROKEN", copy(kNewSeed, "seed.cdb"), "not a module file");
    registerModule("VQ900K95XX\\Extensions\\Zed\\ZED_LINK", zed, nullptr);
    // The same file under a second family makes a second entry: entries follow the registry keys,
    // not the files.
    registerModule("VQ900K36XX\\Extensions\\Zed\\ZED_LINK", zed, "Zed links");
    registerModule("VQ900K54XX\\Extensions\\Zed\\ZED_LINK", zed, "a family not catalogued");

    Extension extension;
    extension.FindXmodsToAdd();
    EXPECT_EQ(extension.IsXmodAddingAvailable(), 1);
    const ECD_ModInfoList &list = extension.GetListAddXmods();
    // Has to stop the test on a mismatch, because the loop below runs to list.size() and would
    // index past the three expected entries.
    ASSERT_EQ(list.size(), 3u);
    struct Expected {
        const char *module, *family, *vendor, *version, *description;
        std::string file;
    };
    // The K95XX entries come before the K36XX one, so the list is not sorted by family name. A
    // module without a description has an empty one.
    const Expected expected[] = {
        {"ACME_FIR", "VQ900K95XX", "Acme", "1.2.0", "Acme FIR filters", fir},
        {"ZED_LINK", "VQ900K95XX", "Zed", "0.9.3", "", zed},
        {"ZED_LINK", "VQ900K36XX", "Zed", "0.9.3", "Zed links", zed},
    };
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].moduleName, expected[i].module);
        EXPECT_EQ(list[i].family, expected[i].family);
        EXPECT_EQ(list[i].vendor, expected[i].vendor);
        EXPECT_EQ(list[i].version, expected[i].version);
        EXPECT_EQ(list[i].description, expected[i].description);
        EXPECT_EQ(list[i].moduleFile, expected[i].file);
        struct stat info;
        ASSERT_EQ(stat(expected[i].file.c_str(), &info), 0);
        // The time is in FILETIME form, 100 ns steps since 1601, and 11644473600 is the number of
        // seconds from there to 1970. A file changed 1 s and 250 ns after the start of 1970 gives
        // 11644473601 * 10000000 + 2 = 116444736010000002; the odd 50 ns are cut off.
        EXPECT_EQ(list[i].fileTime, (info.st_mtim.tv_sec + 11644473600ULL) * 10000000ULL + info.st_mtim.tv_nsec / 100);
    }
    extension.FindXmodsToAdd();   // found afresh, not twice
    EXPECT_EQ(extension.GetListAddXmods().size(), 3u);
    EXPECT_TRUE(log.lines().empty());
}

// "ModFileName" and "ModDescription" are read into 256 places: a text of
// 255 characters fits with its NUL, one of 256 has no place for it and
// counts as absent (never cut into another file's name).
TEST_F(ExtensionTest, ModuleValuesFitTheirBufferWithTheirNul) {
    // Makes a module file whose whole path has exactly `length` characters. With a folder of 30
    // characters, slash included, and a length of 255, the name gets 220 times 'm' and the five of
    // ".xmod": 30 + 220 + 5 = 255. The folder must be shorter than length - 5, or the unsigned
    // subtraction wraps.
    auto fileOfLength = [&](size_t length, const char *source) {
        std::string folder = scratch.path().string() + "/";
        std::string name = std::string(length - folder.size() - 5, 'm') + ".xmod";
        return copy(kXmods / source, name);
    };
    registerModule("VQ900K95XX\\Extensions\\Acme\\FITS", fileOfLength(255, "acme_fir.xmod"), std::string(255, 'd').c_str());
    // The file exists and is a good module, so nothing but the length of its path can keep it off
    // the list.
    registerModule("VQ900K95XX\\Extensions\\Acme\\LONGNAME", fileOfLength(256, "acme_fir.xmod"), "never listed");
    // A description that is too long costs the entry its description and nothing else; the module
    // itself stays on the list.
    registerModule("VQ900K95XX\\Extensions\\Zed\\LONGTEXT", copy(kXmods / "zed_link.xmod", "zed.xmod"),
                   std::string(256, 'd').c_str());
    Extension extension;
    extension.FindXmodsToAdd();
    const ECD_ModInfoList &list = extension.GetListAddXmods();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].moduleName, "FITS");
    EXPECT_EQ(list[0].moduleFile.str().size(), 255u);
    EXPECT_EQ(list[0].description, std::string(255, 'd'));
    EXPECT_EQ(list[1].moduleName, "LONGTEXT");
    EXPECT_EQ(list[1].description, "");
}

TEST_F(ExtensionTest, TheRemovalListFollowsTheCurrentDatabase) {
    Extension extension;
    // Before the first UpdateXmodRemList the list is null, and removing is not available.
    EXPECT_EQ(extension.IsXmodRemovingAvailable(), 0);
    EXPECT_EQ(extension.GetListRemXmods(), nullptr);
    ASSERT_EQ(CDB_namedLoad((kExamples / "apps/k95xx_plain.cdb").c_str()), CDB_OK);
    // Status 0 says that the database could be read, not that it holds modules.
    // IsXmodRemovingAvailable gives that answer.
    EXPECT_EQ(extension.UpdateXmodRemList(), 0);
    EXPECT_EQ(extension.IsXmodRemovingAvailable(), 0) << "a database without modules";
    ASSERT_EQ(CDB_namedLoad((kExamples / "apps/xmods/k95xx_filtered.cdb").c_str()), CDB_OK);
    EXPECT_EQ(extension.UpdateXmodRemList(), 0);
    EXPECT_EQ(extension.IsXmodRemovingAvailable(), 1);
    EXPECT_EQ(names(extension.GetListRemXmods()), (std::vector<std::string>{"ACME_FIR", "ZED_LINK"}));
    // No database: the status, and the list read before stays.
    CDB_exit();
    EXPECT_EQ(extension.UpdateXmodRemList(), 110);
    EXPECT_EQ(names(extension.GetListRemXmods()), (std::vector<std::string>{"ACME_FIR", "ZED_LINK"}));
    // TearDown ends the engine once more, so it is started again here to keep the calls in pairs.
    CDB_init();
}

// The result file is the caller's, made as a new file of theirs: 0666 less
// the umask (under two umasks, so that a temporary's 0600 cannot pass).
TEST_F(ExtensionTest, AddingAModuleHandsOverOneResultFile) {
    std::string target = copy(kExamples / "apps/k95xx_plain.cdb", "app.cdb");
    // Two masks give two different expected modes, so a fixed mode could match one of them at
    // most.
    for (mode_t mask : {mode_t(002), mode_t(027)}) {
        SCOPED_TRACE(mask);
        // Loaded in every round, because value() left the result file of the round before as the
        // current database.
        ASSERT_EQ(CDB_namedLoad(target.c_str()), CDB_OK);
        Extension extension;
        CString result;
        mode_t old = umask(mask);
        EXPECT_EQ(extension.AddExtensionModule("ZED_LINK", (kXmods / "zed_link.xmod").c_str(), target.c_str(), result,
                                               0),
                  0);
        // The umask belongs to the whole process. It is put back straight after the call, so that
        // files made later by the test are not affected.
        umask(old);
        EXPECT_EQ(tempFiles(), std::vector<std::string>{result.str()});
        EXPECT_EQ(value(result.str(), "ZED_LINK_console", "baud"), "115200");
        // 0666 less 002 is 0664, and 0666 less 027 is 0640.
        EXPECT_EQ(fs::status(result.str()).permissions() & fs::perms::all, fs::perms(0666 & ~mask));
        // Removed so that the next round again finds one file in the temporary folder.
        fs::remove(result.str());
    }
    EXPECT_TRUE(log.lines().empty());
}

// The checks are the same for every case: the status, the exact messages, an empty result path and
// an empty temporary folder. Both failures of the inheritance step return 6 and differ in their
// message alone.
TEST_F(ExtensionTest, FailedAdditionsShowWhyAndLeaveNoFile) {
    std::string target = copy(kExamples / "apps/xmods/k95xx_filtered.cdb", "app.cdb");
    struct Case {
        const char *what;
        const char *module;
        std::string seed;   // with inheritance from this seed, unless empty
        long status;
        std::vector<std::string> boxes;
    };
    std::string noClass = (scratch / "noclass.cdb").string();
    // Holds the type MEM with one global and nothing more, so the Acme module finds too little to
    // load on.
    writeFile(noClass, "//# noclass.cdb 1.0\ntype MEM { global SEGZERO :: 0 }\n");
    const Case cases[] = {
        {"a name the database uses", "ACME_FIR", "", 7,
         {"Config\tnone\tThe module cannot be added. An object or module with the same name already exists."}},
        {"a module the file does not hold", "ACME_IIR", "", 107, {"Config\terror\tECD_add failed. Error code: 107."}},
        {"a seed that is not there", "ACME_FIR2", (scratch / "missing.cdb").string(), 6,
         {"Config\terror\tCdbInheritance: ECD_add failed. Error code 103."}},
        {"a seed the module does not load on", "ACME_FIR2", noClass, 6,
         {"Config\terror\tCdbInheritance: Failed at load stage."}},
    };
    // ACME_FIR2: the Acme module under a name the database does not use.
    std::string fir2 = (scratch / "fir2.xmod").string();
    std::string text = readFile(kXmods / "acme_fir.xmod");
    // The 16 characters are "module ACME_FIR " with its closing space, which keeps a longer name
    // from matching. The new name is needed because the target already has ACME_FIR, and the name
    // check would return 7 before the seed is looked at.
    text.replace(text.find("module ACME_FIR "), 16, "module ACME_FIR2 ");
    writeFile(fir2, text);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UiLog boxes;
        ASSERT_EQ(CDB_namedLoad(target.c_str()), CDB_OK);
        Extension extension;
        extension.SetSeedPath(c.seed.c_str());
        CString result;
        // The file has to hold the module under the name asked for. ACME_IIR is looked for in the
        // plain Acme file on purpose, since it is not there.
        std::string file = std::string(c.module) == "ACME_FIR2" ? fir2 : (kXmods / "acme_fir.xmod").string();
        EXPECT_EQ(extension.AddExtensionModule(c.module, file.c_str(), target.c_str(), result, !c.seed.empty()),
                  c.status);
        EXPECT_TRUE(result.IsEmpty());
        EXPECT_EQ(boxes.lines(), c.boxes);
        EXPECT_TRUE(tempFiles().empty());
    }
}

// The same module is added twice to the same database, without and then with inheritance, so that
// the flag is the one difference between the two results.
TEST_F(ExtensionTest, InheritanceFillsInWhatTheModuleTakesFromTheSeed) {
    // The user's database moved SEGZERO away from the seed's M0SARAM.
    std::string seedText = readFile(kNewSeed);
    std::string userText = seedText;
    // 25 is the length of "global SEGZERO :: M0SARAM". From here on the user's database and the
    // seed disagree on SEGZERO, and coeffSeg shows which of them the module followed.
    userText.replace(userText.find("global SEGZERO :: M0SARAM"), 25, "global SEGZERO :: L1SARAM");
    std::string target = (scratch / "app.cdb").string();
    writeFile(target, userText);
    ASSERT_EQ(CDB_namedLoad(target.c_str()), CDB_OK);

    Extension extension;
    // A copy of the seed is used, so the check that it stays unchanged never puts the source tree
    // at risk.
    extension.SetSeedPath(copy(kNewSeed, "seed.cdb").c_str());
    CString plain, inherited;
    ASSERT_EQ(extension.AddExtensionModule("ACME_FIR", (kXmods / "acme_fir.xmod").c_str(), target.c_str(), plain, 0),
              0);
    // Loaded again so that the second addition starts from the same database as the first.
    ASSERT_EQ(CDB_namedLoad(target.c_str()), CDB_OK);
    ASSERT_EQ(extension.AddExtensionModule("ACME_FIR", (kXmods / "acme_fir.xmod").c_str(), target.c_str(), inherited,
                                           1),
              0);
    EXPECT_EQ(value(plain.str(), "ACME_FIR_lowpass", "coeffSeg"), "L1SARAM");
    EXPECT_EQ(value(inherited.str(), "ACME_FIR_lowpass", "coeffSeg"), "M0SARAM");
    EXPECT_EQ(readFile(scratch / "seed.cdb"), seedText) << "the seed itself is not changed";
    std::vector<std::string> left = tempFiles();
    std::vector<std::string> handed = {plain.str(), inherited.str()};
    // tempFiles() is sorted by path, while the two results stand in the order they were made.
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(left, handed);
    EXPECT_TRUE(log.lines().empty());
}

// No database is loaded first: removal gets its database by path. The module's settings go into
// the data file, and the database without the module becomes the result.
TEST_F(ExtensionTest, RemovingAModuleKeepsItsData) {
    std::string database = copy(kExamples / "apps/xmods/k95xx_filtered.cdb", "app.cdb");
    std::string data = (scratch / "data.xmod").string();
    Extension extension;
    CString result;
    EXPECT_EQ(extension.RemExtensionModule("ZED_LINK", database.c_str(), result, data.c_str()), 0);
    EXPECT_EQ(value(result.str(), "ZED_LINK_console", "baud"), "(missing)");
    EXPECT_EQ(value(result.str(), "ACME_FIR_lowpass", "taps"), "48");
    // 57600 is the value this database sets. A freshly added ZED_LINK has 115200, so the data file
    // carries the user's setting and not the default.
    EXPECT_NE(readFile(data).find("param baud :: 57600"), std::string::npos);

    UiLog boxes;
    CString none;
    // The first result no longer holds the module, so taking it out again fails with 107, as
    // adding does when the file lacks the module.
    EXPECT_EQ(extension.RemExtensionModule("ZED_LINK", result.str().c_str(), none, data.c_str()), 107);
    EXPECT_EQ(boxes.only(), "Config\terror\tECD_rem failed. Error code: 107.");
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(tempFiles(), std::vector<std::string>{result.str()});
}

// As shipped, and with declarations the engine reads but a module file's
// simple reading could trip over: a version marker that is an expression, a
// comment line inside a type that looks like a module file's head line.
TEST_F(ExtensionTest, EveryModuleTakenOutBeforeASeedUpdateComesBack) {
    const std::string shipped = testutil::readFile((kExamples / "apps/xmods/k95xx_filtered.cdb").string());
    std::string tricky = shipped;
    // Changes the first match only. When the text is missing, the ASSERT leaves the lambda and not
    // the test, and `tricky` stays as it was at that point.
    auto replace = [&](const std::string &what, const std::string &with) {
        size_t at = tricky.find(what);
        ASSERT_NE(at, std::string::npos) << what;
        tricky.replace(at, what.size(), with);
    };
    // The expression still yields "1.2.0"; only the way it is written differs.
    replace("    prop XmodVersion :: \"1.2.0\"", "    prop XmodVersion :: 1 ? \"1.2.0\" : \"0\"");
    replace("type ZED_LINK {\n", "type ZED_LINK {\n//@ module ZED_LINK 0.9.3 (kept with the type)\n");
    // The cast gives both list entries the type const std::string *. Without it the braces hold
    // two different pointer types and the loop does not compile.
    for (const std::string *text : {&shipped, static_cast<const std::string *>(&tricky)}) {
        SCOPED_TRACE(text == &shipped ? "as shipped" : "tricky declarations");
        std::string old = (scratch / "app.cdb").string();
        testutil::writeFile(old, *text);
        std::string stripped = (scratch / "stripped.cdb").string();
        ASSERT_EQ(CDB_namedLoad(old.c_str()), CDB_OK);
        CString result;
        {
            // One manager has to carry the update from start to end: it reads the list from the
            // loaded database, keeps the module data between PreSeedUpdate and PostSeedUpdate, and
            // ends before the result is checked. The result file must therefore outlive it.
            Extension extension;
            ASSERT_EQ(extension.UpdateXmodRemList(), 0);
            ASSERT_EQ(extension.PreSeedUpdate(old.c_str(), stripped.c_str()), 0);
            ASSERT_EQ(tempFiles().size(), 1u) << "the module data";
            EXPECT_EQ(value(stripped, "ACME_FIR", "ENABLE"), "(missing)");
            EXPECT_EQ(value(stripped, "ZED_LINK", "PORTS"), "(missing)");
            // The update writes a new database on the new seed.
            std::string updated = (scratch / "updated.cdb").string();
            testutil::writeFile(updated, testutil::readFile(kNewSeed.string()));
            ASSERT_EQ(extension.PostSeedUpdate(updated.c_str(), result), 0);
            // The module data has gone by the time PostSeedUpdate returns, while the manager still
            // exists.
            EXPECT_EQ(tempFiles(), std::vector<std::string>{result.str()});
        }
        EXPECT_EQ(value(result.str(), "ACME_FIR_lowpass", "taps"), "48");
        EXPECT_EQ(value(result.str(), "ACME_FIR_notch", "taps"), "128");
        EXPECT_EQ(value(result.str(), "ZED_LINK_console", "baud"), "57600");
        EXPECT_EQ(value(result.str(), "ZED_LINK_console", "port"), "1");
        EXPECT_EQ(value(result.str(), "MEM", "SEGZERO"), "M0SARAM") << "on the new seed";
        EXPECT_TRUE(log.lines().empty());
        fs::remove(result.str());
    }
}

TEST_F(ExtensionTest, FailedSeedUpdateStepsShowWhyAndLeaveNoFile) {
    std::string filtered = copy(kExamples / "apps/xmods/k95xx_filtered.cdb", "app.cdb");
    std::string plain = copy(kExamples / "apps/k95xx_plain.cdb", "plain.cdb");
    std::string stripped = (scratch / "stripped.cdb").string();
    {
        // Taking out of a database that lacks the modules.
        UiLog boxes;
        ASSERT_EQ(CDB_namedLoad(filtered.c_str()), CDB_OK);
        Extension extension;
        ASSERT_EQ(extension.UpdateXmodRemList(), 0);
        // An old file at the target path shows that a failure removes what is there, so no caller
        // can mistake it for a stripped database.
        writeFile(stripped, "old");
        // The list names the modules of `filtered`, but the file given is the plain database. The
        // first name on the list, ACME_FIR, already fails.
        EXPECT_EQ(extension.PreSeedUpdate(plain.c_str(), stripped.c_str()), 107);
        EXPECT_EQ(boxes.only(), "Config\terror\tPreSeedUpdate: ECD_rem failed for module ACME_FIR. Error code: 107");
        EXPECT_FALSE(fs::exists(stripped));
        EXPECT_TRUE(tempFiles().empty());
    }
    {
        // An updated database that is not there, then one that has the
        // modules already.
        ASSERT_EQ(CDB_namedLoad(filtered.c_str()), CDB_OK);
        Extension extension;
        ASSERT_EQ(extension.UpdateXmodRemList(), 0);
        ASSERT_EQ(extension.PreSeedUpdate(filtered.c_str(), stripped.c_str()), 0);
        UiLog boxes;
        CString result;
        EXPECT_EQ(extension.PostSeedUpdate((scratch / "missing.cdb").c_str(), result), 5);
        EXPECT_EQ(boxes.only(), "Config\tnone\tPostSeedUpdate: Could not load updated seed modules.");
        // A second log keeps the two messages of this call apart from the one above.
        UiLog more;
        EXPECT_EQ(extension.PostSeedUpdate(filtered.c_str(), result), 7);
        EXPECT_EQ(more.lines(), (std::vector<std::string>{
                                    "Config\tnone\tThe module cannot be added. An object or module with the same name "
                                    "already exists.",
                                    "Config\terror\tPostSeedUpdate: AddExtensionModule failed. Error code: 7"}));
        EXPECT_TRUE(result.IsEmpty());
        // The manager is still alive here, so the failed PostSeedUpdate has dropped the module
        // data itself.
        EXPECT_TRUE(tempFiles().empty());
    }
}

TEST_F(ExtensionTest, ModuleDataNobodyTookGoesWithTheManager) {
    std::string old = copy(kExamples / "apps/xmods/k95xx_filtered.cdb", "app.cdb");
    ASSERT_EQ(CDB_namedLoad(old.c_str()), CDB_OK);
    {
        Extension extension;
        ASSERT_EQ(extension.UpdateXmodRemList(), 0);
        ASSERT_EQ(extension.PreSeedUpdate(old.c_str(), (scratch / "stripped.cdb").c_str()), 0);
        // The data file waits for a PostSeedUpdate that never comes; the end of this block
        // destroys the manager, and the file with it.
        EXPECT_EQ(tempFiles().size(), 1u);
    }
    EXPECT_TRUE(tempFiles().empty());
    {
        // Nothing to take out: nothing is written, nothing is left.
        ASSERT_EQ(CDB_namedLoad((kExamples / "apps/k95xx_plain.cdb").c_str()), CDB_OK);
        Extension extension;
        ASSERT_EQ(extension.UpdateXmodRemList(), 0);
        // `old` does hold modules, but the list was read from the plain database and is empty. The
        // list decides, so the call succeeds without writing its target, and a caller cannot count
        // on that file being there.
        EXPECT_EQ(extension.PreSeedUpdate(old.c_str(), (scratch / "other.cdb").c_str()), 0);
        EXPECT_FALSE(fs::exists(scratch / "other.cdb"));
        EXPECT_TRUE(tempFiles().empty());
    }
}

}  // namespace
