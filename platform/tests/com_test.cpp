// COM: GUID text, BSTRs, apartment counts, the tests' own in-process class
// and local-server class — activation, calls, HRESULTs passed through,
// lifetimes on both sides, failures that must give a status, not a hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <cstring>
#include <string>
#include <thread>

#include "orvbstr.h"
#include "orvreg.h"
#include "orvtestitf.h"
#include "testutil.h"
#include "wire.h"

namespace {

using testutil::Scratch;
using Clock = std::chrono::steady_clock;

// ASSERT_* returns from the function it stands in, which must be void. A failure here is recorded
// but ends this helper alone, and the calling test goes on.
void setDefault(const std::string &path, const std::string &value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The null value name selects the key's default value. The size counts the terminating NUL,
    // which belongs to REG_SZ data.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)), ERROR_SUCCESS);
    RegCloseKey(key);
}

// A braced GUID is 38 characters, so the returned count of 39 includes the NUL and fits the
// 40-byte buffer. EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::string guidText(const GUID &g) {
    char buf[40];
    EXPECT_EQ(StringFromGUID2(g, buf, sizeof buf), 39);
    return buf;
}

// Takes the length from the BSTR rather than from the first NUL, so embedded NULs survive. The
// "<null>" marker keeps a null result distinct from an empty one in comparisons.
std::string text(BSTR b) { return b ? std::string(b, SysStringLen(b)) : "<null>"; }

// Waits until `condition` holds, 10 s at most.
template <class F> bool eventually(F condition) {
    // The condition is tested before the deadline, so it runs at least once and one that already
    // holds costs no sleep. The steady clock keeps the limit independent of changes to the system
    // time.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Gives each test an apartment on the test's thread, both test classes registered, and a log path
// handed over through the environment. A server process inherits the environment when it starts,
// so a test must set its variables before it activates. The scratch member is constructed before
// SetUp and destroyed after TearDown, so its paths are valid in both.
class Com : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        setDefault("CLSID\\" + guidText(CLSID_TestLocal) + "\\LocalServer32", COM_TEST_SERVER);
        setDefault("CLSID\\" + guidText(CLSID_TestInproc) + "\\InprocServer32", COM_TEST_INPROC);
        ::setenv("ORV_COMTEST_LOG", scratch.path("log").c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole test process, so a variable left set would change
        // the servers of later tests. Clearing here also covers a test that an ASSERT ended early.
        // A new variable that a test sets through this fixture belongs in this list.
        for (const char *v : {"ORV_COMTEST_LOG", "ORV_COMTEST_HANG", "ORV_COMTEST_MONITOR", "ORV_COMTEST_WATCH",
                              "ORVANE_COM_START_TIMEOUT_MS", "ORVANE_COM_CALL_TIMEOUT_MS"}) {
            ::unsetenv(v);
        }
        CoUninitialize();
    }
    // Records a failed activation without ending the test, so the result may be null. Callers have
    // to check it before pidOf, which dereferences it. The caller owns the one reference returned.
    ITestEcho *local() {
        ITestEcho *echo = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_LOCAL_SERVER, IID_ITestEcho,
                                   reinterpret_cast<void **>(&echo)), S_OK);
        return echo;
    }
    // The object reports the process it runs in. Comparing that with getpid() tells a direct
    // in-process object from one behind a proxy.
    int pidOf(ITestEcho *echo) {
        int pid = 0;
        EXPECT_EQ(echo->Pid(&pid), S_OK);
        return pid;
    }
    std::string log() { return testutil::readFile(scratch.path("log")); }
    Scratch scratch;
};

TEST(ComBasics, GuidTextReadsAndWritesTheBracedForm) {
    Scratch s;  // a text that is no GUID is looked up as a program identifier
    // The last two groups of the text both come from the 8-byte array: its first two bytes give
    // "0123", the other six give "456789ABCDEF".
    const GUID g = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(guidText(g), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    CLSID back;
    EXPECT_EQ(CLSIDFromString("{01234567-89ab-cdef-0123-456789abcdef}", &back), S_OK);
    EXPECT_TRUE(back == g);
    char small[38];
    // 38 bytes hold the characters but not the NUL. The call reports 0 instead of writing a
    // shortened GUID.
    EXPECT_EQ(StringFromGUID2(g, small, sizeof small), 0);
    LPOLESTR allocated = nullptr;
    ASSERT_EQ(StringFromCLSID(g, &allocated), S_OK);
    EXPECT_STREQ(allocated, "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    CoTaskMemFree(allocated);
    // Each text breaks one thing: nothing at all, no closing brace, no opening brace, a digit that
    // is not hexadecimal, a wrong separator, and a character after the closing brace.
    for (const char *bad : {"", "{01234567-89AB-CDEF-0123-456789ABCDEF", "01234567-89AB-CDEF-0123-456789ABCDEF}",
                            "{01234567-89AB-CDEF-0123-456789ABCDEG}", "{01234567+89AB-CDEF-0123-456789ABCDEF}",
                            "{01234567-89AB-CDEF-0123-456789ABCDEF}x"}) {
        // Refilled with a valid GUID for each text, so finding GUID_NULL afterwards proves that
        // the failing call cleared it and that it is no leftover from the previous round.
        back = g;
        EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING) << bad;
        EXPECT_TRUE(back == GUID_NULL) << bad;
        // The same bad text gives a different status here than from CLSIDFromString, so the two
        // calls cannot share one error code.
        EXPECT_EQ(IIDFromString(bad, &back), E_INVALIDARG) << bad;
    }
    EXPECT_EQ(CLSIDFromString(nullptr, &back), CO_E_CLASSSTRING);
}

TEST(ComBasics, BstrKeepsNullAndEmptyApart) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    BSTR empty = SysAllocString("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    BSTR utf8 = SysAllocString("Grüße");
    // The length counts bytes, not characters: G, r and e take one each, ü and ß two each in
    // UTF-8, which makes 7.
    EXPECT_EQ(SysStringLen(utf8), 7u);
    BSTR counted = SysAllocStringLen("a\0b", 3);
    EXPECT_EQ(std::string(counted, SysStringLen(counted)), std::string("a\0b", 3));
    // The call frees the old string and stores a new pointer in counted. A copy of the old pointer
    // would dangle, and the cleanup below frees just the replacement.
    EXPECT_TRUE(SysReAllocString(&counted, "again"));
    EXPECT_STREQ(counted, "again");
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    for (BSTR b : {empty, utf8, counted}) SysFreeString(b);
}

// orv::OwnedBstr: a text keeps null apart from empty; a std::string keeps
// every byte, a C text ends at its NUL; out() lets go of what was held.
TEST(ComBasics, AnOwnedBstrFreesWhatItHolds) {
    const char *none = nullptr;
    EXPECT_EQ(orv::OwnedBstr().get(), nullptr);
    EXPECT_EQ(orv::OwnedBstr(none).get(), nullptr);
    orv::OwnedBstr empty("");
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty.str(), "");
    EXPECT_EQ(orv::OwnedBstr(std::string("a\0b", 3)).str(), std::string("a\0b", 3));
    EXPECT_EQ(orv::OwnedBstr("a\0b").str(), "a");
    orv::OwnedBstr held("first");
    // The address stays tied to held: what is stored through it becomes the held string, which
    // str() then reads and the destructor frees. This is the pattern for passing the object as an
    // out parameter.
    BSTR *place = held.out();
    EXPECT_EQ(*place, nullptr);
    *place = SysAllocString("second");
    EXPECT_EQ(held.str(), "second");
}

TEST(ComBasics, InitialisationIsCountedPerThread) {
    // A new thread starts with a count of zero, whatever other tests did on the main thread. That
    // makes the first activation fail for lack of initialisation.
    std::thread([] {
        // The pointer starts as a non-null dummy, so the null check below shows that the failed
        // call wrote to it. Other tests here use the same trick.
        void *p = reinterpret_cast<void *>(1);
        EXPECT_EQ(CoCreateInstance(CLSID_TestInproc, nullptr, CLSCTX_ALL, IID_ITestEcho, &p), CO_E_NOTINITIALIZED);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // S_FALSE is still a success and adds to the count, so it needs its own CoUninitialize.
        // The refused change of mode below adds nothing, which is why two calls balance three
        // attempts.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
    }).join();
}

TEST_F(Com, ProgramIdentifiersResolveToTheirClass) {
    // The identifier is a key of its own whose CLSID subkey holds the class's GUID text as default
    // value. The lookup goes from that text to the CLSID.
    setDefault("Orvane.Test.1\\CLSID", guidText(CLSID_TestLocal));
    CLSID clsid;
    EXPECT_EQ(CLSIDFromString("Orvane.Test.1", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_TestLocal);
    EXPECT_EQ(CLSIDFromString("Orvane.Unknown", &clsid), CO_E_CLASSSTRING);
}

TEST_F(Com, AnInprocessClassIsLoadedAndCalledDirectly) {
    ITestEcho *echo = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestInproc, nullptr, CLSCTX_INPROC_SERVER, IID_ITestEcho,
                               reinterpret_cast<void **>(&echo)), S_OK);
    EXPECT_EQ(pidOf(echo), static_cast<int>(::getpid()));
    int sum = 0;
    // The exact sum is 10.9; the int result drops the fraction, giving 10.
    EXPECT_EQ(echo->Add(1, 2, 3, 4.9, &sum), S_OK);
    EXPECT_EQ(sum, 10);
    ITestOther *other = nullptr;
    // A successful QueryInterface hands out a reference of its own, so echo and other each need a
    // Release before the object can go.
    ASSERT_EQ(echo->QueryInterface(IID_ITestOther, reinterpret_cast<void **>(&other)), S_OK);
    BSTR name = nullptr;
    EXPECT_EQ(other->Name(&name), S_OK);
    EXPECT_EQ(text(name), "other");
    SysFreeString(name);
    other->Release();
    echo->Release();
    // No waiting is needed: the object lives in this process, so its last Release has finished its
    // work before the log is read.
    EXPECT_NE(log().find("released " + std::to_string(::getpid())), std::string::npos);

    IClassFactory *factory = nullptr;
    EXPECT_EQ(CoGetClassObject(CLSID_TestInproc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void **>(&factory)), S_OK);
    if (factory) factory->Release();
}

TEST_F(Com, ClassesThatCannotBeMadeGiveTheirStatusAndNoPointer) {
    // This is the value SetUp wrote. Each case overwrites it with another library path, so the
    // class stays registered and just the loading differs.
    const std::string key = "CLSID\\" + guidText(CLSID_TestInproc) + "\\InprocServer32";
    testutil::writeFile(scratch.path("text.so"), "not a library");
    struct Case {
        std::string library;
        HRESULT status;
    } cases[] = {
        {"relative/libx.so", CO_E_DLLNOTFOUND},
        {scratch.path("missing.so"), CO_E_DLLNOTFOUND},
        {scratch.path("text.so"), CO_E_ERRORINDLL},
        {COM_TEST_NOENTRY, CO_E_ERRORINDLL},
    };
    // The statuses separate a library that is not found, a relative path included, from a file
    // that is there but cannot serve as a class library.
    for (const Case &c : cases) {
        setDefault(key, c.library);
        void *p = reinterpret_cast<void *>(1);
        EXPECT_EQ(CoCreateInstance(CLSID_TestInproc, nullptr, CLSCTX_INPROC_SERVER, IID_ITestEcho, &p), c.status)
            << c.library;
        EXPECT_EQ(p, nullptr);
    }
    void *p = reinterpret_cast<void *>(1);
    // No key exists for this GUID, so the failure comes from the registry lookup, before a library
    // or server is tried.
    const CLSID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_ITestEcho, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_INPROC_SERVER, IID_ITestEcho, &p),
              REGDB_E_CLASSNOTREG);  // a local server only, asked for in-process
    EXPECT_EQ(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_LOCAL_SERVER, IID_ITestEcho, nullptr), E_POINTER);
}

TEST_F(Com, LocalServerCallsCarryTextsNumbersAndResults) {
    ITestEcho *echo = local();
    ASSERT_NE(echo, nullptr);
    EXPECT_NE(pidOf(echo), static_cast<int>(::getpid()));
    struct Case {
        // Null and empty must stay apart in both directions: a null text comes back null with
        // S_FALSE, an empty one comes back as a non-null BSTR of length 0 with S_OK.
        const char *in;
        HRESULT status;
    } texts[] = {{nullptr, S_FALSE}, {"", S_OK}, {"plain", S_OK}, {"Grüße, 日本語 \"quoted\"\\", S_OK}};
    for (const Case &c : texts) {
        BSTR in = SysAllocString(c.in);
        // A dummy that must be overwritten by each call. If it were left in place, text() and
        // SysFreeString would work on an invalid address.
        BSTR out = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(echo->Echo(in, &out), c.status);
        EXPECT_EQ(text(out), c.in ? c.in : "<null>");
        SysFreeString(out);
        SysFreeString(in);
    }
    // 1 << 20 is 1,048,576 bytes, well below the 64 MiB frame limit but far more than one small
    // read or write would carry.
    std::string big(1 << 20, 'b');
    BSTR out = nullptr;
    EXPECT_EQ(echo->Echo(big.data(), &out), S_OK);  // a plain char * crosses as its text
    EXPECT_EQ(SysStringLen(out), big.size());
    SysFreeString(out);

    int sum = 0;
    // -3 + 100000 + 7 + 2.5 is 100006.5, and the fraction is dropped. The negative and the large
    // operand show that sign and full width cross the connection.
    EXPECT_EQ(echo->Add(-3, 100000, 7, 2.5, &sum), S_OK);
    EXPECT_EQ(sum, 100006);
    // A status must come back bit for bit. S_FALSE must not be flattened to S_OK, and codes with
    // the top bit set need the cast because they lie outside the positive range of a signed
    // HRESULT.
    for (HRESULT hr : {S_OK, S_FALSE, E_FAIL, static_cast<HRESULT>(0xA0000501u), static_cast<HRESULT>(0xA0000514u)}) {
        EXPECT_EQ(echo->Fail(hr), hr);
    }
    EXPECT_EQ(echo->Fill(nullptr), E_POINTER);  // a null out pointer reaches the server as null
    BSTR filled = nullptr;
    EXPECT_EQ(echo->Fill(&filled), S_OK);
    EXPECT_EQ(text(filled), "set");
    SysFreeString(filled);
    // An exception in the method becomes a status for this call alone. The next line proves that
    // the server process and the connection outlived it.
    EXPECT_EQ(echo->Throw(), RPC_E_SERVERFAULT);
    EXPECT_EQ(echo->Fail(S_OK), S_OK);  // still connected
    echo->Release();
}

TEST_F(Com, ProxiesAnswerQueryInterfaceForTheObject) {
    ITestEcho *echo = local();
    ASSERT_NE(echo, nullptr);
    ITestOther *other = nullptr;
    ASSERT_EQ(echo->QueryInterface(IID_ITestOther, reinterpret_cast<void **>(&other)), S_OK);
    BSTR name = nullptr;
    EXPECT_EQ(other->Name(&name), S_OK);
    EXPECT_EQ(text(name), "other");
    SysFreeString(name);
    // COM compares identity by the IUnknown pointer, so asking through either interface must give
    // the same address. Both queries add a reference, and both are released below.
    IUnknown *a = nullptr, *b = nullptr;
    ASSERT_EQ(echo->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&a)), S_OK);
    ASSERT_EQ(other->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&b)), S_OK);
    EXPECT_EQ(a, b);  // one identity
    void *none = reinterpret_cast<void *>(1);
    EXPECT_EQ(echo->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // The pid has to be fetched while a proxy is still held; after the last Release there is no
    // way left to ask for it.
    int pid = pidOf(echo);
    echo->Release();
    a->Release();
    b->Release();
    name = nullptr;
    EXPECT_EQ(other->Name(&name), S_OK);  // the object lives while one proxy does
    SysFreeString(name);
    // Three of the four references are gone by now. The call on the fourth has just made a round
    // trip, so a release sent too early would have ended the object.
    EXPECT_EQ(log().find("released"), std::string::npos);
    other->Release();
    EXPECT_TRUE(eventually([&] { return testutil::processGone(pid); }));
    // Compared as a whole: one "created" and one "released" line show that the queries made no
    // second object. Waiting for the process to end first makes sure the last line is written.
    EXPECT_EQ(log(), "created " + std::to_string(pid) + "\nreleased " + std::to_string(pid) + "\n");
}

// What each descriptor of a process is ("socket:[123]", "pipe:[45]",
// "anon_inode:[eventfd]", a path), by number.
std::map<int, std::string> descriptors(int pid) {
    // A directory that cannot be opened gives an empty map, and a link that cannot be read gives
    // an empty text. For the calling process the map also contains the descriptor opened to list
    // the directory.
    std::map<int, std::string> open;
    std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        std::error_code linkError;
        open[std::atoi(entry.path().filename().c_str())] =
            std::filesystem::read_symlink(entry.path(), linkError).string();
    }
    return open;
}

// Used as a leak measure: take the count before and after some work and compare. The exact text is
// what Linux shows for an eventfd link.
int eventfds() {
    int n = 0;
    for (const auto &d : descriptors(::getpid())) n += d.second == "anon_inode:[eventfd]";
    return n;
}

TEST(ComBasics, AThreadsQueueEndsWithItsLastCoUninitializeOrWithTheThread) {
    int before = eventfds();
    // A leak of one descriptor per thread would raise the count by 300, and a leak in just one of
    // the two ways to end by 150. Each thread is joined before the next starts, so its cleanup is
    // complete when the count is taken.
    constexpr int kThreads = 300;
    for (int i = 0; i < kThreads; i++) {
        std::thread([i] {
            ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
            if (i % 2 == 0) CoUninitialize();  // the others end without it
        }).join();
    }
    EXPECT_EQ(eventfds(), before);

    // Unread messages go with the queue: no later thread can receive them.
    DWORD id = 0;
    std::thread([&id] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        id = GetCurrentThreadId();
        // This message is deliberately left unread. Had it survived the uninitialisation, the
        // GetMessageA below would return it first, with WM_USER + 7 instead of WM_USER + 8.
        ASSERT_TRUE(PostThreadMessageA(id, WM_USER + 7, 1, 2));
        CoUninitialize();
        // With the queue gone, the thread id no longer names a target, although the thread itself
        // is still running.
        EXPECT_FALSE(PostThreadMessageA(id, WM_USER + 7, 1, 2));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);  // a fresh, empty queue
        ASSERT_TRUE(PostThreadMessageA(id, WM_USER + 8, 0, 0));
        MSG m;
        // GetMessageA blocks on an empty queue, so the message is posted first. It returns 1 for a
        // message other than WM_QUIT.
        ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 8));
        CoUninitialize();
    }).join();
}

TEST_F(Com, AServerGetsOnlyTheStandardStreamsAndItsChannel) {
    // Descriptors without close-on-exec, as a careless client has them.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays zero, so the kernel picks a free one and the test cannot collide with another
    // listener.
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);

    ITestEcho *echo = local();
    ASSERT_NE(echo, nullptr);
    int pid = pidOf(echo);
    // Both maps are taken while the listener and the pipe are still open. Descriptor numbers mean
    // nothing across processes, but the link text carries the inode, so equal texts mean the same
    // socket or pipe.
    std::map<int, std::string> mine = descriptors(::getpid()), its = descriptors(pid);
    for (int inherited : {listener, fds[0], fds[1]}) {
        for (const auto &d : its) EXPECT_NE(d.second, mine[inherited]) << "the server holds descriptor " << d.first;
    }
    // Descriptor 3 is kChildChannelFd. If it were not open, the map lookup would add an empty text
    // and the check would fail.
    EXPECT_TRUE(its[3].rfind("socket:", 0) == 0) << its[3];  // its channel
    ::close(fds[1]);
    // The zero timeout demands the hang-up right away. A copy of the write end in the server,
    // which is still running, would keep the pipe open and make poll return 0.
    struct pollfd p = {fds[0], POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 1);  // end of file at once: no one else holds the write end
    EXPECT_TRUE(p.revents & POLLHUP);
    ::close(fds[0]);
    ::close(listener);
    echo->Release();
    EXPECT_TRUE(eventually([&] { return testutil::processGone(pid); }));
}

TEST_F(Com, ARegistryFileThatCannotBeUsedIsTheRegistrysFailure) {
    // Neither is a usable database: one is a plain file of 5000 equal bytes, the other a
    // directory. The status must show that reading failed, not claim that the class is
    // unregistered.
    const std::string garbage = scratch.path("garbage.db"), folder = scratch.path("folder.db");
    testutil::writeFile(garbage, std::string(5000, 'g'));
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    for (const std::string &file : {garbage, folder}) {
        ::setenv("ORVANE_REGISTRY", file.c_str(), 1);
        void *p = reinterpret_cast<void *>(1);
        EXPECT_EQ(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_ALL, IID_ITestEcho, &p), REGDB_E_READREGDB) << file;
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(CoGetClassObject(CLSID_TestInproc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &p),
                  REGDB_E_READREGDB) << file;
    }
    char text[256];
    // The directory was the last registry path tried, so the text names it. ": not a registry
    // database" has 25 characters, and the returned length leaves out the NUL.
    EXPECT_EQ(ORV_RegFileProblem(ERROR_BADDB, text, sizeof text), folder.size() + 25);
    EXPECT_EQ(std::string(text), folder + ": not a registry database");
    EXPECT_EQ(ORV_RegFileProblem(ERROR_FILE_NOT_FOUND, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    // Returns the full length of the message even though a 10-byte buffer holds just 9 characters
    // and the NUL, so a caller can tell that the text was cut.
    EXPECT_EQ(ORV_RegFileProblem(ERROR_CANTOPEN, text, 10), folder.size() + 36);
    EXPECT_EQ(std::string(text), folder.substr(0, 9));  // cut to the buffer
    ::setenv("ORVANE_REGISTRY", scratch.registry().c_str(), 1);
}

TEST_F(Com, EachActivationGetsItsOwnProcessWhichEndsWithItsObject) {
    ITestEcho *first = local();
    ITestEcho *second = local();
    ASSERT_TRUE(first && second);
    int a = pidOf(first), b = pidOf(second);
    EXPECT_NE(a, b);
    first->Release();
    EXPECT_TRUE(eventually([&] { return testutil::processGone(a); }));
    // Checked without waiting, since it asserts that something has not happened. The call that
    // follows confirms that the second server still answers.
    EXPECT_FALSE(testutil::processGone(b));
    EXPECT_EQ(second->Fail(S_FALSE), S_FALSE);
    second->Release();
    EXPECT_TRUE(eventually([&] { return testutil::processGone(b); }));
    EXPECT_NE(log().find("released " + std::to_string(a)), std::string::npos);
    EXPECT_NE(log().find("released " + std::to_string(b)), std::string::npos);
}

TEST_F(Com, AMonitorThreadCanPostTheQuit) {
    ::setenv("ORV_COMTEST_MONITOR", "1", 1);
    // With the variable set, the last Release makes the server's object wake a monitor thread, and
    // that thread posts WM_QUIT to the main thread. The server must end this way just as it does
    // when the object posts the quit itself.
    ITestEcho *echo = local();
    ASSERT_NE(echo, nullptr);
    int pid = pidOf(echo);
    echo->Release();
    EXPECT_TRUE(eventually([&] { return testutil::processGone(pid); }));
}

TEST_F(Com, AKilledServerGivesDisconnectedNotAHang) {
    ITestEcho *echo = local();
    ASSERT_NE(echo, nullptr);
    int pid = pidOf(echo);
    // SIGKILL leaves the server no chance to say goodbye, so the client can learn of its end
    // solely from the closed connection.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_EQ(echo->Fail(S_OK), RPC_E_DISCONNECTED);
    BSTR out = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(echo->Echo(nullptr, &out), RPC_E_DISCONNECTED);
    EXPECT_EQ(out, nullptr);
    // Release still has to be called on a dead proxy: it gives up the client's side and must
    // return although nobody answers.
    echo->Release();
    EXPECT_TRUE(eventually([&] { return testutil::processGone(pid); }));

    echo = local();
    ASSERT_NE(echo, nullptr);
    pid = pidOf(echo);
    EXPECT_EQ(echo->Exit(3), RPC_E_DISCONNECTED);  // the server ends in the middle of a call
    EXPECT_EQ(echo->Fail(S_OK), RPC_E_DISCONNECTED);
    echo->Release();
    EXPECT_TRUE(eventually([&] { return testutil::processGone(pid); }));
}

TEST_F(Com, AKilledClientFreesItsServer) {
    // Without this, the orphan would go to another reaper and waitChild could not collect its
    // status. The setting stays on for the rest of this test process.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the orphaned server comes to us
    int client = -1;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The program path arrives in bash as $0, and exec replaces the shell with it. The spawned pid
    // is therefore the client itself, and the signal below hits it and not a shell in between. Its
    // standard output goes to the pipe's write end.
    client = testutil::spawn({"/bin/bash", "-c", std::string("exec \"$0\" >&") + std::to_string(fds[1]),
                              COM_TEST_CLIENT});
    ::close(fds[1]);
    ASSERT_GT(client, 0);
    std::string line;
    // Reading stops at the newline, not at end of file: the client keeps its output open while it
    // sleeps, so waiting for the end would last as long as it lives.
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    // The client prints -1 when its activation failed, and an empty line converts to 0. The check
    // for a positive number refuses both, so no signal is sent on a bad pid.
    int server = std::atoi(line.c_str());
    ASSERT_GT(server, 0) << line;
    ::kill(client, SIGKILL);
    // A child ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    EXPECT_EQ(testutil::waitChild(client, 10000), 128 + SIGKILL);
    EXPECT_GE(testutil::waitChild(server, 10000), 0);  // ended by itself
    EXPECT_NE(log().find("released " + std::to_string(server)), std::string::npos);
}

TEST_F(Com, ServersThatDoNotStartOrAnswerGiveExecFailure) {
    const std::string key = "CLSID\\" + guidText(CLSID_TestLocal) + "\\LocalServer32";
    testutil::writeFile(scratch.path("plain"), "#!/bin/sh\nexit 0\n");  // not executable
    ::setenv("ORVANE_COM_START_TIMEOUT_MS", "500", 1);
    // The hang text is set in the environment just for its own case and removed right after it, so
    // the other commands run without it.
    struct Case {
        std::string command;
        const char *hang;
    } cases[] = {
        {scratch.path("missing"), nullptr},
        {scratch.path("plain"), nullptr},
        {"bin/true", nullptr},
        {"\"/bin/true\" ignored", nullptr},      // exits without answering
        {"\"/bin/sh\" -c true", nullptr},          // the quoted program with arguments
        {COM_TEST_SERVER, "1"},                  // never answers: the limit ends the wait
    };
    for (const Case &c : cases) {
        setDefault(key, c.command);
        if (c.hang) ::setenv("ORV_COMTEST_HANG", c.hang, 1);
        void *p = reinterpret_cast<void *>(1);
        auto start = Clock::now();
        EXPECT_EQ(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_LOCAL_SERVER, IID_ITestEcho, &p),
                  CO_E_SERVER_EXEC_FAILURE) << c.command;
        EXPECT_EQ(p, nullptr);
        // The default start limit is 30 s, so staying under 5 s shows that the 500 ms from the
        // environment was applied in the case that never answers.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << c.command;
        ::unsetenv("ORV_COMTEST_HANG");
    }
}

TEST_F(Com, AStuckOrGarblingServerGivesAnErrorAndStaysDisconnected) {
    ::setenv("ORVANE_COM_CALL_TIMEOUT_MS", "300", 1);
    ITestEcho *echo = local();
    ASSERT_NE(echo, nullptr);
    int pid = pidOf(echo);
    // The call would take 3000 ms against a limit of 300 ms. Afterwards the proxy must stay
    // disconnected: a frame carries no call number, so a late reply could be mistaken for the
    // answer to the next call.
    EXPECT_EQ(echo->Sleep(3000), RPC_E_TIMEOUT);
    EXPECT_EQ(echo->Fail(S_OK), RPC_E_DISCONNECTED);
    echo->Release();
    EXPECT_TRUE(eventually([&] { return testutil::processGone(pid); }));

    ::unsetenv("ORVANE_COM_CALL_TIMEOUT_MS");
    // The broken connection is not reused. A fresh activation brings a new process, now under the
    // default call limit.
    echo = local();
    ASSERT_NE(echo, nullptr);
    pid = pidOf(echo);
    EXPECT_EQ(echo->Garble(), RPC_E_INVALID_DATA);
    EXPECT_EQ(echo->Fail(S_OK), RPC_E_DISCONNECTED);
    echo->Release();
    EXPECT_TRUE(eventually([&] { return testutil::processGone(pid); }));
}

// Talks to the test server by hand, as a broken client would.
class RawServer {
public:
    // Builds the connection that COM would otherwise set up: a socket pair, one end kept here, the
    // other inherited by the server, which finds its number in the environment variable. If the
    // pair cannot be made, pid_ stays -1 and the tests' check of pid() stops them.
    RawServer() {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
        fd_ = sv[0];
        // Both ends are created close-on-exec, so the server inherits just this duplicate. F_DUPFD
        // takes the lowest free number from 20 up, which keeps it clear of the standard streams
        // and descriptor 3.
        int child = ::fcntl(sv[1], F_DUPFD, 20);  // not close-on-exec
        ::close(sv[1]);
        std::string var = std::to_string(child);
        ::setenv("ORVANE_COM_CHANNEL", var.c_str(), 1);
        pid_ = testutil::spawn({COM_TEST_SERVER, "-Embedding"});
        ::unsetenv("ORVANE_COM_CHANNEL");
        ::close(child);
    }
    ~RawServer() { finish(); }
    // Closes the connection; the server's exit status (-1: it did not end).
    int finish() {
        // The close must come before the wait, because the hang-up is what makes the server quit.
        // Resetting both fields lets the destructor call this again after a test already did; the
        // second call returns -1.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        int status = pid_ > 0 ? testutil::waitChild(pid_, 10000) : -1;
        pid_ = -1;
        return status;
    }
    // Sends one request and reads one reply. Local problems share the return value with the
    // server's own status: E_FAIL means the frame could not be sent, E_UNEXPECTED that no valid
    // reply of the expected kind came, or one too short for a status.
    HRESULT ask(uint8_t kind, const std::string &body, uint8_t expect, std::string *rest = nullptr) {
        using namespace orvcom::wire;
        if (sendFrame(fd_, kind, body, 5000) != Io::Ok) return E_FAIL;
        uint8_t got = 0;
        std::string reply;
        if (recvFrame(fd_, got, reply, 5000) != Io::Ok || got != expect || reply.size() < 4) return E_UNEXPECTED;
        HRESULT hr;
        // The status is the first four bytes in the machine's own byte order, which suits two
        // processes on one host. Copying avoids an unaligned read from the string's buffer.
        std::memcpy(&hr, reply.data(), 4);
        if (rest) *rest = reply.substr(4);
        return hr;
    }
    // Bypasses sendFrame, which would add a correct length, so a test can send a broken or
    // unfinished frame. The write result is ignored; the tests judge by how the server ends.
    void sendRaw(const std::string &bytes) { (void)!::write(fd_, bytes.data(), bytes.size()); }
    int pid() const { return pid_; }

private:
    int fd_ = -1;
    int pid_ = -1;
};

std::string bytes(const GUID &g) { return std::string(reinterpret_cast<const char *>(&g), sizeof g); }

// A call body starts with 16 bytes of IID and 4 bytes of DISPID; the arguments follow from byte
// 20, led by their 2-byte count.
std::string callBody(DISPID dispid, const std::string &args) {
    return bytes(IID_ITestEcho) + std::string(reinterpret_cast<const char *>(&dispid), 4) + args;
}

TEST_F(Com, AServerAnswersMalformedCallsWithAStatus) {
    RawServer server;
    ASSERT_GT(server.pid(), 0);
    using namespace orvcom::wire;
    ASSERT_EQ(server.ask(kActivate, bytes(CLSID_TestLocal) + bytes(IID_ITestEcho), kActivated), S_OK);
    // The connection is already activated, so a second request must not be answered with
    // kActivated. ask reports the missing reply kind as E_UNEXPECTED, and the cases below show
    // that the connection still works.
    EXPECT_EQ(server.ask(kActivate, bytes(CLSID_TestLocal) + bytes(IID_ITestEcho), kActivated), E_UNEXPECTED);
    auto count = [](uint16_t n) { return std::string(reinterpret_cast<const char *>(&n), 2); };
    int32_t three = 3;
    std::string i4 = "i" + std::string(reinterpret_cast<const char *>(&three), 4);
    // The bodies go wrong at successive stages: too short for the 20-byte head, an interface the
    // object lacks, an unknown method, then a wrong count, type or length of arguments. The
    // IClassFactory body has no argument count at all, yet yields E_NOINTERFACE, so the interface
    // is checked first.
    struct Case {
        std::string body;
        HRESULT status;
    } cases[] = {
        {callBody(3, count(1) + i4), 3},                                 // Fail(3): well formed
        {callBody(3, count(2) + i4), DISP_E_BADPARAMCOUNT},
        {callBody(3, count(1) + "h\x03\x00"), DISP_E_TYPEMISMATCH},
        {callBody(3, count(1) + "i\x01"), RPC_E_INVALID_DATA},           // truncated argument
        {callBody(3, count(1) + i4 + "extra"), DISP_E_BADPARAMCOUNT},
        {callBody(1, count(2) + "s\x01\xff\xff\xff\x7fxy" + "S\x00"), RPC_E_INVALID_DATA},  // text longer than sent
        {callBody(99, count(0)), DISP_E_MEMBERNOTFOUND},
        {"short", RPC_E_INVALID_DATA},
        {bytes(IID_IClassFactory) + std::string(4, '\0'), E_NOINTERFACE},
    };
    // The cases share one connection, so each refused call must also leave the server in step to
    // read the next frame.
    for (const Case &c : cases) EXPECT_EQ(server.ask(kCall, c.body, kReturn), c.status);
    EXPECT_EQ(server.ask(kQuery, bytes(IID_ITestOther), kQueried), S_OK);
    EXPECT_EQ(server.ask(kQuery, "x", kQueried), RPC_E_INVALID_DATA);

    // A frame longer than the limit ends the connection: the object is released.
    uint32_t huge = kMaxFrame + 1;
    server.sendRaw(std::string(reinterpret_cast<const char *>(&huge), 4));
    EXPECT_EQ(server.finish(), 0);
    EXPECT_NE(log().find("released"), std::string::npos);
}

// The server's own copies of its client connection (ORV_ComClientConnection),
// before and after CoInitializeEx takes the connection over; none for a
// process COM did not start, nor once the client has gone.
TEST_F(Com, AServerWatchesItsClientThroughCopiesOfTheConnection) {
    // The test process itself was not started by COM, so it has no client connection to copy.
    EXPECT_EQ(ORV_ComClientConnection(), -1);
    ::setenv("ORV_COMTEST_WATCH", "1", 1);
    RawServer server;
    ASSERT_GT(server.pid(), 0);
    std::string pid = std::to_string(server.pid());
    // Closing our end wakes the server's watch thread, which waits for the hang-up on its copy.
    // The server joins that thread before it exits, so its notes are complete when this returns.
    EXPECT_EQ(server.finish(), 0);
    // The order is fixed: the first line is noted before the watch thread starts, the second by
    // that thread, the third after it was joined. An exact comparison is therefore possible.
    EXPECT_EQ(log(), "copies before and after CoInitializeEx " + pid + "\nclient hung up " + pid +
                         "\nno copy once it is gone " + pid + "\n");
}

TEST_F(Com, AServerWhoseClientLeavesBeforeAskingQuits) {
    RawServer server;
    ASSERT_GT(server.pid(), 0);
    // Three bytes do not even complete the 4-byte length. The server must treat the close that
    // follows as the end of its client and exit with 0; the empty log shows that no object was
    // created.
    server.sendRaw(std::string("\x05\x00\x00", 3));  // a truncated frame, then the client is gone
    EXPECT_EQ(server.finish(), 0);
    EXPECT_EQ(log(), "");
}

}  // namespace
