// cdbtool: inspect and edit a configuration database from a shell.
// Dispatches the command word; the commands live in commands.cpp.
#include "checked_set.h"
#include "commands.h"

#include "cdb_limits.h"
#include "orvcli.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Shown on request and also when no command is given. It is not built from kCommands or the option
// loop in main, so a new command or option has to be added here by hand.
const char kHelp[] =
    "usage: cdbtool COMMAND FILE ...\n"
    "\n"
    "  check FILE                      load; exit 0, or print the load messages and exit 1\n"
    "  version FILE                    print the version line text\n"
    "  modules FILE                    one module per line, file order\n"
    "  instances FILE MODULE           one instance per line\n"
    "  fields FILE MODULE              global and instance fields, marked\n"
    "  get FILE OWNER.FIELD            print the value\n"
    "  prop FILE OWNER[.FIELD] PROP [--self NAME] [ARG...]\n"
    "                                  call a property; self defaults to OWNER; ARGs are\n"
    "                                  constants written as in a .cdb file\n"
    "                                  (5, 0x10, 2.5, \"text\", @sym, nil, NAME)\n"
    "  set FILE OWNER.FIELD VALUE [-o OUT] [--unchecked]\n"
    "                                  a checked write (read-only, Set, type, enumeration\n"
    "                                  and member tests; a refusal prints why, changes\n"
    "                                  nothing and exits 1), then save (to OUT, or FILE in\n"
    "                                  place); --unchecked stores the value directly\n"
    "  save FILE OUT                   load and save again; OUT may also be a device or\n"
    "                                  FIFO (written through); a read-only OUT needs --force\n"
    "  diff A.cdb B.cdb                the values that differ, one line each:\n"
    "                                  MODULE.FIELD: A -> B, MODULE.INSTANCE.FIELD: A -> B,\n"
    "                                  and \"only in FILE: module|field|instance NAME\"; exit 0\n"
    "                                  equal, 1 different, 2 a file does not load (line\n"
    "                                  breaks in texts show as \\n); texts compare as\n"
    "                                  characters: UTF-8, other bytes Windows-1252\n"
    "\n"
    "  --help                          show this text\n"
    "  --version                       show the tool set's version\n"
    "\n"
    "Options, with every command:\n"
    "  --max-steps N                   stop any evaluation after N steps (loop\n"
    "                                  iterations, property calls, field computations);\n"
    "                                  it then yields err. 0 (the default) is no limit.\n"
    "  --trace                         print the evaluator's trace of every failing\n"
    "                                  expression (by default prop says in one line\n"
    "                                  where a property that yields err failed)\n"
    "  --force                         let save and set replace a read-only file\n"
    "\n"
    "Values print as: integer, float, \"string\", @extern, reference name, nil, err.\n"
    "Exit status: 0 success (a property that yields err included), 1 the file does\n"
    "not load, the element is not found or the result cannot be saved, 2 usage\n"
    "(diff's own are given above).\n";

// run gets the words after the command word, and its result becomes the exit status of the
// process.
struct Command {
    const char *name;
    int (*run)(const cdbtool::Args &);
};

// Searched from the top for an exact name, so the order has no effect while the names differ.
// "set" leads to the checked write, which passes on to cmdSet when --unchecked is given.
const Command kCommands[] = {
    {"check", cdbtool::cmdCheck},       {"version", cdbtool::cmdVersion},
    {"modules", cdbtool::cmdModules},   {"instances", cdbtool::cmdInstances},
    {"fields", cdbtool::cmdFields},     {"get", cdbtool::cmdGet},
    {"prop", cdbtool::cmdProp},         {"set", cdbtool::cmdCheckedSet},
    {"save", cdbtool::cmdSave},         {"diff", cdbtool::cmdDiff},
};

}  // namespace

int main(int argc, char **argv) {
    orv_cli_check_output("cdbtool");
    // Options may stand anywhere; what remains is the command and its arguments.
    cdbtool::Args words;
    // The global options are taken out wherever they stand, so "get --trace FILE M.F" and "--trace
    // get FILE M.F" reach the command alike. A word spelled exactly like one of them therefore
    // never arrives as a command's argument.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            cdbtool::gOptions.trace = true;
            continue;
        }
        if (std::strcmp(argv[i], "--force") == 0) {
            cdbtool::gOptions.force = true;
            continue;
        }
        // Everything else, including -o, --self and --unchecked, is kept in its order for the
        // command to read.
        if (std::strcmp(argv[i], "--max-steps") != 0) {
            words.emplace_back(argv[i]);
            continue;
        }
        char *end = nullptr;
        long steps = (i + 1 < argc) ? std::strtol(argv[i + 1], &end, 10) : -1;
        // The first test must stay first: without a following word, end is still null and may not
        // be read. The others refuse "12x" (text left over), an empty word (nothing read) and
        // "-1". "0" passes and means no limit.
        if (i + 1 >= argc || *end != '\0' || end == argv[i + 1] || steps < 0) {
            cdbtool::complain("--max-steps takes a count of 0 or more (see cdbtool --help)");
            return cdbtool::kUsage;
        }
        // Set while the options are read, before any command runs. If the option is repeated, the
        // last count holds.
        CDB_setStepLimit(steps);
        // Steps over the number, which would otherwise be taken for the command word.
        i++;
    }
    // Also reached when only global options were given, as in "cdbtool --trace". The help goes to
    // standard error because this counts as a usage error, with status 2.
    if (words.empty()) {
        std::fputs(kHelp, stderr);
        return cdbtool::kUsage;
    }
    // Only the first remaining word is tested for a help or version request. "cdbtool --force
    // --help" is answered here, while "cdbtool get --help" goes to the get command as an argument.
    const std::string &command = words[0];
    if (orv_cli_answer(orv_cli_request_of(command.c_str(), ORV_CLI_HELP_SHORT | ORV_CLI_HELP_WORD), "cdbtool", kHelp,
                       nullptr))
        return cdbtool::kSuccess;
    // There is at least one word here, so begin() + 1 is valid; with the command word alone the
    // list is empty, and the command reports its usage.
    cdbtool::Args args(words.begin() + 1, words.end());
    for (const Command &c : kCommands)
        if (command == c.name) return c.run(args);
    // Reached only when no table entry matched. The comparison is exact, so "Get" or "ge" ends
    // here too.
    cdbtool::complain("unknown command '" + command + "' (see cdbtool --help)");
    return cdbtool::kUsage;
}
