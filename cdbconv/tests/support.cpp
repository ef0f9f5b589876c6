// Converter tests: installation trees and child processes.
#include "support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "cdbconv.h"
#include "orvlayout.h"

// Builds throwaway installation trees from fixture texts and runs conversions on them in forked
// children. A World sets up the tree and the application, its call() gives the arguments, and
// runConversion passes them to UPD_cdbupd2 in a child. The child's printed output comes back
// through temporary files, its status and argument buffers through a pipe.
std::string fixture(const std::string &name) {
    std::string text = readFile(fs::path(CDBCONV_FIXTURES) / name);
    // An empty text counts as missing, so an empty file cannot serve as a fixture.
    if (text.empty()) throw std::runtime_error("missing fixture " + name);
    return text;
}

std::string withVersionLine(const std::string &text, const std::string &line) {
    size_t start = text.find("//#");
    if (start == std::string::npos) throw std::runtime_error("fixture without version line");
    size_t end = text.find('\n', start) + 1;
    return text.substr(0, start) + line + text.substr(end);
}

Install::Install(const fs::path &where) : root(where) {
    // The folder must exist before the copy, since copy_file creates none. The packages folder is
    // not made here, which leaves its name free for the link in sampleSeedArg.
    fs::create_directories(root / ORV_LAYOUT_YNKTOOLS);
    fs::copy_file(CDBCONV_QUARN, root / ORV_LAYOUT_QUARN);
}

void Install::addOriginalSeed(const std::string &version, const std::string &seed,
                              const std::string &text) const {
    writeFile(root / ORV_LAYOUT_ORIGINAL_SEEDS / version / (seed + ".cdb"), text);
}

void Install::addNewSeed(const std::string &seed, const std::string &text) const {
    writeFile(root / ORV_LAYOUT_SEEDS / (seed + ".cdb"), text);
}

std::string Install::seedArg() const {
    return root.string() + "/" ORV_LAYOUT_SEEDS "/";
}

std::string sampleSeedArg() {
    // The scratch folder is declared before the installation that is built inside it, and both
    // last until the program ends, so the returned path stays usable.
    static const Scratch scratch;
    static const Install sample = [] {
        Install install(scratch.path() / "sample");
        fs::create_directory_symlink(fs::path(CDBCONV_EXAMPLES) / "install" / ORV_LAYOUT_PACKAGES,
                                     install.root / ORV_LAYOUT_PACKAGES);
        return install;
    }();
    return sample.seedArg();
}

// Members are initialised in the order the struct declares them: scratch has to come before
// install, and work before app.
World::World(const std::string &installFolder)
    : install(scratch.path() / installFolder),
      work(scratch.path() / "work"),
      app(work / "app.cdb"),
      log(scratch.path() / "quarn.log") {
    install.addOriginalSeed("1.00", "k95xx", fixture("seed_old.cdb"));
    install.addNewSeed("k95xx", fixture("seed_new.cdb"));
    writeFile(app, fixture("app.cdb"));
}

ConversionCall World::call() const {
    // The values follow the field order of ConversionCall. The first five are all strings, so a
    // changed order there would still compile.
    return {app.string(), app.string(), install.seedArg(), "", log.string(), {}, {}};
}

std::vector<std::string> World::workFiles() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(work)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare with a plain list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string World::quarnLog() const { return fs::exists(log) ? readFile(log) : ""; }

std::string World::root() const { return install.root.string() + "/"; }

std::string World::originalSeed(const std::string &version) const {
    return root() + ORV_LAYOUT_ORIGINAL_SEEDS "/" + version + "/k95xx.cdb";
}

std::string World::newSeed() const { return root() + ORV_LAYOUT_SEEDS "/k95xx.cdb"; }

namespace {

// Reads everything a pipe delivers until it is closed.
std::string drain(int fd) {
    std::string data;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) data.append(chunk, static_cast<size_t>(n));
    return data;
}

// The zero byte ends each field, which a path cannot contain. A buffer is sent only up to its
// first zero byte.
void sendText(FILE *to, const char *text) { std::fprintf(to, "%s%c", text, '\0'); }

}  // namespace

ConversionRun runConversion(const ConversionCall &call) {
    ConversionRun run;
    char outName[] = "/tmp/cdbconv-out-XXXXXX";
    char errName[] = "/tmp/cdbconv-err-XXXXXX";
    int outFd = mkstemp(outName);
    int errFd = mkstemp(errName);
    int result[2];
    if (outFd < 0 || errFd < 0 || pipe(result) != 0) throw std::runtime_error("test setup failed");

    // Text still buffered at the fork would be copied into the child and land in its captured
    // output as well.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        if (!call.cwd.empty() && chdir(call.cwd.c_str()) != 0) _exit(3);
        if (call.quarnLog.empty())
            unsetenv("ORVANE_QUARN_LOG");
        else
            setenv("ORVANE_QUARN_LOG", call.quarnLog.c_str(), 1);
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        // The converter takes writable buffers, so it gets copies whose contents can be reported
        // afterwards.
        std::string input = call.input, application = call.application, seed = call.seed;
        if (call.before) call.before();
        int status = UPD_cdbupd2(input.data(), application.data(), seed.data());
        if (call.after) call.after();
        std::fflush(nullptr);
        FILE *to = fdopen(result[1], "w");
        // The status travels as text because an exit status keeps only eight bits: -2 would arrive
        // as 254.
        std::fprintf(to, "%d%c", status, '\0');
        sendText(to, input.c_str());
        sendText(to, application.c_str());
        sendText(to, seed.c_str());
        std::fclose(to);
        // _exit runs no destructors, so the child's copies of the scratch objects do not remove
        // folders the parent still uses. It flushes nothing either, hence the explicit flush
        // above.
        _exit(0);
    }
    // While the parent holds its own write end open, drain would never see the end of the pipe.
    close(result[1]);
    std::string reply = drain(result[0]);
    close(result[0]);
    int waitStatus = 0;
    waitpid(child, &waitStatus, 0);

    std::istringstream fields(reply);
    std::string status;
    // A child that died early leaves the reply short. The status then stays 0 and finished stays
    // false, so callers must look at finished first.
    if (std::getline(fields, status, '\0') && std::getline(fields, run.input, '\0') &&
        std::getline(fields, run.application, '\0') && std::getline(fields, run.seed, '\0')) {
        run.status = std::stoi(status);
        run.finished = WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
    }
    run.out = readFile(outName);
    run.err = readFile(errName);
    close(outFd);
    close(errFd);
    unlink(outName);
    unlink(errName);
    return run;
}

int runInChild(const std::function<int()> &body) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int result = body();
        std::fflush(nullptr);
        _exit(result);
    }
    int waitStatus = 0;
    waitpid(child, &waitStatus, 0);
    // Only the low eight bits of the result survive: a body returning 256 would read as 0.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}
