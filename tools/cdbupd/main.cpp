// cdbupd: converts a legacy application database from a shell through
// libcdbconv.so (UPD_cdbupd2). Parses the command line, checks the
// installation root, makes the paths absolute and reports the converter's
// status on its own copy of standard error, since the converter silences the
// process's one (its warnings, errors and load messages reach the original).
// Succeeds only when Quarn wrote a new database that loads (checked through
// libcdb.so, an engine apart from the converter's); otherwise it puts the
// application back from its backup, through the conversion journal. After a
// failure it looks for extension modules in the input through the engine and
// libecd.so, to say how such a database is updated. With --report it writes
// the migration report of the run, failed or not (orvreport.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cdb.h"
#include "cdbconv.h"
#include "cdbconv_status.h"
#include "conversion_journal.h"
#include "ecd.h"
#include "orvcli.h"
#include "orvfile.h"
#include "orvlayout.h"
#include "orvreport.h"

namespace {

constexpr const char kUsage[] =
    "usage: cdbupd --root INSTALL_ROOT [--input FILE] [--report FILE] APPLICATION.cdb\n";
constexpr const char kHelp[] =
    "Converts a legacy application database into a .tcf script on top of the\n"
    "current seeds of an installation, then runs Quarn on the script.\n"
    "\n"
    "  --root INSTALL_ROOT  the installation folder (the one holding " ORV_LAYOUT_PACKAGES "/\n"
    "                       and " ORV_LAYOUT_YNKTOOLS "/)\n"
    "  --input FILE         the database to read, when it is not the application\n"
    "                       database itself (for example a prepared copy)\n"
    "  --report FILE        write what the run did and decided into FILE: JSON\n"
    "                       for a name ending in .json, an HTML page for .html\n"
    "                       (written when the conversion fails too)\n"
    "  --help               show this text\n"
    "  --version            show the tool set's version\n"
    "\n"
    "The script, tcfopts.dat and the time-stamped backup of the application\n"
    "database are written beside APPLICATION.cdb; a conversion that fails\n"
    "leaves the application database under its own name and no script.\n"
    "Progress goes to standard output; warnings, errors and the load messages\n"
    "of a database that does not load go to standard error too.\n"
    "Exit status: 0 converted, 1 the conversion failed (or its report could not\n"
    "be written), 2 usage error.\n";

struct Options {
    std::string root;
    std::string input;
    std::string report;
    std::string application;
};

int usageError(const std::string &problem) {
    return orv_cli_usage_error("cdbupd", problem.c_str(), kUsage);
}

// Reads the command line into `options`: -1 to go on, otherwise the exit status.
int parseArguments(int argc, char **argv, Options &options) {
    struct Valued {
        const char *name;
        std::string *value;
        bool seen;
    } valued[] = {{"--root", &options.root, false}, {"--input", &options.input, false},
                  {"--report", &options.report, false}};
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (orv_cli_answered(argv[i], "cdbupd", kUsage, kHelp)) return 0;
        Valued *option = nullptr;
        for (Valued &v : valued) {
            std::string name = v.name;
            if (arg == name) {
                if (i + 1 >= argc) return usageError(arg + " needs a value");
                *v.value = argv[++i];
            } else if (arg.rfind(name + "=", 0) == 0) {
                *v.value = arg.substr(name.size() + 1);
            } else {
                continue;
            }
            option = &v;
            break;
        }
        if (option != nullptr) {
            option->seen = true;
        } else if (arg == "--") {
            for (i++; i < argc; i++) positional.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (!valued[0].seen || options.root.empty()) return usageError("--root INSTALL_ROOT is required");
    if (valued[1].seen && options.input.empty()) return usageError("--input needs a file");
    orv::report::Format format;
    if (valued[2].seen && !orv::report::FormatFor(options.report, format))
        return usageError("--report FILE must end in .json or .html");
    if (positional.size() != 1) return usageError("name exactly one application database");
    if (positional[0].empty()) return usageError("the application database name is empty");
    options.application = positional[0];
    return -1;
}

// The converter moves into the application's folder before it reads its
// arguments, so it is handed absolute paths.
std::string absolute(const std::string &path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

// Why `root` is no installation folder, or "" when it is one (a folder with
// packages/ in it); the converter would only advise unzipping update.zip.
std::string rootProblem(const std::string &root) {
    struct stat info;
    if (stat(root.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
    if (stat((root + "/" ORV_LAYOUT_PACKAGES).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return "no " ORV_LAYOUT_PACKAGES " folder in it; it is not an installation";
    return "";
}

// The extension modules (of other vendors) that the database `path` holds,
// as a list "A, B"; "" when it holds none or does not load. The converter
// keeps an engine of its own: this one is the process's libcdb.so.
std::string extensionModulesOf(const std::string &path) {
    std::string names;
    CDB_init();
    if (CDB_namedLoad(path.c_str()) == CDB_OK) {
        ECD_init();
        ECD_Obj *list = nullptr;
        if (ECD_xmods(&list) == ECD_OK)
            for (ECD_Obj *module = list; module; module = module->next)
                names += (names.empty() ? "" : ", ") + std::string(module->name);
        ECD_clean(&list);
        ECD_exit();
    }
    CDB_exit();
    return names;
}

std::vector<char> writable(const std::string &text) {
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}

// The standard error cdbupd reports on (the converter silences fd 2).
FILE *gErrors = stderr;

// What the report says besides the converter's record.
orv::report::Facts gFacts;

// Prints "cdbupd: <text>" on cdbupd's standard error; the report keeps the text.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *text = nullptr;
    if (vasprintf(&text, format, args) < 0) text = nullptr;
    va_end(args);
    if (text == nullptr) return;
    std::fprintf(gErrors, "cdbupd: %s\n", text);
    gFacts.notes.push_back(text);
    std::free(text);
}

bool loads(const char *application, void *) {
    CDB_init();
    bool loaded = CDB_namedLoad(application) == CDB_OK;
    CDB_exit();
    return loaded;
}

// The journal cdbupd claimed and judges. An interruption at any moment
// undoes what it records (the converter undoes its own steps first).
convjournal::Journal gJournal;
char gClaimPath[PATH_MAX];

void onInterrupt(void *) { convjournal::RollBackRecorded(gClaimPath); }

// Deals with what a killed earlier run left, before a new conversion.
// Finishes or rolls back what an interrupted run left; true when that run
// had finished its conversion (its new database is in place and loads).
bool recoverEarlierRun(const std::string &application) {
    convjournal::Journal stale;
    int error = 0;
    auto waiting = [](const convjournal::Journal &journal) {
        say("waiting for Quarn (process %lld) of an earlier conversion of %s to end", (long long)journal.quarn,
            journal.application);
    };
    switch (convjournal::Recover(application, loads, nullptr, stale, error, waiting)) {
    case convjournal::Recovery::kFinished:
        std::fprintf(gErrors, "cdbupd: an earlier conversion of %s had finished: the new database is in place, "
                     "its original saved as %s\n", application.c_str(), stale.backup);
        return true;
    case convjournal::Recovery::kRolledBack:
        say("an earlier conversion of %s did not finish; it is back under its own name", application.c_str());
        break;
    case convjournal::Recovery::kStuck:
        say("an earlier conversion of %s did not finish, and its original %s cannot be put back: %s",
            application.c_str(), stale.backup, std::strerror(error));
        break;
    default: break;
    }
    return false;
}

// After the converter ran Quarn: the new database must be there and load.
// 0, or 1 after putting the application back and saying so. The report
// learns what Quarn left before anything was put back.
int judgeOutcome(const std::string &application) {
    if (!convjournal::Read(application, gJournal) || convjournal::IsClaimOnly(gJournal)) {
        convjournal::RemoveClaim(gClaimPath);
        struct stat info;
        gFacts.newDatabaseWritten = stat(application.c_str(), &info) == 0;
        gFacts.newDatabaseLoads = loads(application.c_str(), nullptr);
        if (gFacts.newDatabaseLoads) return 0;
        say("Quarn wrote no new %s that loads", application.c_str());
        gFacts.failure = "Quarn wrote no new database that loads";
        return 1;
    }
    struct stat info;
    bool written = stat(application.c_str(), &info) == 0;
    gFacts.newDatabaseWritten = written;
    gFacts.newDatabaseLoads = written && loads(application.c_str(), nullptr);
    if (gFacts.newDatabaseLoads) {
        convjournal::Remove(gJournal);   // without a backup there was no database to back up (--input)
        return 0;
    }
    std::string what = written ? "the " + application + " that Quarn wrote does not load"
                               : "Quarn wrote no new " + application;
    bool hadBackup = convjournal::HasBackup(gJournal);
    int error = convjournal::RollBack(gJournal);
    if (!hadBackup) {
        say("%s; the script is removed", what.c_str());
        gFacts.failure = "the script is removed";
    } else if (error == 0) {
        say("%s; the original database, saved as %s, is back under its own name", what.c_str(), gJournal.backup);
        gFacts.failure = "the original database is back under its own name";
    } else {
        say("%s; the original database is saved as %s (it cannot be put back: %s)", what.c_str(),
            gJournal.backup, std::strerror(error));
        gFacts.failure = std::string("the original database is saved as ") + gJournal.backup +
                         " (it cannot be put back: " + std::strerror(error) + ")";
        gFacts.backup = gJournal.backup;
    }
    return 1;
}

// The conversion from the checked command line to its judgement: the exit
// status.
int convert(const Options &options) {
    std::string root, applicationPath, inputPath;
    try {
        root = absolute(options.root);
        applicationPath = absolute(options.application);
        inputPath = options.input.empty() ? applicationPath : absolute(options.input);
    } catch (const std::filesystem::filesystem_error &error) {
        say("cannot make the paths absolute: %s", error.what());
        gFacts.failure = std::string("its path cannot be made absolute: ") + error.what();
        return 1;
    }
    gFacts.newDatabase = applicationPath;
    if (std::string problem = rootProblem(root); !problem.empty()) {
        say("--root %s: %s", options.root.c_str(), problem.c_str());
        gFacts.failure = "--root " + options.root + ": " + problem;
        return 1;
    }
    if (root.back() != '/') root += '/';
    std::vector<char> application = writable(applicationPath);
    std::vector<char> input = writable(inputPath);
    std::vector<char> seed = writable(root + ORV_LAYOUT_SEEDS "/");

    int errorFd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (FILE *errors = errorFd >= 0 ? fdopen(errorFd, "w") : nullptr) {
        gErrors = errors;
        setvbuf(errors, nullptr, _IOLBF, 0);
    }

    // The claim makes the converter keep its journal for the judgement below.
    // A run that was killed while its Quarn went on may have finished: then
    // there is nothing left to do, and converting the new database again
    // would only be refused.
    if (recoverEarlierRun(applicationPath)) {
        orvplat::RemoveStaleTemporaries(std::filesystem::path(applicationPath).parent_path().string());
        return 0;
    }
    std::string claim = convjournal::PathFor(applicationPath);
    if (claim.size() < sizeof gClaimPath) std::memcpy(gClaimPath, claim.c_str(), claim.size() + 1);
    orvplat::OnInterrupt(onInterrupt, nullptr);
    convjournal::Claim(applicationPath);

    UPD_recordConversions(options.report.empty() ? 0 : 1);
    int status = UPD_cdbupd2(input.data(), application.data(), seed.data());
    if (const char *record = UPD_conversionRecord()) gFacts.converterRecord = record;
    std::fflush(stdout);
    if (status == 0) return judgeOutcome(applicationPath);
    convjournal::RemoveClaim(gClaimPath);
    say("%s (status %d)", UPD_statusText(status), status);
    // The converter knows only the kernel's modules: a database with
    // modules of other vendors goes through the update that takes them
    // out and puts them back.
    if (std::string modules = extensionModulesOf(inputPath); !modules.empty())
        say("%s holds extension modules (%s); update it with cfgupdate, which takes them out and puts them back",
            options.input.empty() ? options.application.c_str() : options.input.c_str(), modules.c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    orv_cli_check_output("cdbupd");
    Options options;
    if (int status = parseArguments(argc, argv, options); status >= 0) return status;
    // The converter moves into the application's folder: the report's path
    // is anchored first.
    std::string report;
    if (!options.report.empty()) {
        try {
            report = absolute(options.report);
        } catch (const std::filesystem::filesystem_error &error) {
            std::fprintf(stderr, "cdbupd: --report %s: %s\n", options.report.c_str(), error.what());
            return 1;
        }
    }
    gFacts.tool = "cdbupd";
    gFacts.application = options.application;

    int status = convert(options);
    if (report.empty()) return status;
    gFacts.succeeded = status == 0;
    orv::report::ObserveFiles(gFacts);
    if (std::string problem = orv::report::Write(report, gFacts); !problem.empty()) {
        std::fprintf(gErrors, "cdbupd: cannot write the report %s: %s\n", options.report.c_str(), problem.c_str());
        return 1;
    }
    return status;
}
