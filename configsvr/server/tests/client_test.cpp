// Script server tests through COM, as an outside client sees the server:
// this program includes only OrvaneConfigSvrOutOfProc.h and orvcom.h and
// links only the platform library. Each suite is one CTest test (a process
// of its own) and starts as few servers as it needs: Session shares one
// server among its tests. Every server started is reaped; none is left.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvaneConfigSvrOutOfProc.h"
#include "orvbstr.h"
#include "server_support.h"

extern char **environ;

namespace {

using svrtest::ScratchInstall;
using testutil::ScratchFolder;
using testutil::waitGone;

constexpr int kExitLimitMs = 20000;  // a released server ends well within this

using Text = orv::OwnedBstr;  // a BSTR that frees itself; Text() is the null BSTR

IOrvaneConfigOutOfProc *NewObject() {
    IOrvaneConfigOutOfProc *p = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_OrvaneConfigOutOfProc, nullptr, CLSCTX_LOCAL_SERVER,
                                  IID_IOrvaneConfigOutOfProc, reinterpret_cast<void **>(&p));
    EXPECT_EQ(hr, S_OK);
    return p;
}

// Everything pending on a stream; the length of each piece goes to `pieces`.
// Bounded: a stream that never runs dry fails the test.
std::string Drain(IOrvaneConfigOutOfProc *p, short stream, std::vector<size_t> *pieces = nullptr) {
    std::string text;
    for (int calls = 0; calls < 10000; calls++) {
        Text piece;
        EXPECT_EQ(p->GetOutput(stream, piece.out()), S_OK);
        EXPECT_NE(piece.get(), nullptr);
        if (piece.str().empty()) return text;
        if (pieces) pieces->push_back(piece.str().size());
        text += piece.str();
    }
    ADD_FAILURE() << "stream " << stream << " never ran dry";
    return text;
}

HRESULT Send(IOrvaneConfigOutOfProc *p, const std::string &line) {
    Text command(line);
    return p->Process(command.get());
}

// Runs a line that must succeed and returns what it printed.
std::string Print(IOrvaneConfigOutOfProc *p, const std::string &line) {
    EXPECT_EQ(Send(p, line), S_OK) << line << "\n" << Drain(p, 2);
    return Drain(p, 1);
}

pid_t ServerPid(IOrvaneConfigOutOfProc *p) {
    return static_cast<pid_t>(std::atoi(Print(p, "print(java.lang.ProcessHandle.current().pid())").c_str()));
}

std::string Canonical(const std::string &path) { return std::filesystem::canonical(path).string(); }

// A folder below `base` whose real path is longer than PATH_MAX, reached
// through two links of its own (a path short enough to pass): base/deep.
constexpr int kDeepHalf = 12;                       // levels behind each link
const std::string kDeepName(200, 'd');              // 12 x 201 x 2 > PATH_MAX

std::string MakeDeepFolder(const std::string &base) {
    std::string half;
    for (int i = 0; i < kDeepHalf; i++) half += (i ? "/" : "") + kDeepName;
    int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int part = 0; part < 2 && dir >= 0; part++) {
        (void)!::symlinkat(half.c_str(), dir, part == 0 ? "deep" : "more");
        for (int i = 0; i < kDeepHalf && dir >= 0; i++) {
            ::mkdirat(dir, kDeepName.c_str(), 0755);
            int next = ::openat(dir, kDeepName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(dir);
            dir = next;
        }
    }
    if (dir >= 0) ::close(dir);
    return base + "/deep/more";
}

// Removes what MakeDeepFolder made (paths too long for remove_all).
void RemoveDeepFolder(int dir, int depth) {
    if (depth > 0) {
        int next = ::openat(dir, kDeepName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next >= 0) {
            RemoveDeepFolder(next, depth - 1);
            ::close(next);
        }
        ::unlinkat(dir, "more", 0);
        ::unlinkat(dir, kDeepName.c_str(), AT_REMOVEDIR);
    }
}

// ---- one server for the whole suite ----

class Session : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        install = new ScratchInstall();
        work = new ScratchFolder("cfgsvr-work");
        object = NewObject();
        std::vector<pid_t> pids = install->servers();
        ASSERT_EQ(pids.size(), 1u);
        pid = pids[0];
    }

    static void TearDownTestSuite() {
        if (object) object->Release();
        object = nullptr;
        // The release ends the object; the lifetime rules end the process.
        EXPECT_TRUE(waitGone(pid, kExitLimitMs)) << "the released server " << pid << " is still running";
        EXPECT_EQ(install->reapServers(), 0);
        delete work;
        delete install;
        CoUninitialize();
    }

    // Create in the work folder and a shell without arguments, unless done.
    static void Ready() {
        if (!created) {
            Text dir(work->path());
            ASSERT_EQ(object->Create(dir.get()), S_OK);
            created = true;
        }
        if (!started) {
            ASSERT_EQ(object->Start(nullptr), S_OK);
            started = true;
        }
    }

    static void Restart(const char *args) {
        if (started) {
            ASSERT_EQ(object->Stop(), S_OK);
        }
        started = false;
        Text text(args ? args : "");
        ASSERT_EQ(object->Start(args ? text.get() : nullptr), S_OK);
        started = true;
    }

    static ScratchInstall *install;
    static ScratchFolder *work;
    static IOrvaneConfigOutOfProc *object;
    static pid_t pid;
    static bool created, started;
};

ScratchInstall *Session::install = nullptr;
ScratchFolder *Session::work = nullptr;
IOrvaneConfigOutOfProc *Session::object = nullptr;
pid_t Session::pid = 0;
bool Session::created = false;
bool Session::started = false;

TEST_F(Session, CallsOutOfOrderGiveTheirCodes) {
    ASSERT_FALSE(created) << "runs first, on a fresh object";
    Text out, missing("/nonexistent/cfgsvr-folder"), dir(work->path()), line("print(1)");
    // No host yet.
    EXPECT_EQ(object->Start(nullptr), ORVCFG_E_NOHOST);
    EXPECT_EQ(object->Process(line.get()), ORVCFG_E_NOHOST);
    EXPECT_EQ(object->GetOutput(1, out.out()), ORVCFG_E_NOHOST);
    EXPECT_EQ(object->GetOutput(0, out.out()), ORVCFG_E_NOHOST);
    EXPECT_EQ(object->Stop(), ORVCFG_E_NOHOST);
    EXPECT_EQ(object->Create(nullptr), ORVCFG_E_CREATE);
    EXPECT_EQ(object->Create(missing.get()), ORVCFG_E_CREATE);
    // A folder whose real path the virtual machine could not tell: refused,
    // and the server stays.
    std::string deep = MakeDeepFolder(work->path());
    ASSERT_EQ(::access(deep.c_str(), X_OK), 0) << deep;
    Text tooDeep(deep);
    EXPECT_EQ(object->Create(tooDeep.get()), ORVCFG_E_CREATE);
    EXPECT_EQ(object->Start(nullptr), ORVCFG_E_NOHOST);
    int base = ::open(work->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RemoveDeepFolder(base, 2 * kDeepHalf);
    ::unlinkat(base, "deep", 0);
    ::close(base);
    // A host, no shell.
    ASSERT_EQ(object->Create(dir.get()), S_OK);
    created = true;
    EXPECT_EQ(object->Process(line.get()), ORVCFG_E_NOHOST);
    EXPECT_EQ(object->GetOutput(1, out.out()), ORVCFG_E_NOHOST);
    EXPECT_EQ(object->Stop(), ORVCFG_E_NOHOST);
    // A shell.
    ASSERT_EQ(object->Start(nullptr), S_OK);
    started = true;
    EXPECT_EQ(object->Start(nullptr), ORVCFG_E_STARTED);
    EXPECT_EQ(object->GetOutput(1, nullptr), E_POINTER);
    for (short stream : {0, 3, -1}) EXPECT_EQ(object->GetOutput(stream, out.out()), ORVCFG_E_STREAM) << stream;
    EXPECT_EQ(Print(object, "print('started')"), "started\n");
}

TEST_F(Session, StatusesMapToResults) {
    Ready();
    struct Case {
        const char *line;
        HRESULT result;
        const char *report;  // what stream 2 ends with, or null for nothing
    } cases[] = {
        {"print('ok')", S_OK, nullptr},
        {"", S_OK, nullptr},
        {"var = 3;", ORVCFG_E_STATUS2, "missing variable name"},
        {"throw new Error('broken')", ORVCFG_E_STATUS3, "Error: broken"},
        {"java.lang.Integer.parseInt('z')", ORVCFG_E_STATUS3, "java.lang.NumberFormatException: For input string: \"z\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Send(object, c.line), c.result) << c.line;
        Drain(object, 1);
        std::string report = Drain(object, 2);
        if (!c.report) {
            EXPECT_EQ(report, "") << c.line;
        } else {
            EXPECT_EQ(report.rfind("input, line ", 0), 0u) << report;
            EXPECT_NE(report.find(std::string(c.report) + "\n"), std::string::npos) << report;
        }
    }
    Text null;
    EXPECT_EQ(object->Process(null.get()), S_OK) << "a null command is an empty line";
    // After exit() the shell has ended: status 4 for every later line.
    EXPECT_EQ(Send(object, "exit(0)"), S_OK);
    EXPECT_EQ(Send(object, "print('late')"), ORVCFG_E_STATUS4);
    EXPECT_EQ(Drain(object, 1), "");
    Restart(nullptr);
}

TEST_F(Session, OutputComesInPiecesOf1022Bytes) {
    Ready();
    struct Case {
        size_t length;  // with the line feed print adds
        std::vector<size_t> pieces;
    } cases[] = {
        {1022, {1022}},
        {1023, {1022, 1}},
        {5000, {1022, 1022, 1022, 1022, 912}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Send(object, "print('x'.repeat(" + std::to_string(c.length - 1) + "))"), S_OK);
        std::vector<size_t> pieces;
        std::string text = Drain(object, 1, &pieces);
        EXPECT_EQ(pieces, c.pieces) << c.length;
        EXPECT_EQ(text, std::string(c.length - 1, 'x') + "\n");
    }
    // Two-byte characters are never split: 511 of them fill a piece.
    ASSERT_EQ(Send(object, "print('\xC3\xA9'.repeat(600))"), S_OK);
    std::vector<size_t> pieces;
    std::string text = Drain(object, 1, &pieces);
    EXPECT_EQ(pieces, (std::vector<size_t>{1022, 179}));
    std::string expected;
    for (int i = 0; i < 600; i++) expected += "\xC3\xA9";
    EXPECT_EQ(text, expected + "\n");
    // Error reports come on stream 2 only.
    ASSERT_EQ(Send(object, "throw new Error('to stream 2')"), ORVCFG_E_STATUS3);
    EXPECT_EQ(Drain(object, 1), "");
    EXPECT_NE(Drain(object, 2).find("Error: to stream 2\n"), std::string::npos);
}

TEST_F(Session, StartSplitsItsArguments) {
    Ready();
    work->write("start.tcf", "print('ran start.tcf');\n");
    Restart("  ignored -f start.tcf -e environment['X']='a b -c' -v  ");
    EXPECT_EQ(Drain(object, 1), "ran start.tcf\n");
    EXPECT_EQ(Drain(object, 2), "");
    EXPECT_EQ(Print(object, "print(environment['X'])"), "a b -c\n");
    EXPECT_EQ(Print(object, "print(arguments.length, arguments[0])"), "1 -v\n");

    // 128 argument starts are taken, 129 refused whole (and no shell is left).
    std::string many;
    for (int i = 0; i < 128; i++) many += "-a" + std::to_string(i) + " ";
    Restart(many.c_str());
    EXPECT_EQ(Print(object, "print(arguments.length, arguments[127])"), "128 -a127\n");
    ASSERT_EQ(object->Stop(), S_OK);
    started = false;
    Text tooMany(many + "-a128");
    EXPECT_EQ(object->Start(tooMany.get()), ORVCFG_E_START);
    EXPECT_EQ(Send(object, "print(1)"), ORVCFG_E_NOHOST);
    // A -f file that cannot be read fails the start; the shell stays for
    // its report to be read, and for Stop.
    Text missing("-f missing.tcf");
    EXPECT_EQ(object->Start(missing.get()), ORVCFG_E_START);
    EXPECT_EQ(Drain(object, 2), "missing.tcf: can't read file\n");
    EXPECT_EQ(Send(object, "print(1)"), S_OK) << "the shell is there";
    EXPECT_EQ(object->Start(missing.get()), ORVCFG_E_STARTED);
    ASSERT_EQ(object->Stop(), S_OK);
    Restart(nullptr);
}

TEST_F(Session, ProcessRunsInTheWorkingFolderWithOneHost) {
    Ready();
    const std::string cwdLine = "print(new java.io.File('/proc/self/cwd').getCanonicalPath())";
    EXPECT_EQ(Print(object, cwdLine), Canonical(work->path()) + "\n");
    ASSERT_EQ(Send(object, "java.lang.System.setProperty('cfgsvr.mark', 'first host')"), S_OK);
    pid_t before = ServerPid(object);

    // A second Create moves the working folder and keeps the host.
    ScratchFolder other("cfgsvr-other");
    Text otherDir(other.dir()), missing((other / "not-there"));
    ASSERT_EQ(object->Create(otherDir.get()), S_OK);
    EXPECT_EQ(Print(object, cwdLine), Canonical(other.dir()) + "\n");
    EXPECT_EQ(Print(object, "print(java.lang.System.getProperty('cfgsvr.mark'))"), "first host\n");
    EXPECT_EQ(ServerPid(object), before);
    // A folder that is not there changes nothing.
    EXPECT_EQ(object->Create(missing.get()), ORVCFG_E_CREATE);
    EXPECT_EQ(Print(object, cwdLine), Canonical(other.dir()) + "\n");
    Text back(work->path());
    ASSERT_EQ(object->Create(back.get()), S_OK);
}

TEST_F(Session, BadCommandsLeaveTheServerServing) {
    Ready();
    // A 1 MB command.
    EXPECT_EQ(Print(object, "var big = '" + std::string(1 << 20, 'y') + "'; print(big.length)"), "1048576\n");
    // Bytes that are not UTF-8 arrive as their Windows-1252 characters.
    EXPECT_EQ(Print(object, "print('\xFF\xFE' + 'ok')"), "\xC3\xBF\xC3\xBEok\n");
    EXPECT_EQ(Send(object, "print('\xC3', '\xE9t\xE9 \x80')"), S_OK);
    EXPECT_EQ(Drain(object, 1), "\xC3\x83 \xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n");
    // An unfinished statement waits for the rest.
    EXPECT_EQ(Send(object, "function twice(n) {"), S_OK);
    EXPECT_EQ(Send(object, "  return 2 * n; }"), S_OK);
    EXPECT_EQ(Print(object, "print(twice(21))"), "42\n");
    EXPECT_EQ(Print(object, "print('alive')"), "alive\n");
}

TEST_F(Session, StopEndsTheShellAndStartMakesANewOne) {
    Ready();
    ASSERT_EQ(Send(object, "var kept = 1"), S_OK);
    ASSERT_EQ(object->Stop(), S_OK);
    started = false;
    EXPECT_EQ(object->Stop(), ORVCFG_E_NOHOST);
    EXPECT_EQ(Send(object, "print(1)"), ORVCFG_E_NOHOST);
    Restart(nullptr);
    EXPECT_EQ(Print(object, "print(typeof kept)"), "undefined\n");
    // The server gives no import path; a client puts a folder in front of it.
    ASSERT_EQ(Send(object, "environment['config.importPath']='C:/x/y;' + environment['config.importPath']"), S_OK);
    EXPECT_EQ(Print(object, "print(environment['config.importPath'], utils.importPath().length)"), "C:/x/y; 1\n");
}

// ---- two clients, two servers ----

TEST(TwoClients, EachObjectHasAProcessAndAVirtualMachineOfItsOwn) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    {
        ScratchInstall install;
        ScratchFolder work("cfgsvr-work");
        Text dir(work.dir());
        IOrvaneConfigOutOfProc *a = NewObject();
        IOrvaneConfigOutOfProc *b = NewObject();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(install.servers().size(), 2u);
        for (IOrvaneConfigOutOfProc *p : {a, b}) {
            ASSERT_EQ(p->Create(dir.get()), S_OK);
            ASSERT_EQ(p->Start(nullptr), S_OK);
        }
        pid_t pidA = ServerPid(a), pidB = ServerPid(b);
        EXPECT_NE(pidA, pidB);
        ASSERT_EQ(Send(a, "java.lang.System.setProperty('cfgsvr.owner', 'a')"), S_OK);
        EXPECT_EQ(Print(b, "print(java.lang.System.getProperty('cfgsvr.owner'))"), "null\n");
        EXPECT_EQ(Print(a, "print(java.lang.System.getProperty('cfgsvr.owner'))"), "a\n");
        a->Release();
        b->Release();
        EXPECT_TRUE(waitGone(pidA, kExitLimitMs));
        EXPECT_TRUE(waitGone(pidB, kExitLimitMs));
        EXPECT_EQ(install.reapServers(), 0);
    }
    CoUninitialize();
}

// ---- lifetime: clients that die or give up ----

// Starts the test client in `mode`; its pid and the server pid it reports.
bool StartTestClient(const char *mode, pid_t &client, pid_t &server) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char *argv[] = {const_cast<char *>(CFGSVR_TEST_CLIENT), const_cast<char *>(mode), nullptr};
    int rc = ::posix_spawn(&client, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    struct pollfd p = {out[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rc == 0 && text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (::poll(&p, 1, 500) <= 0) continue;
        char buffer[64];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (rc != 0 || text.rfind("ready ", 0) != 0) return false;
    server = static_cast<pid_t>(std::atoi(text.c_str() + 6));
    return server > 0;
}

TEST(Lifetime, ServersEndWhenTheirClientDiesOrGivesUp) {
    testutil::becomeSubreaper();  // the killed clients' servers come to us
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    {
        ScratchInstall install;
        // A client killed while its object idles, and one killed in a call
        // that never returns.
        pid_t idleClient = -1, idleServer = -1, loopClient = -1, loopServer = -1;
        ASSERT_TRUE(StartTestClient("idle", idleClient, idleServer));
        ASSERT_TRUE(StartTestClient("loop", loopClient, loopServer));
        // A client that gives up on a call after its own time-out.
        IOrvaneConfigOutOfProc *p = NewObject();
        ASSERT_NE(p, nullptr);
        Text dir("/");
        ASSERT_EQ(p->Create(dir.get()), S_OK);
        ASSERT_EQ(p->Start(nullptr), S_OK);
        pid_t gaveUpServer = ServerPid(p);
        ::setenv("ORVANE_COM_CALL_TIMEOUT_MS", "1500", 1);
        EXPECT_EQ(Send(p, "while (true) {}"), RPC_E_TIMEOUT);
        ::unsetenv("ORVANE_COM_CALL_TIMEOUT_MS");
        EXPECT_EQ(Send(p, "print(1)"), RPC_E_DISCONNECTED);
        p->Release();

        // A script whose own Java thread runs on: the release does not wait
        // for it (ending the virtual machine would), and the server ends.
        IOrvaneConfigOutOfProc *q = NewObject();
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->Create(dir.get()), S_OK);
        ASSERT_EQ(q->Start(nullptr), S_OK);
        pid_t threadServer = ServerPid(q);
        ASSERT_EQ(Send(q, "new java.lang.Thread(function () { while (true) java.lang.Thread.sleep(100); }).start()"),
                  S_OK);
        ::setenv("ORVANE_COM_CALL_TIMEOUT_MS", "120000", 1);
        auto released = std::chrono::steady_clock::now();
        q->Release();
        EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::seconds(60))
            << "the release waited for the script's thread";
        ::unsetenv("ORVANE_COM_CALL_TIMEOUT_MS");

        for (pid_t client : {idleClient, loopClient}) {
            ::kill(client, SIGKILL);
            while (::waitpid(client, nullptr, 0) < 0 && errno == EINTR) {}
        }
        EXPECT_TRUE(waitGone(idleServer, kExitLimitMs)) << "server of the killed idle client";
        EXPECT_TRUE(waitGone(loopServer, kExitLimitMs)) << "server of the client killed in a call";
        EXPECT_TRUE(waitGone(gaveUpServer, kExitLimitMs)) << "server of the client that gave up";
        EXPECT_TRUE(waitGone(threadServer, kExitLimitMs)) << "server whose script left a thread running";
        EXPECT_EQ(install.reapServers(), 0);
    }
    CoUninitialize();
}

TEST(NoVirtualMachine, CreateFailsAndTheServerStillEnds) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    {
        ScratchInstall install(/*withJre=*/false);
        IOrvaneConfigOutOfProc *p = NewObject();
        ASSERT_NE(p, nullptr);
        std::vector<pid_t> pids = install.servers();
        ASSERT_EQ(pids.size(), 1u);
        Text dir("/"), line("print(1)"), out;
        EXPECT_EQ(p->Create(dir.get()), ORVCFG_E_CREATE);
        EXPECT_EQ(p->Create(dir.get()), ORVCFG_E_CREATE) << "asking again fails the same way";
        EXPECT_EQ(p->Start(nullptr), ORVCFG_E_NOHOST);
        EXPECT_EQ(p->Process(line.get()), ORVCFG_E_NOHOST);
        EXPECT_EQ(p->GetOutput(1, out.out()), ORVCFG_E_NOHOST);
        p->Release();
        EXPECT_TRUE(waitGone(pids[0], kExitLimitMs));
        EXPECT_EQ(install.reapServers(), 0);
    }
    CoUninitialize();
}

}  // namespace
