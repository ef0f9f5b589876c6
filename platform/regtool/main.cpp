// regtool: the registry stand-in for people and tests — export a tree as a
// .reg text, import one, query a value, delete a tree. Works on the registry
// file that ORVANE_REGISTRY (or the XDG default) names.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "orvcli.h"
#include "regstore.h"
#include "regtext.h"

namespace {

// Turns the command line into one registry operation and its exit status. main gathers the
// arguments, answers the standard options and passes what follows the command name to one function
// per command. Each of these checks its argument count and key path first, so a usage error is
// reported before a transaction starts. The registry work runs in a lambda given to
// orvreg::transact, with false for the commands that only read and true for those that change
// something. Results leave the lambda through captured variables and are printed after the
// transaction has returned.
constexpr const char kUsage[] =
    "usage: regtool export [KEY]\n"
    "       regtool import FILE\n"
    "       regtool query KEY [NAME]\n"
    "       regtool delete KEY\n";
constexpr const char kHelp[] =
    "Reads and changes the Orvane registry (an SQLite file: ORVANE_REGISTRY, else\n"
    "$XDG_DATA_HOME/orvane/registry.db, else ~/.local/share/orvane/registry.db).\n"
    "\n"
    "  export [KEY]       KEY and everything below it (default: all of\n"
    "                     HKEY_LOCAL_MACHINE) as a .reg text on standard output\n"
    "  import FILE        merge a .reg text into the registry (FILE - reads\n"
    "                     standard input); a file with an error changes nothing\n"
    "  query KEY [NAME]   print one value (the default value without NAME): a text\n"
    "                     as it is, a number in decimal, then a line feed\n"
    "  delete KEY         delete KEY with all its subkeys\n"
    "  --help             show this text\n"
    "  --version          show the tool set's version\n"
    "\n"
    "KEY is a full path: HKEY_LOCAL_MACHINE\\... or HKEY_CLASSES_ROOT\\... (HKLM,\n"
    "HKCR accepted). Exit status: 0 success, 1 the key or value does not exist or\n"
    "the registry or file cannot be used, 2 usage error.\n";

int usageError(const std::string &problem) {
    return orv_cli_usage_error("regtool", problem.c_str(), kUsage);
}

// A registry status as a message about the registry file.
std::string registryProblem(LONG rc) {
    // fileProblem can come back empty; the fallback then gives the registry file and the bare
    // status number.
    std::string problem = orvreg::fileProblem(rc);
    return problem.empty() ? orvreg::registryPath() + ": registry error " + std::to_string(rc) : problem;
}

int failure(const std::string &message) {
    std::fprintf(stderr, "regtool: %s\n", message.c_str());
    return 1;
}

// On failure the message is already printed and `status` holds the exit status to return; on
// success `status` is left alone.
bool keyArgument(const std::string &text, regtext::KeyPath &path, int &status) {
    std::string problem;
    if (regtext::parseKeyPath(text, path, problem)) return true;
    status = usageError(problem);
    return false;
}

// The key as the export writes it: the root's full name, then the names as
// they are stored.
LONG printedPath(orvreg::Store &store, const regtext::KeyPath &path, std::string &out) {
    // The path is rebuilt from the stored names, so `hklm\software` is printed as
    // HKEY_LOCAL_MACHINE\SOFTWARE if the key is stored as SOFTWARE. A failing step ends the walk
    // and leaves `out` incomplete, so it may be used only after success.
    out = path.hive();
    orvreg::KeyId key = orvreg::kMachineRoot;
    LONG rc = path.classesRoot ? store.classesRoot(false, key) : ERROR_SUCCESS;
    for (const std::string &name : path.names) {
        if (rc != ERROR_SUCCESS) break;
        std::string stored;
        rc = store.child(key, name, key);
        if (rc == ERROR_SUCCESS) rc = store.name(key, stored);
        out += "\\" + stored;
    }
    return rc;
}

int doExport(const std::vector<std::string> &args) {
    if (args.size() > 1) return usageError("export takes at most one KEY");
    regtext::KeyPath path;
    int status = 0;
    std::string keyText = args.empty() ? "HKEY_LOCAL_MACHINE" : args[0];
    if (!keyArgument(keyText, path, status)) return status;
    // The whole export is collected in memory and written only after success, so an error halfway
    // through the tree leaves standard output empty.
    std::string text = std::string(regtext::kHeader) + "\n\n";
    std::string badKey;
    LONG rc = orvreg::transact(false, [&](orvreg::Store &store) {
        orvreg::KeyId key = 0;
        std::string printed;
        LONG r = regtext::findKey(store, path, false, key);
        if (r == ERROR_SUCCESS) r = printedPath(store, path, printed);
        return r == ERROR_SUCCESS ? regtext::exportTree(store, key, printed, text, badKey) : r;
    });
    if (rc == ERROR_FILE_NOT_FOUND) return failure(keyText + ": no such key");
    // This status is regtext's own marker, not a registry error, so it has to be caught before
    // registryProblem turns the rest into messages.
    if (rc == regtext::kUnwritableKeyName) {
        return failure(badKey + ": a key name with a line break cannot be written as .reg text; nothing exported");
    }
    if (rc != ERROR_SUCCESS) return failure(registryProblem(rc));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : failure("cannot write the export");
}

int doImport(const std::vector<std::string> &args) {
    if (args.size() != 1) return usageError("import takes one FILE");
    const std::string &file = args[0];
    std::string text;
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        struct stat st;
        // On Linux a directory can be opened for reading and fails only at the first read, so it
        // is refused here with a clear message.
        if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return failure(file + ": " + std::strerror(EISDIR));
        std::ifstream in(file, std::ios::binary);
        if (!in) return failure(file + ": " + std::strerror(errno));
        std::ostringstream all;
        all << in.rdbuf();
        if (in.bad()) return failure(file + ": cannot be read");
        text = all.str();
    }
    std::vector<regtext::Change> changes;
    int line = 0;
    std::string problem;
    // The text is parsed to its end before the write transaction starts. A message reads like
    // `tree.reg:3: a value line outside a key`, or starts with `-:3:` for standard input.
    if (!regtext::parseRegText(text, changes, line, problem)) {
        return failure(file + ":" + std::to_string(line) + ": " + problem);
    }
    LONG rc = orvreg::transact(true, [&](orvreg::Store &store) { return regtext::apply(store, changes); });
    return rc == ERROR_SUCCESS ? 0 : failure(registryProblem(rc));
}

int doQuery(const std::vector<std::string> &args) {
    if (args.empty() || args.size() > 2) return usageError("query takes KEY and at most one NAME");
    regtext::KeyPath path;
    int status = 0;
    if (!keyArgument(args[0], path, status)) return status;
    std::string name = args.size() == 2 ? args[1] : "";
    orvreg::Value value;
    // A missing key and a missing value both come back as ERROR_FILE_NOT_FOUND; this flag, set
    // between the two lookups, tells them apart for the message.
    bool keyFound = false;
    LONG rc = orvreg::transact(false, [&](orvreg::Store &store) {
        orvreg::KeyId key = 0;
        LONG r = regtext::findKey(store, path, false, key);
        if (r != ERROR_SUCCESS) return r;
        keyFound = true;
        return store.value(key, name, value);
    });
    if (rc == ERROR_FILE_NOT_FOUND && !keyFound) return failure(args[0] + ": no such key");
    if (rc == ERROR_FILE_NOT_FOUND) {
        return failure(args[0] + ": " + (name.empty() ? "no default value" : "no value \"" + name + "\""));
    }
    if (rc != ERROR_SUCCESS) return failure(registryProblem(rc));
    // A REG_DWORD is printed as a number only if it has exactly 4 bytes; a stored 0x2a prints 42.
    // Other data goes out with its own length, so a NUL inside does not cut it short.
    if (value.type == REG_DWORD && value.data.size() == sizeof(DWORD)) {
        DWORD n;
        std::memcpy(&n, value.data.data(), sizeof n);
        std::printf("%u\n", n);
    } else {
        std::fwrite(value.data.data(), 1, value.data.size(), stdout);
        std::fputc('\n', stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : failure("cannot write the value");
}

int doDelete(const std::vector<std::string> &args) {
    if (args.size() != 1) return usageError("delete takes one KEY");
    regtext::KeyPath path;
    int status = 0;
    if (!keyArgument(args[0], path, status)) return status;
    // `HKLM` or `HKCR` alone parses to a path without names, which would lead findKey to the root
    // key itself.
    if (path.names.empty()) return failure(args[0] + ": a root key cannot be deleted");
    LONG rc = orvreg::transact(true, [&](orvreg::Store &store) {
        orvreg::KeyId key = 0;
        LONG r = regtext::findKey(store, path, false, key);
        return r == ERROR_SUCCESS ? store.deleteTree(key, false) : r;
    });
    if (rc == ERROR_FILE_NOT_FOUND) return failure(args[0] + ": no such key");
    return rc == ERROR_SUCCESS ? 0 : failure(registryProblem(rc));
}

}  // namespace

int main(int argc, char **argv) {
    orv_cli_check_output("regtool");
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // Checked for each argument in turn, so `regtool export --help` is answered before a
        // command runs.
        if (orv_cli_answered(argv[i], "regtool", kUsage, kHelp)) return 0;
        args.push_back(arg);
    }
    if (args.empty()) return usageError("name a command");
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "export") return doExport(args);
    if (command == "import") return doImport(args);
    if (command == "query") return doQuery(args);
    if (command == "delete") return doDelete(args);
    return usageError("unknown command " + command);
}
