// Names the driver derives from its arguments: installation root, folders,
// script name, base name, backup time stamp.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>

#include "paths.h"
#include "timestamps.h"

using namespace cdbconv;

namespace {

// The text keeps its length: each backslash becomes one slash, so the doubled separator comes out
// as two slashes and is not merged.
TEST(Paths, SlashesReplaceBackslashesInPlace) {
    // This is an array and not a pointer to the literal because slashes writes into the text it is
    // given, and a string literal must not be modified.
    char text[] = "C:\\prod\\packages\\\\x/y";
    cdbconv::slashes(text);
    EXPECT_STREQ(text, "C:/prod/packages//x/y");
}

TEST(Paths, InstallationRootIsCutAtTheLastPackages) {
    struct Case {
        const char *seed;
        int status;
        const char *root;
    };
    // The cut is at the last "packages", found as plain text and not as a whole folder name, so
    // "/opt/prodpackages" gives "/opt/prod". A text that starts with it gives an empty root, which
    // still counts as success; a text without it gives 24, the status for a new seed that cannot
    // be found.
    const Case cases[] = {
        {"/opt/prod/packages/kor/orvane/config/cdb/", 0, "/opt/prod/"},
        {"C:/packages/prod/packages/kor/orvane/config/cdb/k95xx.cdb", 0, "C:/packages/prod/"},
        {"packages/kor/", 0, ""},
        {"/opt/prodpackages", 0, "/opt/prod"},
        {"/opt/prod/kor/orvane/config/cdb/", 24, nullptr},
        {"", 24, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        OwnedText root;
        EXPECT_EQ(cdbconv::installationRoot(c.seed, root), c.status);
        if (c.root != nullptr) {
            EXPECT_STREQ(root.get(), c.root);
        }
    }
}

TEST(Paths, ScriptNameReplacesTheLastThreeCharacters) {
    // Characters are counted and the dot is not looked for: "app.x" loses ".x" and the "p" before
    // it, leaving "ap" and so "aptcf". Names of fewer than three characters are replaced whole.
    const std::pair<const char *, const char *> cases[] = {
        {"app.cdb", "app.tcf"}, {"app.x", "aptcf"}, {"proj.x", "protcf"},
        {"a.b.cdb", "a.b.tcf"}, {"ab", "tcf"},      {"", "tcf"},
    };
    for (const auto &[name, script] : cases) {
        SCOPED_TRACE(name);
        OwnedText out;
        ASSERT_EQ(cdbconv::replaceLastThree(name, out), 0);
        EXPECT_STREQ(out.get(), script);
    }
}

TEST(Paths, BaseNameIsTheLastComponentWithoutExtension) {
    // Only the last dot of the last component ends the base name, so "app.v1.cdb" keeps "app.v1".
    // The dot in "/work.d/app" belongs to a folder and does not count. A null base here means that
    // status 32 is expected.
    const std::pair<const char *, const char *> cases[] = {
        {"/work/app.cdb", "app"}, {"C:\\work\\app.v1.cdb", "app.v1"},
        {"app.cdb", "app"},       {"/work.d/app", nullptr},
        {"app", nullptr},         {"/work/", nullptr},
    };
    for (const auto &[path, base] : cases) {
        SCOPED_TRACE(path);
        OwnedText out;
        EXPECT_EQ(cdbconv::appBaseName(path, out), base ? 0 : 32);
        if (base) {
            EXPECT_STREQ(out.get(), base);
        }
    }
    OwnedText none;
    EXPECT_EQ(cdbconv::appBaseName(nullptr, none), 32);
}

TEST(Paths, FolderIsEverythingBeforeTheLastSlash) {
    // A file directly under the root keeps the slash as its folder. A bare name is no error: the
    // status is 0 and the result stays null.
    const std::pair<const char *, const char *> cases[] = {
        {"/work/apps/app.cdb", "/work/apps"}, {"/app.cdb", "/"}, {"apps/app.cdb", "apps"}, {"app.cdb", nullptr},
    };
    for (const auto &[path, folder] : cases) {
        SCOPED_TRACE(path);
        OwnedText out;
        ASSERT_EQ(cdbconv::folderOf(path, out), 0);
        if (folder)
            EXPECT_STREQ(out.get(), folder);
        else
            EXPECT_EQ(out, nullptr);
    }
    // Both kinds of separator count, even mixed in one path; here the last one is a backslash.
    EXPECT_STREQ(cdbconv::lastComponent("C:\\work/apps\\app.cdb"), "app.cdb");
}

// The backup's name is the application's with the local time of the call
// in ctime's layout, blanks as "_" and colons as ".".
TEST(Paths, BackupNameCarriesTheCtimeStamp) {
    testutil::TimeZone zone(testutil::kEastOfUtc);
    OwnedText backup;
    // The clock is read on both sides of the call because the second may change in between; a
    // stamp from anywhere in that span is accepted.
    std::time_t before = std::time(nullptr);
    ASSERT_EQ(cdbconv::backupName("/work/app.cdb", backup), 0);
    std::time_t after = std::time(nullptr);
    std::set<std::string> names;
    for (std::string stamp : testutil::ctimeTexts(before, after)) {
        // For example "Thu Jan  1 02:00:00 1970" becomes "Thu_Jan__1_02.00.00_1970"; the blank
        // that pads a one-digit day gives a second underscore.
        for (char &c : stamp) c = c == ' ' ? '_' : c == ':' ? '.' : c;
        names.insert("/work/app.cdb." + stamp);
    }
    EXPECT_EQ(names.count(backup.get()), 1u) << backup.get() << " is not named for the local time, such as "
                                             << *names.begin();
}

}  // namespace
