// Converter layer: the conversion driver. Loads the application, the original
// seed and the new seed one after the other into the converter's private
// engine, writes the script, the backup and tcfopts.dat in the current
// directory, and prints progress to standard output (warnings and errors
// through problems.h).
#include "convert.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cdb.h"
#include "cdb_limits.h"
#include "changes.h"
#include "conversion.h"
#include "device.h"
#include "paths.h"
#include "pkb.h"
#include "platform.h"
#include "problems.h"
#include "quarn.h"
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

// Closes and deletes the unfinished script on every return, unless kept.
class ScriptGuard {
public:
    ~ScriptGuard() {
        if (!kept_) UPD_discardScript();
    }
    void keep() { kept_ = true; }

private:
    bool kept_ = false;
};

bool loadedHasBridge() {
    CDB_Elem bridge;
    return CDB_find("BRIDGE", nullptr, &bridge) == 0;
}

// rename() that fails instead of replacing an existing `to`.
bool renameWithoutReplacing(const char *from, const char *to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;  // EINVAL: the file system cannot promise it
    return access(to, F_OK) != 0 && errno == ENOENT && std::rename(from, to) == 0;
}

// The backup this call's conversion renamed its application database to
// (null when it made none), kept until UPD_endConversion so that a failure
// after the rename can put the database back.
OwnedText gBackup;

// Renames the application database to its time-stamped backup; a failure is
// only a warning. An existing file of the backup's name is never replaced.
int saveBackup(const char *application) {
    OwnedText backup;
    if (UPD_backupName(application, backup) != 0) return -2;
    std::printf("Saving original %s in %s\n", application, backup.get());
    if (!renameWithoutReplacing(application, backup.get())) {
        UPD_problem("Warning: Could not save a backup of %s\n", application);
        UPD_problem("The generated quarn script is going to rewrite %s when", application);
        UPD_problem(" it runs\n");
        return 0;
    }
    gBackup = std::move(backup);
    return 0;
}

// The driver's status for a failed change phase: 36, or the phase's own
// status when memory ran out (-2) or it is the one the phase may give (`own`).
int changeFailure(int status, int own = 36) { return status == -2 || status == own ? status : 36; }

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

    if (int status = UPD_appBaseName(conv.application, conv.baseName); status != 0) return status;
    conv.configName = UPD_joinText({conv.baseName.get(), "cfg"});
    if (!conv.configName) return -2;

    std::printf("Loading application CDB file\n");
    if (UPD_loadShowingMessages(conv.input) != 0) return 23;
    if (loadedHasBridge()) {
        UPD_problem("\n********\nOrvane Bridge is not supported\n********\n\n");
        return 34;
    }
    if (int status = UPD_deviceName(conv); status != 0) return status;
    std::printf("Device name: %s\n", conv.deviceName);
    if (int status = UPD_newSeedPath(conv); status != 0) return status;
    if (int status = UPD_writePlatformSection(conv); status != 0) return status;

    std::printf("Generating PKB files\n");
    if (int status = UPD_writePkbSources(conv.application, conv.configName.get()); status != 0)
        return status;

    ChangeSet changes;
    if (int status = UPD_collectChanges(changes); status != 0) return changeFailure(status, 35);

    std::printf("Unloading the application CDB file\n");
    engine.stop();
    engine.start();
    std::printf("Loading original seed: %s\n", conv.originalSeed.get());
    if (UPD_loadShowingMessages(conv.originalSeed.get()) != 0) return 21;
    std::printf("Finding user changes\n");
    if (int status = UPD_findChanges(changes, conv.deviceName); status != 0) return changeFailure(status);
    engine.stop();

    engine.start();
    std::printf("Loading new seed file\n");
    std::printf("New seed: %s\n", conv.newSeed.get());
    if (UPD_loadShowingMessages(conv.newSeed.get()) != 0) {
        UPD_problem("Couldn't open %s\n", conv.newSeed.get());
        return 25;
    }
    std::printf("Applying changes\n");
    conv.script->write("\n/* applying user changes */\n");
    if (int status = UPD_applyChanges(changes); status != 0) return changeFailure(status);

    // The trailer is written (and the file checked) before the backup, so a
    // script that did not reach the disk whole never replaces the database.
    if (int status = UPD_finishScript(); status != 0) return status;
    if (int status = saveBackup(conv.application); status != 0) return status;
    engine.stop();
    guard.keep();
    return 0;
}

}  // namespace

void UPD_endConversion(int status) {
    if (status != 0 && gBackup) {
        const char *application = UPD_rememberedApplication();
        std::printf("Putting back original %s\n", application);
        if (renameWithoutReplacing(gBackup.get(), application)) {
            std::printf("Removing %s\n", UPD_scriptFileName());
            std::remove(UPD_scriptFileName());
        } else {  // the finished script stays beside the backup, as after a success
            UPD_problem("Warning: Could not put back %s; it is saved in %s\n", application, gBackup.get());
        }
    }
    gBackup.reset();
}

int UPD_convert(const char *application, const char *root, const char *input) {
    gBackup.reset();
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
    // The user's database; a copy read in its place (the update's copy
    // without extension modules, cdbupd --input) is named beside it.
    if (std::strcmp(input, application) == 0) std::printf("Application: %s\n", input);
    else std::printf("Application: %s (read from %s)\n", application, input);

    int status = UPD_findOriginalSeed(conv);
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

    if (status = writeScript(conv, engine); status != 0) return status;

    printScriptPlace();
    UPD_closeScript();
    // The lines that say tcfopts.dat has been saved come once it has been.
    if (status = UPD_writeTcfOpts(root); status != 0) {
        UPD_endConversion(status);
        return status;
    }
    std::printf("Quarn search path information is required for running the ");
    std::printf("generated tcf file.\n");
    std::printf("The search path info for the Quarn.exe command line has been ");
    std::printf("saved in\ntcfopts.dat.\n");
    return 0;
}
