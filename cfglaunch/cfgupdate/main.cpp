// cfgupdate: the legacy update of an application database as a program, for
// a person outside an IDE. Runs Update::IsUpdateRequired and, unless only
// asked to check, Update::DoUpdate; the library's messages appear as its
// message boxes do (a dialog with a display, else the ORVANE_UI_LOG file,
// else standard error). With --report it writes the migration report of the
// run through Update::WriteReport.
#include <cstdio>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "orvcli.h"
#include "orvlayout.h"

namespace {

constexpr const char kUsage[] = "usage: cfgupdate [--check] [--report FILE] APPLICATION.cdb\n";
constexpr const char kHelp[] =
    "Updates a legacy application database to the seed installed with this\n"
    "program: the installation's seed of the same name, found through the\n"
    "device family catalogue (vell.ini beside the library, else the\n"
    "installation's " ORV_LAYOUT_SEEDS ").\n"
    "\n"
    "  --check        only tell whether the application needs an update: prints\n"
    "                 \"update required\" or \"up to date\"\n"
    "  --report FILE  write what the update did and decided into FILE: JSON for\n"
    "                 a name ending in .json, an HTML page for .html (written\n"
    "                 when the update fails too)\n"
    "  --help         show this text\n"
    "  --version      show the tool set's version\n"
    "\n"
    "The update takes the application's extension modules out, converts the\n"
    "rest into APPLICATION.tcf beside it, renames the database to a\n"
    "time-stamped backup (APPLICATION.cdb.<date>), runs the installation's\n"
    "Quarn on the script and puts the modules back into the database Quarn\n"
    "writes. An application that is up to date is left alone.\n"
    "Messages appear as dialogs when a display is there; with ORVANE_UI_LOG=FILE\n"
    "they are appended to FILE, otherwise they go to standard error.\n"
    "Exit status: 0 updated, up to date, or checked; 1 an error was shown, the\n"
    "update failed or its report could not be written; 2 usage error.\n";

bool endsWith(const std::string &text, const std::string &end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int usageError(const std::string &problem) {
    return orv_cli_usage_error("cfgupdate", problem.c_str(), kUsage);
}

}  // namespace

int main(int argc, char **argv) {
    orv_cli_check_output("cfgupdate");
    bool check = false;
    bool reportAsked = false;
    std::string report;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (orv_cli_answered(argv[i], "cfgupdate", kUsage, kHelp)) return 0;
        if (arg == "--check") {
            check = true;
        } else if (arg == "--report" || arg.rfind("--report=", 0) == 0) {
            if (arg == "--report" && i + 1 >= argc) return usageError("--report needs a value");
            report = arg == "--report" ? argv[++i] : arg.substr(std::string("--report=").size());
            reportAsked = true;
        } else if (arg == "--") {
            for (++i; i < argc; ++i) positional.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1) return usageError("name exactly one application database");
    if (positional[0].empty()) return usageError("the application database name is empty");
    if (reportAsked && !endsWith(report, ".json") && !endsWith(report, ".html"))
        return usageError("--report FILE must end in .json or .html");

    // The path as it was given: the messages name it so, and the converter
    // anchors a relative one before it moves into the application's folder
    // (Update keeps the current directory across it).
    std::string application = positional[0];

    InitCfgLaunchDLL();
    Update update(application.c_str());
    // The report goes out on every way this ends (WriteReport shows why
    // it could not be written, which fails the run).
    auto finish = [&](int exitStatus) {
        if (reportAsked && !update.WriteReport(report.c_str())) return 1;
        return exitStatus;
    };
    long required = update.IsUpdateRequired();
    if (required == Update::kErrorShown) return finish(1);
    if (check || required == Update::kUpToDate) {
        std::puts(required == Update::kRequired ? "update required" : "up to date");
        return finish(0);
    }

    std::vector<char> path(application.begin(), application.end());
    path.push_back('\0');
    long status = update.DoUpdate(path.data());
    std::fflush(stdout);
    // Success means the result is there: without a new database that loads
    // the update has failed, and the application is back under its name.
    if (status == Update::kNoNewDatabase)
        std::fprintf(stderr, "cfgupdate: Quarn wrote no new %s that loads; the application is back under its own "
                     "name\n", application.c_str());
    return finish(status == 0 ? 0 : 1);
}
