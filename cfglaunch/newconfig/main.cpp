// newconfig: the New Orvane Configuration dialog as a program. Builds the
// device family catalogue of the installation it belongs to, runs
// GCT_NewDialog, and on OK writes the starter script and its options file
// and prints the script's path. Reads the command line and the environment;
// writes only what the dialog writes (the script, its options file,
// vell.ini when the user browses elsewhere) and the screenshots asked for.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "CfgLaunch.h"
#include "drive.h"
#include "orvcli.h"
#include "qtprogram.h"
#include "runtimedir.h"

namespace {

// Goes to both orv_cli_usage_error and orv_cli_answered, so a new option has to be added here as
// well as in kHelp and parseArguments.
constexpr char kUsage[] =
    "usage: newconfig [--settings DIR] [--title TEXT] [--no-features] [--out DIR]\n"
    "                 [--name NAME] [--select PLATFORM [--accept]] [--screenshots DIR]\n"
    "       newconfig [--settings DIR] --list\n";
// The exit statuses listed at the end are a contract with calling scripts; main's return values
// must stay in step with them.
constexpr char kHelp[] =
    "Opens the New Orvane Configuration dialog of the installation this program\n"
    "belongs to: choose a hardware platform and the Orvane features to enable,\n"
    "and on OK a starter configuration script NAME.tcf (NAME a new hexadecimal\n"
    "number; no file is replaced) and its options file NAME.tco are written.\n"
    "\n"
    "  --settings DIR     the folder of vell.ini, whose section [Platforms] key\n"
    "                     \"Search Directory\" says where platforms are looked for\n"
    "                     (default: this program's folder; search default: the\n"
    "                     installation's packages/ folder)\n"
    "  --title TEXT       the dialog's caption\n"
    "  --no-features      hide the feature list (the script enables none)\n"
    "  --out DIR          where the script goes (default: the current folder)\n"
    "  --name NAME        name the script NAME.tcf (and its options file NAME.tco)\n"
    "                     instead of a new number; fails when either exists\n"
    "  --select PLATFORM  select the platform with this logical name (for example\n"
    "                     halvik.dsk8977) when the dialog opens\n"
    "  --accept           with --select: take that platform and every feature as\n"
    "                     OK would, without showing the dialog (needs no display)\n"
    "  --list             print the platforms found, one a line: name, family and\n"
    "                     folder, separated by tabs (needs no display); platform\n"
    "                     folders left out are named on standard error\n"
    "  --screenshots DIR  for the documentation: show the dialog (with the --select\n"
    "                     platform), write DIR/newconfig.png and, from \"Browse\n"
    "                     Platforms...\", DIR/folderdialog.png; no script is written\n"
    "  --help             show this text\n"
    "  --version          show the tool set's version\n"
    "\n"
    "The script's path is printed on standard output. Messages of the dialog\n"
    "appear as message boxes, or, with ORVANE_UI_LOG=FILE, as lines of FILE.\n"
    "Exit status: 0 the script was written (or the screenshots taken), 1 a\n"
    "failure, 2 usage error, 3 cancelled.\n";

// What the command line asked for. An empty string stands for "not given", so `--out ""` behaves
// like leaving --out away.
struct Options {
    std::string settings;
    std::string title;
    // The title needs its own flag because an empty caption is a valid request: `--title ""` still
    // reaches SetTitle.
    bool titleSet = false;
    bool features = true;
    std::string out;
    std::string name;
    bool list = false;
    std::string select;
    bool accept = false;
    std::string screenshots;
};

// Hands back the exit status for a usage error, so that parseArguments can report and return in
// one statement.
int usageError(const std::string &problem) {
    return orv_cli_usage_error("newconfig", problem.c_str(), kUsage);
}

// Gives the exit status 1 along with the message, for use as `return failure(...)` in main.
int failure(const std::string &problem) {
    std::fprintf(stderr, "newconfig: %s\n", problem.c_str());
    return 1;
}

// Reads the command line into `options`: -1 to go on, otherwise the exit status.
int parseArguments(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Asked before the argument is looked at, and arguments are taken in order: `--help
        // --bogus` shows the help, while `--bogus --help` ends as a usage error.
        if (orv_cli_answered(argv[i], "newconfig", kUsage, kHelp)) return 0;
        if (arg == "--no-features") {
            options.features = false;
        } else if (arg == "--accept") {
            options.accept = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--settings" || arg == "--title" || arg == "--out" || arg == "--select" ||
                   arg == "--screenshots" || arg == "--name") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            // The next argument is taken whatever it looks like, even with leading dashes, and the
            // index moves past it. An option given twice keeps its last value.
            std::string value = argv[++i];
            if (arg == "--title") options.titleSet = true;
            if (arg == "--settings") options.settings = value;
            else if (arg == "--title") options.title = value;
            else if (arg == "--out") options.out = value;
            else if (arg == "--select") options.select = value;
            else if (arg == "--name") options.name = value;
            else options.screenshots = value;
        } else {
            // An empty argument also lands here: arg[0] of an empty string is the null character,
            // so it is reported as unexpected.
            return usageError(arg[0] == '-' ? "unknown option " + arg : "unexpected argument " + arg);
        }
    }
    // Combinations are checked only after the loop, so the order of the options does not matter.
    if (options.accept && options.select.empty()) return usageError("--accept needs --select");
    if (options.list && (options.accept || !options.select.empty() || !options.screenshots.empty()))
        return usageError("--list stands alone");
    // Keeps the script inside the output folder: "board" passes, "a/b" and ".." are refused.
    if (!options.name.empty() &&
        (options.name.find('/') != std::string::npos || options.name == "." || options.name == ".."))
        return usageError("--name takes a file name without a folder: " + options.name);
    if (options.accept && !options.screenshots.empty()) return usageError("--accept and --screenshots exclude each other");
    // Folders must exist already; none is created here. The error_code overload does not throw, so
    // a path that cannot be examined is reported as no folder.
    for (const std::string *dir : {&options.settings, &options.out, &options.screenshots}) {
        std::error_code error;
        if (!dir->empty() && !std::filesystem::is_directory(*dir, error))
            return usageError("no folder " + *dir);
    }
    return -1;
}

// Makes a full path, an empty text meaning the current folder. "." and ".." are resolved on the
// text alone, without following links: from /home/u, "../x/./y" becomes /home/x/y.
std::string absolute(const std::string &folder) {
    std::error_code error;
    std::filesystem::path path = folder.empty() ? std::filesystem::current_path(error)
                                                : std::filesystem::absolute(folder, error);
    return path.lexically_normal().string();
}

}  // namespace

int main(int argc, char **argv) {
    orv_cli_check_output("newconfig");
    Options options;
    int status = parseArguments(argc, argv, options);
    // Zero counts as finished too: help or version has been answered and no dialog is wanted.
    if (status >= 0) return status;

    // Both calls have to come before the QApplication, whose constructor loads Qt's platform
    // plugin.
    cfgui::qt::ChooseProgramPlatform();
    cfgui::PrepareQtRuntimeFolder();
    QApplication app(argc, argv);
    // True when somebody has to click. --select alone still counts, since it only preselects;
    // without a display that run would wait for a click nobody can give.
    bool person = !options.accept && !options.list && options.screenshots.empty();
    if (person && cfgui::qt::IsHeadless(QGuiApplication::platformName().toStdString()))
        return failure("no display to show the dialog on (set DISPLAY, or use --select PLATFORM --accept)");

    CDspInfo catalogue;
    std::string settings = options.settings.empty() ? catalogue.GetModuleInstallDir().str() : options.settings;
    GCT_NewDialog dialog("", nullptr, catalogue.GetInstallRoot(), absolute(settings).c_str());
    if (options.titleSet) dialog.SetTitle(options.title.c_str());
    if (!options.features) dialog.FeaturesOff();
    // Past this check the result of GetDialog() is dereferenced without another test.
    if (!dialog.GetDialog()) return failure("the dialog cannot be made");

    if (options.list) {
        dialog.OnInitDialog();
        newconfig::ListPlatforms(dialog, stdout, stderr);
        return 0;
    }
    if (!options.select.empty() || !options.screenshots.empty()) {
        // SelectPlatform and TakeScreenshots both need a filled dialog, so it is filled here
        // rather than left to DoModal.
        dialog.OnInitDialog();
        if (!options.select.empty() && !newconfig::SelectPlatform(dialog, options.select))
            return failure("no platform named " + options.select + " is listed");
    }
    // Returns in either case before GetTCFFile is reached, which is why a screenshot run leaves no
    // script.
    if (!options.screenshots.empty()) {
        unsetenv("ORVANE_UI_FOLDER");  // the real folder dialog is what is shown
        std::string problem = newconfig::TakeScreenshots(dialog, absolute(options.screenshots));
        return problem.empty() ? 0 : failure(problem);
    }

    int result;
    // OnOK runs directly, with no event loop. The dialog's result is then mapped to DoModal's
    // numbers: 1 stays 1, anything else becomes 2 and so ends with status 3.
    if (options.accept) {
        dialog.OnOK();
        result = dialog.GetDialog()->result() == 1 ? 1 : 2;
    } else {
        result = dialog.DoModal();
    }
    // 2 means cancelled and 1 means OK; any other number is taken as a dialog that never ran.
    if (result == 2) return 3;
    if (result != 1) return failure("the dialog cannot be shown");

    // An empty name asks for a new number. With `--name board`, a board.tcf or board.tco already
    // in the folder makes this return an empty path and leaves the old file untouched.
    CString script =
        dialog.GetTCFFile(absolute(options.out).c_str(), dialog.GetImportSearchPath(), options.name.c_str());
    if (script.IsEmpty()) return 1;  // the dialog has said why
    // The path is the only thing main itself prints on standard output in this mode, so a calling
    // script can capture it whole.
    std::printf("%s\n", static_cast<const char *>(script));
    return 0;
}
