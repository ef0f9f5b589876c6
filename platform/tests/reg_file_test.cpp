// Registry: the file replaced or deleted while processes have it open — a
// restored backup, a deleted registry, handles of the old file — each with
// a second real process (reg_peer) beside regtool runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "peer.h"
#include "testutil.h"

namespace {

using testutil::Peer;
using testutil::Result;
using testutil::Scratch;

const char kHeader[] = "Windows Registry Editor Version 5.00\n\n";

Result regtool(const std::vector<std::string> &args, const std::string &input = "") {
    std::vector<std::string> argv = {REGTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return testutil::run(argv, input);
}

// Sets HKLM\SOFTWARE\<key> "v" through regtool import.
void importValue(const std::string &key, const std::string &value) {
    Result r = regtool({"import", "-"}, std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\" + key + "]\n\"v\"=\"" +
                                            value + "\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
}

std::string query(const std::string &key) {
    Result r = regtool({"query", "HKLM\\SOFTWARE\\" + key, "v"});
    return r.status == 0 ? r.out : "exit " + std::to_string(r.status) + ": " + r.err;
}

// Puts a copy of `from` in place of `registry` by rename, as a restore does.
void restore(const Scratch &s, const std::string &from, const std::string &registry) {
    std::filesystem::copy_file(from, s.path("restore.tmp"));
    ASSERT_EQ(std::rename(s.path("restore.tmp").c_str(), registry.c_str()), 0);
}
void restore(const Scratch &s, const std::string &from) { restore(s, from, s.registry()); }

// The file is `registry`; ORVANE_REGISTRY names it or a link to it.
void restoreWhileInUse(const Scratch &s, const std::string &registry) {
    importValue("T", "before");
    std::filesystem::copy_file(registry, s.path("backup.db"));
    {
        Peer peer({REG_PEER});  // keeps the registry open throughout
        ASSERT_EQ(peer.ask("get SOFTWARE\\T v"), "before");
        importValue("T", "after");
        ASSERT_EQ(peer.ask("get SOFTWARE\\T v"), "after");

        restore(s, s.path("backup.db"), registry);
        EXPECT_EQ(query("T"), "before\n");
        EXPECT_EQ(peer.ask("get SOFTWARE\\T v"), "before");
        importValue("T", "later");
        EXPECT_EQ(peer.ask("get SOFTWARE\\T v"), "later");
        restore(s, s.path("backup.db"), registry);
        EXPECT_EQ(peer.ask("get SOFTWARE\\T v"), "before");  // the peer notices first this time
        EXPECT_EQ(query("T"), "before\n");
    }
    EXPECT_EQ(query("T"), "before\n");  // once every process has ended too
}

TEST(RegistryFile, ARestoredBackupIsTakenAsItIsByEveryProcess) {
    Scratch s;
    restoreWhileInUse(s, s.registry());
}

TEST(RegistryFile, ARestoredBackupBehindALinkIsTakenAsItIs) {
    Scratch s;
    std::filesystem::create_directory(s.path("real"));
    std::filesystem::create_symlink("real/registry.db", s.registry());
    restoreWhileInUse(s, s.path("real/registry.db"));
    EXPECT_TRUE(std::filesystem::is_symlink(s.registry()));
}

TEST(RegistryFile, ADeletedRegistryIsMadeAnewEmptyForEveryProcess) {
    Scratch s;
    Peer one({REG_PEER}), two({REG_PEER});
    for (int round = 0; round < 3; round++) {
        std::string key = "SOFTWARE\\Round" + std::to_string(round);
        ASSERT_EQ(one.ask("open " + key), "0");
        ASSERT_EQ(one.ask("set v one"), "0");
        ASSERT_EQ(two.ask("get " + key + " v"), "one");

        ASSERT_EQ(::unlink(s.registry().c_str()), 0);
        EXPECT_EQ(query("Round" + std::to_string(round)),
                  "exit 1: regtool: HKLM\\SOFTWARE\\Round" + std::to_string(round) + ": no such key\n");
        EXPECT_EQ(one.ask("get " + key + " v"), "<2>");  // ERROR_FILE_NOT_FOUND: a fresh registry
        ASSERT_EQ(two.ask("open SOFTWARE\\Fresh"), "0");
        ASSERT_EQ(two.ask("set v two"), "0");
        EXPECT_EQ(one.ask("get SOFTWARE\\Fresh v"), "two");
        EXPECT_EQ(query("Fresh"), "two\n");
    }
}

TEST(RegistryFile, AHandleOfAReplacedOrDeletedFileAnswersKeyDeleted) {
    Scratch s;
    importValue("kept", "old");
    std::filesystem::copy_file(s.registry(), s.path("backup.db"));
    Peer peer({REG_PEER});

    // Deleted: a key made in the new file under another name is not reached.
    ASSERT_EQ(peer.ask("open SOFTWARE\\first"), "0");
    ASSERT_EQ(::unlink(s.registry().c_str()), 0);
    importValue("second", "made");
    EXPECT_EQ(peer.ask("set v through-old-handle"), "1018");
    EXPECT_EQ(query("second"), "made\n");
    EXPECT_EQ(peer.ask("get SOFTWARE\\second v"), "made");

    // Replaced by a backup that holds the same key: still another file.
    ASSERT_EQ(peer.ask("open SOFTWARE\\kept"), "0");
    restore(s, s.path("backup.db"));
    EXPECT_EQ(peer.ask("set v through-old-handle"), "1018");
    EXPECT_EQ(query("kept"), "old\n");
    ASSERT_EQ(peer.ask("open SOFTWARE\\kept"), "0");  // opened again: the key of the file now there
    EXPECT_EQ(peer.ask("set v new"), "0");
    EXPECT_EQ(query("kept"), "new\n");
}

}  // namespace
