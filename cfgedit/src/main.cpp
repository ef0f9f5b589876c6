// cfgedit: the configuration editor as a program. Reads the command line,
// finds the generator library beside the installation it belongs to, and
// runs the main window on a display. Writes only what the user saves or
// generates, and the screenshots asked for.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <string>

#include "document.h"
#include "generatorpath.h"
#include "mainwindow.h"
#include "messagebar.h"
#include "orvcli.h"
#include "qtprogram.h"
#include "runtimedir.h"
#include "screenshots.h"

namespace {

// Turns the arguments into a file and an optional screenshots folder, builds the main window and
// hands it the file. The arguments are checked before the Qt application exists, so a usage error
// needs no display. A missing display ends the run with 2, and a screenshots run ends with 0 or 1
// without entering the event loop. Otherwise the window is shown even when the file could not be
// opened, with the reason in its message bar.
constexpr char kUsage[] = "usage: cfgedit [--screenshots DIR] [FILE.cdb]\n";
constexpr char kHelp[] =
    "Opens a configuration database (.cdb) in a window and edits it through a\n"
    "checked session: every change goes through the fields' own rules (\"Set\",\n"
    "read-only fields, enumerations, member tests); a refused value keeps the\n"
    "old one and the refusal is shown. Modules and instances are listed under\n"
    "their script names; instances are created and removed through their\n"
    "modules' rules. Undo and redo take back each edit with what it changed\n"
    "besides. The problems list shows every violation and every \"validate\"\n"
    "message of the database.\n"
    "\n"
    "Keys: F2 edit a value, Ctrl+Z undo, Ctrl+Y redo, Ctrl+F find, Ctrl+N new\n"
    "instance, Delete (in the tree) remove an instance, F8 next problem, F6\n"
    "next pane, F9 generate, Ctrl+S save, Ctrl+Shift+S save as.\n"
    "\n"
    "  --screenshots DIR  for the documentation: show FILE with a task chosen\n"
    "                     and with a refused edit, write DIR/cfgedit.png and\n"
    "                     DIR/cfgedit-refusal.png, and end; nothing is saved\n"
    "  --help             show this text\n"
    "  --version          show the tool set's version\n"
    "\n"
    "The editor needs a display (DISPLAY or WAYLAND_DISPLAY). Exit status: 0,\n"
    "1 a failure (the screenshots could not be taken), 2 usage error or no\n"
    "display.\n";

}  // namespace

int main(int argc, char **argv) {
    orv_cli_check_output("cfgedit");
    std::string file, screenshots;
    // Arguments are taken in order and the first one that ends the run wins, so an unknown option
    // ahead of --help is still a usage error. A lone "-" is too short to count as an option and is
    // taken as the file name.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (orv_cli_answered(argv[i], "cfgedit", kUsage, kHelp)) return 0;
        if (arg == "--screenshots") {
            if (i + 1 >= argc) return orv_cli_usage_error("cfgedit", "--screenshots needs a folder", kUsage);
            // Takes the next argument whatever it looks like; the step of i keeps it from being
            // read again as FILE.
            screenshots = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return orv_cli_usage_error("cfgedit", ("unknown option " + arg).c_str(), kUsage);
        } else if (!file.empty()) {
            return orv_cli_usage_error("cfgedit", ("unexpected argument " + arg).c_str(), kUsage);
        } else {
            file = arg;
        }
    }
    // Checked after the loop because the folder and FILE may come in either order.
    if (!screenshots.empty() && (file.empty() || !QFileInfo(QString::fromStdString(screenshots)).isDir()))
        return orv_cli_usage_error("cfgedit", "--screenshots needs a folder and a FILE.cdb", kUsage);

    // Both calls come before QApplication, which picks and loads its display platform while it is
    // constructed.
    cfgui::qt::ChooseProgramPlatform();
    cfgui::PrepareQtRuntimeFolder();
    QApplication app(argc, argv);
    if (cfgui::qt::IsHeadless(QGuiApplication::platformName().toStdString())) {
        std::fprintf(stderr, "cfgedit: no display to show the editor on (set DISPLAY or WAYLAND_DISPLAY)\n");
        return 2;
    }
    QApplication::setApplicationName("cfgedit");
    cfgedit::SetGeneratorPath(cfgedit::GeneratorFolders(QCoreApplication::applicationDirPath()));

    cfgedit::MainWindow window;
    // A file that loads with a problem still counts as opened. Only a real failure gets here, and
    // it ends the program only when screenshots were asked for.
    if (!file.empty() && !window.openFile(QString::fromStdString(file))) {
        // The first line: the load's own messages have gone to standard error already.
        QString said = window.messageBar()->text().section('\n', 0, 0);
        std::fprintf(stderr, "cfgedit: %s\n", said.toUtf8().constData());
        if (!screenshots.empty()) return 1;
    }
    if (!screenshots.empty()) {
        // An empty string means success and gives exit status 0.
        std::string problem = cfgedit::TakeScreenshots(window, QDir(QString::fromStdString(screenshots)).absolutePath().toStdString());
        if (!problem.empty()) std::fprintf(stderr, "cfgedit: %s\n", problem.c_str());
        return problem.empty() ? 0 : 1;
    }
    window.show();
    return app.exec();
}
