// Fuzzing target fuzz_dspinfo: the bytes are the vell.ini beside the
// user-interface library, read by the device family catalogue. The catalogue
// takes its folders from where the library lies, so the target first copies
// itself and the library into a scratch installation
// (packages/kor/orvane/config/vell/bin below a scratch root), runs that copy
// (which loads the library beside it) and removes the scratch installation
// when the copy ends. Promises: six records in the table's order; a
// family's seed folder is its whole "Current seed path" value when it has
// one, else the root's seed folder; help and resource files lie below the
// root; look-ups by family find the record (the seed path, the record's own
// text, ignoring case; help and resource files not).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "orvini.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

constexpr char kHomeVariable[] = "ORV_FUZZ_DSPINFO_HOME";   // set in the copy: its scratch root
constexpr char kVellBin[] = "packages/kor/orvane/config/vell/bin";
constexpr char kSeedSection[] = "Current seed path";

struct Family {
    const char *name;
    const char *help;
};
constexpr Family kFamilies[] = {
    {"VQ900K95XX", "k95xorvane.hlp"}, {"VQ900K36XX", "k36xorvane.hlp"}, {"VQ900K33XX", "k33xorvane.hlp"},
    {"VQ900K89XX", "k8xorvane.hlp"},  {"VQ900K86XX", "k8xorvane.hlp"},  {"VQ900K80XX", "k8xorvane.hlp"},
};

std::string gRoot, gModuleDir, gIni;
DWORD gWholeBuffer = 2;   // larger than any value the input's vell.ini holds
pid_t gChild = -1;

void forward(int signal) {
    if (gChild > 0) kill(gChild, signal);
}

// Copies the program and the library into a scratch installation, runs the
// copy with the same arguments and ends with its status.
[[noreturn]] void runFromScratchInstallation(char **argv) {
    std::string scratch = fuzz::scratchFolder("dspinfo");
    std::string bin = scratch + "/" + kVellBin;
    std::error_code error;
    fs::create_directories(bin, error);
    std::string program = bin + "/fuzz_dspinfo";
    fs::copy_file("/proc/self/exe", program, error);
    if (!error) fs::copy_file(CFGLAUNCH_LIBRARY, bin + "/" + fs::path(CFGLAUNCH_LIBRARY).filename().string(), error);
    if (error) fuzz::violated("the scratch installation cannot be made: " + error.message());
    chmod(program.c_str(), 0755);
    setenv(kHomeVariable, scratch.c_str(), 1);
    gChild = fork();
    if (gChild < 0) fuzz::violated("no process for the copy");
    if (gChild == 0) {
        execv(program.c_str(), argv);
        _exit(127);
    }
    signal(SIGINT, SIG_IGN);   // the copy, in the same process group, gets it too
    signal(SIGTERM, forward);
    signal(SIGHUP, forward);
    int status = 0;
    while (waitpid(gChild, &status, 0) < 0 && errno == EINTR) {}
    fs::remove_all(scratch, error);
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

std::string iniValue(const char *family) {
    std::vector<char> buffer(gWholeBuffer);
    DWORD n = GetPrivateProfileStringA(kSeedSection, family, "", buffer.data(), gWholeBuffer, gIni.c_str());
    return std::string(buffer.data(), n);
}

std::string lowered(const char *text) {
    std::string out = text;
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
    fuzz::keepReportsVisible();
    const char *home = std::getenv(kHomeVariable);
    if (!home) runFromScratchInstallation(*argv);
    setenv("ORVANE_UI_LOG", "/dev/null", 1);
    gRoot = fs::canonical(home).string();
    gModuleDir = gRoot + "/" + kVellBin + "/";
    gIni = gModuleDir + "vell.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::writeFile(gIni, std::string(reinterpret_cast<const char *>(data), size));
    gWholeBuffer = static_cast<DWORD>(size + 2);
    CDspInfo catalogue;
    if (catalogue.GetModuleInstallDir().str() != gModuleDir || catalogue.GetInstallRoot().str() != gRoot)
        fuzz::violated("the catalogue's folders are not those of the scratch installation");
    const VELL_DspInfoList &list = catalogue.GetDspInfoList();
    if (list.size() != sizeof kFamilies / sizeof kFamilies[0]) fuzz::violated("the catalogue has " + std::to_string(list.size()) + " records");
    int fromIni = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const Family &family = kFamilies[i];
        const VELL_DspInfo &record = list[i];
        if (record.family.str() != family.name) fuzz::violated("the records are not in the table's order");
        std::string seed = iniValue(family.name);
        fromIni += !seed.empty();
        if (seed.empty()) seed = gRoot + "/packages/kor/orvane/config/cdb";
        if (record.seedPath.str() != seed) fuzz::violated(std::string("the seed folder of ") + family.name + " is not its vell.ini value");
        if (record.helpFile.str() != gRoot + "/packages/kor/orvane/help/doc/" + family.help ||
            record.helpFileAlt.str() != record.helpFile.str() ||
            record.resourceFile.str() != gRoot + "/packages/kor/orvane/config/vell/bin/orvaneres.dll")
            fuzz::violated(std::string("the files of ") + family.name + " do not lie below the root");
        const char *found = catalogue.FindProductSeedPath(lowered(family.name).c_str());
        if (found != record.seedPath.str().c_str()) fuzz::violated("the seed look-up does not find the record ignoring case");
        if (catalogue.GetHelpFile(family.name) != record.helpFile ||
            catalogue.GetResourceFile(family.name) != record.resourceFile ||
            !catalogue.GetHelpFile(lowered(family.name).c_str()).IsEmpty())
            fuzz::violated("the help and resource look-ups do not compare exactly");
    }
    fuzz::note(std::to_string(fromIni) + " seed folders from vell.ini");
    return 0;
}
