// Starter scripts: names are taken only when both the script's and the
// options file's are free, no file is ever replaced, and a full folder is
// reported (here with a folder of 16 names instead of 65535).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "as_user.h"
#include "starter.h"
#include "support.h"

using namespace cfgdlg;

namespace {

constexpr unsigned kNames = 16;  // 1.tcf to 10.tcf

TEST(Starter, ExistingScriptAndOptionsFilesAreNeverReplaced) {
    Scratch out;
    UiLog log;
    // Every name but A.tcf is taken (empty files): that one is found.
    for (unsigned n = 1; n <= kNames; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%X.tcf", n);
        if (n != 0xA) writeFile(out / name, "");
    }
    std::string script = CreateStarterScript(out.path().string(), "a.b", {}, "x", kNames);
    EXPECT_EQ(script, (out / "A.tcf").string());
    EXPECT_EQ(readFile(script), StarterScriptText("a.b", {}));
    EXPECT_EQ(readFile(out / "A.tco"), "# GENERATED FILE -- DO NOT EDIT!\n-Dconfig.importPath=x;\n");
    for (const char *taken : {"1.tcf", "F.tcf", "10.tcf"}) EXPECT_EQ(readFile(out / taken), "") << taken;
    EXPECT_TRUE(log.lines().empty());

    // Only A.tcf is free, but A.tco belongs to someone: no name is left.
    fs::remove(out / "A.tcf");
    writeFile(out / "A.tco", "mine\n");
    EXPECT_EQ(CreateStarterScript(out.path().string(), "a.b", {}, "x", kNames), "");
    EXPECT_FALSE(fs::exists(out / "A.tcf"));
    EXPECT_EQ(readFile(out / "A.tco"), "mine\n");
    EXPECT_EQ(log.only(), "Config\terror\tUnable to Create Tcf File\\n" + out.path().string() +
                              ": every name from 1.tcf to 10.tcf is taken");
}

// A folder this user cannot write says so and gets nothing (as a user only:
// root writes in any folder).
TEST(StarterAsUser, AFolderThatCannotBeWrittenSaysSo) {
    ORV_SKIP_AS_ROOT();
    Scratch out;
    UiLog locked;
    fs::permissions(out.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(CreateStarterScript(out.path().string(), "a.b", {}, "x", kNames), "");
    fs::permissions(out.path(), fs::perms::owner_all);
    EXPECT_EQ(locked.only(),
              "Config\terror\tUnable to Create Tcf File\\n" + out.path().string() + ": Permission denied");
    EXPECT_TRUE(fs::is_empty(out.path()));
}

// A text file: every line ends in a carriage return and a line feed.
TEST(Starter, ScriptText) {
    EXPECT_EQ(StarterScriptText("v.b", {}),
              "utils.loadPlatform(\"v.b\");\r\n\r\n\r\n// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!\r\n\r\n"
              "if (config.hasReportedError == false) {\r\n    prog.gen();\r\n}\r\n\r\n");
    EXPECT_EQ(StarterScriptText("v.b", {"a()", "b(1)"}),
              "utils.loadPlatform(\"v.b\");\r\n\r\n/* The following Orvane Features are enabled.  */\r\n"
              "a();\r\nb(1);\r\n\r\n// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!\r\n\r\n"
              "if (config.hasReportedError == false) {\r\n    prog.gen();\r\n}\r\n\r\n");
}

// The platform's name stands in one string literal on its line, whatever
// it holds (a name comes from a platform.tci line and matches a folder).
TEST(Starter, ThePlatformNameIsOneStringLiteral) {
    const struct {
        const char *name, *literal;
    } cases[] = {
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"a\rb", "\"a\\rb\""},
        {"a\nb", "\"a\\nb\""},
    };
    for (const auto &c : cases) {
        std::string text = StarterScriptText(c.name, {});
        EXPECT_EQ(text.substr(0, text.find("\r\n")), std::string("utils.loadPlatform(") + c.literal + ");") << c.name;
    }
}

TEST(Starter, TheCurrentFolderServesForAnEmptyFolderName) {
    Scratch out;
    UiLog log;
    std::string old = fs::current_path();
    fs::current_path(out.path());
    std::string script = CreateStarterScript("", "a.b", {}, "x", kNames);
    fs::current_path(old);
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.find('/'), std::string::npos);
    EXPECT_TRUE(fs::exists(out / script));
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
