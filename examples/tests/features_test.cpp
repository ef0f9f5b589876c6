// Sample installation tests: the features of orvane.tci. The current seeds
// start with every optional feature off, so the starter script of each
// feature alone (with the feature it requires, as the dialog checks it)
// gives a database that differs from the no-feature one in exactly the
// fields the feature sets; and on every sample platform the script with all
// features differs from the one without in all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "staged_install.h"

namespace {

using namespace extest;

// What each feature changes in the 95xx platform's database (cdbtool diff).
const std::map<std::string, std::vector<std::string>> kChanges = {
    {"Dynamic Memory Heaps", {"MEM.NOHEAPS: 1 -> 0"}},
    {"Larger System Log (Requires Real-Time Analysis)",
     {"GBL.ENABLEINST: 0 -> 1", "LOG.LOG_system.bufLen: 64 -> 256"}},
    {"Real-Time Analysis", {"GBL.ENABLEINST: 0 -> 1"}},
    {"Task Manager", {"TSK.USETSK: 0 -> 1"}},
    {"Trace of All Events (Requires Real-Time Analysis)", {"GBL.ENABLEINST: 0 -> 1", "GBL.ENABLEALLTRC: 0 -> 1"}},
};

// The fields every feature together changes, on any platform.
const std::set<std::string> kFeatureFields = {"GBL.ENABLEINST", "GBL.ENABLEALLTRC", "MEM.NOHEAPS", "TSK.USETSK",
                                              "LOG.LOG_system.bufLen"};

std::string trim(const std::string &text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The features of a feature file as the dialog reads them: name -> statement.
std::map<std::string, std::string> featuresOf(const std::string &file) {
    std::map<std::string, std::string> features;
    for (const std::string &line : linesOf(qtest::readFile(file))) {
        size_t tag = line.find("!FEATURE");
        if (tag == std::string::npos) continue;
        size_t bang = line.find('!', tag + 8);
        std::string statement = line.substr(bang + 1);
        statement.erase(std::remove(statement.begin(), statement.end(), '"'), statement.end());
        features[trim(line.substr(tag + 8, bang - tag - 8))] = trim(statement);
    }
    return features;
}

class Features : public StagedTest {
protected:
    // newconfig's starter script for a platform, all features or none.
    static std::string starter(const std::string &platform, bool features, const fs::path &folder) {
        std::vector<std::string> args = {staged->at("packages/kor/orvane/config/vell/bin/newconfig"), "--select",
                                         platform, "--accept", "--out", folder.string()};
        if (!features) args.push_back("--no-features");
        Result r = staged->run(args, folder);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out.substr(0, r.out.find('\n'));
    }
    // Runs a script through Quarn, silently and well; its database.
    static std::string database(const std::string &script) {
        Result r = staged->run({staged->at("ynktools/quarn"), script}, fs::path(script).parent_path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        return fs::path(script).replace_extension(".cdb").string();
    }
    static std::vector<std::string> diff(const std::string &a, const std::string &b) {
        Result r = staged->run({staged->at("bin/cdbtool"), "diff", a, b}, fs::path(a).parent_path());
        EXPECT_EQ(r.status, 1) << "the databases are the same";
        return linesOf(r.out);
    }
};

TEST_F(Features, EachFeatureAloneChangesItsFields) {
    std::map<std::string, std::string> features = featuresOf(staged->at("packages/kor/orvane/orvane.tci"));
    std::vector<std::string> names;
    for (const auto &f : features) names.push_back(f.first);
    std::vector<std::string> expected;
    for (const auto &c : kChanges) expected.push_back(c.first);
    ASSERT_EQ(names, expected) << "the feature file's features";

    fs::path none = staged->folder("features/none");
    std::string noneScript = starter("halvik.evm9579", false, none);
    std::string noneDb = database(noneScript);
    std::string text = qtest::readFile(noneScript);
    const std::string platformLine = "utils.loadPlatform(\"halvik.evm9579\");\r\n\r\n";
    ASSERT_EQ(text.rfind(platformLine, 0), 0u) << text;

    int n = 0;
    for (const auto &[name, statement] : features) {
        SCOPED_TRACE(name);
        // The dialog's order (by name) of the feature and the one it requires.
        std::map<std::string, std::string> checked = {{name, statement}};
        size_t requirement = name.find("Requires ");
        if (requirement != std::string::npos) {
            std::string required = name.substr(requirement + 9, name.find(")", requirement) - requirement - 9);
            ASSERT_TRUE(features.count(required)) << required;
            checked[required] = features[required];
        }
        std::string block = "/* The following Orvane Features are enabled.  */\r\n";
        for (const auto &c : checked) block += c.second + ";\r\n";
        fs::path folder = staged->folder("features/" + std::to_string(n++));
        std::string script = (folder / "one.tcf").string();
        qtest::writeFile(script, platformLine + block + text.substr(platformLine.size()));
        std::vector<std::string> changed = diff(noneDb, database(script));
        std::vector<std::string> want = kChanges.at(name);
        std::sort(changed.begin(), changed.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(changed, want);
    }
}

TEST_F(Features, EverySamplePlatformStartsWithTheFeaturesOff) {
    for (const char *platform : {"halvik.evm9579", "halvik.dsk8977", "quillon.boards.q3349", "tessaro.t86.radio86",
                                 "tessaro.t36.modem3678"}) {
        SCOPED_TRACE(platform);
        std::string none = database(starter(platform, false, staged->folder(std::string("platforms/none/") + platform)));
        std::string all = database(starter(platform, true, staged->folder(std::string("platforms/all/") + platform)));
        std::set<std::string> fields;
        for (const std::string &line : diff(none, all)) fields.insert(line.substr(0, line.find(':')));
        EXPECT_EQ(fields, kFeatureFields);
    }
}

}  // namespace
