// Quarn: runs a configuration script (.tcf) in our JavaScript shell
// config.Shell, through the script shell host (TCF_) over the installation
// it lies in. The converter starts it as
//   quarn -Dconfig.importPath=<root>packages <script>
// in the script's folder.
#include "invocation.h"
#include "run.h"

#include "orvcli.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Starts one run and turns its outcome into the process's exit status: the arguments are parsed, a
// help or version request is answered, the tools folder is found and the script is run there. Each
// step needs the one before it, and a failed one ends the program with its own status and a
// message on standard error. The help text repeats the default time limit and the statuses by
// hand, so a change to either must be made here too.
const char kHelp[] =
    "usage: quarn [-DNAME=VALUE]... [--time-limit SECONDS] SCRIPT\n"
    "\n"
    "Runs a configuration script (.tcf) in the configuration script shell with\n"
    "the installation's configuration library: utils.loadPlatform, orvane, prog\n"
    "and config (SCRIPTING.md). What the script prints goes to standard output,\n"
    "its errors to standard error as \"FILE, line N: MESSAGE\". prog.gen() writes\n"
    "the configuration database named after the script (X.tcf gives X.cdb) and\n"
    "the generated files beside it.\n"
    "\n"
    "  -DNAME=VALUE          a property of the shell (environment[NAME]); most of\n"
    "                        all -Dconfig.importPath=DIR[;DIR...], the folders that\n"
    "                        platforms and seeds are looked for in (each must exist)\n"
    "  --time-limit SECONDS  stop a script that runs longer (default 300; 0: no\n"
    "                        limit); -Dconfig.timeLimit=SECONDS does the same\n"
    "  --write-class-archive run the script, and keep the classes it read in the\n"
    "                        tools folder's class archive (quarn.jsa), from which\n"
    "                        later runs start; installing makes it\n"
    "  --help                show this text\n"
    "  --version             show the tool set's version\n"
    "\n"
    "The script's local options file (SCRIPT with .tco in place of .tcf), when\n"
    "there is one, adds the -D options of its options line first; the command\n"
    "line's come after them and win.\n"
    "\n"
    "Exit status: 0 the script ran and reported no error; 1 it did not compile,\n"
    "threw, or reported an error; 2 usage (a missing script or import folder);\n"
    "3 the shell cannot be started; 4 the script did not stop after its time\n"
    "limit and quarn ended it. A script that calls exit(N) ends with N.\n";

}  // namespace

int main(int argc, char **argv) {
    orv_cli_check_output("quarn");
    std::vector<std::string> args(argv + 1, argv + argc);
    quarn::Invocation run;
    std::string error;
    if (!quarn::parseArguments(args, run, error)) {
        std::fprintf(stderr, "quarn: %s\n(quarn --help shows the usage)\n", error.c_str());
        return quarn::kUsage;
    }
    // Must come before the tools folder is looked for: such a request may have left run.script
    // empty, and it is answered outside an installation too.
    if (orv_cli_answer(run.request, "quarn", kHelp, nullptr)) return quarn::kSucceeded;
    std::string tools = quarn::findToolsFolder(error);
    if (tools.empty()) {
        std::fprintf(stderr, "quarn: %s\n", error.c_str());
        return quarn::kNoShell;
    }
    // Becomes the exit status as it is. For a script that called exit(N) without reporting errors,
    // runScript has already cut N to its low eight bits: 300 ends as 44, and 256, whose low bits
    // are zero, as kScriptFailed rather than as success.
    return quarn::runScript(run, tools);
}
