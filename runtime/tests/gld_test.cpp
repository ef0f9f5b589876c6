// Library loader: search path walking, traces, loading and lookups.
#include "gld.h"
#include "gt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Global because a print hook is a plain function pointer with no place for a test's own state.
std::string captured;

int captureText(const char *format, va_list args) {
    // Longer text would be cut at 2047 characters; the longest line tested, a 1024-character
    // candidate with its prefix, fits.
    char buf[2048];
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    captured += buf;
    return n;
}

const std::string libDir = GLD_TEST_LIBDIR;

class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because it sets up the mask table and binds "GD", which the mask text below
        // then switches.
        GLD_init();
        // Without time hooks the prefix is "GD - 0: ", which the expected texts rely on.
        GT_Hooks hooks = {captureText, nullptr, nullptr, captureText};
        GT_setHooks(&hooks);
        GT_set("GD=01");
        captured.clear();
    }
    void TearDown() override {
        // Tracing goes off before the hooks go back, so the GLD_setpath below prints nothing to
        // standard output. That call drops the loader's pointer to a string local to the test,
        // which is gone by now.
        GT_set("GD=");
        GT_setHooks(GT_engineHooks());
        GLD_setpath(nullptr);
        GLD_exit();
    }
};

TEST_F(Loader, SearchSkipsLeadingAndDoubledSemicolons) {
    std::string path = ";;" + libDir + "/A;;" + libDir + "/B";
    GLD_setpath(path.c_str());
    GLD_Handle lib = GLD_create("gldprobe");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(captured, "GD - 0: GLD_setpath(" + path + ")\n" +
                            "GD - 0: GLD_create(gldprobe)\n" +
                            "GD - 0: looking for " + libDir + "/A/libgldprobe.so ...\n" +
                            "GD - 0: looking for " + libDir + "/B/libgldprobe.so ...\n");
    auto fxn = reinterpret_cast<int (*)()>(GLD_getFxn(lib, "gld_probe_answer"));
    ASSERT_NE(fxn, nullptr);
    EXPECT_EQ(fxn(), 42);
    EXPECT_EQ(GLD_getFxn(lib, "no_such_function"), nullptr);
    // Drops the lines traced by the two lookups, so that only the unload is compared.
    captured.clear();
    GLD_delete(lib);
    char expect[64];
    std::snprintf(expect, sizeof expect, "GD - 0: GLD_delete(0x%lx)\n",
                  reinterpret_cast<unsigned long>(lib));
    EXPECT_EQ(captured, expect);
}

// Semicolons after the last folder are skipped with the folder: they make
// no empty element, so nothing more is looked for (an empty element would
// look for "/libgldprobe.so" at the root) and the plain name, which the
// system does not find, is tried last.
TEST_F(Loader, SemicolonsAfterTheLastFolderAddNoElement) {
    std::string path = libDir + "/A;;;";
    GLD_setpath(path.c_str());
    captured.clear();
    EXPECT_EQ(GLD_create("gldprobe"), nullptr);
    EXPECT_EQ(captured, "GD - 0: GLD_create(gldprobe)\n"
                        "GD - 0: looking for " + libDir + "/A/libgldprobe.so ...\n");
    path = ";;;";  // nothing but separators: no folder at all
    // The assignment changed the text the loader was pointing into, so the path is set again
    // before the next lookup.
    GLD_setpath(path.c_str());
    captured.clear();
    EXPECT_EQ(GLD_create("gldprobe"), nullptr);
    EXPECT_EQ(captured, "GD - 0: GLD_create(gldprobe)\n");
}

TEST_F(Loader, OverlongCandidatesAreSkipped) {
    std::string longElement(1020, 'a');
    std::string path = longElement + ";" + libDir + "/B";
    GLD_setpath(path.c_str());
    captured.clear();
    GLD_Handle lib = GLD_create("probe10.so");  // 1020 + 1 + 10 > 1024
    EXPECT_EQ(lib, nullptr);
    // Skipping an over-long folder does not end the search: B is still tried. The name holds a
    // dot, so it is used as it stands, without "lib" in front.
    EXPECT_EQ(captured, "GD - 0: GLD_create(probe10.so)\n"
                        "GD - 0: looking for " + libDir + "/B/probe10.so ...\n");
    std::string fits(1013, 'a');  // 1013 + 1 + 10 = 1024: tried
    GLD_setpath(fits.c_str());
    captured.clear();
    // The result is ignored, as the trace alone shows that a candidate of exactly the limit is
    // tried.
    GLD_create("probe10.so");
    EXPECT_NE(captured.find("looking for " + fits + "/probe10.so ..."), std::string::npos);
}

TEST_F(Loader, WithoutAPathThePlainNameIsLoaded) {
    GLD_setpath(nullptr);
    GLD_Handle libm = GLD_create("libm.so.6");
    ASSERT_NE(libm, nullptr);
    EXPECT_NE(GLD_getFxn(libm, "cos"), nullptr);
    GLD_delete(libm);
    EXPECT_EQ(GLD_create("gldprobe"), nullptr);  // not on the system's own path
    // The captured text was not cleared in between, so this covers both loads above.
    EXPECT_EQ(captured.find("looking for"), std::string::npos);
}

TEST_F(Loader, FullPathAndMissingLibrary) {
    std::string full = libDir + "/B/libgldprobe.so";
    GLD_Handle lib = GLD_create(full.c_str());
    ASSERT_NE(lib, nullptr);
    GLD_delete(lib);
    EXPECT_EQ(GLD_create(nullptr), nullptr);
    EXPECT_EQ(GLD_create("definitely_not_here"), nullptr);
    // A null handle has to be stopped before dlsym, where glibc takes it as RTLD_DEFAULT and would
    // search the libraries already loaded globally.
    EXPECT_EQ(GLD_getFxn(nullptr, "x"), nullptr);
}

}  // namespace
