// Bridge tests from a real JDK 17 virtual machine: one machine for the whole
// program (a process can make only one), made through the invocation
// interface, with config.jar and NativeChecks on its class path and
// build/lib on its library path. Each test runs one check of
// java/NativeChecks.java, which loads libjcdb.so through config.CDBFile.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

JavaVM *gVm;
JNIEnv *gEnv;
testutil::ScratchFolder *gScratch;

// Makes the virtual machine once for all tests, and removes the scratch folder.
class VirtualMachine : public ::testing::Environment {
public:
    void SetUp() override {
        gScratch = new testutil::ScratchFolder("jcdb-jvm");
        void *lib = dlopen(JCDB_JDK_HOME "/lib/server/libjvm.so", RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto create = reinterpret_cast<jint (*)(JavaVM **, void **, void *)>(dlsym(lib, "JNI_CreateJavaVM"));
        ASSERT_NE(create, nullptr);
        std::vector<std::string> texts = {
            "-Djava.class.path=" JCDB_CONFIG_JAR ":" JCDB_CHECKS_DIR,
            "-Djava.library.path=" JCDB_LIBRARY_DIR,
            // Test generators first, then our own orvanecfg beside libjcdb.so.
            "-Dconfig.genPath=" JCDB_TESTGEN_DIR ";" JCDB_LIBRARY_DIR,
            "-Xss4m",
        };
        std::vector<JavaVMOption> options(texts.size());
        for (size_t i = 0; i < texts.size(); i++) options[i].optionString = texts[i].data();
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = jint(options.size());
        args.options = options.data();
        args.ignoreUnrecognized = JNI_FALSE;
        ASSERT_EQ(create(&gVm, reinterpret_cast<void **>(&gEnv), &args), JNI_OK);
    }
    void TearDown() override {
        if (gVm != nullptr) gVm->DestroyJavaVM();
        delete gScratch;
        gScratch = nullptr;
    }
};

const auto *const kMachine = ::testing::AddGlobalTestEnvironment(new VirtualMachine);

// Runs NativeChecks.<name>(fixtures, scratch); its failure lines, or a line
// saying why it could not run.
std::string check(const char *name) {
    if (gEnv == nullptr) return "no virtual machine";
    jclass checks = gEnv->FindClass("NativeChecks");
    if (checks == nullptr) {
        gEnv->ExceptionDescribe();
        gEnv->ExceptionClear();
        return "NativeChecks not found";
    }
    jmethodID method =
        gEnv->GetStaticMethodID(checks, name, "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
    if (method == nullptr) {
        gEnv->ExceptionClear();
        return std::string("no check ") + name;
    }
    jstring fixtures = gEnv->NewStringUTF(JCDB_FIXTURES);
    jstring scratch = gEnv->NewStringUTF(gScratch->dir().c_str());
    auto result = static_cast<jstring>(gEnv->CallStaticObjectMethod(checks, method, fixtures, scratch));
    std::string text;
    if (gEnv->ExceptionCheck()) {
        gEnv->ExceptionDescribe();   // a native never throws: any exception fails the check
        gEnv->ExceptionClear();
        text = std::string(name) + " threw";
    } else if (result != nullptr) {
        const char *chars = gEnv->GetStringUTFChars(result, nullptr);
        text = chars;
        gEnv->ReleaseStringUTFChars(result, chars);
    }
    gEnv->DeleteLocalRef(fixtures);
    gEnv->DeleteLocalRef(scratch);
    gEnv->DeleteLocalRef(checks);
    return text;
}

TEST(Natives, ValuesAndElements) { EXPECT_EQ(check("valuesAndElements"), ""); }
TEST(Natives, Flags) { EXPECT_EQ(check("flags"), ""); }
TEST(Natives, BadArguments) { EXPECT_EQ(check("badArguments"), ""); }
TEST(Natives, InstancesAndProperties) { EXPECT_EQ(check("instancesAndProperties"), ""); }
TEST(Natives, Generation) { EXPECT_EQ(check("generation"), ""); }
TEST(Natives, ConvenienceLayer) { EXPECT_EQ(check("convenience"), ""); }
TEST(Natives, TextsByTheTextRule) { EXPECT_EQ(check("texts"), ""); }

TEST(Natives, Traces) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    std::string result = check("traces");
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, "");
    for (const char *line : {"JC - 0: JCDB_create(0x7)\n", "UC - 0: UCDB_create(): check = 1, error = 1, level = 1\n",
                             "JC - 0: mkValue(", ", 0x0, 0x0)\n", "UC - 0: UCDB_delete(0x"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("JC - 0: c2jValue: jval = 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("JC - 0: JCDB_setDiagLevel(0x"), std::string::npos) << out;
    // The mask reaches the engine's own trace objects in libcdb.so too.
    EXPECT_NE(out.find("CD - 0: CDB_namedLoad(0x"), std::string::npos) << out;
}

// Last: it ends the bridge's use (JCDB_exit).
TEST(Natives, NothingLeaksAfterExit) { EXPECT_EQ(check("leaks"), ""); }

}  // namespace
