// liborvanecfg.so, loaded as the bridge loads it, on the engine's current
// database: the exact files it writes, a database without memory segments,
// and its refusals (no path, no database, an output it cannot write).
#include "cdb.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kFixtures = std::string(ORVANECFG_FIXTURES) + "/";

using testutil::readFile;

// An expected output with the tool set's version filled in.
std::string expected(const std::string &name) {
    std::string text = readFile(kFixtures + name);
    for (size_t at = text.find("@VERSION@"); at != std::string::npos; at = text.find("@VERSION@"))
        text.replace(at, 9, ORV_TOOLSET_VERSION);
    return text;
}

class Generator : public ::testing::Test {
protected:
    void SetUp() override {
        lib_ = dlopen(ORVANECFG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
        init_ = reinterpret_cast<void (*)()>(dlsym(lib_, "CFG_init"));
        generate_ = reinterpret_cast<int (*)(char *, char *, int)>(dlsym(lib_, "CFG_generate"));
        exit_ = reinterpret_cast<void (*)()>(dlsym(lib_, "CFG_exit"));
        ASSERT_TRUE(init_ && generate_ && exit_);
        CDB_init();
        init_();
    }
    void TearDown() override {
        exit_();
        CDB_exit();
        dlclose(lib_);
    }

    // Copies a fixture into the scratch folder and loads it; its path.
    std::string load(const std::string &fixture) {
        std::string path = dir_ + "/" + fixture;
        std::ofstream(path) << readFile(kFixtures + fixture);
        EXPECT_EQ(CDB_namedLoad(path.c_str()), CDB_OK);
        return path;
    }

    // Runs CFG_generate; its status and what it wrote to standard error.
    int run(const std::string &path, std::string *messages = nullptr) {
        std::string p = path, arg = "ignored";
        testing::internal::CaptureStderr();
        int status = generate_(path.empty() ? nullptr : p.data(), arg.data(), 0);
        std::string text = testing::internal::GetCapturedStderr();
        if (messages) *messages = text;
        return status;
    }

    // The names in the scratch folder, sorted, blank-separated.
    std::string listing() {
        std::string names;
        std::vector<std::string> all;
        if (DIR *d = opendir(dir_.c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2) all.push_back(e->d_name);
            closedir(d);
        }
        std::sort(all.begin(), all.end());
        for (const std::string &n : all)
            if (n != "." && n != "..") names += (names.empty() ? "" : " ") + n;
        return names;
    }

    void *lib_ = nullptr;
    void (*init_)() = nullptr;
    int (*generate_)(char *, char *, int) = nullptr;
    void (*exit_)() = nullptr;
    testutil::ScratchFolder scratch_{"orvanecfg"};
    const std::string dir_ = scratch_.dir();
};

TEST_F(Generator, WritesHeaderAndLinkerFileBesideTheDatabase) {
    std::string path = load("board.cdb");
    std::string messages;
    EXPECT_EQ(run(path, &messages), 0);
    EXPECT_EQ(messages, "");
    EXPECT_EQ(readFile(dir_ + "/boardcfg.h"), expected("boardcfg.h"));
    EXPECT_EQ(readFile(dir_ + "/boardcfg.cmd"), expected("boardcfg.cmd"));
    EXPECT_EQ(listing(), "board.cdb boardcfg.cmd boardcfg.h") << "no temporary file is left";
    EXPECT_EQ(run(path), 0) << "a second run replaces the files";
    EXPECT_EQ(readFile(dir_ + "/boardcfg.h"), expected("boardcfg.h"));
}

TEST_F(Generator, DatabaseWithoutSegments) {
    std::string path = dir_ + "/App.CDB";
    std::ofstream(path) << "type GBL { global X :: 1 }\n";
    ASSERT_EQ(CDB_namedLoad(path.c_str()), CDB_OK);
    EXPECT_EQ(run(path), 0);
    std::string cmd = readFile(dir_ + "/Appcfg.cmd");
    EXPECT_NE(cmd.find("\nMEMORY\n{\n}\n\nSECTIONS\n{\n}\n"), std::string::npos) << cmd;
    EXPECT_NE(readFile(dir_ + "/Appcfg.h").find("\n/* GBL */\n#define GBL_X 1\n"), std::string::npos);
}

TEST_F(Generator, RefusesWithAClearMessage) {
    std::string messages;
    EXPECT_EQ(run("", &messages), 2);
    EXPECT_EQ(messages, "orvanecfg: no database path given\n");

    CDB_Handle other = CDB_create();   // not loaded; made current, then loaded below
    CDB_setHandle(other);
    EXPECT_EQ(run(dir_ + "/none.cdb", &messages), 2);
    EXPECT_EQ(messages, "orvanecfg: " + dir_ + "/none.cdb: no database is loaded\n");

    std::string path = load("board.cdb");
    EXPECT_EQ(run("/nonexistent/folder/board.cdb", &messages), 1);
    EXPECT_EQ(messages, "orvanecfg: cannot write /nonexistent/folder/boardcfg.h: No such file or directory\n");

    // An output that cannot be replaced: the other is whole, nothing half
    // written is left, and the obstacle is untouched.
    mkdir((dir_ + "/boardcfg.cmd").c_str(), 0755);
    EXPECT_EQ(run(path, &messages), 1);
    EXPECT_EQ(messages, "orvanecfg: cannot write " + dir_ + "/boardcfg.cmd: Is a directory\n");
    EXPECT_EQ(listing(), "board.cdb boardcfg.cmd boardcfg.h");
    EXPECT_EQ(readFile(dir_ + "/boardcfg.h"), expected("boardcfg.h"));
    CDB_delete(other);
}

}  // namespace
