// Device family catalogue: device names to families, the records and their
// paths, look-ups by family, and a vell.ini beside a library that lies six
// levels below an installation root.
#include <gtest/gtest.h>

#include <string>

#include "CfgLaunch.h"
#include "support.h"

namespace {

// Checks the device family catalogue in two ways. The first tests build a CDspInfo in the test
// process and compare its look-ups and records with the tables below. The fixture tests copy the
// library and the probe into a scratch installation and compare the probe's printed text, because
// the catalogue derives its root from where its library was loaded. Each fixture test writes its
// vell.ini files before it runs the probe, since the settings are read while the catalogue is
// constructed.
struct Family {
    const char *name;
    const char *help;
};

// Same order as the library's own table: the tests compare records by index, and expect VQ900K36XX
// at 1 and VQ900K80XX at 5.
constexpr Family kFamilies[] = {
    {"VQ900K95XX", "k95xorvane.hlp"}, {"VQ900K36XX", "k36xorvane.hlp"},
    {"VQ900K33XX", "k33xorvane.hlp"}, {"VQ900K89XX", "k8xorvane.hlp"},
    {"VQ900K86XX", "k8xorvane.hlp"},  {"VQ900K80XX", "k8xorvane.hlp"},
};

// Spelled out instead of built from the ORV_LAYOUT macros, so a change of the installed layout
// fails here.
constexpr const char kSeeds[] = "/packages/kor/orvane/config/cdb";
constexpr const char kHelp[] = "/packages/kor/orvane/help/doc/";
constexpr const char kResources[] = "/packages/kor/orvane/config/vell/bin/orvaneres.dll";
// Has no leading "/", unlike the others: it is joined with the fs::path "/" operator, where an
// absolute right side would replace the scratch folder.
constexpr const char kVellBin[] = "packages/kor/orvane/config/vell/bin";

TEST(DspInfo, DeviceNamesMapToFamiliesByTheirDigits) {
    struct Case {
        const char *device;
        const char *family;
    };
    // A name without "95", "36" or "33" falls to "89", so VQ900K8678 and VQ900K8077 give
    // VQ900K89XX although the catalogue has 86XX and 80XX records.
    const Case cases[] = {
        {"VQ900K9579", "VQ900K95XX"}, {"VQ900K3678", "VQ900K36XX"},
        {"VQ900K3374", "VQ900K33XX"}, {"VQ900K8678", "VQ900K89XX"},
        {"VQ900K8077", "VQ900K89XX"}, {"k33ulka7374", "VQ900K33XX"},
        {"VQ900K3395", "VQ900K95XX"},  // "95" is tested first
        {"VQ900K3336", "VQ900K36XX"},  // "36" before "33"
        {"unknown", "VQ900K89XX"},     {"", "VQ900K89XX"},
    };
    CDspInfo catalogue;
    for (const Case &c : cases) EXPECT_EQ(std::string(catalogue.FindDspName(c.device)), c.family) << c.device;
    // A null name is treated like the empty one.
    EXPECT_EQ(std::string(catalogue.FindDspName(nullptr)), "VQ900K89XX");
}

TEST(DspInfo, RecordsFollowTheTableUnderTheRootOfTheLibrary) {
    CDspInfo catalogue;
    std::string module = catalogue.GetModuleInstallDir().str();
    std::string root = catalogue.GetInstallRoot().str();
    EXPECT_EQ(module, fs::canonical(CFGLAUNCH_LIBRARY).parent_path().string() + "/");
    // The six steps up undo packages, kor, orvane, config, vell and bin.
    fs::path expectedRoot = fs::canonical(fs::path(module) / "../../../../../..");
    EXPECT_EQ(root, expectedRoot.string());
    // With the root at "/" the prefix must be empty, or the expected paths would begin with "//".
    std::string prefix = root == "/" ? "" : root;

    const VELL_DspInfoList &list = catalogue.GetDspInfoList();
    // Stops the test on a wrong count, since the loop would otherwise index kFamilies past its
    // end.
    ASSERT_EQ(list.size(), 6u);
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(kFamilies[i].name);
        EXPECT_EQ(std::string(list[i].family), kFamilies[i].name);
        EXPECT_EQ(std::string(list[i].seedPath), prefix + kSeeds);
        EXPECT_EQ(std::string(list[i].helpFile), prefix + kHelp + kFamilies[i].help);
        EXPECT_EQ(std::string(list[i].helpFileAlt), std::string(list[i].helpFile));
        EXPECT_EQ(std::string(list[i].resourceFile), prefix + kResources);
    }
}

TEST(DspInfo, SeedLookupIgnoresCaseWhileHelpAndResourceLookupsDoNot) {
    UiLog log;
    CDspInfo catalogue;
    const char *seed = catalogue.FindProductSeedPath("vq900k36xx");
    ASSERT_NE(seed, nullptr);
    // The pointer leads into the catalogue's own record, so it is valid only while the catalogue
    // lives; the comparison is by content.
    EXPECT_EQ(seed, catalogue.GetDspInfoList()[1].seedPath.str());
    EXPECT_TRUE(catalogue.GetHelpFile("vq900k36xx").IsEmpty());
    EXPECT_TRUE(catalogue.GetResourceFile("vq900k36xx").IsEmpty());
    EXPECT_EQ(catalogue.GetHelpFile("VQ900K36XX"), catalogue.GetDspInfoList()[1].helpFile);
    EXPECT_EQ(catalogue.GetResourceFile("VQ900K80XX"), catalogue.GetDspInfoList()[5].resourceFile);
    EXPECT_TRUE(catalogue.GetHelpFile(nullptr).IsEmpty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(DspInfo, UnknownFamilyShowsTheMessageAndGivesNoSeedFolder) {
    // The empty name matches no record, and null skips the search; both end at the same message.
    const char *const names[] = {"VQ900K54XX", "", nullptr};
    for (const char *name : names) {
        // A new log for each name keeps one message from being counted with the next.
        UiLog log;
        CDspInfo catalogue;
        EXPECT_EQ(catalogue.FindProductSeedPath(name), nullptr);
        EXPECT_EQ(log.only(),
                  "Config\tnone\tCDspInfo::FindProductSeedPath() Unable to open file due to invalid "
                  "registry entries!");
    }
}

// A scratch installation with the probe and the library (real copies: a
// link would load the build's own library) in packages/kor/orvane/config/
// vell/bin, six levels below the root.
class DspInfoInstalled : public ::testing::Test {
protected:
    void SetUp() override {
        bin = scratch.path() / kVellBin;
        fs::create_directories(bin);
        for (const char *file : {CFGLAUNCH_DSPINFO_PROBE, CFGLAUNCH_LIBRARY, CFGLAUNCH_CDB_LIBRARY,
                                 CFGLAUNCH_CDBCONV_LIBRARY})
            fs::copy_file(file, bin / fs::path(file).filename());
        // The library reports its path with links resolved, so the expected texts match only if
        // the scratch path itself contains none.
        root = scratch.path().string();
    }
    // A separate process is needed because this one already has the build's library loaded.
    testutil::Result probe(const std::vector<std::string> &families) {
        std::vector<std::string> argv = {(bin / fs::path(CFGLAUNCH_DSPINFO_PROBE).filename()).string()};
        argv.insert(argv.end(), families.begin(), families.end());
        return run(argv, "", 30000);
    }
    // Mirrors the probe's record format and must change with it; the help path comes twice because
    // helpFileAlt is a copy of helpFile.
    std::string record(const Family &f, const std::string &seed) {
        std::string help = root + kHelp + f.help;
        return std::string(f.name) + "\t" + seed + "\t" + help + "\t" + root + kResources + "\t" + help + "\n";
    }

    Scratch scratch;
    fs::path bin;
    std::string root;
};

TEST_F(DspInfoInstalled, VellIniReplacesOnlyTheSeedFolderOfItsFamily) {
    // A value far longer than the settings' 260-character buffer is read
    // whole, never cut into another path.
    std::string longSeed = "/seeds/" + std::string(600, 'x') + "/cdb";
    // The lower-case key must still serve VQ900K95XX, and the other section must have no effect.
    writeFile(bin / "vell.ini",
              "[Platforms]\nSearch Directory=/somewhere\n\n[Current seed path]\n"
              "VQ900K33XX=/opt/seeds/k33\n"
              "vq900k95xx=" + longSeed + "\n");
    testutil::Result r = probe({"VQ900K33XX", "vq900k95xx", "VQ900K54XX"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string defaultSeed = root + kSeeds;
    // The records come in table order, then the seed lines in argument order, with each name as it
    // was typed.
    std::string expected = "module " + root + "/" + kVellBin + "/\nroot " + root + "\n" +
                           record(kFamilies[0], longSeed) + record(kFamilies[1], defaultSeed) +
                           record(kFamilies[2], "/opt/seeds/k33") + record(kFamilies[3], defaultSeed) +
                           record(kFamilies[4], defaultSeed) + record(kFamilies[5], defaultSeed) +
                           "seed VQ900K33XX /opt/seeds/k33\n"
                           "seed vq900k95xx " + longSeed + "\n"
                           "seed VQ900K54XX (none)\n";
    EXPECT_EQ(r.out, expected);
    // Holds only while the message box for VQ900K54XX does not go to standard error.
    EXPECT_EQ(r.err, "");
}

// Seed folders about as long as the settings' first buffer (261 places):
// one that leaves its NUL no place comes whole all the same, never cut by
// one character.
TEST_F(DspInfoInstalled, SeedFoldersAsLongAsTheSettingsBufferAreReadWhole) {
    // The length includes the leading "/" and must be at least 1, as the subtraction is unsigned.
    auto folder = [](char fill, size_t length) { return "/" + std::string(length - 1, fill); };
    // With its NUL, 260 characters fill the 261 places exactly, 261 lack one place, and 262 are
    // too long even without the NUL.
    const std::string fits = folder('a', 260), exact = folder('b', 261), over = folder('c', 262);
    writeFile(bin / "vell.ini", "[Current seed path]\nVQ900K95XX=" + fits + "\nVQ900K36XX=" + exact +
                                    "\nVQ900K33XX=" + over + "\n");
    testutil::Result r = probe({"VQ900K95XX", "VQ900K36XX", "VQ900K33XX"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The line feed after each folder makes a path cut by one character fail the match.
    EXPECT_NE(r.out.find("seed VQ900K95XX " + fits + "\nseed VQ900K36XX " + exact + "\nseed VQ900K33XX " + over + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(record(kFamilies[1], exact)), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// The user's own vell.ini ($XDG_CONFIG_HOME/orvane) is read first; the
// one beside the library serves the families it leaves out.
TEST_F(DspInfoInstalled, TheUsersOwnVellIniComesFirst) {
    EnvVar config("XDG_CONFIG_HOME", (scratch.path() / "config").c_str());
    writeFile(scratch.path() / "config/orvane/vell.ini", "[Current seed path]\nVQ900K33XX=/home/me/k33\n");
    // VQ900K33XX stands in both files and VQ900K36XX only here, which shows that the fallback
    // works per key, not per file.
    writeFile(bin / "vell.ini", "[Current seed path]\nVQ900K33XX=/opt/seeds/k33\nVQ900K36XX=/opt/seeds/k36\n");
    testutil::Result r = probe({"VQ900K33XX", "VQ900K36XX"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("seed VQ900K33XX /home/me/k33\nseed VQ900K36XX /opt/seeds/k36\n"), std::string::npos)
        << r.out;
}

TEST_F(DspInfoInstalled, WithoutVellIniEveryFamilyUsesTheInstalledSeeds) {
    // Without arguments the probe prints no seed lines, so its output ends with the sixth record.
    testutil::Result r = probe({});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = "module " + root + "/" + kVellBin + "/\nroot " + root + "\n";
    for (const Family &f : kFamilies) expected += record(f, root + kSeeds);
    EXPECT_EQ(r.out, expected);
}

}  // namespace
