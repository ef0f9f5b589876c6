// User-interface library, New Orvane Configuration dialog: writes starter
// scripts. Creates the script and reserves its options file exclusively
// (O_CREAT | O_EXCL), removes only what it made itself when a step fails,
// and shows failures through the user-interface services.
#include "starter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

#include "CfgLaunch.h"
#include "fileio.h"
#include "paths.h"
#include "uiservices.h"

namespace cfgdlg {
namespace {

constexpr char kUnableToCreate[] = "Unable to Create Tcf File";
constexpr unsigned kErrorBox = cfgui::MB_OK | cfgui::MB_ICONSTOP | cfgui::MB_TASKMODAL;

// A text inside a double-quoted script string: "\" and '"' escaped, and
// line breaks, which a string literal cannot hold, written as \r and \n.
std::string quoted(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            out += c == '\r' ? "\\r" : "\\n";
            continue;
        }
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// The options file of a script, by the rule of the options file utility:
// backslashes as "/", every ".tcf" of the path becomes ".tco".
std::string optionsFileOf(std::string script) {
    script = cfgpath::ForwardSlashes(script);
    for (size_t at = script.find(".tcf"); at != std::string::npos; at = script.find(".tcf", at + 4))
        script.replace(at, 4, ".tco");
    return script;
}

// A text as a file written in text mode holds it: every line feed preceded
// by a carriage return.
std::string textModeLines(const std::string &text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

int createExclusively(const std::string &path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

}  // namespace

std::string StarterScriptText(const std::string &platform, const std::vector<std::string> &features) {
    std::string text = "utils.loadPlatform(\"" + quoted(platform) + "\");\n\n";
    if (!features.empty()) text += "/* The following Orvane Features are enabled.  */\n";
    for (const std::string &feature : features) text += feature + ";\n";
    text += "\n";
    text += "// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!";
    text += "\n";
    text += "\nprog.gen();\n\n";
    return textModeLines(text);
}

std::string CreateStarterScript(const std::string &directory, const std::string &platform,
                                const std::vector<std::string> &features, const std::string &importPath,
                                unsigned names) {
    if (names == 0 || names > kScriptNames) names = kScriptNames;
    auto seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                static_cast<unsigned>(::getpid());
    std::minstd_rand random(seed);
    const unsigned first = random() % names;

    std::string script, options;
    int fd = -1;
    bool optionsReserved = false;
    for (unsigned i = 0; i < names && fd < 0; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%X.tcf", (first + i) % names + 1);
        script = directory.empty() ? name : cfgpath::Join(directory, name);
        fd = createExclusively(script);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // The options file must be new too; one that cannot be made for
        // another reason is left to the options file utility to report.
        options = optionsFileOf(script);
        int reserved = createExclusively(options);
        if (reserved < 0 && errno == EEXIST) {
            ::close(fd);
            ::unlink(script.c_str());
            fd = -1;
            continue;
        }
        optionsReserved = reserved >= 0;
        if (optionsReserved) ::close(reserved);
    }
    if (fd < 0) {
        cfgui::MessageBox(nullptr, kUnableToCreate, nullptr, kErrorBox);
        return "";
    }
    bool written = cfgio::WriteAll(fd, StarterScriptText(platform, features));
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(script.c_str());
        if (optionsReserved) ::unlink(options.c_str());
        cfgui::MessageBox(nullptr, kUnableToCreate, nullptr, kErrorBox);
        return "";
    }
    CTcfOptsUtil util;
    if (!util.CreateLocalOptionsFile(script.c_str(), importPath.c_str())) {
        // Our empty reservation goes; the script stays, as it always has.
        if (optionsReserved) ::unlink(options.c_str());
        return "";
    }
    return script;
}

}  // namespace cfgdlg
