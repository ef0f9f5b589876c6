// Converter layer: process-wide converter state and the script file. Creates,
// writes and deletes only the script in the current directory.
#include "script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "gs.h"
#include "owned_text.h"
#include "paths.h"
#include "problems.h"
#include "text_stream.h"

namespace {

// The converter is not re-entrant: this state belongs to the call running now
// and stays after it returns, until the next call replaces it.
OwnedText rememberedApplication;
OwnedText scriptName;
FILE *scriptFile;
TextStream *scriptStream;

void releaseStream() {
    if (scriptStream != nullptr) {
        scriptStream->~TextStream();
        GS_free(scriptStream);
        scriptStream = nullptr;
    }
}

}  // namespace

int UPD_rememberApplication(const char *path) {
    OwnedText copy = UPD_copyText(path);
    if (!copy) return -2;
    rememberedApplication = std::move(copy);
    return 0;
}

const char *UPD_rememberedApplication() {
    return rememberedApplication ? rememberedApplication.get() : "";
}

int UPD_openScript() {
    OwnedText name;
    if (UPD_replaceLastThree(UPD_lastComponent(UPD_rememberedApplication()), name) != 0)
        return -2;
    scriptName = std::move(name);
    void *place = GS_alloc(sizeof(TextStream));
    if (place == nullptr) return -2;

    if (FILE *existing = std::fopen(scriptName.get(), "rb")) {
        std::fclose(existing);
        GS_free(place);
        UPD_problem("Error: The file %s already exists.\n", scriptName.get());
        return 29;
    }
    // "x": the creation fails instead of replacing a file that appeared (or
    // that exists without being readable) since the check above.
    FILE *file = std::fopen(scriptName.get(), "w+bx");
    if (file == nullptr) {
        bool exists = errno == EEXIST;
        GS_free(place);
        if (exists) {
            UPD_problem("Error: The file %s already exists.\n", scriptName.get());
            return 29;
        }
        int reason = errno;
        UPD_problem("Error: can't open %s.\n", scriptName.get());
        UPD_problem("%s: %s\n", scriptName.get(), std::strerror(reason));
        return 30;
    }
    scriptFile = file;
    scriptStream = new (place) TextStream(file);
    return 0;
}

TextStream *UPD_script() { return scriptStream; }

const char *UPD_scriptFileName() { return scriptName ? scriptName.get() : ""; }

int UPD_finishScript() {
    TextStream &script = *scriptStream;
    script.write("// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!\n");
    script.write("\n");
    script.write("if (config.hasReportedError == false) {\n");
    script.write("    prog.gen();\n}\n");
    if (std::fflush(scriptFile) != 0 || script.failed()) {
        UPD_problem("Error: can't write %s.\n", scriptName.get());
        return 30;
    }
    return 0;
}

void UPD_closeScript() {
    releaseStream();
    if (scriptFile != nullptr) {
        std::fclose(scriptFile);
        scriptFile = nullptr;
    }
}

void UPD_discardScript() {
    bool wasOpen = scriptFile != nullptr;
    UPD_closeScript();
    if (wasOpen) std::remove(scriptName.get());
}
