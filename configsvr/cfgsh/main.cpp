// cfgsh: a console for the script server. Makes one object of
// OrvaneConfigOutOfProc through COM activation, gives it a folder and a
// shell, sends script lines one at a time and shows the shell's output as
// it comes. Talks to the server only through its interface header.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "OrvaneConfigSvrOutOfProc.h"
#include "orvbstr.h"
#include "orvcli.h"
#include "result_text.h"

namespace {

constexpr const char kUsage[] = "usage: cfgsh [-C DIR] [--args TEXT] [-e COMMAND]... [FILE | -]\n";
constexpr const char kHelp[] =
    "Runs configuration script lines in the script server (OrvaneConfigSvrOutOfProc):\n"
    "one server object with its own Java script shell, one Process call per line.\n"
    "\n"
    "  -C DIR        the object's working folder (default: the current folder)\n"
    "  --args TEXT   the shell's start arguments, split as the server splits them:\n"
    "                an argument begins at a \"-\" at the start or after a blank and\n"
    "                runs to the next one, so \"-f setup.tcf a b\" is the one file\n"
    "                name \"setup.tcf a b\"; -e environment['X']='a b' keeps its\n"
    "                quoted value whole. \"-f FILE\" runs FILE and \"-e STATEMENT\"\n"
    "                runs STATEMENT before any line; a start argument that fails\n"
    "                ends the run (exit status 3). Without --args the shell starts\n"
    "                with no arguments\n"
    "  --time-limit SECONDS\n"
    "                stop a script line that runs longer, as Quarn does (the\n"
    "                shell's own limit, config.timeLimit; 0: no limit, the\n"
    "                default); a line stuck inside a Java call ends 10 s later\n"
    "                through the call time-out\n"
    "  -e COMMAND    a script line to run (repeatable, in order)\n"
    "  FILE          a file whose lines are run after the -e commands; \"-\" or\n"
    "                no FILE and no -e: standard input (a prompt on a terminal)\n"
    "  --help        show this text\n"
    "  --version     show the tool set's version\n"
    "\n"
    "A statement may go on over several lines; one still unfinished at the end\n"
    "of the input is an error (\"unexpected end of input\" with its first line).\n"
    "On a terminal the prompt is \"cfgsh> \", and \"  ...> \" while a statement\n"
    "is unfinished.\n"
    "After each call what the shell printed goes to standard output and its\n"
    "error reports to standard error. A failed call is reported as\n"
    "  cfgsh: <where>: <method> failed: 0x<code> (<meaning>)\n"
    "and the run goes on with the next line (it stops when the server is gone).\n"
    "The server must be registered (OrvaneConfigSvrOutOfProc -RegServer) in the\n"
    "registry ORVANE_REGISTRY names.\n"
    "Environment: ORVANE_COM_CALL_TIMEOUT_MS bounds one call in milliseconds\n"
    "(default 300000, or 10 s past --time-limit); a call that takes longer\n"
    "fails with 0x8001011F and ends the run. ORVANE_SCRIPT_TIME_LIMIT is how\n"
    "--time-limit reaches the server.\n"
    "Exit status: 0 every call succeeded, 1 a Process (or a later call) failed,\n"
    "2 usage error, 3 the object could not be made or Create/Start failed.\n";

constexpr const char kPrompt[] = "cfgsh> ";
constexpr const char kPendingPrompt[] = "  ...> ";  // a statement goes on

// Lines our shell takes as questions, not as script (config.Shell): is a
// statement pending (answered with shell status 6 when it is), and the end
// of the input (a pending statement is then reported, status 2).
constexpr const char kPendingQuery[] = "\x05";
constexpr const char kEndOfInput[] = "\x04";

enum Exit { kOk = 0, kCallFailed = 1, kUsageError = 2, kNoShell = 3 };

constexpr double kStuckCallGraceSeconds = 10;  // as Quarn: a line stuck in Java ends this long past the limit
constexpr long kMaxCallTimeoutMs = 24L * 3600 * 1000;  // the COM layer's largest call time-out

struct Options {
    double timeLimit = -1;  // seconds; -1: not given
    std::string dir;
    // Kept apart from args because an empty --args is still a given one: runSession passes a null
    // pointer to Start only when the option is absent.
    bool haveArgs = false;
    std::string args;
    std::vector<std::string> commands;
    std::string file;  // "" none, "-" standard input
};

int usageError(const std::string &problem) {
    std::fprintf(stderr, "cfgsh: %s\n%sTry 'cfgsh --help' for more information.\n", problem.c_str(), kUsage);
    return kUsageError;
}

bool parseSeconds(const std::string &text, double &seconds) {
    char *end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0) return false;
    seconds = value;
    return true;
}

// Hands the shell's time limit to the server, which inherits this
// environment; the call time-out, unless given, ends a line that the shell
// cannot stop (inside a Java call) a little after the limit.
void applyTimeLimit(double seconds) {
    if (seconds < 0) return;
    if (seconds == 0) {
        ::unsetenv(ORVCFG_TIME_LIMIT_VARIABLE);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%g", seconds);
    ::setenv(ORVCFG_TIME_LIMIT_VARIABLE, text, 1);
    const char *given = std::getenv("ORVANE_COM_CALL_TIMEOUT_MS");
    if (given && *given) return;
    double ms = std::min((seconds + kStuckCallGraceSeconds) * 1000.0, static_cast<double>(kMaxCallTimeoutMs));
    ::setenv("ORVANE_COM_CALL_TIMEOUT_MS", std::to_string(static_cast<long>(ms)).c_str(), 1);
}

// Reads the command line: -1 to go on, otherwise the exit status.
int parseArguments(int argc, char **argv, Options &o) {
    bool sawDir = false, onlyFiles = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (orv_cli_answered(argv[i], "cfgsh", kUsage, kHelp)) {
            return kOk;
        } else if (arg == "-C" || arg == "--args" || arg == "-e") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            std::string value = argv[++i];
            if (arg == "-C") {
                if (sawDir) return usageError("-C given twice");
                o.dir = value;
                sawDir = true;
            } else if (arg == "--args") {
                if (o.haveArgs) return usageError("--args given twice");
                o.args = value;
                o.haveArgs = true;
            } else {
                o.commands.push_back(value);
            }
        } else if (arg == "--time-limit" || arg.rfind("--time-limit=", 0) == 0) {
            std::string value;
            if (arg == "--time-limit") {
                if (i + 1 >= argc) return usageError(arg + " needs a value");
                value = argv[++i];
            } else {
                value = arg.substr(13);
            }
            if (o.timeLimit >= 0) return usageError("--time-limit given twice");
            if (!parseSeconds(value, o.timeLimit)) {
                return usageError("--time-limit takes a number of seconds, 0 or more (0: no limit), not '" + value + "'");
            }
        } else if (arg.rfind("--args=", 0) == 0) {
            if (o.haveArgs) return usageError("--args given twice");
            o.args = arg.substr(7);
            o.haveArgs = true;
        } else {
            return usageError("unknown option " + arg);
        }
    }
    if (sawDir && o.dir.empty()) return usageError("-C needs a folder");
    if (files.size() > 1) return usageError("name at most one FILE");
    if (!files.empty()) {
        if (files[0].empty()) return usageError("the FILE name is empty");
        o.file = files[0];
    } else if (o.commands.empty()) {
        o.file = "-";
    }
    return -1;
}

using Text = orv::OwnedBstr;  // a BSTR that frees itself; Text() is the null BSTR

class Session {
public:
    explicit Session(IOrvaneConfigOutOfProc *object) : object_(object) {}

    // Reports a failed call; true when it succeeded.
    bool check(HRESULT hr, const std::string &where, const char *method) {
        // Only S_OK counts as success; another success code, such as S_FALSE, is reported as a
        // failure too.
        if (hr == S_OK) return true;
        // Output already shown must reach the terminal before the report that follows it on
        // standard error.
        std::fflush(stdout);
        std::fprintf(stderr, "cfgsh: %s: %s failed: 0x%08X (%s)\n", where.c_str(), method,
                     static_cast<unsigned>(hr), ResultMeaning(hr));
        if (ConnectionLost(hr)) lost_ = true;
        return false;
    }

    // Shows what the shell has for stream 1 (standard output) and 2
    // (standard error), asking until a call gives the empty text.
    bool drain() {
        for (short stream = 1; stream <= 2 && !lost_; stream++) {
            FILE *to = stream == 1 ? stdout : stderr;
            while (true) {
                Text piece;
                HRESULT hr = object_->GetOutput(stream, piece.out());
                if (!check(hr, "stream " + std::to_string(stream), "GetOutput")) return false;
                // The length comes from the BSTR and not from a terminator, so NUL characters in
                // the output are written too. A null BSTR has length 0 and ends the loop like an
                // empty one.
                UINT n = SysStringLen(piece.get());
                if (n == 0) break;
                std::fwrite(piece.get(), 1, n, to);
            }
            std::fflush(to);
        }
        return !lost_;
    }

    // Runs one line; false when it (or reading its output) failed.
    bool run(const std::string &line, const std::string &where) {
        if (line.find('\0') != std::string::npos) {
            std::fprintf(stderr, "cfgsh: %s: the line holds a NUL character; not sent\n", where.c_str());
            return false;
        }
        Text command(line);
        bool ok = check(object_->Process(command.get()), where, "Process");
        if (lost_) return false;
        // drain comes first so that it also runs after a failed Process; with the operands
        // swapped, that line's output would stay unread until a later line and appear under the
        // wrong one.
        return drain() && ok;
    }

    // Whether the shell holds an unfinished statement (asked, not run).
    bool pending() {
        Text query(kPendingQuery);
        HRESULT hr = object_->Process(query.get());
        if (ConnectionLost(hr)) lost_ = true;
        return hr == ORVCFG_E_STATUS6;
    }

    // Shows what the shell has, without a word when it has no shell.
    void drainQuietly() {
        for (short stream = 1; stream <= 2; stream++) {
            FILE *to = stream == 1 ? stdout : stderr;
            while (true) {
                Text piece;
                if (object_->GetOutput(stream, piece.out()) != S_OK) break;
                UINT n = SysStringLen(piece.get());
                if (n == 0) break;
                std::fwrite(piece.get(), 1, n, to);
            }
            std::fflush(to);
        }
    }

    bool lost() const { return lost_; }

private:
    IOrvaneConfigOutOfProc *object_;
    bool lost_ = false;
};

// Sends every line of `in`; false when any failed.
bool runLines(Session &session, std::istream &in, const std::string &name, bool prompt) {
    bool ok = true;
    std::string line;
    for (long number = 1;; number++) {
        if (prompt) {
            std::fputs(number > 1 && session.pending() ? kPendingPrompt : kPrompt, stderr);
            std::fflush(stderr);
        }
        if (!std::getline(in, line)) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!session.run(line, name + ":" + std::to_string(number))) ok = false;
        if (session.lost()) break;
    }
    if (prompt) std::fputs("\n", stderr);
    return ok;
}

int runSession(IOrvaneConfigOutOfProc *object, const Options &o, std::istream *input) {
    Session session(object);
    std::string dir = o.dir;
    if (dir.empty()) {
        std::error_code ec;
        dir = std::filesystem::current_path(ec).string();
        if (ec) dir = ".";
    }
    Text folder(dir);
    if (!session.check(object->Create(folder.get()), dir, "Create")) return kNoShell;
    Text args(o.args);
    if (!session.check(object->Start(o.haveArgs ? args.get() : nullptr),
                       o.haveArgs ? "--args " + o.args : std::string("(no arguments)"), "Start")) {
        // A start argument that failed leaves the shell with its reports.
        session.drainQuietly();
        object->Stop();
        return kNoShell;
    }
    bool ok = session.drain();
    for (size_t i = 0; i < o.commands.size() && !session.lost(); i++) {
        if (!session.run(o.commands[i], "-e #" + std::to_string(i + 1))) ok = false;
    }
    std::string last = o.commands.empty() ? "" : "-e #" + std::to_string(o.commands.size());
    if (input && !session.lost()) {
        bool stdinput = o.file == "-";
        last = stdinput ? "<stdin>" : o.file;
        if (!runLines(session, *input, last, stdinput && ::isatty(0))) ok = false;
    }
    // A statement still unfinished is an error of the input.
    if (!session.lost() && !session.run(kEndOfInput, last + ": end of input")) ok = false;
    if (!session.lost() && !session.check(object->Stop(), "shell", "Stop")) ok = false;
    return ok ? kOk : kCallFailed;
}

}  // namespace

int main(int argc, char **argv) {
    orv_cli_check_output("cfgsh");
    Options options;
    if (int status = parseArguments(argc, argv, options); status >= 0) return status;

    std::ifstream file;
    std::istream *input = nullptr;
    if (options.file == "-") {
        input = &std::cin;
    } else if (!options.file.empty()) {
        std::error_code ec;
        if (std::filesystem::is_directory(options.file, ec)) return usageError(options.file + ": is a folder");
        file.open(options.file, std::ios::binary);
        if (!file) return usageError(options.file + ": " + std::strerror(errno));
        input = &file;
    }

    applyTimeLimit(options.timeLimit);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fputs("cfgsh: COM cannot be initialised\n", stderr);
        return kNoShell;
    }
    IOrvaneConfigOutOfProc *object = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_OrvaneConfigOutOfProc, nullptr, CLSCTX_LOCAL_SERVER,
                                  IID_IOrvaneConfigOutOfProc, reinterpret_cast<void **>(&object));
    int status;
    if (FAILED(hr) || !object) {
        std::fprintf(stderr, "cfgsh: OrvaneConfigOutOfProc: CoCreateInstance failed: 0x%08X (%s)\n",
                     static_cast<unsigned>(hr), ResultExplained(hr).c_str());
        status = kNoShell;
    } else {
        status = runSession(object, options, input);
        object->Release();
    }
    CoUninitialize();
    return status;
}
