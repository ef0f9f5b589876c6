// Script server tests without a Java virtual machine: Start's argument
// splitting, the status mapping, the command-line switches, the
// installation root, the object's own interfaces in-process (connection
// points, site, external connection, codes before a host exists), and the
// registry entries the program writes and removes (through regtool export).
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvaneConfigSvrOutOfProc.h"
#include "config_object.h"
#include "lifetime.h"
#include "orvreg.h"
#include "process_host.h"
#include "registration.h"
#include "server_support.h"
#include "start_args.h"

namespace {

using cfgsvr::COrvaneConfigOutOfProc;
using testutil::ScratchFolder;

// ---- Start's arguments ----

TEST(StartArgs, SplitsAsTheServerDoes) {
    // A start is a '-' that opens the text or follows a space; a tab or a letter before it makes
    // none, and whatever precedes the first start is dropped. Blanks at the very end go too ("abc
    // -x  " gives "-x"), while of several blanks between two arguments only the last is taken away
    // ("-a  -b" gives "-a " and "-b"). "-e environment['" with exactly one space between is cut in
    // two, and a " -" inside its quoted value starts nothing.
    struct Case {
        const char *text;
        std::vector<std::string> args;
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {" \t\n", {}},
        {"no starts here", {}},
        {"a-b", {}},
        {"  abc -x  ", {"-x"}},
        {"-f a.tcf -e environment['X']='a b' -v", {"-f a.tcf", "-e", "environment['X']='a b'", "-v"}},
        // No argument starts inside the value; text after it stays with it.
        {"-e environment['X']='a -b c'", {"-e", "environment['X']='a -b c'"}},
        {"-e environment['X']='v';more -y", {"-e", "environment['X']='v';more", "-y"}},
        {"-e environment['X']='v' tail -y", {"-e", "environment['X']='v' tail", "-y"}},
        // Without "']='" (or without the closing quote) the expression runs to the end.
        {"-e environment['X'] -v", {"-e", "environment['X'] -v"}},
        {"-e environment['X']='open -v", {"-e", "environment['X']='open -v"}},
        {"-e  environment['X']='v' -y", {"-e  environment['X']='v'", "-y"}},
        {"-e print(1) -v", {"-e print(1)", "-v"}},
        // An argument runs to the space directly before the next start.
        {"-f  a.tcf", {"-f  a.tcf"}},
        {"-a  -b", {"-a ", "-b"}},
        {"-a -b-c d", {"-a", "-b-c d"}},
        {"-a\t-b", {"-a\t-b"}},
        {"-", {"-"}},
        {"x - y", {"- y"}},
    };
    for (const Case &c : cases) {
        // The leftover entry shows that the splitter empties the vector itself: for a null or
        // blank text the result must be {} and not {"stale"}.
        std::vector<std::string> args = {"stale"};
        EXPECT_TRUE(cfgsvr::SplitStartArgs(c.text, args)) << (c.text ? c.text : "(null)");
        EXPECT_EQ(args, c.args) << (c.text ? c.text : "(null)");
    }
}

// The limit is on starts and works on the whole text: 129 of them give a refusal, never the first
// 128.
TEST(StartArgs, TakesAtMost128Starts) {
    // Each copy ends in a space, so the '-' of the next one counts as a start and the text holds
    // exactly n of them.
    auto starts = [](int n) {
        std::string text;
        for (int i = 0; i < n; i++) text += "-x ";
        return text;
    };
    std::vector<std::string> args;
    ASSERT_TRUE(cfgsvr::SplitStartArgs(starts(128).c_str(), args));
    EXPECT_EQ(args.size(), 128u);
    // args still holds the 128 entries of the call before, so the empty vector below proves that a
    // refusal clears it and leaves neither an old nor a partial list.
    EXPECT_FALSE(cfgsvr::SplitStartArgs(starts(129).c_str(), args));
    EXPECT_TRUE(args.empty());
    // A "-e environment[...]" split counts as two.
    std::string split = starts(127) + "-e environment['A']='b'";
    // 127 plain starts and the two halves of the split make 129, one too many. With 126 the same
    // text comes to exactly 128 and is taken.
    EXPECT_FALSE(cfgsvr::SplitStartArgs(split.c_str(), args));
    split = starts(126) + "-e environment['A']='b'";
    EXPECT_TRUE(cfgsvr::SplitStartArgs(split.c_str(), args));
    EXPECT_EQ(args.size(), 128u);
}

// ---- results and switches ----

TEST(ProcessResult, MapsShellStatuses) {
    // Statuses 2 to 7 have a code each; the others tried here, negative ones included, fall back
    // to ORVCFG_E_PROCESS. The codes are not a base plus the status: status 2 gives 0xA0000509,
    // but status 3 gives 0xA0000510 and not 0xA000050A. From there they rise by one up to status
    // 7.
    struct Case {
        int status;
        // The rows for 2 to 7 spell the codes out as numbers, so a constant changed in the header
        // can't change the expectation along with it.
        HRESULT result;
    } cases[] = {
        {0, S_OK},
        {1, ORVCFG_E_PROCESS},
        {2, (HRESULT)0xA0000509u},
        {3, (HRESULT)0xA0000510u},
        {4, (HRESULT)0xA0000511u},
        {5, (HRESULT)0xA0000512u},
        {6, (HRESULT)0xA0000513u},
        {7, (HRESULT)0xA0000514u},
        {8, ORVCFG_E_PROCESS},
        {-1, ORVCFG_E_PROCESS},
        {100, ORVCFG_E_PROCESS},
    };
    for (const Case &c : cases) EXPECT_EQ(cfgsvr::ProcessResult(c.status), c.result) << c.status;
}

// A switch needs a leading '-', '/' or "--" and must match to its end, so "RegServer" and
// "-RegServerX" both mean Serve. Other arguments are passed over, and where both switches are
// given the row expects the first one.
TEST(CommandLine, FindsTheSwitchInAnyCase) {
    using cfgsvr::Switch;
    struct Case {
        std::vector<const char *> args;
        Switch which;
    } cases[] = {
        {{}, Switch::Serve},
        {{"-Embedding"}, Switch::Serve},
        {{"RegServer"}, Switch::Serve},
        {{"-RegServerX"}, Switch::Serve},
        {{"-RegServer"}, Switch::Register},
        {{"/regserver"}, Switch::Register},
        {{"-REGSERVER"}, Switch::Register},
        {{"--RegServer"}, Switch::Register},
        {{"-Embedding", "junk", "/RegServer"}, Switch::Register},
        {{"/UnregServer"}, Switch::Unregister},
        {{"-unregserver"}, Switch::Unregister},
        {{"-UnregServer", "-RegServer"}, Switch::Unregister},
    };
    for (const Case &c : cases) {
        // The scan gets the layout main() gets, with the program name in front. The row without
        // arguments therefore passes a count of 1, not 0.
        std::vector<const char *> argv = {"OrvaneConfigSvrOutOfProc"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(cfgsvr::FindSwitch(static_cast<int>(argv.size()), argv.data()), c.which)
            << (c.args.empty() ? "(none)" : c.args.back());
    }
}

TEST(InstallRoot, IsSixFoldersAboveTheServer) {
    ScratchFolder tree;
    // Counting up from bin: vell is one, then config, orvane, kor and packages, and root is the
    // sixth.
    std::string bin = tree / "root/packages/kor/orvane/config/vell/bin";
    std::filesystem::create_directories(bin);
    // The function returns a resolved path, so the expected one is resolved too; otherwise the
    // test would fail wherever the scratch folder itself is reached through a link. The folders
    // have to exist before this call.
    std::string root = std::filesystem::canonical(tree / "root").string();
    EXPECT_EQ(cfgsvr::InstallRootFor(bin), root);
    // Normalised by the file system: links are followed.
    std::filesystem::create_directory_symlink(bin, tree / "link");
    // Six steps up from the link's own path would end somewhere above the tree. The right answer
    // shows that the link is resolved before the climb.
    EXPECT_EQ(cfgsvr::InstallRootFor(tree / "link"), root);
    // This path has enough levels for a climb done on the text alone, which would end at
    // tree/missing. The empty result shows that the folder must exist.
    EXPECT_EQ(cfgsvr::InstallRootFor(tree / "missing/a/b/c/d/e/f"), "");
    EXPECT_EQ(cfgsvr::InstallRootFor(""), "");
}

// ---- the object in-process ----

// A COM object for the tests: it answers the interfaces it is given and
// counts its references and the external connections passed to it.
class TestSink final : public IExternalConnection {
public:
    explicit TestSink(std::vector<IID> answers) : answers_(std::move(answers)) {}
    // Each successful answer adds a reference that the asker has to release. The tests read refs
    // to see who still holds the sink.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IUnknown is matched inside the loop, so a sink built with an empty list answers no
        // interface at all, IUnknown included. The tests use such sinks as partners that can't do
        // what is asked of them.
        for (const IID &iid : answers_) {
            // Whichever interface was asked for, the asker gets the IExternalConnection pointer. A
            // sink that answers the event interface has no event methods behind it: it can be
            // connected and counted, but no event may be fired at it.
            if (riid == iid || riid == IID_IUnknown) {
                *ppv = static_cast<IExternalConnection *>(this);
                AddRef();
                return S_OK;
            }
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Nothing is deleted at 0, because the sinks are local variables of the tests. They must
    // outlive whatever still holds them.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // The new count is returned so that a caller passing it through can be told from one that
    // answers for itself.
    DWORD STDMETHODCALLTYPE AddConnection(DWORD, DWORD) override { return ++connections; }
    DWORD STDMETHODCALLTYPE ReleaseConnection(DWORD, DWORD, BOOL) override { return --connections; }

    // Starts at 1 for the test itself: 2 means that the object holds one reference, and 1 again
    // means that it has let go.
    ULONG refs = 1;
    DWORD connections = 0;

private:
    std::vector<IID> answers_;
};

TEST(Object, AnswersItsInterfacesAndCountsItself) {
    // Both counters belong to the whole process, so the test compares with their values at the
    // start instead of 0 and does not depend on what ran before it.
    int live = cfgsvr::LiveObjects();
    long locks = cfgsvr::ModuleLockCount();
    // The new object already carries one reference, owned by the test, and its constructor has
    // counted it in both counters before any interface is asked for.
    auto *object = new COrvaneConfigOutOfProc();
    EXPECT_EQ(cfgsvr::LiveObjects(), live + 1);
    EXPECT_EQ(cfgsvr::ModuleLockCount(), locks + 1);
    IUnknown *unknown = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
    // COM identity: asking any interface for IUnknown must give the same pointer. The interface
    // pointers themselves may differ, since each base class has its own place in the object, so
    // itf is never compared with unknown directly.
    for (const IID &iid : {IID_IOrvaneConfigOutOfProc, IID_IConnectionPointContainer, IID_IObjectWithSite,
                           IID_IExternalConnection}) {
        IUnknown *itf = nullptr, *same = nullptr;
        ASSERT_EQ(object->QueryInterface(iid, reinterpret_cast<void **>(&itf)), S_OK);
        ASSERT_EQ(itf->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&same)), S_OK);
        EXPECT_EQ(same, unknown) << "one identity";
        same->Release();
        itf->Release();
    }
    // Pointing at itself makes the variable non-null, so the null checked below can only come from
    // the failed QueryInterface.
    void *none = &none;
    EXPECT_EQ(object->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // Two references are left here, this one and the one from new. The second release ends the
    // object, and only then do both counters return to their starting values.
    unknown->Release();
    object->Release();
    EXPECT_EQ(cfgsvr::LiveObjects(), live);
    EXPECT_EQ(cfgsvr::ModuleLockCount(), locks);
}

TEST(Object, GivesTheCodesWithoutAHost) {
    auto *object = new COrvaneConfigOutOfProc();
    // A Create that succeeds changes the working folder of the whole process, which here is the
    // test program. The refused ones must leave it where it was.
    std::string before = std::filesystem::current_path().string();
    BSTR missing = SysAllocString("/nonexistent/cfgsvr-folder");
    BSTR line = SysAllocString("print(1)");
    BSTR out = nullptr;
    EXPECT_EQ(object->Create(nullptr), ORVCFG_E_CREATE);
    EXPECT_EQ(object->Create(missing), ORVCFG_E_CREATE);
    EXPECT_EQ(std::filesystem::current_path().string(), before);
    // Neither refused Create left a host behind, so each later call reports the missing host, Stop
    // included.
    EXPECT_EQ(object->Start(nullptr), ORVCFG_E_NOHOST);
    EXPECT_EQ(object->Process(line), ORVCFG_E_NOHOST);
    EXPECT_EQ(object->GetOutput(1, &out), ORVCFG_E_NOHOST);
    // No string was handed out, so only the two input strings have to be freed.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->Stop(), ORVCFG_E_NOHOST);
    SysFreeString(missing);
    SysFreeString(line);
    object->Release();
}

TEST(Object, OffersTheEventConnectionPoint) {
    auto *object = new COrvaneConfigOutOfProc();
    IConnectionPointContainer *container = object;
    IConnectionPoint *point = nullptr;
    // The object's main interface is one that clients call, not one the object calls on its
    // clients, so there is no connection point for it.
    EXPECT_EQ(container->FindConnectionPoint(IID_IOrvaneConfigOutOfProc, &point), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point, nullptr);
    EXPECT_EQ(container->FindConnectionPoint(DIID__IOrvaneConfigOutOfProcEvents, nullptr), E_POINTER);
    // The point comes with a reference of its own, which the test keeps until the end and gives
    // back just before the object.
    ASSERT_EQ(container->FindConnectionPoint(DIID__IOrvaneConfigOutOfProcEvents, &point), S_OK);
    IID iid = GUID_NULL;
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, DIID__IOrvaneConfigOutOfProcEvents);
    IConnectionPointContainer *back = nullptr;
    ASSERT_EQ(point->GetConnectionPointContainer(&back), S_OK);
    // The way back from the point leads to the same interface pointer, again with a reference to
    // release.
    EXPECT_EQ(back, container);
    back->Release();

    // Sinks: one of the event interface is kept until Unadvise; any other
    // cannot connect.
    TestSink events({DIID__IOrvaneConfigOutOfProcEvents}), stranger({});
    // 0 serves as "no connection": a real cookie is never 0, and the refused calls below must
    // leave 0 in other.
    DWORD cookie = 0, other = 0;
    ASSERT_EQ(point->Advise(&events, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // One reference for the test and one for the connection. Any taken in passing during Advise
    // must have been given back by now.
    EXPECT_EQ(events.refs, 2u);
    // This sink refuses every interface it is asked for, and the point has to turn that into the
    // connection error.
    EXPECT_EQ(point->Advise(&stranger, &other), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(point->Advise(nullptr, &other), E_POINTER);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(events.refs, 1u);
    // A cookie is good for one Unadvise. The connection is gone, so the second try finds nothing
    // to end.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    IEnumConnections *connections = nullptr;
    EXPECT_EQ(point->EnumConnections(&connections), E_NOTIMPL);

    // The container enumerates its one point.
    IEnumConnectionPoints *points = nullptr;
    ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
    // Two slots for a single point: Next fills what it can and returns S_FALSE because it found
    // fewer than were asked for, with the real number in fetched.
    IConnectionPoint *got[2] = {nullptr, nullptr};
    ULONG fetched = 0;
    EXPECT_EQ(points->Next(2, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0], point);
    got[0]->Release();
    // The enumerator now stands at its end. got[0] was released above and is not filled again, so
    // it must not be used here.
    EXPECT_EQ(points->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // Needed before Clone: a copy starts at the position of its source, and without the reset it
    // would stand at the end as well and have nothing to give.
    EXPECT_EQ(points->Reset(), S_OK);
    IEnumConnectionPoints *copy = nullptr;
    ASSERT_EQ(points->Clone(&copy), S_OK);
    // The count may be left out when a single item is asked for. One asked and one given makes
    // this S_OK, unlike the calls above.
    EXPECT_EQ(copy->Next(1, got, nullptr), S_OK);
    got[0]->Release();
    copy->Release();
    points->Release();

    // A sink still advised is let go with the object.
    ASSERT_EQ(point->Advise(&events, &cookie), S_OK);
    // The point goes first, so that the release of the object is the last one. The cookie is never
    // given back; the object's end must bring the sink from 2 to 1.
    point->Release();
    object->Release();
    EXPECT_EQ(events.refs, 1u);
}

TEST(Object, PassesExternalConnectionsToItsSite) {
    int live = cfgsvr::LiveObjects();
    auto *object = new COrvaneConfigOutOfProc();
    IObjectWithSite *withSite = object;
    IExternalConnection *external = object;
    // Non-null on purpose, so that the null below shows GetSite clearing it when there is no site.
    void *site = &site;
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, &site), E_FAIL);
    EXPECT_EQ(site, nullptr);
    EXPECT_EQ(external->AddConnection(1, 0), 0u) << "no site: nothing to pass on";

    // Both can be set as the site, but only host answers IExternalConnection. With plain there is
    // a site and still nobody to pass connections to.
    TestSink host({IID_IExternalConnection}), plain({});
    ASSERT_EQ(withSite->SetSite(&host), S_OK);
    // The object keeps exactly one reference to its site.
    EXPECT_EQ(host.refs, 2u);
    // The object answers 0 on its own account. Were it handing back the site's result, these two
    // calls would give 1 and 2.
    EXPECT_EQ(external->AddConnection(1, 0), 0u);
    EXPECT_EQ(external->AddConnection(1, 0), 0u);
    // The calls did arrive: two added make 2, and the release below brings the site to 1.
    EXPECT_EQ(host.connections, 2u);
    EXPECT_EQ(external->ReleaseConnection(1, 0, TRUE), 0u);
    EXPECT_EQ(host.connections, 1u);
    IUnknown *got = nullptr;
    ASSERT_EQ(withSite->GetSite(IID_IUnknown, reinterpret_cast<void **>(&got)), S_OK);
    got->Release();
    // A new site replaces the old one, which must be let go: host falls back to 1. The connection
    // still counted in host is not moved to the new site.
    ASSERT_EQ(withSite->SetSite(&plain), S_OK);
    EXPECT_EQ(host.refs, 1u);
    EXPECT_EQ(external->AddConnection(1, 0), 0u);
    EXPECT_EQ(plain.connections, 0u);

    // A null site runs the release steps: the object counts itself out once.
    EXPECT_EQ(cfgsvr::LiveObjects(), live + 1);
    // The live count falls although the test still holds a reference, so the object stays valid to
    // call: Start below answers with the missing host. A second null site must not count it out
    // again.
    ASSERT_EQ(withSite->SetSite(nullptr), S_OK);
    EXPECT_EQ(plain.refs, 1u);
    EXPECT_EQ(cfgsvr::LiveObjects(), live);
    ASSERT_EQ(withSite->SetSite(nullptr), S_OK);
    EXPECT_EQ(cfgsvr::LiveObjects(), live);
    EXPECT_EQ(object->Start(nullptr), ORVCFG_E_NOHOST);
    // The last reference goes only now. The object was counted out long before, so the count must
    // stay at live and not drop to live - 1.
    object->Release();
    EXPECT_EQ(cfgsvr::LiveObjects(), live);
}

TEST(ClassFactory, MakesObjectsAndCountsLocks) {
    cfgsvr::CConfigClassFactory factory;
    IOrvaneConfigOutOfProc *p = nullptr;
    // Any non-null outer object means aggregation, which is refused. The factory passes itself
    // merely because it is an IUnknown at hand.
    EXPECT_EQ(factory.CreateInstance(&factory, IID_IOrvaneConfigOutOfProc, reinterpret_cast<void **>(&p)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void **>(&p)), E_NOINTERFACE);
    // Taken after the two refused calls, so that the comparison covers just the object made next.
    int live = cfgsvr::LiveObjects();
    ASSERT_EQ(factory.CreateInstance(nullptr, IID_IOrvaneConfigOutOfProc, reinterpret_cast<void **>(&p)), S_OK);
    EXPECT_EQ(cfgsvr::LiveObjects(), live + 1);
    // The factory keeps no reference to what it makes, so this single release ends the object.
    p->Release();
    EXPECT_EQ(cfgsvr::LiveObjects(), live);
    long locks = cfgsvr::ModuleLockCount();
    factory.LockServer(TRUE);
    EXPECT_EQ(cfgsvr::ModuleLockCount(), locks + 1);
    // One unlock more than there were locks. From 0 the counter goes 1, 0, 0; from 2 it goes 3, 2,
    // 1.
    factory.LockServer(FALSE);
    factory.LockServer(FALSE);
    EXPECT_EQ(cfgsvr::ModuleLockCount(), locks > 0 ? locks - 1 : 0) << "never below 0";
    // Gives back the lock that the extra unlock took, so later tests find the counter as it was.
    // From 0 nothing was taken, and locking here would leave one too many.
    if (locks > 0) factory.LockServer(TRUE);
}

// ---- registration, through the program and regtool ----

const char kRegistered[] = R"(Windows Registry Editor Version 5.00

[HKEY_CLASSES_ROOT]

[HKEY_CLASSES_ROOT\AppID]

[HKEY_CLASSES_ROOT\AppID\OrvaneConfigSvrOutOfProc.EXE]
"AppID"="{BD0A2C8C-62D5-11D6-AE74-00B0D0A149FA}"

[HKEY_CLASSES_ROOT\AppID\{BD0A2C8C-62D5-11D6-AE74-00B0D0A149FA}]
@="OrvaneConfigSvrOutOfProc"

[HKEY_CLASSES_ROOT\CLSID]

[HKEY_CLASSES_ROOT\CLSID\{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}]
@="OrvaneConfigOutOfProc Class"
"AppID"="{BD0A2C8C-62D5-11D6-AE74-00B0D0A149FA}"

[HKEY_CLASSES_ROOT\CLSID\{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}\LocalServer32]
@="@EXE@"

[HKEY_CLASSES_ROOT\CLSID\{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}\ProgID]
@="OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc.1"

[HKEY_CLASSES_ROOT\CLSID\{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}\Programmable]

[HKEY_CLASSES_ROOT\CLSID\{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}\TypeLib]
@="{BD0A2C8B-62D5-11D6-AE74-00B0D0A149FA}"

[HKEY_CLASSES_ROOT\CLSID\{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}\VersionIndependentProgID]
@="OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc"

[HKEY_CLASSES_ROOT\OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc]
@="OrvaneConfigOutOfProc Class"

[HKEY_CLASSES_ROOT\OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc\CLSID]
@="{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}"

[HKEY_CLASSES_ROOT\OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc\CurVer]
@="OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc.1"

[HKEY_CLASSES_ROOT\OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc.1]
@="OrvaneConfigOutOfProc Class"

[HKEY_CLASSES_ROOT\OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc.1\CLSID]
@="{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}"

[HKEY_CLASSES_ROOT\TypeLib]

[HKEY_CLASSES_ROOT\TypeLib\{BD0A2C8B-62D5-11D6-AE74-00B0D0A149FA}]

[HKEY_CLASSES_ROOT\TypeLib\{BD0A2C8B-62D5-11D6-AE74-00B0D0A149FA}\1.0]
@="OrvaneConfigSvrOutOfProc 1.0 Type Library"

[HKEY_CLASSES_ROOT\TypeLib\{BD0A2C8B-62D5-11D6-AE74-00B0D0A149FA}\1.0\0]

[HKEY_CLASSES_ROOT\TypeLib\{BD0A2C8B-62D5-11D6-AE74-00B0D0A149FA}\1.0\0\win32]
@="@EXE@"

[HKEY_CLASSES_ROOT\TypeLib\{BD0A2C8B-62D5-11D6-AE74-00B0D0A149FA}\1.0\FLAGS]
@="0"

[HKEY_CLASSES_ROOT\TypeLib\{BD0A2C8B-62D5-11D6-AE74-00B0D0A149FA}\1.0\HELPDIR]
@="@DIR@"

)";

// The search goes on behind the inserted text, so a replacement that contains the searched word is
// not replaced again. `from` must not be empty: it would match at every place and the loop would
// never end.
std::string replaceAll(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The test framework builds a new fixture for each test, so every test starts with an empty
// registry and sees only its own entries.
class Registration : public ::testing::Test {
protected:

    // The server registers its real path, so the expected entries have to be built from the
    // resolved path too.
    static std::string exe() { return std::filesystem::canonical(CFGSVR_SERVER).string(); }
    testutil::Result server(std::vector<std::string> args) {
        args.insert(args.begin(), CFGSVR_SERVER);
        return testutil::run(args);
    }
    std::string exportAll() { return testutil::run({REGTOOL, "export", "HKCR"}).out; }
    // The assertion inside ends only this helper. A failed import is reported, but the calling
    // test goes on.
    void importText(const std::string &text) {
        testutil::writeFile(scratch.path("in.reg"), text);
        ASSERT_EQ(testutil::run({REGTOOL, "import", scratch.path("in.reg")}).status, 0);
    }

    testutil::Scratch scratch;  // its own registry
};

TEST_F(Registration, WritesTheEntriesAndRemovesThemAgain) {
    testutil::Result r = server({"-RegServer"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The build's server lies in no installation: registered, with a warning.
    EXPECT_EQ(r.err.rfind("OrvaneConfigSvrOutOfProc: -RegServer: registered, but no script can run: ", 0), 0u)
        << r.err;
    // Two entries take the program's path, the LocalServer32 key and the type library's win32 key;
    // HELPDIR takes the folder.
    std::string expected = replaceAll(kRegistered, "@EXE@", exe());
    expected = replaceAll(expected, "@DIR@", std::filesystem::path(exe()).parent_path().string());
    // The whole export is compared, so an entry too many fails the test just as a missing one
    // does.
    EXPECT_EQ(exportAll(), expected);
    // Registering again gives the same entries.
    ASSERT_EQ(server({"/REGSERVER"}).status, 0);
    EXPECT_EQ(exportAll(), expected);
    r = server({"-unregserver"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The three parent keys stay, since other programs keep entries below them as well. Everything
    // that belongs to this server is gone.
    EXPECT_EQ(exportAll(), "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT]\n\n"
                           "[HKEY_CLASSES_ROOT\\AppID]\n\n[HKEY_CLASSES_ROOT\\CLSID]\n\n"
                           "[HKEY_CLASSES_ROOT\\TypeLib]\n\n");
    // Unregistering what is not there succeeds and changes nothing.
    EXPECT_EQ(server({"/UnregServer"}).status, 0);
}

TEST_F(Registration, KeepsOtherKeysAndReplacesForceRemoveKeys) {
    const std::string clsid = "HKEY_CLASSES_ROOT\\CLSID\\{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}";
    // Four leftovers: an old subkey inside the server's own class key, a class and an application
    // entry of others, and an extra subkey below the server's program name. The first must go and
    // the other three must stay.
    importText("Windows Registry Editor Version 5.00\n\n"
               "[" + clsid + "\\InprocServer32]\n@=\"/stale/lib.so\"\n\n"
               "[HKEY_CLASSES_ROOT\\CLSID\\{00000000-1111-2222-3333-444444444444}]\n@=\"other class\"\n\n"
               "[HKEY_CLASSES_ROOT\\AppID\\other.exe]\n\"AppID\"=\"x\"\n\n"
               "[HKEY_CLASSES_ROOT\\OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc\\Extra]\n@=\"kept\"\n\n");
    ASSERT_EQ(server({"-RegServer"}).status, 0);
    // regtool ends with 1 for a key that is not there. Registering deletes the class key with all
    // below it before writing it again, so the stale library path can't survive beside the new
    // entries.
    EXPECT_EQ(testutil::run({REGTOOL, "query", clsid + "\\InprocServer32"}).status, 1)
        << "the class key is made anew";
    EXPECT_EQ(testutil::run({REGTOOL, "query", clsid + "\\LocalServer32"}).out, exe() + "\n");
    ASSERT_EQ(server({"-UnregServer"}).status, 0);
    std::string left = exportAll();
    // The program name key is still there but has lost its value, its CLSID and its CurVer: it
    // stays only because Extra lies below it. The class key had nothing of others left in it and
    // is gone.
    EXPECT_EQ(left, "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT]\n\n"
                    "[HKEY_CLASSES_ROOT\\AppID]\n\n"
                    "[HKEY_CLASSES_ROOT\\AppID\\other.exe]\n\"AppID\"=\"x\"\n\n"
                    "[HKEY_CLASSES_ROOT\\CLSID]\n\n"
                    "[HKEY_CLASSES_ROOT\\CLSID\\{00000000-1111-2222-3333-444444444444}]\n@=\"other class\"\n\n"
                    "[HKEY_CLASSES_ROOT\\OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc]\n\n"
                    "[HKEY_CLASSES_ROOT\\OrvaneConfigSvrOutOfProc.OrvaneConfigOutOfProc\\Extra]\n@=\"kept\"\n\n"
                    "[HKEY_CLASSES_ROOT\\TypeLib]\n\n");
}

// Unregistering removes our version of the type library only: another
// version registered beside it stays, and so does the library's key.
TEST_F(Registration, UnregisteringKeepsAnotherTypeLibraryVersion) {
    const std::string lib = "HKEY_CLASSES_ROOT\\TypeLib\\{BD0A2C8B-62D5-11D6-AE74-00B0D0A149FA}";
    // The same text is imported and later expected, so the other version must come through
    // registering and unregistering without a change.
    const std::string other = "[" + lib + "\\2.0]\n@=\"a later release's library\"\n\n"
                              "[" + lib + "\\2.0\\0]\n\n"
                              "[" + lib + "\\2.0\\0\\win32]\n@=\"/opt/later/OrvaneConfigSvrOutOfProc\"\n\n";
    importText("Windows Registry Editor Version 5.00\n\n" + other);
    ASSERT_EQ(server({"-RegServer"}).status, 0);
    // Makes sure that 1.0 really was written beside 2.0; otherwise its absence after unregistering
    // would prove nothing.
    EXPECT_EQ(testutil::run({REGTOOL, "query", lib + "\\1.0"}).out, "OrvaneConfigSvrOutOfProc 1.0 Type Library\n");
    testutil::Result r = server({"-UnregServer"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The library's key stays because 2.0 is below it. Without another version it goes as well, as
    // the plain register and unregister test expects.
    EXPECT_EQ(testutil::run({REGTOOL, "export", lib}).out,
              "Windows Registry Editor Version 5.00\n\n[" + lib + "]\n\n" + other);
    EXPECT_EQ(exportAll(), "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT]\n\n"
                           "[HKEY_CLASSES_ROOT\\AppID]\n\n[HKEY_CLASSES_ROOT\\CLSID]\n\n"
                           "[HKEY_CLASSES_ROOT\\TypeLib]\n\n[" + lib + "]\n\n" + other);
}

TEST_F(Registration, OtherArgumentsAreIgnoredAndABrokenRegistryFails) {
    // Tokens that are no switch: the program serves, and without a client
    // it says so and ends.
    testutil::Result r = server({"-Embedding", "RegServer", "-x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "OrvaneConfigSvrOutOfProc: not started by COM activation; register it with -RegServer "
                     "and let a client such as cfgsh start it\n");
    // Even the AppID, CLSID and TypeLib parents are missing, which a run with -RegServer would
    // have left behind.
    EXPECT_EQ(exportAll(), "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT]\n\n") << "nothing was written";
    // A registry file that is no registry is refused, not replaced, and the
    // message says what is wrong with which file.
    std::string bad = scratch.path("bad.db");
    const std::string text = "not a database, not at all, really not";
    testutil::writeFile(bad, text);
    ::setenv("ORVANE_REGISTRY", bad.c_str(), 1);
    // Both switches open the registry at the same first key, so both must stop there and differ
    // only in the switch named in the message.
    for (const char *which : {"-RegServer", "-UnregServer"}) {
        r = server({which});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("OrvaneConfigSvrOutOfProc: ") + which +
                             " failed at HKEY_CLASSES_ROOT\\AppID: 0x80040150 (" + bad + ": not a registry database)\n");
    }
    // Checked after both runs: neither may have emptied or rewritten a file it could not read.
    EXPECT_EQ(testutil::readFile(bad), text);
}

TEST(Program, AnswersHelpAndVersion) {
    testutil::Result r = testutil::run({CFGSVR_SERVER, "--version"});
    EXPECT_EQ(r.status, 0);
    // rfind from position 0 can match only at the very start, so this tests the beginning of the
    // text. The version after it is left open and may change.
    EXPECT_EQ(r.out.rfind("OrvaneConfigSvrOutOfProc (Orvane host tools) ", 0), 0u) << r.out;
    r = testutil::run({CFGSVR_SERVER, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: OrvaneConfigSvrOutOfProc [-RegServer | -UnregServer]\n", 0), 0u) << r.out;
}

}  // namespace
