// regsvr: registering and unregistering the tests' in-process library, the
// texts and exit statuses of success and of each failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "orvtestitf.h"
#include "testutil.h"

namespace {

using testutil::Result;
using testutil::Scratch;

// Puts the REGSVR path ahead of the arguments and runs it as a child process. The child takes its
// settings from the environment, so a test that wants to steer it must call setenv before this.
Result regsvr(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {REGSVR};
    argv.insert(argv.end(), args.begin(), args.end());
    return testutil::run(argv);
}

// Only standard output is returned. A missing key therefore reads as "", because regtool puts that
// complaint on stderr, while a registered path comes back with a newline after it.
std::string inprocServer() {
    return testutil::run({REGTOOL, "query", "HKCR\\CLSID\\{6F1D3B70-51A2-4C55-9E1B-2D7A7C0F0A02}\\InprocServer32"}).out;
}

TEST(Regsvr, RegistersAndUnregistersThroughTheLibrarysEntryPoints) {
    Scratch s;
    const std::string lib = COM_TEST_INPROC;
    Result r = regsvr({lib});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "DllRegisterServer in " + lib + " succeeded.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(inprocServer(), lib + "\n");

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ITestEcho *echo = nullptr;
    // The object is created in this process from what the regsvr child wrote, so the entry has to
    // be usable and not just present. EXPECT rather than ASSERT lets CoUninitialize run even when
    // creation fails.
    EXPECT_EQ(CoCreateInstance(CLSID_TestInproc, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_ITestEcho,
                               reinterpret_cast<void **>(&echo)), S_OK);
    if (echo) echo->Release();
    CoUninitialize();

    r = regsvr({"-u", "-s", lib});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(inprocServer(), "");
    // The key is already gone here; unregistering a second time still counts as success.
    r = regsvr({"-u", lib});
    EXPECT_EQ(r.out, "DllUnregisterServer in " + lib + " succeeded.\n");
}

TEST(Regsvr, ABareNameIsLookedUpAsLibNameSo) {
    Scratch s;
    std::string dir = COM_TEST_INPROC;
    // Cuts the file name off and keeps the directory; COM_TEST_INPROC must hold a slash for this.
    dir.erase(dir.rfind('/'));
    const char *before = ::getenv("LD_LIBRARY_PATH");
    // Copied at once, since setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    ::setenv("LD_LIBRARY_PATH", (dir + (before ? ":" + saved : "")).c_str(), 1);
    Result r = regsvr({"com_test_inproc"});
    Result u = regsvr({"-u", "-s", "com_test_inproc"});
    // A variable that was unset is removed again rather than left empty.
    if (before) ::setenv("LD_LIBRARY_PATH", saved.c_str(), 1); else ::unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "DllRegisterServer in com_test_inproc succeeded.\n");
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(inprocServer(), "");
}

TEST(Regsvr, FailuresAreReportedWithTheirReturnCode) {
    Scratch s;
    const std::string lib = COM_TEST_INPROC;
    const std::string missing = s.path("libmissing.so");
    const std::string text = s.path("libtext.so");
    testutil::writeFile(text, "not a library\n");
    // Status 1 means the library failed to load, lacked the entry point or refused; 2 means bad
    // usage. With -s the text goes but the status stays. The low half of 0x8007007e is Win32 error
    // 126, module not found; 0x7f is 127, procedure not found.
    struct Case {
        std::vector<std::string> args;
        bool failRegistration;
        int status;
        std::string err;
    } cases[] = {
        {{lib}, true, 1, "DllRegisterServer in " + lib + " failed. Return code was: 0x80040201\n"},
        {{"-s", lib}, true, 1, ""},
        // The loader's reason follows on a line of its own.
        {{missing}, false, 1,
         "DllRegisterServer in " + missing + " failed. Return code was: 0x8007007e\nregsvr: " + missing +
             " cannot be loaded: " + missing + ": cannot open shared object file: No such file or directory\n"},
        {{text}, false, 1,
         "DllRegisterServer in " + text + " failed. Return code was: 0x8007007e\nregsvr: " + text +
             " cannot be loaded: " + text + ": file too short\n"},
        {{"-u", COM_TEST_NOENTRY}, false, 1,
         "DllUnregisterServer in " COM_TEST_NOENTRY " failed. Return code was: 0x8007007f\n"
         "regsvr: " COM_TEST_NOENTRY " has no entry point DllUnregisterServer\n"},
        {{}, false, 2, "regsvr: name a LIBRARY\nusage: regsvr [-u] [-s] LIBRARY\n"},
        {{"-x", lib}, false, 2, "regsvr: unknown option -x\nusage: regsvr [-u] [-s] LIBRARY\n"},
        {{lib, lib}, false, 2, "regsvr: name one LIBRARY\nusage: regsvr [-u] [-s] LIBRARY\n"},
    };
    for (const Case &c : cases) {
        if (c.failRegistration) ::setenv("ORV_COMTEST_REGFAIL", "1", 1);
        Result r = regsvr(c.args);
        ::unsetenv("ORV_COMTEST_REGFAIL");
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // No failed run may leave a registration behind.
    EXPECT_EQ(inprocServer(), "");
    Result v = regsvr({"--version"});
    EXPECT_EQ(v.out.rfind("regsvr (Orvane host tools) ", 0), 0u);
}

}  // namespace
