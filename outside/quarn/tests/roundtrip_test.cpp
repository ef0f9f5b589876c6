// Quarn tests, the round trip: every supported sample application of
// examples/apps is converted with cdbupd against a staged installation (made
// by cmake --install from this build into a scratch folder), whose quarn runs
// the converted script and writes the new application database. Then
// `cdbtool diff` of the original seed and the backup gives the user's
// changes, and `cdbtool diff` of the backup and the new database where they
// went: every change is in the new database, or a rule of the converter
// listed below explains why not. One virtual machine per application.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qtest;

const int kInstallWait = 300;   // seconds for staging the installation
const int kConvertWait = 300;   // seconds for one conversion with its quarn run

// A user change the new database does not have, and the converter's rule
// that explains it. `change` is a key of lostChanges() below; a key ending
// in ".*" stands for everything of that module or object.
struct Explained {
    const char *change;
    const char *rule;
};

const std::map<std::string, std::vector<Explained>> kExplained = {
    {"changes_argssize", {{"MEM.ARGSSIZE", "ARGSSIZE is halved on 33xx and 7374 devices"}}},
    {"k33xx_audio", {{"MEM.ARGSSIZE", "ARGSSIZE is halved on 33xx and 7374 devices"}}},
    {"k33ulka7374_stream", {{"MEM.ARGSSIZE", "ARGSSIZE is halved on 33xx and 7374 devices"}}},
    {"changes_heapseg", {{"MEM.MALLOCSEG", "heap rules: malloc() without a segment gets the objects' segment"}}},
    {"changes_nocode",
     {{"removed MEM.IPRAM", "no other code segment can take its sections, so it is not destroyed"},
      {"MEM.USERCMD", "the switch written before a segment's redirections stays when the segment is not destroyed"},
      {"MEM.LOADTRCINITSEG", "an invisible parameter (ENABLELOADSEG is 0) is not collected"}}},
    {"changes_renames",
     {{"created EDMA.EDMA_Channel13_RINT0", "the new seed cannot create the channel: its changes are dropped"},
      {"HST.hstCapture.iDHLAvailable", "an HST channel under a DHL driver gets iDHLAvailable 1"},
      {"EDMA.EDMA_Channel12_XINT0.iLinkTo", "a link to a channel the new seed cannot create: \"Cannot apply\""}}},
    {"changes_segments", {{"removed CLK.PRD_clock", "only memory segments are destroyed"}}},
    {"changes_values",
     {{"MEM.SEGZERO", "heap rules: the objects' segment without a segment gets malloc()'s"},
      {"HWI.HWI_INT1.comment", "a lone backslash in a text is written as a slash"},
      {"SWI.KNL_swi.comment", "KNL_swi is no configuration object (IsConfObj 0): left alone"},
      {"LOG.logFilter.bufLen", "the new seed's Set refuses the value: dropped after pass 10"}}},
    {"k8xxx_video", {{"HST.hstVideo.iDHLAvailable", "an HST channel under a DHL driver gets iDHLAvailable 1"}}},
    {"k95xx_notask", {{"IDL.idlPoll.calibration", "without a task module idle functions leave the CPU load calibration"}}},
    {"k95xx_refused",
     {{"CLK.MICROSECONDS", "the new seed's Set refuses a 5 us clock period: dropped after pass 10"},
      {"HST.hstBulk.framesize", "the new seed's Set refuses a frame of 512 words: dropped after pass 10"},
      {"HST.hstCmd.numframes", "not writable in the new seed on an input channel: dropped after pass 10"}}},
    {"k8x7x_imaging", {{"GBL.DSPSUBTYPE", "the platform section carries the device; the subtype is not replayed"}}},
    {"platform_k33xx_subtype",
     {{"GBL.DSPSUBTYPE", "the platform section carries the device; the subtype is not replayed"}}},
    {"k95xx_blinky",
     {{"QLNK.QLNKDATASEG", "not writable in the new seed while its link is off: dropped after pass 10"},
      {"TSK.tskBlink.Order", "an invisible parameter is not collected"},
      {"TSK.tskButton.Order", "an invisible parameter is not collected"},
      {"ADC.*", "chip-support modules become the PKB sources, not values"},
      {"TIMER.*", "chip-support modules become the PKB sources, not values"}}},
    {"pkb_audio",
     {{"GPIO.*", "chip-support modules become the PKB sources, not values"},
      {"created GPIO.*", "chip-support modules become the PKB sources, not values"},
      {"created MCBSP.*", "chip-support modules become the PKB sources, not values"},
      {"created EDMA.*", "chip-support modules become the PKB sources, not values"},
      {"created QDMA.*", "chip-support modules become the PKB sources, not values"}}},
};

// Names the converter changes between releases (its rename table, and the
// memory segment M1SARAM that became M0SARAM).
const std::map<std::string, std::string> kRenamed = {
    {"EDMA_Channel4_EXTINT4", "EDMA_Channel4_EXTINT4_GPINT4"}, {"EDMA_Channel5_EXTINT5", "EDMA_Channel5_EXTINT5_GPINT5"},
    {"EDMA_Channel6_EXTINT6", "EDMA_Channel6_EXTINT6_GPINT6"}, {"EDMA_Channel7_EXTINT7", "EDMA_Channel7_EXTINT7_GPINT7"},
    {"EDMA_Channel8_TCC8", "EDMA_Channel8_TCC8_GPINT0"},       {"EDMA_Channel9_TCC9", "EDMA_Channel9_TCC9_GPINT1"},
    {"EDMA_Channel10_TCC10", "EDMA_Channel10_TCC10_GPINT2"},   {"EDMA_Channel11_TCC11", "EDMA_Channel11_TCC11_GPINT3"},
    {"EDMA_Channel12_XINT0", "EDMA_Channel12_XEVT0"},          {"EDMA_Channel13_RINT0", "EDMA_Channel13_REVT0"},
    {"EDMA_Channel14_XINT1", "EDMA_Channel14_XEVT1"},          {"EDMA_Channel15_RINT1", "EDMA_Channel15_REVT1"},
    {"HWI_TINT", "HWI_INT4"},           {"HWI_TINT_STS", "HWI_INT4_STS"}, {"HWI_INT24", "HWI_BERR"},
    {"HWI_INT24_STS", "HWI_BERR_STS"},  {"HWI_INT25", "HWI_DLOG"},        {"HWI_INT25_STS", "HWI_DLOG_STS"},
    {"HWI_INT26", "HWI_RTOS"},          {"HWI_INT26_STS", "HWI_RTOS_STS"}, {"EDMA", "EDMA_Controller"},
    {"RTC", "RTC0"}, {"PWR", "PWR0"}, {"IOM", "GIO"}, {"USEIOM", "USEGIO"}, {"M1SARAM", "M0SARAM"},
};

std::string renamed(const std::string &name) {
    auto found = kRenamed.find(name);
    return found == kRenamed.end() ? name : found->second;
}

std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The lines of `cdbtool diff A B`: what only one file has ("module M",
// "field M.F", "instance M.I", with the side), and the values that differ
// by key (M.F or M.I.F) with their "a -> b" text.
struct Diff {
    std::map<std::string, bool> only;   // "instance MEM.X" -> true when only in A
    std::map<std::string, std::string> values;
    bool onlyInA(const std::string &what) const {
        auto found = only.find(what);
        return found != only.end() && found->second;
    }
    bool onlyInB(const std::string &what) const {
        auto found = only.find(what);
        return found != only.end() && !found->second;
    }
};

Diff diffOf(const std::string &cdbtool, const std::string &a, const std::string &b, const fs::path &cwd) {
    Result r = run({cdbtool, "diff", a, b}, cwd, {}, kConvertWait);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << "cdbtool diff " << a << " " << b << ": " << r.err;
    Diff diff;
    for (const std::string &line : split(r.out, '\n')) {
        if (line.empty()) continue;
        if (line.rfind("only in ", 0) == 0) {
            size_t colon = line.find(": ", 8);
            diff.only[line.substr(colon + 2)] = line.compare(8, colon - 8, a) == 0;
        } else {
            size_t colon = line.find(": ");
            diff.values[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    return diff;
}

// "a -> b" of two numbers that are equal (an integer and a float alike).
bool sameNumber(const std::string &change) {
    size_t arrow = change.find(" -> ");
    if (arrow == std::string::npos) return false;
    std::string a = change.substr(0, arrow), b = change.substr(arrow + 4);
    char *endA = nullptr, *endB = nullptr;
    double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
    return !a.empty() && !b.empty() && *endA == '\0' && *endB == '\0' && x == y;
}

struct Files {
    std::string cdbtool, seed, backup, result;   // the original seed, the backup, the new database
    fs::path folder;
};

std::string valueIn(const Files &f, const std::string &db, const std::string &what) {
    Result r = run({f.cdbtool, "get", db, what}, f.folder, {}, kConvertWait);
    return r.status == 0 ? r.out : "";
}

// The user's changes (original seed -> backup) that the new database does
// not have: "M.F" or "M.I.F" for a value (every value of an object the
// user made counts), "created M.I" for a new object it lacks, "removed M.I"
// for an object the user removed that it still has; with the converter's
// output, to spare the changes its warnings name.
std::set<std::string> lostChanges(const Files &f, const std::string &converterOutput) {
    Diff user = diffOf(f.cdbtool, f.seed, f.backup, f.folder);
    Diff moved = diffOf(f.cdbtool, f.backup, f.result, f.folder);
    std::set<std::string> lost;
    for (const auto &[what, inSeed] : user.only) {
        if (what.rfind("instance ", 0) != 0) continue;   // modules and fields are not values
        std::string name = what.substr(9);
        std::string module = name.substr(0, name.find('.'));
        if (!inSeed && (moved.onlyInA(what) || moved.onlyInA("module " + module))) lost.insert("created " + name);
        if (inSeed && moved.onlyInB(what)) lost.insert("removed " + name);
        // Every value of an object the user made is the user's.
        if (!inSeed) {
            for (const auto &[key, change] : moved.values)
                if (key.rfind(name + ".", 0) == 0 && !sameNumber(change)) lost.insert(key);
        }
    }
    for (const auto &[key, change] : user.values) {
        std::vector<std::string> parts = split(key, '.');
        const std::string &module = parts.front(), &field = parts.back();
        bool isObject = parts.size() == 3;
        std::string owner = isObject ? parts[1] : module;
        if (moved.onlyInA("module " + module) || (isObject && moved.onlyInA("instance " + module + "." + owner))) {
            // Gone under its name: the value must be there under the new one.
            std::string newOwner = renamed(owner), newField = renamed(field);
            if (newOwner != owner || newField != field) {
                std::string before = valueIn(f, f.backup, owner + "." + field);
                std::string after = valueIn(f, f.result, newOwner + "." + newField);
                std::string beforeName = before.empty() ? "" : renamed(before.substr(0, before.size() - 1)) + "\n";
                if (!after.empty() && (after == before || after == beforeName)) continue;
            }
            lost.insert(key);
        } else if (moved.onlyInA("field " + module + "." + field)) {
            if (converterOutput.find("Warning: Field " + field + " no longer exists in cdb file.") == std::string::npos)
                lost.insert(key);
        } else if (moved.values.count(key) && !sameNumber(moved.values.at(key))) {
            lost.insert(key);
        }
    }
    return lost;
}

bool matches(const std::string &pattern, const std::string &change) {
    if (pattern.size() > 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return change.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == change;
}

class RoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new testutil::ScratchInstallation("install", "quarn-roundtrip");
        install = tree->root().string();
        staged = tree->stage(kInstallWait);
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    static testutil::ScratchInstallation *tree;
    static std::string install, staged;
};

testutil::ScratchInstallation *RoundTrip::tree = nullptr;
std::string RoundTrip::install, RoundTrip::staged;

TEST_F(RoundTrip, EverySampleApplication) {
    ASSERT_EQ(staged, "");
    std::vector<std::string> apps;
    for (const auto &entry : fs::directory_iterator(std::string(ORV_EXAMPLES) + "/apps"))
        if (entry.is_regular_file() && entry.path().extension() == ".cdb") apps.push_back(entry.path().stem());
    std::sort(apps.begin(), apps.end());
    ASSERT_FALSE(apps.empty());
    std::string cdbupd = install + "/bin/cdbupd", cdbtool = install + "/bin/cdbtool";
    for (const std::string &app : apps) {
        SCOPED_TRACE(app);
        fs::path folder = tree->scratch.path() / "apps" / app;
        fs::create_directories(folder);
        fs::copy_file(std::string(ORV_EXAMPLES) + "/apps/" + app + ".cdb", folder / (app + ".cdb"));
        Result r = run({cdbupd, "--root", install, (folder / (app + ".cdb")).string()}, folder,
                       childEnvironment(tree->scratch), kConvertWait);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_TRUE(fs::exists(folder / (app + ".cdb"))) << "quarn wrote no database:\n" << r.out;
        EXPECT_TRUE(fs::exists(folder / (app + "cfg.h")));

        Files f{cdbtool, "", "", (folder / (app + ".cdb")).string(), folder};
        for (const auto &entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind(app + ".cdb.", 0) == 0) f.backup = entry.path().string();
        const std::string seedLine = "Original seed file: ";
        size_t at = r.out.find(seedLine);
        ASSERT_NE(at, std::string::npos) << r.out;
        f.seed = r.out.substr(at + seedLine.size(), r.out.find('\n', at) - at - seedLine.size());
        ASSERT_FALSE(f.backup.empty());

        std::set<std::string> lost = lostChanges(f, r.out);
        std::vector<Explained> explained;
        if (kExplained.count(app)) explained = kExplained.at(app);
        for (const std::string &change : lost) {
            bool known = std::any_of(explained.begin(), explained.end(),
                                     [&](const Explained &e) { return matches(e.change, change); });
            EXPECT_TRUE(known) << "the user's change " << change << " is not in the new database";
        }
        for (const Explained &e : explained) {
            bool seen = std::any_of(lost.begin(), lost.end(), [&](const std::string &c) { return matches(e.change, c); });
            EXPECT_TRUE(seen) << e.change << " (" << e.rule << ") is in the new database after all";
        }
    }
}

// A starter script of the new configuration dialog (newconfig, scripted,
// every feature of the feature file checked) for each sample platform it
// lists runs the same way: the platform's platform.tci loads the generic
// platform for its device at its clock rate, the feature lines set their
// values, and prog.gen() writes the database.
TEST_F(RoundTrip, StarterScriptsOfTheSamplePlatforms) {
    ASSERT_EQ(staged, "");
    std::string newconfig = install + "/packages/kor/orvane/config/vell/bin/newconfig";
    if (!fs::exists(newconfig)) GTEST_SKIP() << "the staged installation has no newconfig";
    struct Platform {
        const char *name, *device, *clock;   // the clock as the seed's GBL.MIPS prints it
    };
    const Platform platforms[] = {
        {"halvik.evm9579", "9579", "150.000000"}, {"halvik.dsk8977", "8977", "225"},
        {"quillon.boards.q3349", "3349", "144"},  {"tessaro.t86.radio86", "8678", "300"},
        {"tessaro.t36.modem3678", "3678", "200"},
    };
    int ran = 0;
    for (const Platform &p : platforms) {
        SCOPED_TRACE(p.name);
        std::string tci = p.name;
        std::replace(tci.begin(), tci.end(), '.', '/');
        if (!fs::exists(install + "/packages/" + tci + "/platform.tci")) continue;
        ran++;
        fs::path folder = tree->scratch.path() / "starters" / p.name;
        fs::create_directories(folder);
        Result made = run({newconfig, "--select", p.name, "--accept", "--out", folder.string()},
                          folder, childEnvironment(tree->scratch), kConvertWait);
        ASSERT_EQ(made.status, 0) << made.err;
        std::string script = made.out.substr(0, made.out.find('\n'));
        Result r = run({install + "/ynktools/quarn", script}, folder, childEnvironment(tree->scratch), kConvertWait);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        std::string db = fs::path(script).replace_extension(".cdb").string();
        ASSERT_TRUE(fs::exists(db)) << r.out << r.err;
        Files f{install + "/bin/cdbtool", "", "", db, folder};
        EXPECT_EQ(valueIn(f, db, "GBL.CHIPTYPE"), "\"" + std::string(p.device) + "\"\n");
        EXPECT_EQ(valueIn(f, db, "GBL.MIPS"), std::string(p.clock) + "\n");
        EXPECT_EQ(valueIn(f, db, "LOG_system.bufLen"), "256\n");   // a feature line
    }
    if (ran == 0) GTEST_SKIP() << "the staged installation has none of the sample platforms";
}

}  // namespace
