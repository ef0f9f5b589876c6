// Fuzzing target fuzz_frames: the bytes are what a client sends a local
// server over its socket: frames (length, kind, body) of activations,
// interface queries, calls through the stubs and releases. The target serves
// them with the platform's own server loop (GetMessageA) on an object that
// offers the tests' interfaces and the script server's, one fresh connection
// per input. Promises: every well-formed request up to the first malformed
// or unknown frame gets exactly one answer of its kind, in order, and
// nothing after it; the connection then ends; every object made for the
// client is released by then; no memory is kept (the sanitizers see the
// texts the stubs hand over).
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OrvaneConfigSvrOutOfProc.h"
#include "comimpl.h"
#include "orvtestitf.h"
#include "support.h"
#include "wire.h"

namespace {

namespace wire = orvcom::wire;

// Messages of the target's own: the reader saw the connection end (so the
// serving loop wakes to notice), and the mark behind which the queue is
// empty again.
constexpr UINT kConnectionEnded = WM_USER + 1;
constexpr UINT kQueueMark = WM_USER + 2;

std::atomic<int> gLive{0};   // objects made for the client and not yet released
volatile size_t gTextBytes = 0;   // texts are measured, so a bad pointer shows under the sanitizers

void touch(BSTR text) {
    if (text) gTextBytes = gTextBytes + std::strlen(text);
}

// Offers every interface the frames may name; does nothing that lasts or
// waits (no sleeping, no exiting, no frames of its own).
class FuzzObject final : public ITestEcho, public ITestOther, public IOrvaneConfigOutOfProc {
public:
    FuzzObject() { ++gLive; }
    ~FuzzObject() {
        if (--gLive == 0) PostQuitMessage(0);   // as a server whose lock count falls to 0
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_ITestEcho) *ppv = static_cast<ITestEcho *>(this);
        else if (riid == IID_ITestOther) *ppv = static_cast<ITestOther *>(this);
        else if (riid == IID_IOrvaneConfigOutOfProc) *ppv = static_cast<IOrvaneConfigOutOfProc *>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Echo(BSTR in, BSTR *out) override {
        touch(in);
        if (!out) return E_POINTER;
        *out = in ? SysAllocStringLen(in, SysStringLen(in)) : nullptr;
        return in ? S_OK : S_FALSE;
    }
    // Any arguments: unsigned sums do not overflow, and the double is only
    // compared (converting a NaN or a huge one would be undefined; d == d is
    // false for a NaN).
    HRESULT STDMETHODCALLTYPE Add(short a, int b, DWORD c, double d, int *sum) override {
        if (sum) *sum = static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b) + c + (d == d ? 1u : 0u));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Fail(int hr) override { return hr; }
    HRESULT STDMETHODCALLTYPE Pid(int *pid) override {
        if (pid) *pid = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Sleep(int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Exit(int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Throw() override { throw std::runtime_error("thrown on purpose"); }
    HRESULT STDMETHODCALLTYPE Fill(BSTR *out) override {
        if (!out) return E_POINTER;
        *out = SysAllocString("set");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Garble() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Name(BSTR *out) override { return Fill(out); }

    HRESULT STDMETHODCALLTYPE Create(BSTR folder) override {
        touch(folder);
        return folder ? S_OK : ORVCFG_E_CREATE;
    }
    HRESULT STDMETHODCALLTYPE GetOutput(short stream, BSTR *out) override {
        if (stream != 1 && stream != 2) return ORVCFG_E_STREAM;
        if (!out) return E_POINTER;
        *out = SysAllocString(stream == 1 ? "printed\n" : "");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Process(BSTR command) override {
        touch(command);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Start(BSTR args) override {
        touch(args);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }

private:
    std::atomic<ULONG> refs_{1};
};

orvcom::ClassFactory<FuzzObject> gFactory;

// The answer each request kind gets; 0 for a kind the server does not take.
uint8_t answerOf(uint8_t kind) {
    switch (kind) {
    case wire::kActivate: return wire::kActivated;
    case wire::kQuery: return wire::kQueried;
    case wire::kCall: return wire::kReturn;
    case wire::kRelease: return wire::kReleased;
    default: return 0;
    }
}

// The answers the bytes must get: one per whole, well-formed request frame
// before the first that is not.
std::vector<uint8_t> expectedAnswers(const std::string &bytes) {
    std::vector<uint8_t> answers;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        uint32_t length;
        std::memcpy(&length, bytes.data() + at, 4);
        if (length == 0 || length > wire::kMaxFrame || length > bytes.size() - at - 4) break;
        uint8_t answer = answerOf(static_cast<uint8_t>(bytes[at + 4]));
        if (!answer) break;
        answers.push_back(answer);
        at += 4 + length;
    }
    return answers;
}

// Reads the answers from the client's end until the server closes its end.
std::vector<std::pair<uint8_t, std::string>> readAnswers(int fd) {
    std::vector<std::pair<uint8_t, std::string>> answers;
    for (;;) {
        uint8_t kind = 0;
        std::string body;
        wire::Io io = wire::recvFrame(fd, kind, body, wire::kFrameRestTimeoutMs);
        if (io == wire::Io::Closed) return answers;
        if (io != wire::Io::Ok) fuzz::violated("the server's answer is no frame");
        answers.emplace_back(kind, std::move(body));
    }
}

void checkAnswer(uint8_t kind, const std::string &body) {
    bool fits = kind == wire::kReleased ? body.empty() : kind == wire::kReturn ? body.size() >= 4 : body.size() == 4;
    if (!fits) fuzz::violated("an answer of kind " + std::to_string(kind) + " has " + std::to_string(body.size()) + " bytes");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::keepReportsVisible();
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) fuzz::violated("COM does not start");
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_TestLocal, &gFactory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie)))
        fuzz::violated("the class object is not registered");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) fuzz::violated("no socket pair");
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    std::vector<std::pair<uint8_t, std::string>> answers;
    const DWORD serving = GetCurrentThreadId();
    std::thread reader([&] {
        answers = readAnswers(ends[0]);
        PostThreadMessageA(serving, kConnectionEnded, 0, 0);
    });
    std::thread writer([&] {
        for (size_t done = 0; done < bytes.size();) {
            ssize_t n = send(ends[0], bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) break;   // the server closed its end
            done += size_t(n);
        }
        shutdown(ends[0], SHUT_WR);
    });

    orvcom::impl::adoptConnection(ends[1]);
    MSG msg;
    while (orvcom::impl::servedConnection() >= 0) GetMessageA(&msg, nullptr, 0, 0);
    writer.join();
    reader.join();
    close(ends[0]);
    // Whatever is still queued (a quit the object posted, the reader's wake)
    // goes, so that the next input starts with an empty queue.
    PostThreadMessageA(serving, kQueueMark, 0, 0);
    do GetMessageA(&msg, nullptr, 0, 0);
    while (msg.message != kQueueMark);

    if (gLive != 0) fuzz::violated(std::to_string(gLive) + " objects outlive the connection");
    std::vector<uint8_t> expected = expectedAnswers(bytes);
    if (answers.size() != expected.size())
        fuzz::violated(std::to_string(answers.size()) + " answers to " + std::to_string(expected.size()) + " requests");
    for (size_t i = 0; i < answers.size(); ++i) {
        if (answers[i].first != expected[i]) fuzz::violated("answer " + std::to_string(i) + " is of the wrong kind");
        checkAnswer(answers[i].first, answers[i].second);
    }
    fuzz::note(std::to_string(answers.size()) + " requests answered");
    return 0;
}
