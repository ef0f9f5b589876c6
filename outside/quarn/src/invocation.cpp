// Quarn, the command line (invocation.h): arguments, the script's local
// options file and the checks made before any virtual machine starts.
#include "invocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarn {

namespace {

namespace fs = std::filesystem;

// Turns the argument list into an Invocation, or into a message for the user when something cannot
// be used. parseArguments drives it: it walks the arguments, checks the script, then merges the
// options file's -D options with the command line's. Order in the merged list carries meaning:
// optionValue takes the last match, so the command line overrides the file. The time limit
// property and the import path are therefore looked at only after the merge. A request for help or
// the version ends the walk early, and none of the later checks is made.
constexpr const char kImportPath[] = "config.importPath";
constexpr const char kTimeLimit[] = "config.timeLimit";

bool startsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string &text, const std::string &suffix) {
    // The size test comes first: on a shorter text the subtraction would wrap and compare would
    // throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isFolder(const std::string &path) {
    // stat follows symbolic links, so a link to a folder counts as one.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A command-line -D option as the virtual machine gets it: a value written
// in double quotes loses them, as in an options file.
bool commandLineOption(const std::string &arg, std::string &option, std::string &error) {
    size_t equals = arg.find('=');
    std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (name.empty()) {
        error = "'" + arg + "' names no property (-DNAME=VALUE)";
        return false;
    }
    // A bare -DNAME is passed on as it stands; optionValue looks for "-DNAME=" and does not find
    // it.
    if (equals == std::string::npos) {
        option = arg;
        return true;
    }
    std::string value = arg.substr(equals + 1);
    // Both quotes must be there, hence at least two characters: A="x y" becomes A=x y, while a
    // lone quote is kept. Unlike in splitOptions, an empty value is allowed.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    option = "-D" + name + "=" + value;
    return true;
}

bool parseTimeLimit(const std::string &text, double &seconds, std::string &error) {
    char *end = nullptr;
    // strtod tells of overflow (1e999) through errno, which it never clears itself.
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // An empty text needs its own test, since strtod then stops at the terminator as it does after
    // a good number. Trailing text such as "5s" fails on *end, and "inf" and "nan" on isfinite.
    // `seconds` is left alone on failure.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0) {
        error = "--time-limit takes a number of seconds, 0 or more (0: no limit), not '" + text + "'";
        return false;
    }
    seconds = value;
    return true;
}

// The script's local options file: the script's name with ".tco" for its
// ".tcf"; "" for a script without that suffix.
std::string optionsFileOf(const std::string &script) {
    if (!endsWith(script, ".tcf")) return "";
    return script.substr(0, script.size() - 4) + ".tco";
}

// Reads the options of the local options file, when there is one. Relative
// folders of its import path are taken from the file's own folder.
bool readOptionsFile(Invocation &run, std::vector<std::string> &options, std::string &error) {
    std::string file = optionsFileOf(run.scriptPath);
    // Having no options file is no error: the options stay empty and so does run.optionsFile.
    if (file.empty() || !fs::exists(file)) return true;
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec) {
        error = "cannot read the options file " + file + ": " + ec.message();
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the options file " + file + ": " + std::strerror(errno);
        return false;
    }
    if (size > static_cast<uintmax_t>(kMaxOptionsFileBytes)) {
        error = "the options file " + file + " is larger than " + std::to_string(kMaxOptionsFileBytes) + " bytes";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string folder = fs::path(file).parent_path().string();
    for (std::string option : splitOptions(optionsLine(text.str()))) {
        std::string prefix = std::string("-D") + kImportPath + "=";
        if (startsWith(option, prefix)) {
            std::string list = option.substr(prefix.size()), absolute;
            size_t start = 0;
            // Rewrites the list folder by folder, dropping empty entries: in /work, "lib;;/opt/x"
            // becomes "/work/lib;/opt/x". With <=, the last entry is handled like the others;
            // start then becomes size + 1 and the loop ends.
            while (start <= list.size()) {
                size_t end = list.find(';', start);
                if (end == std::string::npos) end = list.size();
                std::string dir = list.substr(start, end - start);
                if (!dir.empty()) {
                    if (dir[0] != '/') dir = (fs::path(folder) / dir).lexically_normal().string();
                    absolute += (absolute.empty() ? "" : ";") + dir;
                }
                start = end + 1;
            }
            option = prefix + absolute;
        }
        options.push_back(option);
    }
    // Set even when the file held no options line: it tells that the file was read, not that it
    // added anything.
    run.optionsFile = file;
    return true;
}

// Every folder of the import path must exist.
bool checkImportPath(const Invocation &run, std::string &error) {
    std::string list;
    // Only the path that wins is checked, so a missing folder in an options file's path does not
    // matter once the command line gives another. Relative folders from the command line are still
    // relative here and are looked up from the current folder.
    if (!optionValue(run.options, kImportPath, list)) return true;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        if (!dir.empty() && !isFolder(dir)) {
            error = "the import path folder " + dir + " (" + kImportPath + ") does not exist";
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string optionsLine(const std::string &text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Files with CRLF line ends leave a carriage return here, which would otherwise end up in
        // the line's last value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.find("-D") != std::string::npos) return line;
    }
    return "";
}

std::vector<std::string> splitOptions(const std::string &line) {
    std::vector<std::string> options;
    size_t at = 0;
    while ((at = line.find("-D", at)) != std::string::npos) {
        size_t equals = line.find('=', at + 2);
        // With no "=" left in the line, no later "-D" can form an option either.
        if (equals == std::string::npos) break;
        std::string name = line.substr(at + 2, equals - at - 2);
        size_t start = equals + 1, end;
        // For -DA="x y" -DB=2 the quoted branch stops at the closing quote and gives A the value x
        // y; the blank would have cut it to x. A quote that is never closed takes the rest of the
        // line.
        if (start < line.size() && line[start] == '"') {
            start++;
            end = line.find('"', start);
        } else {
            end = line.find(' ', start);
        }
        if (end == std::string::npos) end = line.size();
        std::string value = line.substr(start, end - start);
        while (!value.empty() && (value.back() == ';' || value.back() == ' ' || value.back() == '"')) value.pop_back();
        if (!name.empty() && !value.empty()) options.push_back("-D" + name + "=" + value);
        // The search goes on from the end of the value, so a "-D" inside a value does not start
        // another option.
        at = end;
    }
    return options;
}

bool optionValue(const std::vector<std::string> &options, const std::string &name, std::string &value) {
    // The "=" belongs to the prefix, so that asking for A does not match -DAB=1. `value` is
    // untouched when nothing matches.
    std::string prefix = "-D" + name + "=";
    bool found = false;
    for (const std::string &option : options) {
        if (startsWith(option, prefix)) {
            value = option.substr(prefix.size());
            found = true;
        }
    }
    return found;
}

bool parseArguments(const std::vector<std::string> &args, Invocation &run, std::string &error) {
    std::vector<std::string> commandOptions;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &arg = args[i];
        // Arguments are judged in order: an unknown option before --help is still an error, while
        // whatever follows --help is not looked at. After "--" a script may even be named --help.
        if (!optionsEnded) run.request = orv_cli_request_of(arg.c_str(), ORV_CLI_HELP_SHORT);
        if (run.request != ORV_CLI_NONE) return true;
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--time-limit") {
            if (i + 1 >= args.size()) {
                error = "--time-limit takes a number of seconds";
                return false;
            }
            // ++i consumes the number, so the next argument is taken as the limit whatever it
            // looks like: "--time-limit --help" fails as a bad number.
            if (!parseTimeLimit(args[++i], run.timeLimit, error)) return false;
        } else if (!optionsEnded && startsWith(arg, "--time-limit=")) {
            if (!parseTimeLimit(arg.substr(13), run.timeLimit, error)) return false;
        } else if (!optionsEnded && arg == "--write-class-archive") {
            run.writeArchive = true;
        } else if (!optionsEnded && startsWith(arg, "-D")) {
            std::string option;
            if (!commandLineOption(arg, option, error)) return false;
            // Held apart until the options file is read, because the file's options must come
            // first in the list. A "-" alone falls through to the script name.
            commandOptions.push_back(option);
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return false;
        } else if (run.script.empty()) {
            run.script = arg;
        } else {
            error = "one script at a time ('" + arg + "' follows " + run.script + ")";
            return false;
        }
    }
    if (run.script.empty()) {
        error = "no script given";
        return false;
    }
    struct stat info;
    if (::stat(run.script.c_str(), &info) != 0) {
        error = "cannot read the script " + run.script + ": " + std::strerror(errno);
        return false;
    }
    // The message is chosen by what failed: a folder gives the system's text for EISDIR, a regular
    // file can only have failed the access test, and anything else, such as a pipe, is no regular
    // file.
    if (!S_ISREG(info.st_mode) || ::access(run.script.c_str(), R_OK) != 0) {
        error = "cannot read the script " + run.script + ": " +
                (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : S_ISREG(info.st_mode) ? std::strerror(EACCES)
                                                                                      : "not a regular file");
        return false;
    }
    // Must be set before readOptionsFile, which derives the options file's name and folder from
    // it. run.script keeps the user's spelling for messages.
    run.scriptPath = fs::absolute(run.script).lexically_normal().string();

    std::vector<std::string> options;
    if (!readOptionsFile(run, options, error)) return false;
    options.insert(options.end(), commandOptions.begin(), commandOptions.end());
    run.options = options;
    if (run.options.size() > kMaxOptions) {
        error = "at most " + std::to_string(kMaxOptions) + " -D options (the options file's included), not " +
                std::to_string(run.options.size());
        return false;
    }
    std::string limit;
    // runScript passes an existing config.timeLimit on unchanged, so run.timeLimit has to take its
    // value for the watchdog to wait for the same limit. The message is replaced because
    // parseTimeLimit's own names --time-limit.
    if (optionValue(run.options, kTimeLimit, limit) && !parseTimeLimit(limit, run.timeLimit, error)) {
        error = std::string("-D") + kTimeLimit + " takes a number of seconds, 0 or more (0: no limit), not '" +
                limit + "'";
        return false;
    }
    return checkImportPath(run, error);
}

}  // namespace quarn
