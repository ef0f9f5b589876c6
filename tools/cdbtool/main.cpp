// cdbtool: inspect and edit a configuration database from a shell.
// Dispatches the command word; the commands live in commands.cpp.
#include "commands.h"

#include <cstdio>
#include <cstring>

namespace {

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
    "  set FILE OWNER.FIELD VALUE [-o OUT]\n"
    "                                  store a value and save (to OUT, or FILE in place)\n"
    "  save FILE OUT                   load and save again\n"
    "\n"
    "Values print as: integer, float, \"string\", @extern, reference name, nil, err.\n"
    "Exit status: 0 success, 1 the file does not load or the element is not found,\n"
    "2 usage.\n";

struct Command {
    const char *name;
    int (*run)(const cdbtool::Args &);
};

const Command kCommands[] = {
    {"check", cdbtool::cmdCheck},       {"version", cdbtool::cmdVersion},
    {"modules", cdbtool::cmdModules},   {"instances", cdbtool::cmdInstances},
    {"fields", cdbtool::cmdFields},     {"get", cdbtool::cmdGet},
    {"prop", cdbtool::cmdProp},         {"set", cdbtool::cmdSet},
    {"save", cdbtool::cmdSave},
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fputs(kHelp, stderr);
        return cdbtool::kUsage;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        std::fputs(kHelp, stdout);
        return cdbtool::kSuccess;
    }
    cdbtool::Args args(argv + 2, argv + argc);
    for (const Command &c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0) return c.run(args);
    cdbtool::complain(std::string("unknown command '") + argv[1] + "' (see cdbtool --help)");
    return cdbtool::kUsage;
}
