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

namespace cdbconv {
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
    own = joinText({folder, "/", path});
    if (!own) return UPD_NO_MEMORY;
    use = own.get();
    return 0;
}

int anchorRelativePaths(CallPaths &paths) {
    if (paths.application[0] == '/' || lastComponent(paths.application) == paths.application)
        return 0;
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return 0;
    if (anchor(here, paths.application, paths.ownApplication, paths.application) != 0 ||
        anchor(here, paths.input, paths.ownInput, paths.input) != 0 ||
        anchor(here, paths.root, paths.ownRoot, paths.root) != 0)
        return UPD_NO_MEMORY;
    return 0;
}

int outOfMemory() {
    problem("Memory allocation failed in UPD_cdbupd2!\n");
    return UPD_NO_MEMORY;
}

int32_t convertAndRunQuarn(char *input, char *application, char *seed) {
    for (char *buffer : {input, application, seed})
        if (buffer != nullptr) slashes(buffer);
    CallPaths paths{input ? input : "", application ? application : "", nullptr, {}, {}, {}};

    OwnedText root;
    int status = installationRoot(seed ? seed : "", root);
    if (status == UPD_NEW_SEED_NOT_FOUND) {
        std::fputs("A new CDB seed cannot be found\n", stderr);
        return UPD_NEW_SEED_NOT_FOUND;
    }
    if (status != 0) return outOfMemory();
    paths.root = root.get();

    keepStandardError();   // warnings, errors and load messages still reach it
    if (std::freopen("/dev/null", "w", stderr) == nullptr)
        std::fprintf(stderr, "%s: fatal error closing stderr\n", rememberedApplication());

    // A killed earlier run may have left the application under its backup's
    // name: it is put back (or found finished) before anything is read.
    recoverInterrupted(paths.application);

    FILE *file = std::fopen(paths.input, "r");
    if (file == nullptr) {
        problem("Error: %s cannot be found\n", paths.input);
        return UPD_INPUT_NOT_FOUND;
    }
    std::fclose(file);

    if (anchorRelativePaths(paths) != 0) return outOfMemory();
    OwnedText folder;
    if (folderOf(paths.application, folder) != 0) return outOfMemory();
    if (folder && chdir(folder.get()) != 0) {
        // The script must be written beside the application; elsewhere it would
        // be a script nobody asked for.
        problem("Error: can't open %s.\n", folder.get());
        return UPD_SCRIPT_NOT_WRITTEN;
    }

    status = convert(paths.application, paths.root, paths.input);
    if (status != 0) {
        if (status == UPD_NO_MEMORY) problem("Memory allocation failed in update!\n");
        return status;
    }

    // A conversion that cannot run Quarn has failed: the application database
    // goes back under its name, so the conversion can simply be run again.
    OwnedText scriptPath;
    status = replaceLastThree(paths.application, scriptPath) != 0
                 ? UPD_NO_MEMORY : runQuarn(paths.root, scriptPath.get(), recordQuarn);
    if (status == 0) {
        recordStep("quarn");
        recordOutcome();
    }
    endConversion(status);
    return status == UPD_NO_MEMORY ? outOfMemory() : status;
}

}  // namespace
}  // namespace cdbconv

extern "C" UPD_API int32_t UPD_cdbupd2(char *input, char *application, char *seed) {
    cdbconv::recordBegin(input, application, seed);
    int32_t status = cdbconv::convertAndRunQuarn(input, application, seed);
    cdbconv::recordEnd(status);
    return status;
}

extern "C" UPD_API void UPD_recordConversions(int on) { cdbconv::recordWanted(on != 0); }

extern "C" UPD_API const char *UPD_conversionRecord(void) { return cdbconv::recordJson(); }
