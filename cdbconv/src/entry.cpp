// Converter layer: the exported entry points. UPD_cdbupd2 normalises the
// caller's path buffers, silences standard error, moves into the
// application's folder, runs the conversion driver and then Quarn;
// UPD_conversionRecord hands out the record of what the last call did.
#include "cdbconv.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "convert.h"
#include "owned_text.h"
#include "paths.h"
#include "problems.h"
#include "quarn.h"
#include "record.h"
#include "script.h"

namespace {

// The converter's own paths for one call: the caller's texts, or, when the
// application path is relative and names a folder, the relative ones anchored
// at the directory the call started in (the driver changes directory before
// it reads them).
struct CallPaths {
    const char *input;
    const char *application;
    const char *root;
    OwnedText ownInput, ownApplication, ownRoot;
};

int anchor(const char *folder, const char *path, OwnedText &own, const char *&use) {
    use = path;
    if (path[0] == '/') return 0;
    own = UPD_joinText({folder, "/", path});
    if (!own) return -2;
    use = own.get();
    return 0;
}

int anchorRelativePaths(CallPaths &paths) {
    if (paths.application[0] == '/' || UPD_lastComponent(paths.application) == paths.application)
        return 0;
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return 0;
    if (anchor(here, paths.application, paths.ownApplication, paths.application) != 0 ||
        anchor(here, paths.input, paths.ownInput, paths.input) != 0 ||
        anchor(here, paths.root, paths.ownRoot, paths.root) != 0)
        return -2;
    return 0;
}

int outOfMemory() {
    UPD_problem("Memory allocation failed in UPD_cdbupd2!\n");
    return -2;
}

int32_t convertAndRunQuarn(char *input, char *application, char *seed) {
    for (char *buffer : {input, application, seed})
        if (buffer != nullptr) UPD_slashes(buffer);
    CallPaths paths{input ? input : "", application ? application : "", nullptr, {}, {}, {}};

    OwnedText root;
    int status = UPD_installationRoot(seed ? seed : "", root);
    if (status == 24) {
        std::fputs("A new CDB seed cannot be found\n", stderr);
        return 24;
    }
    if (status != 0) return outOfMemory();
    paths.root = root.get();

    UPD_keepStandardError();   // warnings, errors and load messages still reach it
    if (std::freopen("/dev/null", "w", stderr) == nullptr)
        std::fprintf(stderr, "%s: fatal error closing stderr\n", UPD_rememberedApplication());

    // A killed earlier run may have left the application under its backup's
    // name: it is put back (or found finished) before anything is read.
    UPD_recoverInterrupted(paths.application);

    FILE *file = std::fopen(paths.input, "r");
    if (file == nullptr) {
        UPD_problem("Error: %s cannot be found\n", paths.input);
        return 22;
    }
    std::fclose(file);

    if (anchorRelativePaths(paths) != 0) return outOfMemory();
    OwnedText folder;
    if (UPD_folderOf(paths.application, folder) != 0) return outOfMemory();
    if (folder && chdir(folder.get()) != 0) {
        // The script must be written beside the application; elsewhere it would
        // be a script nobody asked for.
        UPD_problem("Error: can't open %s.\n", folder.get());
        return 30;
    }

    status = UPD_convert(paths.application, paths.root, paths.input);
    if (status != 0) {
        if (status == -2) UPD_problem("Memory allocation failed in update!\n");
        return status;
    }

    // A conversion that cannot run Quarn has failed: the application database
    // goes back under its name, so the conversion can simply be run again.
    OwnedText scriptPath;
    status = UPD_replaceLastThree(paths.application, scriptPath) != 0
                 ? -2 : UPD_runQuarn(paths.root, scriptPath.get(), UPD_recordQuarn);
    if (status == 0) {
        UPD_recordStep("quarn");
        UPD_recordOutcome();
    }
    UPD_endConversion(status);
    return status == -2 ? outOfMemory() : status;
}

}  // namespace

extern "C" UPD_API int32_t UPD_cdbupd2(char *input, char *application, char *seed) {
    UPD_recordBegin(input, application, seed);
    int32_t status = convertAndRunQuarn(input, application, seed);
    UPD_recordEnd(status);
    return status;
}

extern "C" UPD_API void UPD_recordConversions(int on) { UPD_recordWanted(on != 0); }

extern "C" UPD_API const char *UPD_conversionRecord(void) { return UPD_recordJson(); }
