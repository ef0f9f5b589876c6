// Quarn, the run (run.h): the script shell host over the installation's
// tools folder, one shell running the script, its streams drained, and a
// watchdog for a script stuck past its time limit.
#include "run.h"

#include "class_archive.h"
#include "orvlayout.h"
#include "tcf.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace quarn {

namespace {

namespace fs = std::filesystem;

constexpr const char kInitScript[] = "quarnini.tcf";
constexpr const char kShelfJava[] = "/" ORV_LAYOUT_TOOLS_SHELF_JAVA;  // js.jar, config.jar
constexpr int kOutputChunk = 64 * 1024;                                 // bytes asked for per getOutput

// The shell's streams (config.Shell).
constexpr int kScriptStream = 1;
constexpr int kReportStream = 2;
constexpr int kStartStatusStream = 3;
constexpr int kExitCodeStream = 4;

const char *const kJars[] = {"js.jar", "config.jar", nullptr};

// Scripts run in Rhino's interpreter, one huge method that the optimising
// compiler takes long to compile (on one core, in the script's own time);
// the first tier alone pays from the first statement: 100k statements ran
// in 1.7 s instead of 3.6 s on one core, 1.6 s instead of 2.2 s on many.
const char kFirstTierOnly[] = "-XX:TieredStopAtLevel=1";
// Rhino compiles a script whole, and its syntax tree takes about 30 times
// the script: converting a 50 MB application (a 105 MB script) needs a 3 GB
// heap, which the machine's default share of a quarter of the memory does
// not give below 12 GB (with 2 GB it stops at line 1 for lack of memory).
// The heap only grows to what a script needs.
const char kHeapShare[] = "-XX:MaxRAMPercentage=50";

void complain(const std::string &message) { std::fprintf(stderr, "quarn: %s\n", message.c_str()); }

bool hasInitScript(const std::string &folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(fs::path(folder) / kInitScript, ec);
}

// Hands a stream's pending text to `out`; the number of bytes handed.
size_t drain(TCF_Shell *shell, int stream, FILE *out) {
    static char buffer[kOutputChunk];
    size_t total = 0;
    for (;;) {
        int length = TCF_getOutput(shell, stream, buffer, sizeof buffer);
        if (length <= 0) break;
        size_t bytes = std::min(static_cast<size_t>(length), sizeof buffer - 1);
        std::fwrite(buffer, 1, bytes, out);
        total += bytes;
    }
    std::fflush(out);
    return total;
}

// A state stream of the shell (3, 4) as text.
std::string stateOf(TCF_Shell *shell, int stream) {
    char buffer[64];
    TCF_getOutput(shell, stream, buffer, sizeof buffer);
    return buffer;
}

// Ends the process when the script has not stopped `seconds` after it
// began; cancelled when the run is over.
class Watchdog {
public:
    Watchdog(double seconds, std::string script) : script_(std::move(script)) {
        if (seconds <= 0) return;
        limit_ = seconds;
        thread_ = std::thread([this] { watch(); });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        auto wait = std::chrono::duration<double>(limit_ + kGraceSeconds);
        if (wake_.wait_for(lock, wait, [this] { return over_; })) return;
        std::fflush(stdout);
        std::fprintf(stderr,
                     "quarn: %s did not stop %d s after its time limit of %g s; quarn ends it "
                     "(nothing more is written)\n",
                     script_.c_str(), kGraceSeconds, limit_);
        std::fflush(stderr);
        _exit(kStopped);
    }

    std::string script_;
    double limit_ = 0;
    bool over_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

// The exit status of a finished shell, after its output was handed on.
int verdict(TCF_Shell *shell, size_t reported) {
    std::string started = stateOf(shell, kStartStatusStream);
    if (started != "0") return kScriptFailed;   // quarnini.tcf or the script did not run through
    if (reported > 0) return kScriptFailed;     // the script reported errors
    std::string code = stateOf(shell, kExitCodeStream);
    if (code.empty()) return kSucceeded;
    int value = std::atoi(code.c_str());
    return value == 0 ? kSucceeded : (value & 0xff) != 0 ? (value & 0xff) : kScriptFailed;
}

}  // namespace

std::string findToolsFolder(std::string &error) {
    std::error_code ec;
    fs::path self = fs::canonical("/proc/self/exe", ec);
    std::string own = ec ? "" : self.parent_path().string();
    if (hasInitScript(own)) return own;
#ifdef QUARN_BUILD_TOOLS
    if (hasInitScript(QUARN_BUILD_TOOLS)) return QUARN_BUILD_TOOLS;
#endif
    error = "no " + std::string(kInitScript) + " beside the program in " + (own.empty() ? "?" : own) +
            ": quarn runs from the " ORV_LAYOUT_YNKTOOLS " folder of an installation";
    return "";
}

int runScript(const Invocation &run, const std::string &toolsFolder) {
    std::vector<std::string> optionTexts = run.options;
    std::string unused;
    if (run.timeLimit > 0 && !optionValue(optionTexts, "config.timeLimit", unused)) {
        char text[64];
        std::snprintf(text, sizeof text, "-Dconfig.timeLimit=%g", run.timeLimit);
        optionTexts.push_back(text);
    }
    // Start-up options, each group only when it fits beside the script's
    // (the first the one a big script cannot do without).
    std::unique_ptr<ArchiveWriter> writer;
    if (run.writeArchive) writer = std::make_unique<ArchiveWriter>(toolsFolder);
    std::vector<std::vector<std::string>> startup = {{kHeapShare},
                                                     writer ? writer->options() : archiveOptions(toolsFolder),
                                                     {kFirstTierOnly}};
    for (const std::vector<std::string> &group : startup) {
        if (optionTexts.size() + group.size() > kMaxHostOptions) continue;
        optionTexts.insert(optionTexts.end(), group.begin(), group.end());
    }
    std::vector<const char *> options;
    for (const std::string &option : optionTexts) options.push_back(option.c_str());
    options.push_back(nullptr);

    std::string shelf = toolsFolder + kShelfJava;
    const char *dirs[] = {toolsFolder.c_str(), shelf.c_str(), nullptr};
    TCF_Attrs attrs = TCF_ATTRS;
    attrs.dirs = dirs;
    attrs.jars = kJars;
    attrs.options = options.data();
    attrs.rootDir = toolsFolder.c_str();

    TCF_init();
    const char *error = nullptr;
    TCF_Host *host = TCF_create(run.scriptPath.c_str(), &attrs, &error);
    if (host == nullptr) {
        complain("the script shell cannot be started in " + toolsFolder + ": " + (error ? error : "?"));
        TCF_exit();
        return kNoShell;
    }
    int status;
    {
        Watchdog watchdog(run.timeLimit, run.script);
        const char *args[] = {"-f", run.script.c_str()};
        TCF_Shell *shell = TCF_start(host, 2, args, &error);
        if (shell == nullptr) {
            complain("the script shell cannot be started in " + toolsFolder + ": " + (error ? error : "?"));
            status = kNoShell;
        } else {
            drain(shell, kScriptStream, stdout);
            size_t reported = drain(shell, kReportStream, stderr);
            status = verdict(shell, reported);
            TCF_stop(shell);
        }
    }
    TCF_delete(host);
    TCF_exit();
    if (writer && status == kSucceeded) {
        std::string why;
        if (!writer->commit(why)) {
            complain(why);
            status = kScriptFailed;
        }
    }
    return status;
}

}  // namespace quarn
