// Fuzzing target fuzz_tci: the bytes are a platform description
// (platform.tci) and a feature file (orvane.tci) at once. Promises: the line
// reader gives the file's lines back (each cut to its limit, one carriage
// return before the line feed dropped); tags give trimmed texts, a family
// key of at most four characters, feature names without "!" and scripts
// without double quotes, the feature a name requires is part of the name.
// When the logical name can be a folder path, the platform is put in that
// folder below a scratch root: the search finds it there, its name matches
// the folder, the import search path is the root, and the starter script's
// first line loads exactly that name from one string literal on one line.
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platforms.h"
#include "starter.h"
#include "support.h"
#include "tci.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFolderName = 255;   // what a file system takes as one name
constexpr size_t kMaxFolders = 16;       // keeps the tree an input makes small
constexpr size_t kMaxRelative = 2048;    // and its paths well within PATH_MAX

std::string gRoot, gInput;
constexpr char kWhiteSpace[] = " \t\r\n\v\f";

bool isTrimmed(const std::string &text) {
    return text.empty() || (std::string(kWhiteSpace).find(text.front()) == std::string::npos &&
                            std::string(kWhiteSpace).find(text.back()) == std::string::npos);
}

// The lines the reader must give for these bytes.
std::vector<std::string> expectedLines(const std::string &file) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < file.size();) {
        size_t feed = file.find('\n', at);
        size_t stop = feed == std::string::npos ? file.size() : feed;
        std::string line = file.substr(at, std::min(stop - at, cfgdlg::kMaxLine));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = feed == std::string::npos ? file.size() : feed + 1;
    }
    return lines;
}

std::vector<std::string> checkLines(const std::string &file) {
    std::vector<std::string> lines, expected = expectedLines(file);
    cfgdlg::LineReader reader(gInput);
    if (!reader.IsOpen()) fuzz::violated("the platform file cannot be opened");
    for (std::string line; reader.Next(line);) lines.push_back(line);
    if (lines != expected) fuzz::violated("the line reader did not give the file's lines");
    return lines;
}

void checkFeatures(const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
        cfgdlg::FeatureLine feature = cfgdlg::FeatureOfLine(line);
        if (feature.kind != cfgdlg::FeatureLine::Feature) continue;
        if (!isTrimmed(feature.name) || feature.name.find('!') != std::string::npos)
            fuzz::violated("a feature name \"" + feature.name + "\" is not trimmed or holds a \"!\"");
        if (!isTrimmed(feature.script) || feature.script.find('"') != std::string::npos)
            fuzz::violated("a feature script is not trimmed or holds a double quote");
        std::string required = cfgdlg::RequiredFeature(feature.name);
        if (!required.empty() && feature.name.find("Requires " + required + ")") == std::string::npos)
            fuzz::violated("the required feature is not the text of the name");
    }
}

// The folder path a logical name reads as, or "" when it cannot be one.
std::string folderOfName(const std::string &name) {
    std::string path = cfgdlg::NameAsPath(name);
    if (path.empty() || path.size() > kMaxRelative || path.find('\0') != std::string::npos) return "";
    size_t folders = 0;
    for (size_t at = 0; at <= path.size(); ++folders) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end == at || end - at > kMaxFolderName || folders >= kMaxFolders) return "";
        at = end + 1;
    }
    return path;
}

// The text of the first line's string literal, read as a script would.
bool loadedName(const std::string &script, std::string &name) {
    const std::string open = "utils.loadPlatform(\"", close = "\");\r\n";
    if (script.compare(0, open.size(), open) != 0) return false;
    name.clear();
    for (size_t i = open.size(); i < script.size(); ++i) {
        char c = script[i];
        if (c == '\r' || c == '\n') return false;   // a literal cannot span lines
        if (c == '"') return script.compare(i, close.size(), close) == 0;
        if (c == '\\' && ++i == script.size()) return false;
        char escaped = script[i];
        name += c != '\\' ? escaped : escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped;
    }
    return false;
}

// Whether `needle` (lower case) starts a folder name of `path` (lower case)
// anywhere before the end of the path.
bool occursEarlier(const std::string &path, const std::string &needle) {
    std::string p = path, n = needle;
    for (char &c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char &c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (size_t at = p.find(n); at != std::string::npos && at + n.size() < p.size(); at = p.find(n, at + 1))
        if (at == 0 || p[at - 1] == '/') return true;
    return false;
}

void checkPlatform(const std::string &file, const std::string &name, const std::vector<std::string> &scripts) {
    std::string script = cfgdlg::StarterScriptText(name, scripts);
    std::string loaded;
    if (!loadedName(script, loaded) || loaded != name)
        fuzz::violated("the starter script does not load the platform's name");

    std::string relative = folderOfName(name);
    if (relative.empty()) return;
    std::string folder = gRoot + "/" + relative;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) fuzz::violated("the folder of a name cannot be made: " + error.message());
    fuzz::writeFile(folder + "/" + cfgdlg::kPlatformFile, file);

    std::vector<std::string> found;
    cfgdlg::SearchForPlatforms(gRoot, [&](const std::string &at, const std::string &) {
        found.push_back(at);
        return true;
    });
    if (found.size() != 1 || found[0] != folder) fuzz::violated("the search did not find the platform's folder");
    if (cfgdlg::ReadPlatformName(found[0] + "/" + cfgdlg::kPlatformFile) != name)
        fuzz::violated("the platform's name reads differently in its folder");
    fs::remove_all(gRoot + "/" + relative.substr(0, relative.find('/')), error);

    bool matches = cfgdlg::NameMatchesFolder(name, folder);
    if (!matches && !occursEarlier(folder, relative)) fuzz::violated("a platform's name does not match its folder");
    if (matches && cfgdlg::ImportSearchPath(name, folder) != gRoot)
        fuzz::violated("the import search path is not the folder above the platform's name");
    fuzz::note("platform " + name + (matches ? " matches" : " occurs earlier in the path"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::keepReportsVisible();
    setenv("ORVANE_UI_LOG", "/dev/null", 1);
    std::string scratch = fs::canonical(fuzz::scratchFolder("tci")).string();
    gInput = scratch + "/input.tci";
    gRoot = scratch + "/platforms";
    if (mkdir(gRoot.c_str(), 0755) != 0) fuzz::violated("no scratch folder for platforms");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string file(reinterpret_cast<const char *>(data), size);
    fuzz::writeFile(gInput, file);
    std::vector<std::string> lines = checkLines(file);
    checkFeatures(lines);

    std::string name = cfgdlg::ReadPlatformName(gInput), key, description;
    cfgdlg::ReadPlatformDescription(gInput, key, description);
    if (!isTrimmed(name) || !isTrimmed(description)) fuzz::violated("a tag's text is not trimmed");
    if (key.size() > 4) fuzz::violated("a family key of " + std::to_string(key.size()) + " characters");

    std::vector<std::string> scripts;
    for (const std::string &line : lines) {
        cfgdlg::FeatureLine feature = cfgdlg::FeatureOfLine(line);
        if (feature.kind == cfgdlg::FeatureLine::Feature) scripts.push_back(feature.script);
    }
    if (!name.empty()) checkPlatform(file, name, scripts);
    return 0;
}
