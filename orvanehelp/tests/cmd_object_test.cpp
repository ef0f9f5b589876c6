// Help registration control tests: the command object — its interfaces, the
// task object it holds, the empty-wrapper failure — and the class factory
// and unload test of the built library, which must write nothing at run time.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "OrvaneHelpCmdObject.h"
#include "ide_wrappers.h"
#include "main_cmd_object.h"
#include "support.h"

using orvanehelp::CMainCmdObject;
using orvanehelp::TLComWrapperError;
using orvanehelp::TLDebugControlWindow;
using orvanehelp::TLDspTask;

namespace {

const HRESULT kInvalidWrapper = static_cast<HRESULT>(0x80040200u);

// Reference counting shared by the IDE stand-ins; they are on the stack and
// never deleted through Release.
template <class I> class Counted : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (riid == IID_IUnknown || (answers_ && riid == iid_)) {
            *ppv = static_cast<I *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    ULONG refs = 1;

protected:
    Counted(const IID &iid, bool answers) : iid_(iid), answers_(answers) {}

private:
    IID iid_;
    bool answers_;
};

struct FakeData : Counted<IUnknown> {
    FakeData() : Counted(IID_IUnknown, false) {}
};

struct FakeWindow : Counted<ITrellonDebugControlWindow> {
    FakeWindow() : Counted(IID_ITrellonDebugControlWindow, true) {}
    HRESULT STDMETHODCALLTYPE GetDataObject(IUnknown **out) override {
        ++asked;
        data.AddRef();
        *out = &data;
        return S_OK;
    }
    FakeData data;
    int asked = 0;
};

// A task object; `answers` says whether it has the IDE task interface,
// `window` whether it has a debug control window.
struct FakeTask : Counted<ITrellonTask> {
    explicit FakeTask(bool answers = true, bool hasWindow = true)
        : Counted(IID_ITrellonTask, answers), hasWindow(hasWindow) {}
    HRESULT STDMETHODCALLTYPE GetDebugControlWindow(ITrellonDebugControlWindow **out) override {
        *out = nullptr;
        if (!hasWindow) return E_FAIL;
        window.AddRef();
        *out = &window;
        return S_OK;
    }
    bool hasWindow;
    FakeWindow window;
};

TEST(Wrappers, EmptyWrapperFailsWithItsName) {
    struct {
        const char *what;
        std::function<void()> call;
        const char *text;
    } cases[] = {
        {"task", [] { TLDspTask().GetDebugControlWindow(); },
         "TLDspTask: COM wrapper object is not valid\r\n"},
        {"window", [] { TLDebugControlWindow().GetDataObject(); },
         "TLDebugControlWindow: COM wrapper object is not valid\r\n"},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const TLComWrapperError &e) {
            EXPECT_EQ(e.Text(), c.text);
            EXPECT_EQ(e.Status(), kInvalidWrapper);
        }
    }
    FakeTask noInterface(false);
    EXPECT_FALSE(TLDspTask::FromObject(&noInterface).IsValid());
    EXPECT_FALSE(TLDspTask::FromObject(nullptr).IsValid());
    EXPECT_EQ(noInterface.refs, 1u);
}

TEST(CommandObject, Interfaces) {
    CMainCmdObject *object = new CMainCmdObject();
    void *tool = nullptr, *cmd = nullptr, *unknown = nullptr, *other = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_ITrellonCommandTool, &tool), S_OK);
    EXPECT_EQ(object->QueryInterface(IID_ITrellonCommandObject, &cmd), S_OK);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(object->QueryInterface(IID_ITrellonTask, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(unknown, tool);  // one identity
    static_cast<IUnknown *>(unknown)->Release();
    static_cast<ITrellonCommandObject *>(cmd)->Release();
    static_cast<ITrellonCommandTool *>(tool)->Release();
    EXPECT_EQ(object->Release(), 0u);
}

// The object asks the task for its window and the window for its data
// object, hands out its own interface, and releases what it borrowed.
TEST(CommandObject, HandsOutItsInterfaceThroughTheTask) {
    FakeTask task;
    CMainCmdObject *object = new CMainCmdObject();
    ASSERT_EQ(object->SetTask(&task), S_OK);
    EXPECT_EQ(task.refs, 3u);  // the task object and its task interface

    IID iid = GUID_NULL;
    IUnknown *itf = nullptr;
    ASSERT_EQ(object->GetObjectInterface(&iid, &itf), S_OK);
    EXPECT_EQ(iid, IID_ITrellonCommandTool);
    EXPECT_EQ(itf, static_cast<ITrellonCommandTool *>(object));
    EXPECT_EQ(task.window.asked, 1);
    EXPECT_EQ(task.window.refs, 1u);
    EXPECT_EQ(task.window.data.refs, 1u);
    itf->Release();
    EXPECT_EQ(object->GetObjectInterface(nullptr, &itf), E_POINTER);

    FakeTask next;
    ASSERT_EQ(object->SetTask(&next), S_OK);
    EXPECT_EQ(task.refs, 1u);  // the earlier task is released
    ASSERT_EQ(object->SetTask(&next), S_OK);
    EXPECT_EQ(next.refs, 3u);  // handing the same task again keeps it once
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(next.refs, 1u);  // released with the object
}

TEST(CommandObject, EmptyWrapperFailsTheCall) {
    struct {
        const char *what;
        bool give, answers, hasWindow, takeAway;
    } cases[] = {
        {"no task", false, true, true, false},
        {"task without the task interface", true, false, true, false},
        {"task without a window", true, true, false, false},
        {"task taken away", true, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeTask task(c.answers, c.hasWindow);
        CMainCmdObject *object = new CMainCmdObject();
        if (c.give) object->SetTask(&task);
        if (c.takeAway) object->SetTask(nullptr);
        IID iid = GUID_NULL;
        IUnknown *itf = reinterpret_cast<IUnknown *>(&iid);
        EXPECT_EQ(object->GetObjectInterface(&iid, &itf), kInvalidWrapper);
        EXPECT_EQ(itf, nullptr);
        EXPECT_EQ(iid, GUID_NULL);
        EXPECT_EQ(object->Release(), 0u);
        EXPECT_EQ(task.refs, 1u);
    }
}

// The built library: its class object, its unload test, and no trace of
// itself in the registry or the file system at run time.
TEST(Library, ClassObjectAndUnloadTest) {
    testutil::Scratch scratch;
    void *lib = dlopen(ORVANEHELP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto getClassObject =
        reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(lib, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(lib, "DllCanUnloadNow"));
    ASSERT_TRUE(getClassObject && canUnloadNow);

    void *factory = reinterpret_cast<void *>(1);
    EXPECT_EQ(getClassObject(IID_ITrellonTask, IID_IClassFactory, &factory),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(getClassObject(CLSID_MainCmdObject, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(getClassObject(CLSID_MainCmdObject, IID_ITrellonTask, &factory), E_NOINTERFACE);
    ASSERT_EQ(getClassObject(CLSID_MainCmdObject, IID_IClassFactory, &factory), S_OK);
    auto *cf = static_cast<IClassFactory *>(factory);

    EXPECT_EQ(canUnloadNow(), S_OK);
    void *object = nullptr;
    FakeData outer;
    EXPECT_EQ(cf->CreateInstance(&outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(cf->CreateInstance(nullptr, IID_ITrellonTask, &object), E_NOINTERFACE);
    EXPECT_EQ(canUnloadNow(), S_OK);
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_ITrellonCommandTool, &object), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);

    auto *tool = static_cast<ITrellonCommandTool *>(object);
    FakeTask task;
    EXPECT_EQ(tool->SetTask(&task), S_OK);
    void *cmd = nullptr;
    ASSERT_EQ(tool->QueryInterface(IID_ITrellonCommandObject, &cmd), S_OK);
    IID iid = GUID_NULL;
    IUnknown *itf = nullptr;
    EXPECT_EQ(static_cast<ITrellonCommandObject *>(cmd)->GetObjectInterface(&iid, &itf), S_OK);
    itf->Release();
    static_cast<ITrellonCommandObject *>(cmd)->Release();
    EXPECT_EQ(tool->Release(), 0u);
    EXPECT_EQ(task.refs, 1u);
    EXPECT_EQ(canUnloadNow(), S_OK);

    EXPECT_EQ(cf->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(cf->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_OK);
    cf->Release();
    dlclose(lib);

    // Nothing written: not even the registry file was made.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.dir()));
}

}  // namespace
