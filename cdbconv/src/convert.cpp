// Converter layer: the conversion driver. Loads the application, the original
// seed and the new seed one after the other into the converter's private
// engine, writes the script, the backup, the conversion journal and
// tcfopts.dat in the current directory, and prints progress to standard
// output (warnings and errors through problems.h). Undoes what it put in
// place on a failure or an interruption.
#include "convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cdb.h"
#include "cdb_limits.h"
#include "changes.h"
#include "conversion.h"
#include "conversion_journal.h"
#include "device.h"
#include "orvfile.h"
#include "paths.h"
#include "pkb.h"
#include "platform.h"
#include "problems.h"
#include "quarn.h"
#include "record.h"
#include "script.h"
#include "text_stream.h"
#include "version.h"

namespace {

// A seed's scripts take a few thousand steps at most (walks over a few
// hundred instances); an evaluation a million steps long is a loop that never
// ends in a damaged database, and the conversion must still return. About a
// tenth of a second of work.
constexpr long kConversionStepLimit = 1000000;

// The engine's start/stop pair for one database at a time; an early return
// stops it, so every conversion leaves the private engine as it found it.
// The failing-expression traces are off: their place was always the null
// device, and loads now show their messages (problems.h).
class EngineSession {
public:
    EngineSession() { start(); }
    ~EngineSession() { stop(); }
    void start() {
        CDB_init();
        CDB_setStepLimit(kConversionStepLimit);
        CDB_setDiagLevel(0);
        running_ = true;
    }
    void stop() {
        if (running_) CDB_exit();
        running_ = false;
    }

private:
    bool running_ = false;
};

// Closes and deletes the unfinished script and chip-support sources on
// every return, unless kept.
class ScriptGuard {
public:
    ~ScriptGuard() {
        if (kept_) return;
        UPD_discardScript();
        UPD_discardPkbSources();
    }
    void keep() { kept_ = true; }

private:
    bool kept_ = false;
};

bool loadedHasBridge() {
    CDB_Elem bridge;
    return CDB_find("BRIDGE", nullptr, &bridge) == 0;
}

// How many numbered backup names are tried when the time-stamped one is
// taken ("APP.cdb.<stamp>", then "APP.cdb.<stamp>.1", ...).
constexpr int kMaxBackupNames = 100;
// How long an interrupted conversion waits for Quarn to end after SIGTERM
// before it is killed: time for it to remove its own temporaries.
constexpr int kQuarnGraceMilliseconds = 2000;

// The journal of this call's conversion once its script is in place (armed
// until UPD_endConversion), so that a failure or an interruption from then
// on can put the database back.
convjournal::Journal gJournal;
volatile sig_atomic_t gArmed = 0;
int gInterruptSlot = -1;
// The caller claimed the journal: it stays after Quarn, for the caller.
bool gClaimed = false;

// Ends Quarn (SIGTERM, then SIGKILL after the grace time) and waits for it.
void endQuarn(pid_t child) {
    kill(child, SIGTERM);
    struct timespec tick = {0, 10 * 1000 * 1000};
    for (int waited = 0; waited < kQuarnGraceMilliseconds; waited += 10) {
        if (waitpid(child, nullptr, WNOHANG) != 0) return;
        nanosleep(&tick, nullptr);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// An interruption ends the conversion as a failure would: Quarn ended, the
// application back under its own name, the script removed. Runs in the
// signal handler (async-signal-safe calls only).
void onInterrupt(void *) {
    if (pid_t child = UPD_runningQuarn(); child > 0) endQuarn(child);
    if (gArmed) convjournal::RollBack(gJournal);
}

void disarm() {
    gArmed = 0;
    orvplat::ForgetInterrupt(gInterruptSlot);
    gInterruptSlot = -1;
}

// A free backup name: the time-stamped one, or a numbered one beside it
// when that is taken (the rename refuses a taken name all the same).
int freeBackupName(const char *application, const char *stamp, int first, OwnedText &backup) {
    for (int i = first; i < kMaxBackupNames; i++) {
        if (UPD_stampedName(application, stamp, i, backup) != 0) return -2;
        struct stat info;
        if (lstat(backup.get(), &info) != 0 && errno == ENOENT) return i;
    }
    return -1;
}

std::string nameOnly(const char *path) { return UPD_lastComponent(path); }

// The backup's time stamp and the number of its name (0: the stamped name
// itself), from the commit to the rename.
char gStamp[kTimeStampMax + 1];
int gBackupNumber = 0;
bool gNoApplication = false;   // there is no database under the application's name

// Says that there is nothing to back up (the input is a copy made
// elsewhere), as the product always has.
void warnNoBackup(const char *application) {
    UPD_problem("Warning: Could not save a backup of %s\n", application);
    UPD_problem("The generated quarn script is going to rewrite %s when", application);
    UPD_problem(" it runs\n");
}

// Puts the conversion's results in place, in an order the journal can undo:
// the journal (naming a free backup name), the script (never over an
// existing file), the chip-support sources. The application itself is
// renamed only once everything else is there (renameApplication), right
// before Quarn. 0 or the status of the step that failed, with everything of
// this step undone. Nothing a user made is replaced without a copy.
int commitConversion(Conversion &conv) {
    UPD_timeStamp(gStamp);
    OwnedText backup;
    gBackupNumber = freeBackupName(conv.application, gStamp, 0, backup);
    if (gBackupNumber == -2) return -2;
    if (gBackupNumber < 0) {
        UPD_problem("Error: Could not save a backup of %s: every backup name is taken\n", conv.application);
        return 3;
    }
    std::printf("Saving original %s in %s\n", conv.application, backup.get());
    struct stat info;
    gNoApplication = lstat(conv.application, &info) != 0 && errno == ENOENT;
    if (gNoApplication) warnNoBackup(conv.application);

    convjournal::Journal journal;
    struct stat script;
    if (!convjournal::Prepare(journal, conv.application, nameOnly(backup.get()), UPD_scriptFileName()) ||
        !UPD_scriptIdentity(script)) {
        UPD_problem("Error: Could not save a backup of %s\n", conv.application);
        return 3;
    }
    convjournal::SetScript(journal, script);
    journal.claimed = gClaimed;
    if (int error = convjournal::Write(journal); error != 0) {
        UPD_problem("Error: Could not save a backup of %s\n", conv.application);
        UPD_reason(journal.journal, error);
        return 3;
    }
    if (int status = UPD_placeScript(); status != 0) {
        convjournal::Remove(journal);
        return status;
    }
    gJournal = journal;
    gArmed = 1;
    if (gInterruptSlot < 0) gInterruptSlot = orvplat::OnInterrupt(onInterrupt, nullptr);
    return UPD_placePkbSources(gStamp);
}

// Renames the application database to its backup (the name the journal
// holds; a name taken since gives the next free one, the journal first):
// 0, or 3 with the reason (the caller then undoes the conversion).
int renameApplication(const char *application) {
    if (gNoApplication) return 0;
    for (;;) {
        int error = orvplat::RenameNoReplace(application, gJournal.backup);
        if (error == 0) return 0;
        if (error == ENOENT) {
            warnNoBackup(application);
            return 0;
        }
        OwnedText backup;
        convjournal::Journal journal = gJournal;
        gBackupNumber = error == EEXIST ? freeBackupName(application, gStamp, gBackupNumber + 1, backup) : -1;
        if (gBackupNumber >= 0 &&
            convjournal::Prepare(journal, application, nameOnly(backup.get()), UPD_scriptFileName())) {
            journal.scriptDevice = gJournal.scriptDevice;
            journal.scriptInode = gJournal.scriptInode;
            journal.scriptTime = gJournal.scriptTime;
            journal.claimed = gClaimed;
            if (convjournal::Write(journal) == 0) {
                gArmed = 0;   // an interruption meanwhile finds the journal on disk for the next run
                gJournal = journal;
                gArmed = 1;
                std::printf("Saving original %s in %s\n", application, backup.get());
                continue;
            }
        }
        UPD_problem("Error: Could not save a backup of %s\n", application);
        UPD_reason(application, error);
        return 3;
    }
}

// The driver's status for a failed change phase: 36, or the phase's own
// status when memory ran out (-2) or it is the one the phase may give (`own`).
int changeFailure(int status, int own = 36) { return status == -2 || status == own ? status : 36; }

// Tells the record a file of the current directory by its full path.
void recordHere(const char *member, const char *name) {
    char folder[PATH_MAX];
    char path[PATH_MAX + 256];
    if (getcwd(folder, sizeof folder) == nullptr) return UPD_recordMember(member, name);
    std::snprintf(path, sizeof path, "%s/%s", folder, name);
    UPD_recordMember(member, path);
}

// Prints where the script was written: the current directory with slashes.
void printScriptPlace() {
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr) folder[0] = '\0';
    for (char *c = folder; *c != '\0'; c++)
        if (*c == '\\') *c = '/';
    std::printf("Creating TCF file: %s/%s\n", folder, UPD_scriptFileName());
}

// Steps from the script's creation to its trailer; any failure leaves no
// script behind and the application database untouched.
int writeScript(Conversion &conv, EngineSession &engine) {
    if (int status = UPD_openScript(); status != 0) {
        UPD_problem("Can't open a new TCF file.\n");
        return status;
    }
    ScriptGuard guard;
    conv.script = UPD_script();
    UPD_recordStep("script");

    if (int status = UPD_appBaseName(conv.application, conv.baseName); status != 0) return status;
    conv.configName = UPD_joinText({conv.baseName.get(), "cfg"});
    if (!conv.configName) return -2;

    std::printf("Loading application CDB file\n");
    if (UPD_loadShowingMessages(conv.input) != 0) return 23;
    UPD_recordStep("application");
    if (loadedHasBridge()) {
        UPD_problem("\n********\nOrvane Bridge is not supported\n********\n\n");
        return 34;
    }
    if (int status = UPD_deviceName(conv); status != 0) return status;
    std::printf("Device name: %s\n", conv.deviceName);
    if (int status = UPD_newSeedPath(conv); status != 0) return status;
    UPD_recordDevice(conv.deviceName, conv.familySeed, conv.originalChipType.get());
    UPD_recordSeed("newSeed", conv.newSeed.get());
    UPD_recordStep("device");
    if (int status = UPD_writePlatformSection(conv); status != 0) return status;
    UPD_recordStep("platform");

    std::printf("Generating PKB files\n");
    if (int status = UPD_writePkbSources(conv.application, conv.configName.get()); status != 0)
        return status;
    UPD_recordStep("pkb");

    ChangeSet changes;
    if (int status = UPD_collectChanges(changes); status != 0) return changeFailure(status, 35);
    UPD_recordStep("collect");

    std::printf("Unloading the application CDB file\n");
    engine.stop();
    engine.start();
    std::printf("Loading original seed: %s\n", conv.originalSeed.get());
    if (UPD_loadShowingMessages(conv.originalSeed.get()) != 0) return 21;
    std::printf("Finding user changes\n");
    if (int status = UPD_findChanges(changes, conv.deviceName); status != 0) return changeFailure(status);
    UPD_recordStep("find");
    engine.stop();

    engine.start();
    std::printf("Loading new seed file\n");
    std::printf("New seed: %s\n", conv.newSeed.get());
    if (UPD_loadShowingMessages(conv.newSeed.get()) != 0) {
        UPD_problem("Couldn't open %s\n", conv.newSeed.get());
        return 25;
    }
    UPD_recordStep("newSeed");
    std::printf("Applying changes\n");
    conv.script->write("\n/* applying user changes */\n");
    if (int status = UPD_applyChanges(changes); status != 0) return changeFailure(status);
    UPD_recordStep("apply");

    // The trailer is written (and the file checked) before anything is put
    // in place, so a script that did not reach the disk whole never replaces
    // the database.
    if (int status = UPD_finishScript(); status != 0) return status;
    UPD_recordStep("trailer");
    guard.keep();
    if (int status = commitConversion(conv); status != 0) return status;
    recordHere("script", UPD_scriptFileName());
    UPD_recordStep("commit");
    engine.stop();
    return 0;
}

}  // namespace

void UPD_recordQuarn(pid_t child) {
    if (!gArmed) return;
    gJournal.quarn = child;
    gJournal.quarnStart = convjournal::ProcessStart(child);
    convjournal::Write(gJournal);   // should this fail, a next run cannot wait for this Quarn
}

void UPD_recordOutcome() {
    if (!gArmed || !gClaimed) return;
    struct stat info;
    const char *application = gJournal.application;
    if (stat(application, &info) != 0) {
        gJournal.outcome = convjournal::Outcome::kMissing;
    } else {
        EngineSession engine;
        gJournal.outcome = CDB_namedLoad(application) == 0 ? convjournal::Outcome::kLoads
                                                             : convjournal::Outcome::kBroken;
    }
    convjournal::Write(gJournal);   // should this fail, the caller finds no outcome and judges alone
}

void UPD_endConversion(int status) {
    UPD_discardScript();
    UPD_discardPkbSources();
    if (status != 0 && gArmed) {
        const char *application = UPD_rememberedApplication();
        std::printf("Putting back original %s\n", application);
        bool hadScript = access(gJournal.script, F_OK) == 0;
        if (int error = convjournal::RollBack(gJournal); error == 0) {
            if (hadScript) std::printf("Removing %s\n", UPD_scriptFileName());
            UPD_recordStep("rolledBack");
        } else {  // the finished script stays beside the backup, as after a success
            UPD_problem("Warning: Could not put back %s; it is saved in %s\n", application, gJournal.backup);
            UPD_reason(application, error);
        }
    } else if (status == 0 && gArmed && !gClaimed) {
        convjournal::Remove(gJournal);   // no caller judges the outcome: Quarn's business, as ever
    }
    disarm();
    gClaimed = false;
}

namespace {

void noteWaiting(const convjournal::Journal &journal) {
    UPD_problem("Waiting for Quarn (process %lld) of an earlier conversion of %s to end\n",
                (long long)journal.quarn, journal.application);
}

bool loads(const char *application, void *) {
    CDB_init();
    bool loaded = CDB_namedLoad(application) == 0;
    CDB_exit();
    return loaded;
}

}  // namespace

void UPD_recoverInterrupted(const char *application) {
    convjournal::Journal journal;
    gClaimed = convjournal::Read(application, journal) && convjournal::IsClaimOnly(journal);
    int error = 0;
    switch (gClaimed ? convjournal::Recovery::kNothing
                     : convjournal::Recover(application, loads, nullptr, journal, error, noteWaiting)) {
    case convjournal::Recovery::kRolledBack:
        UPD_problem("Warning: an earlier conversion of %s did not finish; it is back under its own name\n",
                    application);
        break;
    case convjournal::Recovery::kStuck:
        UPD_problem("Warning: an earlier conversion of %s did not finish, and its original %s cannot be put "
                    "back\n", application, journal.backup);
        UPD_reason(application, error);
        break;
    default: break;
    }
    OwnedText folder;
    if (UPD_folderOf(application, folder) == 0) orvplat::RemoveStaleTemporaries(folder ? folder.get() : ".");
}

int UPD_convert(const char *application, const char *root, const char *input) {
    disarm();
    if (UPD_rememberApplication(application) != 0) return -2;
    EngineSession engine;
    Conversion conv;
    conv.application = application;
    conv.root = root;
    conv.input = input;

    char version[kVersionTextSize];
    if (CDB_getVersion(input, version) != 0 ||
        UPD_splitVersion(version, conv.seedName, conv.versionWord) != 0) {
        UPD_problem("CDB file %s contains an incorrect version string\n", input);
        return 26;
    }
    UPD_recordMember("versionLine", version);
    UPD_recordStep("version");
    // The user's database; a copy read in its place (the update's copy
    // without extension modules, cdbupd --input) is named beside it.
    if (std::strcmp(input, application) == 0) std::printf("Application: %s\n", input);
    else std::printf("Application: %s (read from %s)\n", application, input);

    int status = UPD_findOriginalSeed(conv);
    if (conv.originalSeed) UPD_recordSeed("originalSeed", conv.originalSeed.get());
    if (status == 0) status = UPD_compareVersions(input, conv.originalSeed.get());
    if (status != 0) {
        if (status == 20 && CDB_namedLoad(input) == 0 && loadedHasBridge()) {
            UPD_problem("\n********\nOrvane Bridge is not supported");
            UPD_problem("\n********\n\n");
            status = 34;
        }
        return status;
    }
    std::printf("Original seed file: %s\n", conv.originalSeed.get());
    UPD_recordStep("originalSeed");

    if (status = writeScript(conv, engine); status != 0) {
        UPD_endConversion(status);
        return status;
    }

    printScriptPlace();
    UPD_closeScript();
    // The lines that say tcfopts.dat has been saved come once it has been.
    if (status = UPD_writeTcfOpts(root); status != 0) {
        UPD_endConversion(status);
        return status;
    }
    recordHere("tcfopts", "tcfopts.dat");
    UPD_recordStep("tcfopts");
    std::printf("Quarn search path information is required for running the ");
    std::printf("generated tcf file.\n");
    std::printf("The search path info for the Quarn.exe command line has been ");
    std::printf("saved in\ntcfopts.dat.\n");
    // Last: until now a stop at any point leaves the application under its
    // own name.
    if (status = renameApplication(application); status != 0) {
        UPD_endConversion(status);
        return status;
    }
    if (!gNoApplication) {
        UPD_recordMember("backup", gJournal.backup);
        UPD_recordStep("backup");
    }
    return 0;
}
