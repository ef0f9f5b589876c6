// Where platforms lie and what their names mean: the name check and the
// import search path as tables, family keys and help families, the search
// over a fixture tree (depths, hidden folders, letter case, links that loop,
// unreadable folders), and the folder dialog's choice rules.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "as_user.h"
#include "folderchoice.h"
#include "platforms.h"
#include "support.h"

using namespace cfgdlg;

namespace {

TEST(Platforms, NameCheckIgnoresCaseAndWantsTheNameToEndThePath) {
    struct Case {
        const char *name;
        const char *folder;
        bool matches;
    };
    const Case cases[] = {
        {"halvik.boards.evm9579", "/r/packages/halvik/boards/evm9579", true},
        {"Halvik.Boards.EVM9579", "/r/packages/halvik/boards/evm9579", true},  // letter case ignored
        {"evm9579", "/r/packages/halvik/boards/evm9579", true},
        {"halvik.evm9579", "/r/packages/halvik/boards/evm9579", false},
        {"halvik.boards", "/r/packages/halvik/boards/evm9579", false},
        {"a.b", "/r/a/b/x/a/b", false},      // the first occurrence must end the path
        {"a.b", "/r/a/b", true},
        {"b.c", "/r/ab/c", false},           // the name begins a folder name
        {"a.b", "/a/b", true},
        {"", "/r/a", false},
        {"a.b", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NameMatchesFolder(c.name, c.folder), c.matches) << c.name << " in " << c.folder;
}

TEST(Platforms, ImportSearchPathIsTheFolderBeforeTheNameWithCaseCounting) {
    struct Case {
        const char *name;
        const char *folder;
        const char *path;
    };
    const Case cases[] = {
        {"halvik.boards.evm9579", "/r/packages/halvik/boards/evm9579", "/r/packages"},
        {"Halvik.boards.evm9579", "/r/packages/halvik/boards/evm9579", ""},  // case-only match
        {"x.y", "/r/packages//x/y", "/r/packages"},
        {"a.b", "/a/b", "/"},
        {"b.c", "/r/ab/c", ""},
        {"", "/r/a", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(ImportSearchPath(c.name, c.folder), c.path) << c.name;
}

TEST(Platforms, FamilyKeys) {
    const char *families[][2] = {
        {"VQ900K95XX", "9XXX"}, {"VQ900K36XX", "36XX"}, {"VQ900K33XX", "33XX"},
        {"VQ900K89XX", "8XXX"}, {"VQ900K86XX", "8XXX"}, {"VQ900K80XX", "8XXX"},
        {"VQ900", ""},          {"", ""},
    };
    for (auto &f : families) EXPECT_EQ(FamilyKeyOf(f[0]), f[1]) << f[0];
}

// The folders a search reports, relative to the scratch folder.
std::vector<std::string> found(const Scratch &root, const std::string &start) {
    std::vector<std::string> folders;
    SearchForPlatforms(start, [&](const std::string &folder, const std::string &file) {
        std::string base = root.path().string();
        folders.push_back(folder.substr(base.size()) + " " + file.substr(folder.size() + 1));
        return true;
    });
    return folders;
}

TEST(Platforms, SearchGoesDepthFirstInNameOrderAndSkipsHiddenFolders) {
    Scratch s;
    writeFile(s / "platform.tci", "");                          // the start folder itself
    writeFile(s / "b/platform.tci", "");
    writeFile(s / "B2/Platform.TCI", "");                       // another letter case
    writeFile(s / "a/x/y/z/platform.tci", "");                  // any depth
    writeFile(s / "a/platform.tci", "");
    writeFile(s / ".hidden/platform.tci", "");                  // hidden: not listed
    writeFile(s / ".hidden/deeper/platform.tci", "");           // nor entered
    writeFile(s / "c/.git/platform.tci", "");
    writeFile(s / "c/notes.txt", "");
    fs::create_directories(s / "d/platform.tci");               // a folder of that name is no file
    fs::create_symlink(s.path(), s / "c/loop");                 // searched once
    EXPECT_EQ(found(s, s.path().string()),
              (std::vector<std::string>{" platform.tci", "/a platform.tci", "/a/x/y/z platform.tci",
                                        "/b platform.tci", "/B2 Platform.TCI"}));
    // A trailing "/" on the start changes nothing; a missing start finds nothing.
    EXPECT_EQ(found(s, s.path().string() + "/").size(), 5u);
    EXPECT_TRUE(found(s, (s / "missing").string()).empty());
    EXPECT_TRUE(found(s, "").empty());
}

// The kernel's process views lead back into the tree (/proc/self/cwd is
// the current folder): a search never enters them, nor /dev or /sys.
TEST(Platforms, SearchNeverEntersPseudoFileSystems) {
    Scratch s;
    writeFile(s / "board/platform.tci", "");
    std::string old = fs::current_path();
    fs::current_path(s.path());
    std::vector<std::string> seen;
    for (const char *start : {"/proc/self", "/proc", "/sys", "/dev"})
        SearchForPlatforms(start, [&](const std::string &folder, const std::string &) {
            seen.push_back(folder);
            return true;
        });
    fs::current_path(old);
    EXPECT_TRUE(seen.empty()) << seen[0];
}

TEST(Platforms, SearchStopsWhenAskedAndPassesOverUnreadableFolders) {
    Scratch s;
    writeFile(s / "a/platform.tci", "");
    writeFile(s / "b/platform.tci", "");
    writeFile(s / "c/locked/platform.tci", "");
    int calls = 0;
    SearchForPlatforms(s.path().string(), [&](const std::string &, const std::string &) { return ++calls < 1; });
    EXPECT_EQ(calls, 1);
}

// A folder this user cannot read (or enter) is passed over, and the search
// goes on (as a user only: root reads every folder).
TEST(PlatformsAsUser, SearchPassesOverFoldersItCannotRead) {
    ORV_SKIP_AS_ROOT();
    Scratch s;
    writeFile(s / "a/platform.tci", "");
    writeFile(s / "b/platform.tci", "");
    writeFile(s / "c/locked/platform.tci", "");
    writeFile(s / "d/hidden/platform.tci", "");
    ASSERT_EQ(found(s, s.path().string()).size(), 4u);
    chmod((s / "c").c_str(), 0);
    chmod((s / "d").c_str(), 0644);  // readable, not enterable
    EXPECT_EQ(found(s, s.path().string()).size(), 2u);
    chmod((s / "c").c_str(), 0755);
    chmod((s / "d").c_str(), 0755);
}

TEST(Platforms, FolderChoiceRules) {
    struct Case {
        std::vector<std::string> selected;
        const char *typed;  // typed before confirming (null: nothing)
        const char *folder;
        bool platformFile;
    };
    const Case cases[] = {
        {{}, nullptr, "/p/shown", false},                          // nothing selected: the folder shown
        {{"sub"}, nullptr, "/p/shown/sub", false},                 // one subfolder
        {{"platform.tci"}, nullptr, "/p/shown", true},             // the platform file
        {{"PLATFORM.Tci"}, nullptr, "/p/shown", true},
        {{"a", "b"}, nullptr, "/p/shown", false},                  // several: the folder shown
        {{}, "Platform.TCI", "/p/shown", true},                    // typed, any letter case
        {{}, "platform.tc", "/p/shown", false},
        {{"sub"}, "platform.tci", "/p/shown/sub", false},          // a subfolder chosen after all
    };
    for (const Case &c : cases) {
        FolderChoice choice;
        if (c.typed) FileNameTyped("/p/shown/", c.typed, choice);
        ConfirmFolder("/p/shown/", c.selected, choice);
        EXPECT_EQ(choice.folder, c.folder) << (c.selected.empty() ? "" : c.selected[0]);
        EXPECT_EQ(choice.platformFile, c.platformFile) << (c.typed ? c.typed : "");
    }
    // Typing alone already chooses (a dialog cancelled afterwards keeps it).
    FolderChoice typed;
    FileNameTyped("/p", "platform.tci", typed);
    EXPECT_EQ(typed.folder, "/p");
    EXPECT_TRUE(typed.platformFile);
    FileNameTyped("/q", "other", typed);
    EXPECT_EQ(typed.folder, "/p");
}

}  // namespace
