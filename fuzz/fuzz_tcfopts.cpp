// Fuzzing target fuzz_tcfopts: the bytes are a local options file (a .tco,
// or a tcfopts.dat, which holds the same lines) read and copied through
// CTcfOptsUtil. Promises: ReadLocalOptions hands out the first line that is
// not empty, no comment and holds "-D", without its line end; a copy keeps
// every byte before and after the options line (a last line gains its line
// feed) and rebuilds that line on one line, with the options it held in
// order and their values either as they were or with their paths resolved;
// ExtractOption ends inside the line; ResolveEnvironmentVariables replaces
// a reference to a set variable that follows the line.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "support.h"

namespace {

std::string gSourceScript, gSourceOptions, gTargetScript, gTargetOptions;

// The options line as the class documents it: [begin, end) of its text.
bool findOptionsLine(const std::string &file, size_t &begin, size_t &end) {
    for (size_t at = 0; at < file.size();) {
        size_t feed = file.find('\n', at);
        size_t stop = feed == std::string::npos ? file.size() : feed;
        size_t textEnd = stop > at && feed != std::string::npos && file[stop - 1] == '\r' ? stop - 1 : stop;
        std::string line = file.substr(at, textEnd - at);
        if (!line.empty() && line[0] != '#' && line.find("-D") != std::string::npos) {
            begin = at;
            end = textEnd;
            return true;
        }
        at = feed == std::string::npos ? file.size() : feed + 1;
    }
    return false;
}

struct Found {
    std::string name, value;
};

// Every option ExtractOption finds, from the start, until it finds none.
std::vector<Found> optionsOf(CTcfOptsUtil &util, const std::string &line) {
    std::vector<Found> found;
    for (int at = 0;;) {
        CString name, value;
        int next = util.ExtractOption(line.c_str(), "-D", at, name, value);
        if (next < 0) return found;
        if (next <= at || size_t(next) > std::strlen(line.c_str()))
            fuzz::violated("ExtractOption from " + std::to_string(at) + " ended at " + std::to_string(next));
        found.push_back({name.str(), value.str()});
        at = next;
    }
}

void checkCopy(CTcfOptsUtil &util, const std::string &file) {
    std::remove(gTargetOptions.c_str());
    if (!util.CopyLocalOptionsFile(gSourceScript.c_str(), gTargetScript.c_str()))
        fuzz::violated("a readable options file was not copied");
    std::string copy = fuzz::readFile(gTargetOptions);
    size_t begin = file.size(), end = file.size();
    bool hasLine = findOptionsLine(file, begin, end);
    std::string head = file.substr(0, begin);
    std::string tail = file.substr(end) + (!file.empty() && file.back() != '\n' ? "\n" : "");
    if (copy.size() < head.size() + tail.size() || copy.compare(0, head.size(), head) != 0 ||
        copy.compare(copy.size() - tail.size(), tail.size(), tail) != 0)
        fuzz::violated("the copy did not keep the lines around the options line");
    std::string rebuilt = copy.substr(head.size(), copy.size() - head.size() - tail.size());
    if (rebuilt.find('\n') != std::string::npos) fuzz::violated("the rebuilt options line holds a line break");
    if (!hasLine) {
        if (!rebuilt.empty()) fuzz::violated("a file without an options line gained one");
        return;
    }
    // A NUL ends what ExtractOption sees of a line but not what the copy
    // keeps of a value: such values are not compared.
    std::string line = file.substr(begin, end - begin);
    if (line.find('\0') != std::string::npos) return;
    std::vector<Found> before = optionsOf(util, line), after = optionsOf(util, rebuilt);
    for (size_t i = 0; i < before.size(); ++i) {
        if (i < after.size() && after[i].name == before[i].name && after[i].value == before[i].value) continue;
        // The resolved list as a reader takes it back once written by the
        // rule (in double quotes when it holds a space): its trailing ";",
        // blanks and quotes go. A list left starting with a double quote (its
        // entries before one that starts so were dropped) cannot be written
        // so that it reads back: the reader takes the quote for an opening
        // one, and the rest of the line is not compared.
        std::string resolved = util.ResolveRelativePaths(gSourceOptions.c_str(), before[i].value.c_str()).str();
        if (!resolved.empty() && resolved[0] == '"') {
            fuzz::note("a resolved list starts with a double quote");
            return;
        }
        if (i >= after.size()) fuzz::violated("the copy lost options");
        if (after[i].name != before[i].name) fuzz::violated("the copy changed the name of an option");
        std::string written = resolved.find(' ') != std::string::npos ? "\"" + resolved + "\"" : resolved;
        CString name, reread;
        util.ExtractOption(("-Dx=" + written).c_str(), "-D", 0, name, reread);
        if (after[i].value != reread.str())
            fuzz::violated("the copy changed the value \"" + before[i].value + "\" into \"" + after[i].value + "\"");
    }
    fuzz::note(std::to_string(before.size()) + " options copied");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::keepReportsVisible();
    setenv("ORVANE_UI_LOG", "/dev/null", 1);   // boxes recorded nowhere, never shown
    setenv("ORV_FUZZ_SET", "/set/value", 1);
    std::string scratch = fuzz::scratchFolder("tcfopts");
    // Folders for relative paths to find: lib/ beside the options file's
    // folder, inc/ inside it.
    for (const char *folder : {"/src", "/src/inc", "/lib", "/copy"})
        if (mkdir((scratch + folder).c_str(), 0755) != 0) fuzz::violated("no scratch folders");
    gSourceScript = scratch + "/src/a.tcf";
    gSourceOptions = scratch + "/src/a.tco";
    gTargetScript = scratch + "/copy/b.tcf";
    gTargetOptions = scratch + "/copy/b.tco";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string file(reinterpret_cast<const char *>(data), size);
    fuzz::writeFile(gSourceOptions, file);
    CTcfOptsUtil util;

    CString options;
    if (util.ReadLocalOptions(gSourceScript.c_str(), options) != 1) fuzz::violated("an options file was not found");
    size_t begin = 0, end = 0;
    std::string expected = findOptionsLine(file, begin, end) ? file.substr(begin, end - begin) : "";
    if (options.str() != expected) fuzz::violated("ReadLocalOptions did not hand out the options line");

    checkCopy(util, file);

    // A lone reference to a set variable is replaced (after a text without
    // "%", whose own references cannot pair with it, and without NUL, which
    // ends the text the call sees).
    if (options.str().find_first_of(std::string("%\0", 2)) != std::string::npos) return 0;
    std::string resolved = util.ResolveEnvironmentVariables((options.str() + " %ORV_FUZZ_SET%").c_str()).str();
    if (resolved.size() < 11 || resolved.compare(resolved.size() - 11, 11, " /set/value") != 0)
        fuzz::violated("a reference to a set variable was not replaced");
    return 0;
}
