// Script server: the object's methods (config_object.h). Each method runs on
// the main thread, marked busy for the client watch; results are the
// server's codes, never exceptions.
#include "config_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "lifetime.h"
#include "process_host.h"
#include "start_args.h"

namespace cfgsvr {

namespace {

// Enumerates the object's one connection point.
class CEnumPoints final : public IEnumConnectionPoints {
public:
    // The point passes AddRef on to its owner, so an enumerator keeps the whole server object
    // alive until its own last Release.
    CEnumPoints(IConnectionPoint *point, ULONG position) : point_(point), position_(position) {
        point_->AddRef();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumConnectionPoints) {
            *ppv = static_cast<IEnumConnectionPoints *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint **points, ULONG *fetched) override {
        // The fetched count may be left out only when exactly one element is asked for, since S_OK
        // or S_FALSE then already tells whether it was delivered.
        if (!points || (count != 1 && !fetched)) return E_POINTER;
        ULONG got = 0;
        // position_ is 0 before the single point and 1 after it. Next(3) on a fresh enumerator
        // delivers one pointer, sets fetched to 1 and returns S_FALSE; a second call delivers
        // none.
        if (count > 0 && position_ == 0) {
            points[0] = point_;
            point_->AddRef();
            position_ = 1;
            got = 1;
        }
        if (fetched) *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        if (count == 0) return S_OK;
        // Skip(1) from the start returns S_OK. Skip(2) returns S_FALSE because only one element
        // exists, but it still moves to the end.
        bool had = position_ == 0;
        position_ = 1;
        return had && count == 1 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints **copy) override {
        // The copy starts at the same position and takes its own reference to the point through
        // the constructor.
        if (!copy) return E_POINTER;
        *copy = new (std::nothrow) CEnumPoints(point_, position_);
        return *copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    // Private, so that the object can end only through Release.
    ~CEnumPoints() { point_->Release(); }
    IConnectionPoint *point_;
    ULONG position_;
    std::atomic<ULONG> refs_{1};
};

bool isFolder(const char *path) {
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // examined does not.
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives an empty string when the folder cannot be determined; Create then falls back to the text
// it was given.
std::string currentFolder() {
    std::vector<char> buffer(PATH_MAX);
    return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

// Our shell keeps the status of its start-up arguments in stream 3 ("0"
// when every -f and -e ran); whether they all ran.
constexpr int kStartStatusStream = 3;
bool startArgumentsRan(TCF_Shell *shell) {
    char status[16] = "";
    return TCF_getOutput(shell, kStartStatusStream, status, sizeof status) <= 0 || std::strcmp(status, "0") == 0;
}

}  // namespace

// ---- connection point ----

CEventsPoint::~CEventsPoint() { UnadviseAll(); }

HRESULT CEventsPoint::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint *>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The point is a member of its owner and has no count of its own: a client holding only the point
// holds the whole object.
ULONG CEventsPoint::AddRef() { return owner_.AddRef(); }

ULONG CEventsPoint::Release() { return owner_.Release(); }

HRESULT CEventsPoint::GetConnectionInterface(IID *pIID) {
    if (!pIID) return E_POINTER;
    *pIID = DIID__IOrvaneConfigOutOfProcEvents;
    return S_OK;
}

HRESULT CEventsPoint::GetConnectionPointContainer(IConnectionPointContainer **ppCPC) {
    if (!ppCPC) return E_POINTER;
    *ppCPC = static_cast<IConnectionPointContainer *>(&owner_);
    owner_.AddRef();
    return S_OK;
}

// A sink must speak the event interface (or be a dispatch sink); the point
// keeps a reference to it until Unadvise.
HRESULT CEventsPoint::Advise(IUnknown *pUnkSink, DWORD *pdwCookie) {
    if (!pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    if (!pUnkSink) return E_POINTER;
    IUnknown *sink = nullptr;
    // The QueryInterface that succeeds already adds the reference kept in sinks_, so no further
    // AddRef follows; Unadvise or UnadviseAll gives it back.
    if (FAILED(pUnkSink->QueryInterface(DIID__IOrvaneConfigOutOfProcEvents, reinterpret_cast<void **>(&sink))) &&
        FAILED(pUnkSink->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&sink))))
        return CONNECT_E_CANNOTCONNECT;
    if (!sink) return CONNECT_E_CANNOTCONNECT;
    DWORD cookie = nextCookie_++;
    sinks_[cookie] = sink;
    *pdwCookie = cookie;
    return S_OK;
}

HRESULT CEventsPoint::Unadvise(DWORD dwCookie) {
    auto it = sinks_.find(dwCookie);
    if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
    IUnknown *sink = it->second;
    // The entry goes before the sink is released, so a sink that calls back from its Release finds
    // the map already consistent.
    sinks_.erase(it);
    sink->Release();
    return S_OK;
}

HRESULT CEventsPoint::EnumConnections(IEnumConnections **ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return E_NOTIMPL;  // allowed for a connection point: there are no events to see anyway
}

void CEventsPoint::UnadviseAll() {
    // Swapping into a local map empties sinks_ first; a sink calling Unadvise while it is released
    // gets CONNECT_E_NOCONNECTION and cannot disturb this loop.
    std::map<DWORD, IUnknown *> sinks;
    sinks.swap(sinks_);
    for (auto &entry : sinks) entry.second->Release();
}

// ---- the object ----

COrvaneConfigOutOfProc::COrvaneConfigOutOfProc() : events_(*this) {
    // Two separate counts are taken here. CountObjectOut balances the first, once, as recorded by
    // counted_; ModuleUnlock balances the second, at the very end of the final release.
    CountObjectIn();
    ModuleLock();
}

namespace {

// What is left to do after the final release: the release steps, then the
// module unlock that lets the monitor count down.
struct FinalRelease {
    TCF_Shell *shell;
    bool counted;
};

// Works only from the copied task, because the object is already destroyed when this runs. The
// shell is stopped before CountObjectOut, and the inner block ends the busy scope before the
// module is unlocked.
void finishRelease(void *arg) {
    auto *task = static_cast<FinalRelease *>(arg);
    {
        BusyScope busy;
        if (task->shell) TCF_stop(task->shell);
        if (task->counted) CountObjectOut();
    }
    delete task;
    ModuleUnlock();
}

}  // namespace

// The client's release returns at once; stopping the shell and ending the
// virtual machine (which waits for the script's own threads) follow on the
// main loop.
COrvaneConfigOutOfProc::~COrvaneConfigOutOfProc() {
    events_.UnadviseAll();
    if (site_) site_->Release();
    // Copies the shell handle and the counted flag out of the object. If SetSite(null) has already
    // run the release steps, they are null and false and only the unlock is left to do.
    auto *task = new (std::nothrow) FinalRelease{shell_, counted_};
    if (task) {
        DeferToMainLoop(finishRelease, task);
        return;
    }
    {
        // Without memory for the task, the same steps run here in the same order, and the client's
        // release waits for them.
        BusyScope busy;
        ReleaseSteps();
    }
    ModuleUnlock();
}

HRESULT COrvaneConfigOutOfProc::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    // IUnknown is answered with the same base pointer each time, as COM compares these pointers to
    // tell whether two interfaces belong to one object.
    if (riid == IID_IUnknown || riid == IID_IOrvaneConfigOutOfProc) {
        *ppv = static_cast<IOrvaneConfigOutOfProc *>(this);
    } else if (riid == IID_IConnectionPointContainer) {
        *ppv = static_cast<IConnectionPointContainer *>(this);
    } else if (riid == IID_IObjectWithSite) {
        *ppv = static_cast<IObjectWithSite *>(this);
    } else if (riid == IID_IExternalConnection) {
        *ppv = static_cast<IExternalConnection *>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG COrvaneConfigOutOfProc::AddRef() { return ++refs_; }

ULONG COrvaneConfigOutOfProc::Release() {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Can run more than once: shell_ and counted_ are cleared as they are used, so a repeated call
// does nothing.
void COrvaneConfigOutOfProc::ReleaseSteps() {
    if (shell_) {
        TCF_stop(shell_);
        shell_ = nullptr;
    }
    if (counted_) {
        counted_ = false;
        CountObjectOut();
    }
}

HRESULT COrvaneConfigOutOfProc::Create(BSTR bstrCurrentDir) {
    BusyScope busy;
    if (!bstrCurrentDir) return ORVCFG_E_CREATE;
    if (!counted_ || LiveObjects() != 1) return S_OK;
    // A folder that is not there changes nothing.
    if (!isFolder(bstrCurrentDir)) return ORVCFG_E_CREATE;
    int before = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (::chdir(bstrCurrentDir) != 0) {
        if (before >= 0) ::close(before);
        return ORVCFG_E_CREATE;
    }
    // A folder whose real path is longer than PATH_MAX cannot be told as a
    // path, and a virtual machine made there aborts the process: refused, and
    // the process goes back where it was.
    std::string folder = currentFolder();
    if (folder.empty()) {
        if (before >= 0) (void)!::fchdir(before);
        if (before >= 0) ::close(before);
        return ORVCFG_E_CREATE;
    }
    if (before >= 0) ::close(before);
    workingDir_ = folder;
    if (EnsureHost()) return S_OK;
    // The client shares this process's standard error: it reads why there.
    std::string problem = HostProblem();
    if (!problem.empty()) std::fprintf(stderr, "OrvaneConfigSvrOutOfProc: Create: %s\n", problem.c_str());
    return ORVCFG_E_CREATE;
}

HRESULT COrvaneConfigOutOfProc::Start(BSTR bstrArgs) {
    BusyScope busy;
    TCF_Host *host = CurrentHost();
    if (!host) return ORVCFG_E_NOHOST;
    if (shell_) return ORVCFG_E_STARTED;
    std::vector<std::string> args;
    if (!SplitStartArgs(bstrArgs, args)) return ORVCFG_E_START;
    std::vector<const char *> argv;
    for (const std::string &arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    shell_ = TCF_start(host, static_cast<int>(args.size()), argv.data(), nullptr);
    if (!shell_) return ORVCFG_E_START;
    // A start-up file or statement (-f, -e) that failed fails the start; the
    // shell stays, so that its error reports can be read, until Stop.
    return startArgumentsRan(shell_) ? S_OK : ORVCFG_E_START;
}

HRESULT COrvaneConfigOutOfProc::Process(BSTR bstrScriptCommand) {
    BusyScope busy;
    if (!CurrentHost() || !shell_) return ORVCFG_E_NOHOST;
    // The current folder is the object's working folder for the call only.
    int saved = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!workingDir_.empty()) (void)!::chdir(workingDir_.c_str());
    // A null command runs as an empty line. The status becomes a server code, for example 3
    // becomes ORVCFG_E_STATUS3.
    int status = TCF_process(shell_, bstrScriptCommand ? bstrScriptCommand : "");
    if (saved >= 0) {
        (void)!::fchdir(saved);
        ::close(saved);
    }
    return ProcessResult(status);
}

HRESULT COrvaneConfigOutOfProc::GetOutput(short nStream, BSTR *pbstrOutput) {
    BusyScope busy;
    if (!CurrentHost() || !shell_) return ORVCFG_E_NOHOST;
    // The shell has further streams, such as 3 for the status of the start arguments, but clients
    // may read only 1 and 2.
    if (nStream != 1 && nStream != 2) return ORVCFG_E_STREAM;
    if (!pbstrOutput) return E_POINTER;
    *pbstrOutput = nullptr;
    std::string text;
    try {
        char buffer[kOutputBuffer];
        int length;
        do {
            length = TCF_getOutput(shell_, nStream, buffer, kOutputBuffer);
            // The returned length can exceed what the buffer holds when the shell ignores the
            // limit, so the bytes present are counted instead. Such a length also makes the loop
            // ask again.
            text.append(buffer, ::strnlen(buffer, kOutputBuffer - 1));
        } while (length >= kOutputBuffer);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    *pbstrOutput = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // No pending output still gives an allocated empty text, so a null here means that the
    // allocation failed.
    return *pbstrOutput ? S_OK : E_OUTOFMEMORY;
}

HRESULT COrvaneConfigOutOfProc::Stop() {
    BusyScope busy;
    if (!CurrentHost() || !shell_) return ORVCFG_E_NOHOST;
    TCF_stop(shell_);
    // Start refuses while shell_ is set; clearing it lets the client start a new shell on the same
    // object.
    shell_ = nullptr;
    return S_OK;
}

HRESULT COrvaneConfigOutOfProc::EnumConnectionPoints(IEnumConnectionPoints **ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumPoints(&events_, 0);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

HRESULT COrvaneConfigOutOfProc::FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP) {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != DIID__IOrvaneConfigOutOfProcEvents) return CONNECT_E_NOCONNECTION;
    *ppCP = &events_;
    events_.AddRef();
    return S_OK;
}

HRESULT COrvaneConfigOutOfProc::SetSite(IUnknown *pUnkSite) {
    // The new site is referenced before the old one is released, so passing the same site again
    // cannot destroy it in between.
    if (pUnkSite) pUnkSite->AddRef();
    IUnknown *old = site_;
    site_ = pUnkSite;
    if (old) old->Release();
    // Taking the site away also ends the object's work: the shell is stopped and the object is no
    // longer counted, though clients may still hold references to it.
    if (!pUnkSite) {
        BusyScope busy;
        ReleaseSteps();
    }
    return S_OK;
}

HRESULT COrvaneConfigOutOfProc::GetSite(REFIID riid, void **ppvSite) {
    if (!ppvSite) return E_POINTER;
    *ppvSite = nullptr;
    if (!site_) return E_FAIL;
    // The site's own QueryInterface adds the reference that the caller must release.
    return site_->QueryInterface(riid, ppvSite);
}

// Passes the notice on to a site that offers IExternalConnection and keeps no count here; the
// result is 0 whatever the site answers.
DWORD COrvaneConfigOutOfProc::AddConnection(DWORD extconn, DWORD reserved) {
    IExternalConnection *external = nullptr;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IExternalConnection, reinterpret_cast<void **>(&external))) &&
        external) {
        external->AddConnection(extconn, reserved);
        external->Release();
    }
    return S_OK;
}

// Mirrors AddConnection: the interface is fetched from the site for this one call and released
// right after it.
DWORD COrvaneConfigOutOfProc::ReleaseConnection(DWORD extconn, DWORD reserved, BOOL fLastReleaseCloses) {
    IExternalConnection *external = nullptr;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IExternalConnection, reinterpret_cast<void **>(&external))) &&
        external) {
        external->ReleaseConnection(extconn, reserved, fLastReleaseCloses);
        external->Release();
    }
    return S_OK;
}

}  // namespace cfgsvr
