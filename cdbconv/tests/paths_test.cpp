// Names the driver derives from its arguments: installation root, folders,
// script name, base name, backup time stamp.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "paths.h"

namespace {

// Pins the string functions that turn the driver's path arguments into an installation root, a
// script name, a base name, a folder and a backup name. Except for UPD_slashes, which edits its
// buffer, and UPD_lastComponent, which returns the text directly, the functions return a status
// and hand the result back through an OwnedText. The table tests therefore check status and text
// apart, with a null expectation where no text is due.
TEST(Paths, SlashesReplaceBackslashesInPlace) {
    char text[] = "C:\\prod\\packages\\\\x/y";
    UPD_slashes(text);
    EXPECT_STREQ(text, "C:/prod/packages//x/y");
}

// The cut falls right before the last "packages", and no slash is needed in front of it:
// "/opt/prodpackages" gives "/opt/prod". Text that starts with the word gives an empty root with
// status 0, while text without it gives 24.
TEST(Paths, InstallationRootIsCutAtTheLastPackages) {
    struct Case {
        const char *seed;
        int status;
        const char *root;
    };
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
        EXPECT_EQ(UPD_installationRoot(c.seed, root), c.status);
        if (c.root != nullptr) {
            EXPECT_STREQ(root.get(), c.root);
        }
    }
}

// The cut counts characters and ignores the dot: "app.x" loses "p.x" and becomes "aptcf". Names
// shorter than three characters are replaced whole.
TEST(Paths, ScriptNameReplacesTheLastThreeCharacters) {
    const std::pair<const char *, const char *> cases[] = {
        {"app.cdb", "app.tcf"}, {"app.x", "aptcf"}, {"proj.x", "protcf"},
        {"a.b.cdb", "a.b.tcf"}, {"ab", "tcf"},      {"", "tcf"},
    };
    for (const auto &[name, script] : cases) {
        SCOPED_TRACE(name);
        OwnedText out;
        ASSERT_EQ(UPD_replaceLastThree(name, out), 0);
        EXPECT_STREQ(out.get(), script);
    }
}

// Only a dot after the last separator counts, so the one in "/work.d/app" does not help and the
// status is 32.
TEST(Paths, BaseNameIsTheLastComponentWithoutExtension) {
    const std::pair<const char *, const char *> cases[] = {
        {"/work/app.cdb", "app"}, {"C:\\work\\app.v1.cdb", "app.v1"},
        {"app.cdb", "app"},       {"/work.d/app", nullptr},
        {"app", nullptr},         {"/work/", nullptr},
    };
    for (const auto &[path, base] : cases) {
        SCOPED_TRACE(path);
        OwnedText out;
        EXPECT_EQ(UPD_appBaseName(path, out), base ? 0 : 32);
        if (base) {
            EXPECT_STREQ(out.get(), base);
        }
    }
    OwnedText none;
    EXPECT_EQ(UPD_appBaseName(nullptr, none), 32);
}

TEST(Paths, FolderIsEverythingBeforeTheLastSlash) {
    const std::pair<const char *, const char *> cases[] = {
        {"/work/apps/app.cdb", "/work/apps"}, {"/app.cdb", "/"}, {"apps/app.cdb", "apps"}, {"app.cdb", nullptr},
    };
    for (const auto &[path, folder] : cases) {
        SCOPED_TRACE(path);
        OwnedText out;
        ASSERT_EQ(UPD_folderOf(path, out), 0);
        // A name without a slash still succeeds; the missing folder shows only as a null result.
        if (folder)
            EXPECT_STREQ(out.get(), folder);
        else
            EXPECT_EQ(out, nullptr);
    }
    EXPECT_STREQ(UPD_lastComponent("C:\\work/apps\\app.cdb"), "app.cdb");
}

TEST(Paths, BackupNameCarriesTheCtimeStamp) {
    OwnedText backup;
    ASSERT_EQ(UPD_backupName("/work/app.cdb", backup), 0);
    // ctime pads a one-digit day with a blank, which becomes an underscore like the other blanks,
    // hence the underscore in the day's first position.
    EXPECT_TRUE(std::regex_match(
        backup.get(), std::regex("/work/app\\.cdb\\.[A-Z][a-z]{2}_[A-Z][a-z]{2}_[_1-3][0-9]_"
                                 "[0-2][0-9]\\.[0-5][0-9]\\.[0-6][0-9]_[0-9]{4}")))
        << backup.get();
}

}  // namespace
