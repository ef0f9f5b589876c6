// Script shell host: start and stop of the layer, TCF_create's failures
// (with stand-in virtual machine libraries, so no virtual machine is made)
// and calls with handles that are not live.
#include "gs.h"
#include "tcf.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <jni.h>

namespace {

using tcftest::captured;
using tcftest::ScratchFolder;

const std::string kFakeJvm = TCF_FAKE_JVM;  // JNI_CreateJavaVM records and answers
const std::string kNoJvm = TCF_NO_JVM;      // loads, but without JNI_CreateJavaVM

// The stand-in's own functions, reached through the library the host loads.
struct FakeJvm {
    void *lib = dlopen(kFakeJvm.c_str(), RTLD_NOW);
    template <typename F> F fxn(const char *name) { return reinterpret_cast<F>(dlsym(lib, name)); }
    void answer(int status) { fxn<void (*)(int)>("fakejvm_answer")(status); }
    int calls() { return fxn<int (*)()>("fakejvm_calls")(); }
    void destroyAnswer(int status) { fxn<void (*)(int)>("fakejvm_destroyAnswer")(status); }
    int detaches() { return fxn<int (*)()>("fakejvm_detaches")(); }
    int version() { return fxn<int (*)()>("fakejvm_version")(); }
    int ignoreUnrecognized() { return fxn<int (*)()>("fakejvm_ignoreUnrecognized")(); }
    std::vector<std::string> options() {
        std::vector<std::string> texts;
        int n = fxn<int (*)()>("fakejvm_optionCount")();
        for (int i = 0; i < n; i++) texts.push_back(fxn<const char *(*)(int)>("fakejvm_option")(i));
        return texts;
    }
    void *extra(int i) { return fxn<void *(*)(int)>("fakejvm_extra")(i); }
};

void exitHook(int) {}

class Create : public ::testing::Test {
protected:
    void SetUp() override {
        GT_init();
        TCF_init();
        dir = scratch.path();
        baseline = GS_size();
    }
    void TearDown() override {
        GS_failAfter(-1, 0);
        EXPECT_EQ(GS_size(), baseline);  // a failed creation leaves nothing behind
        tcftest::stopCapturing();
        TCF_exit();
    }
    const char *create(const TCF_Attrs &attrs, const char *script = nullptr) {
        const char *error = "not cleared";
        EXPECT_EQ(TCF_create(script, &attrs, &error), nullptr);
        return error;
    }
    TCF_Attrs attrsOverScratch() {
        TCF_Attrs attrs = TCF_ATTRS;
        attrs.dirs = dirs;
        return attrs;
    }
    ScratchFolder scratch;
    std::string dir;
    const char *dirs[2] = {nullptr, nullptr};
    size_t baseline = 0;
};

TEST_F(Create, InitAndExitAreCounted) {
    tcftest::captureTraces("TC=0");
    TCF_init();
    TCF_exit();
    EXPECT_EQ(captured(), "TC - 0: TCF_init(): 2\n"
                          "TC - 0: TCF_exit(): (init count = 1)\n");
}

TEST_F(Create, Defaults) {
    EXPECT_STREQ(TCF_ATTRS.dirs[0], ".");
    EXPECT_EQ(TCF_ATTRS.dirs[1], nullptr);
    EXPECT_STREQ(TCF_ATTRS.jars[0], "js.jar");
    EXPECT_STREQ(TCF_ATTRS.jars[1], "config.jar");
    EXPECT_STREQ(TCF_ATTRS.jars[2], "xbean.jar");
    EXPECT_EQ(TCF_ATTRS.jars[3], nullptr);
    EXPECT_EQ(TCF_ATTRS.options, nullptr);
    EXPECT_STREQ(TCF_ATTRS.rootDir, ".");
    EXPECT_EQ(TCF_ATTRS.classPath, nullptr);
    EXPECT_EQ(TCF_ATTRS.libPath, nullptr);
    EXPECT_EQ(TCF_ATTRS.exitFxn, nullptr);
    EXPECT_EQ(TCF_ATTRS.abortFxn, nullptr);
    EXPECT_EQ(TCF_ATTRS.debug + TCF_ATTRS.verbose + TCF_ATTRS.noInit, 0);
    EXPECT_STREQ(TCF_ATTRS.gopts, "");
    EXPECT_EQ(alignof(TCF_Attrs), 2u);  // a packed record of 2-byte alignment
}

TEST_F(Create, RefusesBeforeLookingForTheMachine) {
    dirs[0] = dir.c_str();
    std::vector<const char *> many(54, "-Dx=1");
    many.push_back(nullptr);
    TCF_Attrs attrs = attrsOverScratch();
    attrs.options = many.data();
    EXPECT_STREQ(create(attrs), "too many options for JVM");

    attrs = attrsOverScratch();
    EXPECT_STREQ(create(attrs, dir.c_str()), "specified script is not a file");  // a folder
    EXPECT_STREQ(create(attrs, (scratch / "missing.tcf").c_str()), "specified script is not a file");

    GS_failAfter(0, 1);
    EXPECT_STREQ(create(attrs), "out of memory");
    GS_failAfter(-1, 0);

    EXPECT_EQ(TCF_create(dir.c_str(), &attrs, nullptr), nullptr);  // the error text may be omitted
}

TEST_F(Create, NoMachineLibrary) {
    dirs[0] = dir.c_str();
    tcftest::captureTraces("TC=1");
    TCF_Attrs attrs = attrsOverScratch();
    attrs.verbose = 1;
    EXPECT_STREQ(create(attrs), "can't find JVM");
    GT_Obj tc;
    GT_create(&tc, "TC");
    EXPECT_TRUE(GT_query(&tc, 7));  // verbose applied "TC+7"
    for (const char *candidate : {"jre/lib/client/libjvm.so", "jre/lib/server/libjvm.so",
                                  "jre/lib/amd64/server/libjvm.so"}) {
        EXPECT_NE(captured().find("TC - 0:     testing " + dir + "/" + candidate + " ...\n"),
                  std::string::npos)
            << candidate;
    }
}

// The first library found is the one used: when it does not load, the
// host does not go on to the next.
TEST_F(Create, MachineLibraryThatDoesNotLoad) {
    FakeJvm fake;
    ASSERT_NE(fake.lib, nullptr) << dlerror();
    scratch.write("jre/lib/client/libjvm.so", "not a library\n");
    scratch.link("jre/lib/server/libjvm.so", kFakeJvm);
    dirs[0] = dir.c_str();
    tcftest::captureTraces("TC=1");
    EXPECT_STREQ(create(attrsOverScratch()), "create of JVM failed");
    EXPECT_NE(captured().find("TC - 0: Can't load Java VM dll\n"), std::string::npos) << captured();
    EXPECT_EQ(fake.calls(), 0);
}

TEST_F(Create, MachineLibraryWithoutItsEntry) {
    scratch.link("jre/lib/server/libjvm.so", kNoJvm);
    dirs[0] = dir.c_str();
    tcftest::captureTraces("TC=1");
    EXPECT_STREQ(create(attrsOverScratch()), "create of JVM failed");
    EXPECT_NE(captured().find("TC - 0: Can't locate JNI_CreateJavaVM() function\n"), std::string::npos)
        << captured();
}

// The options reach JNI_CreateJavaVM as built, with version 1.2 and
// unrecognised options ignored; a negative answer fails the creation.
TEST_F(Create, MachineThatRefuses) {
    FakeJvm fake;
    ASSERT_NE(fake.lib, nullptr) << dlerror();
    scratch.link("jre/lib/amd64/server/libjvm.so", kFakeJvm);
    scratch.write("config.jar", "");
    dirs[0] = dir.c_str();
    const char *options[] = {"-Xss2m", nullptr};
    TCF_Attrs attrs = attrsOverScratch();
    attrs.options = options;
    attrs.exitFxn = exitHook;
    tcftest::captureTraces("TC=1");
    EXPECT_STREQ(create(attrs), "create of JVM failed");
    EXPECT_EQ(fake.calls(), 1);
    EXPECT_EQ(fake.version(), JNI_VERSION_1_2);
    EXPECT_EQ(fake.ignoreUnrecognized(), JNI_TRUE);
    std::vector<std::string> expect = {
        "-Xss2m",
        "-Djava.class.path=" + dir + "/config.jar:",
        "-Djava.library.path=.:" + dir + ":" + dir + "/../bin:",
        "-Dconfig.scriptName=",
        "-Dconfig.rootDir=.",
        "-Dconfig.path=" + dir + ";",
        "-Dconfig.gopts=",
        "vfprintf",
        "exit",
    };
    // KOR_DIR and YNKPATH of the test's own environment join when set.
    std::vector<std::string> got = fake.options();
    std::erase_if(got, [](const std::string &o) {
        return o.rfind("-Dconfig.korRoot=", 0) == 0 || o.rfind("-DYNKPATH=", 0) == 0;
    });
    EXPECT_EQ(got, expect);
    EXPECT_EQ(fake.extra(fake.options().size() - 1), reinterpret_cast<void *>(&exitHook));
    EXPECT_NE(captured().find("TC - 0: JVM option[0] = -Xss2m\n"), std::string::npos);
    EXPECT_NE(captured().find("TC - 0: Can't create Java VM (status = -1)\n"), std::string::npos)
        << captured();

    fake.answer(JNI_EEXIST);  // a machine someone else made in this process
    EXPECT_STREQ(create(attrs), "JVM already created in this process");
}

TEST_F(Create, HandlesThatAreNotLive) {
    const char *error = nullptr;
    EXPECT_EQ(TCF_start(nullptr, 0, nullptr, &error), nullptr);
    EXPECT_STREQ(error, "can't create configuration shell");
    int stale = 0;
    auto *shell = reinterpret_cast<TCF_Shell *>(&stale);
    EXPECT_EQ(TCF_process(nullptr, "1"), 7);
    EXPECT_EQ(TCF_process(shell, "1"), 7);
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(TCF_getOutput(shell, 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(TCF_getOutput(shell, 1, nullptr, 8), 0);
    TCF_stop(shell);
    TCF_stop(nullptr);
    TCF_delete(reinterpret_cast<TCF_Host *>(&stale));
    TCF_delete(nullptr);
}

// A machine that cannot be destroyed: the thread is detached instead and
// the trace says so. Last in the file, since it leaves the process with a
// machine made (ctest runs every test in a process of its own).
TEST_F(Create, MachineThatCannotBeDestroyed) {
    FakeJvm fake;
    ASSERT_NE(fake.lib, nullptr) << dlerror();
    scratch.link("jre/lib/server/libjvm.so", kFakeJvm);
    dirs[0] = dir.c_str();
    fake.answer(JNI_OK);
    fake.destroyAnswer(JNI_ERR);
    const char *error = "not cleared";
    TCF_Attrs attrs = attrsOverScratch();
    TCF_Host *host = TCF_create(nullptr, &attrs, &error);
    ASSERT_NE(host, nullptr) << error;
    EXPECT_EQ(error, nullptr);
    tcftest::captureTraces("TC=1");
    TCF_delete(host);
    EXPECT_EQ(fake.detaches(), 1);
    char line[80];
    std::snprintf(line, sizeof line, "TC - 0: TCF_delete: Could not destroy or detach 0x%lx.\n",
                  reinterpret_cast<unsigned long>(fake.fxn<void *(*)()>("fakejvm_vm")()));
    EXPECT_NE(captured().find(line), std::string::npos) << captured();
}

}  // namespace
