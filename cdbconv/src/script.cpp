// Converter layer: process-wide converter state and the script file. Writes
// the script into a temporary beside its name (orvfile.h) and puts it in
// place only when the conversion commits, never over an existing file.
// Touches only the script and its temporary in the current directory.
#include "script.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "cdbconv.h"
#include "orvfile.h"

#include "gs.h"
#include "owned_text.h"
#include "paths.h"
#include "problems.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

// The converter is not re-entrant: this state belongs to the call running now
// and stays after it returns, until the next call replaces it.
OwnedText applicationPath;
OwnedText scriptName;
std::optional<orvplat::WholeFile> scriptFile;
TextStream *scriptStream;

void releaseStream() {
    if (scriptStream != nullptr) {
        scriptStream->~TextStream();
        GS_free(scriptStream);
        scriptStream = nullptr;
    }
}

// The status and message of a script that cannot be made (`what`: "open"
// or "write"): 29 when a file of its name exists, else 30 with the reason.
int scriptFailure(int error, const char *what) {
    if (error == EEXIST) {
        problem("Error: The file %s already exists.\n", scriptName.get());
        return UPD_SCRIPT_EXISTS;
    }
    problem("Error: can't %s %s.\n", what, scriptName.get());
    reason(scriptName.get(), error);
    return UPD_SCRIPT_NOT_WRITTEN;
}

}  // namespace

int rememberApplication(const char *path) {
    OwnedText copy = copyText(path);
    if (!copy) return UPD_NO_MEMORY;
    applicationPath = std::move(copy);
    return 0;
}

const char *rememberedApplication() {
    return applicationPath ? applicationPath.get() : "";
}

int openScript() {
    OwnedText name;
    if (replaceLastThree(lastComponent(rememberedApplication()), name) != 0)
        return UPD_NO_MEMORY;
    scriptName = std::move(name);
    void *place = GS_alloc(sizeof(TextStream));
    if (place == nullptr) return UPD_NO_MEMORY;

    if (FILE *existing = std::fopen(scriptName.get(), "rb")) {
        std::fclose(existing);
        GS_free(place);
        problem("Error: The file %s already exists.\n", scriptName.get());
        return UPD_SCRIPT_EXISTS;
    }
    // Exclusive: the script is never put in place over a file that appeared
    // (or that exists without being readable) since the check above.
    scriptFile.emplace(scriptName.get(), orvplat::kWriteExclusive);
    if (int error = scriptFile->Open(); error != 0) {
        scriptFile.reset();
        GS_free(place);
        return scriptFailure(error, "open");
    }
    scriptStream = new (place) TextStream(scriptFile->Stream());
    return 0;
}

TextStream *currentScript() { return scriptStream; }

const char *scriptFileName() { return scriptName ? scriptName.get() : ""; }

int finishScript() {
    TextStream &script = *scriptStream;
    script.write("// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!\n");
    script.write("\n");
    script.write("if (config.hasReportedError == false) {\n");
    script.write("    prog.gen();\n}\n");
    if (std::fflush(script.file()) != 0 || script.failed()) {
        problem("Error: can't write %s.\n", scriptName.get());
        reason(scriptName.get(), scriptFile->WriteError());
        return UPD_SCRIPT_NOT_WRITTEN;
    }
    return 0;
}

bool scriptIdentity(struct stat &info) {
    return scriptFile && !scriptFile->Temporary().empty() && stat(scriptFile->Temporary().c_str(), &info) == 0;
}

int placeScript() {
    releaseStream();
    int error = scriptFile ? scriptFile->Commit() : EBADF;
    scriptFile.reset();
    return error == 0 ? 0 : scriptFailure(error, "write");
}

void closeScript() {
    releaseStream();
    scriptFile.reset();
}

void discardScript() { closeScript(); }

}  // namespace cdbconv
