// User-interface library, New Orvane Configuration dialog: writes starter
// scripts whole (orvfile.h), under a name whose script and options file are
// both free, never over an existing file; removes only what it made itself
// when a step fails, and shows failures through the user-interface services.
#include "starter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "CfgLaunch.h"
#include "orvfile.h"
#include "paths.h"
#include "uiservices.h"

namespace cfgdlg {
namespace {

constexpr char kUnableToCreate[] = "Unable to Create Tcf File";
constexpr unsigned kErrorBox = cfgui::MB_OK | cfgui::MB_ICONSTOP | cfgui::MB_TASKMODAL;

// The box of a script that could not be made: the product's text, then
// where and why.
void unableToCreate(const std::string &directory, const std::string &why) {
    std::string text = std::string(kUnableToCreate) + "\n" + (directory.empty() ? "." : directory) + ": " + why;
    cfgui::MessageBox(nullptr, text.c_str(), nullptr, kErrorBox);
}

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

}  // namespace

std::string StarterScriptText(const std::string &platform, const std::vector<std::string> &features) {
    std::string text = "utils.loadPlatform(\"" + quoted(platform) + "\");\n\n";
    if (!features.empty()) text += "/* The following Orvane Features are enabled.  */\n";
    for (const std::string &feature : features) text += feature + ";\n";
    text += "\n";
    text += "// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!";
    text += "\n";
    // Generation only when no value was refused, as in a converted script.
    text += "\nif (config.hasReportedError == false) {\n    prog.gen();\n}\n\n";
    return textModeLines(text);
}

std::string CreateStarterScript(const std::string &directory, const std::string &platform,
                                const std::vector<std::string> &features, const std::string &importPath,
                                unsigned names, const std::string &fixedName) {
    if (names == 0 || names > kScriptNames) names = kScriptNames;
    if (!fixedName.empty()) {
        if (fixedName.find('/') != std::string::npos || fixedName == "." || fixedName == "..") {
            unableToCreate(directory, fixedName + " is no file name");
            return "";
        }
        names = 1;
    }
    auto seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                static_cast<unsigned>(::getpid());
    std::minstd_rand random(seed);
    const unsigned first = random() % names;
    const std::string text = StarterScriptText(platform, features);

    int failure = 0;  // errno of the write that failed, 0 when every name was taken
    for (unsigned i = 0; i < names; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%X", (first + i) % names + 1);
        std::string name = (fixedName.empty() ? number : fixedName) + ".tcf";
        std::string script = directory.empty() ? name : cfgpath::Join(directory, name);
        std::string options = optionsFileOf(script);
        struct stat info;
        if (::lstat(script.c_str(), &info) == 0 || ::lstat(options.c_str(), &info) == 0) continue;
        // The script is written whole beside its name and put in place
        // only when complete, never over a file that appeared meanwhile.
        orvplat::WholeFile file(script, orvplat::kWriteExclusive);
        int error = file.Open();
        if (error == EEXIST) continue;
        if (error == 0) {
            std::fwrite(text.data(), 1, text.size(), file.Stream());
            error = file.Commit();
        }
        if (error == EEXIST) continue;
        if (error != 0) {
            failure = error;
            break;
        }
        // A script whose options file cannot be made stays, as it always has.
        CTcfOptsUtil util;
        return util.CreateLocalOptionsFile(script.c_str(), importPath.c_str()) ? script : "";
    }
    char last[16];
    std::snprintf(last, sizeof last, "%X", names);
    std::string taken = fixedName.empty() ? std::string("every name from 1.tcf to ") + last + ".tcf is taken"
                                          : fixedName + ".tcf or " + fixedName + ".tco exists already";
    unableToCreate(directory, failure != 0 ? std::strerror(failure) : taken);
    return "";
}

}  // namespace cfgdlg
