// Script server client: results without a server object, the shared object
// of several instances, two attempts to make the object, and a run against
// the real server of a staged installation (statements read back through
// the shell, streams, the server's result codes, the server ending after).
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "orvlayout.h"
#include "support.h"

namespace {

constexpr long kNoServerObject = 0xA0000503L;
constexpr long kBadStream = 0xA0000504L;
constexpr long kNoShell = 0xA0000502L;
constexpr long kDoesNotCompile = 0xA0000509L;  // the shell's status 2
constexpr long kFail = 0x80004005L;
constexpr long kPointer = 0x80004003L;

constexpr const char kClassKey[] =
    "HKEY_CLASSES_ROOT\\CLSID\\{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}\\LocalServer32";

// Registers `program` as the server of the class in the scratch registry.
void registerServer(const Scratch &scratch, const std::string &program) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[" + std::string(kClassKey) + "]\n@=\"" +
                       program + "\"\n";
    writeFile(scratch / "server.reg", text);
    testutil::Result r = run({CFGLAUNCH_REGTOOL, "import", (scratch / "server.reg").string()});
    ASSERT_EQ(r.status, 0) << r.err;
}

// A stand-in server that notes each start in `notes` and ends at once.
std::string failingServer(const Scratch &scratch, const fs::path &notes) {
    fs::path program = scratch / "failing-server";
    writeFile(program, "#!/bin/sh\necho started >> '" + notes.string() + "'\nexit 1\n");
    fs::permissions(program, fs::perms::owner_all);
    return program.string();
}

TEST(ConfigSvrClient, WithoutServerObjectEveryCallSaysSo) {
    CConfigSvrOutOfProc client;
    CString out = "kept";
    EXPECT_EQ(client.Process("print(1)"), kNoServerObject);
    EXPECT_EQ(client.GetOutput(1, &out), kNoServerObject);
    EXPECT_EQ(client.GetOutput(3, &out), kNoServerObject);
    EXPECT_EQ(client.GetOutput(1, nullptr), kNoServerObject);
    EXPECT_STREQ(out, "kept");
    EXPECT_EQ(client.Start("-e x"), 0);
    EXPECT_NE(client.Stop(), 0);
    EXPECT_EQ(client.SetEnvironmentVar("a=b"), kNoServerObject);
    EXPECT_EQ(client.SetImportSearchPath("/lib"), kNoServerObject);
    // A malformed assignment is refused before the server is asked.
    for (const char *bad : {"", "no-equals", "a\\b"}) EXPECT_EQ(client.SetEnvironmentVar(bad), kFail) << bad;
}

// A stand-in server, registered in a scratch registry, that notes each
// start and ends at once; no pause between attempts.
class ConfigSvrStandIn : public ::testing::Test {
protected:
    void SetUp() override { registerServer(scratch, failingServer(scratch, notes)); }
    const char *folder() const { return scratch.path().c_str(); }

    Scratch scratch;
    fs::path notes = scratch / "starts";
    EnvVar pause{"ORVANE_CFGSVR_RETRY_MS", "0"};
};

TEST_F(ConfigSvrStandIn, TwoAttemptsThenFailure) {
    CConfigSvrOutOfProc client;
    EXPECT_EQ(client.CreateConfigObject(folder()), 0);
    EXPECT_EQ(readFile(notes), "started\nstarted\n");
    EXPECT_EQ(client.Process("print(1)"), kNoServerObject);
}

TEST_F(ConfigSvrStandIn, WithAnotherInstanceAliveCreateDoesNothing) {
    CConfigSvrOutOfProc first;
    {
        CConfigSvrOutOfProc second;
        EXPECT_NE(second.CreateConfigObject(folder()), 0);
        EXPECT_FALSE(fs::exists(notes));
    }
    // Alone again: this one tries.
    EXPECT_EQ(first.CreateConfigObject(folder()), 0);
    EXPECT_EQ(readFile(notes), "started\nstarted\n");
}

// The real server, in the staged installation.
constexpr const char kStagedServer[] = ORV_LAYOUT_VELL_BIN "/OrvaneConfigSvrOutOfProc";

// Prints a shell value and gives what the shell wrote on stream 1.
std::string shellValue(CConfigSvrOutOfProc &client, const std::string &expression) {
    EXPECT_EQ(client.Process(("print(" + expression + ")").c_str()), 0L) << expression;
    CString out;
    EXPECT_EQ(client.GetOutput(1, &out), 0L);
    return out.str();
}

TEST(ConfigSvrClient, RunsScriptCommandsInTheRealServer) {
    const std::string root = testutil::stagedInstallation(kStagedServer);
    if (root.empty()) GTEST_SKIP() << testutil::notStaged(kStagedServer);
    const fs::path server = root + "/" + kStagedServer;
    Scratch scratch;
    // The server may be a sanitizer build: its Java virtual machine handles
    // SIGSEGV itself (the server inherits this environment).
    EnvVar asan("ASAN_OPTIONS", testutil::kJvmAsanOptions);
    testutil::Result reg = run({server.string(), "-RegServer"}, "", 30000);
    ASSERT_EQ(reg.status, 0) << reg.err;

    std::vector<pid_t> servers;
    {
        CConfigSvrOutOfProc client;
        ASSERT_NE(client.CreateConfigObject(scratch.path().c_str()), 0);
        servers = testutil::serverPids(server, scratch.registry());
        EXPECT_EQ(servers.size(), 1u);
        ASSERT_NE(client.Start(""), 0);

        struct Case {
            const char *assignment;
            const char *readBack;  // the entry, as a script expression
            const char *value;
        };
        const Case cases[] = {
            {"a=b=c", "environment['a']", "b=c"},  // only the first "=" separates
            {"quote=it's", "environment['quote']", "it's"},
            {"path=C:\\dir\\x", "environment['path']", "C:\\dir\\x"},
            {"spaced= a value ", "environment['spaced']", " a value "},  // nothing trimmed
            {"empty=", "environment['empty']", ""},
            {"it's=1", "environment[\"it's\"]", "1"},
            {"end=\\", "environment['end']", "\\"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.assignment);
            EXPECT_EQ(client.SetEnvironmentVar(c.assignment), 0L);
            EXPECT_EQ(shellValue(client, c.readBack), std::string(c.value) + "\n");
        }

        EXPECT_EQ(client.SetEnvironmentVar("config.importPath=/base"), 0L);
        EXPECT_EQ(client.SetImportSearchPath("C:\\x\\y"), 0L);
        EXPECT_EQ(client.SetImportSearchPath("/it's"), 0L);
        EXPECT_EQ(shellValue(client, "environment['config.importPath']"), "/it's;C:/x/y;/base\n");

        CString out = "kept";
        EXPECT_EQ(client.GetOutput(3, &out), kBadStream);
        EXPECT_EQ(client.GetOutput(0, &out), kBadStream);
        EXPECT_EQ(client.GetOutput(2, nullptr), kPointer);
        EXPECT_STREQ(out, "kept");
        EXPECT_EQ(client.Process("this is not a script ("), kDoesNotCompile);
        EXPECT_EQ(client.GetOutput(2, &out), 0L);
        EXPECT_FALSE(out.IsEmpty());

        {
            // A second instance shares the object and makes none.
            CConfigSvrOutOfProc second;
            EXPECT_NE(second.CreateConfigObject(scratch.path().c_str()), 0);
            EXPECT_EQ(shellValue(second, "'shared'"), "shared\n");
        }
        EXPECT_NE(client.Stop(), 0);
        EXPECT_EQ(client.Process("print(1)"), kNoShell);
        EXPECT_NE(client.Start("-e print('again')"), 0);
        EXPECT_EQ(client.GetOutput(1, &out), 0L);
        EXPECT_STREQ(out, "again\n");
        EXPECT_NE(client.Stop(), 0);
    }
    // The last instance released the object: the server ends a few seconds
    // later. Wait for it (bounded), so no server outlives the test.
    for (pid_t pid : servers) {
        EXPECT_TRUE(testutil::waitGone(pid, 20000)) << "server " << pid << " still running";
        if (!testutil::processGone(pid)) kill(pid, SIGKILL);
    }
}

}  // namespace
