// User-interface library: Update::DoUpdate and its steps (the version
// checks are in version.cpp). Uses the engine (libcdb.so) for its own
// database work and the converter (libcdbconv.so), which keeps an engine of
// its own; writes its working copies beside the application, and replaces
// the application database only by a complete one. Never deletes the
// application database or the converter's backup: a failed update puts the
// backup back under the application's name (update_journal.h).
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "boxes.h"
#include "cdb.h"
#include "cdbconv.h"
#include "cdbconv_status.h"
#include "files.h"
#include "orvfile.h"
#include "paths.h"
#include "update_journal.h"
#include "uiservices.h"

using cfgupd::ErrorBox;
using cfgupd::Format;
using cfgupd::PlainBox;
using cfgupd::RemoveFile;

namespace {

constexpr const char kLoadProblem[] = "Problem loading the CDB file. Aborting update.";
constexpr const char kTempFileProblem[] = "Failed to allocate temporary file.";

// The settings the scaled-down seed makes through the parameters' own
// "Set" properties, and the hook functions it stubs out.
struct ScaleSetting {
    const char *module;
    const char *parameter;
    int value;
};
constexpr ScaleSetting kScaleSettings[] = {{"TSK", "USETSK", 0}, {"MEM", "NOHEAPS", 1}};
constexpr const char *kScaleHooks[] = {"ABORTFXN", "ERRORFXN", "EXITFXN", "PUTCFXN"};
constexpr const char kNopFunction[] = "_FXN_F_nop";

// Two paths name the same file when they differ only in letter case and in
// slashes against backslashes.
bool samePath(const std::string &a, const std::string &b) {
    return strcasecmp(cfgpath::ForwardSlashes(a).c_str(), cfgpath::ForwardSlashes(b).c_str()) == 0;
}

// Finds module and parameter; false when either is missing.
bool findParameter(const char *moduleName, const char *parameterName, CDB_Elem &module, CDB_Elem &parameter) {
    return CDB_find(moduleName, nullptr, &module) == CDB_OK && CDB_find(parameterName, &module, &parameter) == CDB_OK;
}

// The process's standard error and current directory, kept across the
// converter, which points standard error at the null device and moves into
// the application's folder for the rest of the process.
class ProcessState {
public:
    ProcessState()
        : error_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)), folder_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~ProcessState() {
        std::fflush(stdout);
        if (error_ >= 0) {
            std::fflush(stderr);
            dup2(error_, STDERR_FILENO);
            close(error_);
        }
        if (folder_ >= 0) {
            if (fchdir(folder_) != 0) {
                // The folder is gone: relative paths cannot be trusted anyway.
            }
            close(folder_);
        }
    }
    ProcessState(const ProcessState &) = delete;
    ProcessState &operator=(const ProcessState &) = delete;

private:
    int error_;
    int folder_;
};

// The converter's statuses for a script it cannot make.
constexpr long kScriptExists = 29;
constexpr long kScriptUnwritable = 30;

// Why the converter could not make the script beside `application` (the
// product's status text says only that it could not): the script's name,
// and that it exists, or the system's reason, found by trying the same
// exclusive creation once more (what it makes is removed at once).
std::string scriptProblem(long status, const std::string &application) {
    if (status != kScriptExists && status != kScriptUnwritable) return "";
    std::string script = application.size() >= 3 ? application.substr(0, application.size() - 3) + "tcf" : application;
    if (status == kScriptExists) return script + " exists already";
    int fd = open(script.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return script + ": " + std::strerror(errno);
    close(fd);
    unlink(script.c_str());
    return script + " could not be created";
}

}  // namespace

long Update::DoUpdate(char *path) {
    updateRan_ = true;
    firstUpdateBox_ = boxTexts_.size();
    conversionRecord_.clear();
    quarnWroteDatabase_ = false;
    modulesRemoved_.clear();
    modulesRestored_.clear();
    cfgupd::CollectBoxes collect(boxTexts_);
    updateStatus_ = Updated(path);
    return updateStatus_;
}

long Update::Updated(char *path) {
    const char *application = path ? path : "";
    // Working copies (the scaled-down seed, the database without its
    // extension modules, the module data) stay beside the application.
    cfgupd::WorkBeside work(appPath_);
    // IsUpdateRequired has done this already, unless the caller skipped it.
    cfgupd::RecoverInterruptedUpdate(appPath_);
    cfgupd::UpdateJournal journal(appPath_);
    long status = ScaleDownToOrvane1(const_cast<char *>(application));
    CString input;
    if (status == 0) status = PreUpdate(const_cast<char *>(application), input);
    if (status == 0 && extensions_.IsXmodRemovingAvailable())
        for (ECD_Obj *module = extensions_.GetListRemXmods(); module; module = module->next)
            modulesRemoved_.push_back(module->name);
    if (status == 0) {
        std::vector<char> inputBuffer(input.str().begin(), input.str().end());
        inputBuffer.push_back('\0');
        journal.Claim();
        status = conversionStatus_ = OrvaneUpdate(inputBuffer.data());
        if (const char *record = UPD_conversionRecord()) conversionRecord_ = record;
        if (status == 0) {
            journal.Arm();   // what the conversion made, for Finish
            quarnWroteDatabase_ = journal.QuarnWroteDatabase();
        }
        // The copy without extension modules, never the application itself.
        if (extensions_.IsXmodRemovingAvailable() && !samePath(input.str(), application)) RemoveFile(input.str());
        if (status == 0) {
            // Success means the result is there: a new database that loads
            // (PostSeedUpdate loads the one it makes with the modules back).
            status = extensions_.IsXmodRemovingAvailable() ? PostUpdate() : journal.NewDatabase();
            if (status == 0) modulesRestored_ = modulesRemoved_;   // PostUpdate put every one back
            journal.Finish(status);
        }
    }
    // The scaled-down copy goes on every path; the new seed itself stays.
    RemoveFile(scaledSeedCopy_);
    scaledSeedCopy_.clear();
    converterSeedPath_.clear();
    return status;
}

long Update::ScaleDownToOrvane1(char *path) {
    CDB_exit();
    CDB_init();
    if (CDB_namedLoad(path) != CDB_OK) {
        PlainBox(kLoadProblem);
        return kDoesNotLoad;
    }
    CDB_Elem tsk{};
    int status = CDB_find("TSK", nullptr, &tsk);
    // The converter takes only the installation root from its seed path: it
    // is handed the installed seed's, wherever the scaled-down copy lies.
    converterSeedPath_ = newSeedPath_.str();
    if (status == CDB_OK) return 0;
    if (status != CDB_NOTFOUND) {
        PlainBox("Update::ScaleDowntoOrvane1: No database loaded");
        return kNoDatabase;
    }

    // No task module: a copy of the new seed without tasks and heaps, made
    // beside the application (the user may not write the installation).
    int settings = 0, stores = 0, saved = 0;
    std::string why;
    CDB_exit();
    CDB_init();
    if (CDB_namedLoad(newSeedPath_.str().c_str()) == CDB_OK) {
        for (const ScaleSetting &setting : kScaleSettings) {
            CDB_Elem module{}, parameter{};
            if (!findParameter(setting.module, setting.parameter, module, parameter)) continue;
            CDB_Value argument{CDB_TAG_INTEGER, setting.value, 0.0f, nullptr, 0};
            if (CDB_bind(1, &argument) != CDB_OK) continue;
            CDB_Value result{};
            if (CDB_prop("Set", &parameter, &module, &result) == CDB_OK && result.tag == CDB_TAG_STRING &&
                result.sval && std::strcmp(result.sval, "ok") == 0)
                ++settings;
        }
        for (const char *hook : kScaleHooks) {
            CDB_Elem module{}, parameter{};
            CDB_Value nop{CDB_TAG_EXTERN, 0, 0.0f, kNopFunction, 0};
            if (findParameter("SYS", hook, module, parameter) && CDB_set(&module, &parameter, &nop) == CDB_OK)
                ++stores;
        }
        // NAME.cdb gives NAME_sc.cdb, the name the copy is made after.
        std::string seed = cfgpath::ForwardSlashes(newSeedPath_.str());
        std::string copyName = seed.substr(cfgpath::FolderOf(seed).size());
        if (copyName.size() >= 4) copyName.insert(copyName.size() - 4, "_sc");
        else copyName.clear();
        std::string copy;
        int error = copyName.empty() ? EINVAL
                                     : orvplat::MakeTemporary(cfgpath::FolderOf(appPath_) + copyName, copy);
        if (error == 0) {
            errno = 0;
            if (CDB_namedSave(copy.c_str()) == CDB_OK) saved = 1;
            else error = errno != 0 ? errno : EIO;
        }
        if (saved) scaledSeedCopy_ = copy;
        else RemoveFile(copy);
        if (error != 0)
            why = Format("\nThe scaled-down seed copy cannot be written beside %s: %s", appPath_.c_str(),
                         std::strerror(error));
    }
    if (settings == 2 && stores == 4 && saved == 1) return 0;
    PlainBox(Format("Update::ScaleDownToOrvane1 failed: Errors %d %d %d", settings, stores, saved) + why);
    return kScaleDownFailed;
}

long Update::PreUpdate(char *path, CString &input) {
    input = path;
    CDB_exit();
    CDB_init();
    if (CDB_namedLoad(path) != CDB_OK) {
        ErrorBox(std::string("PreUpdate: ") + kLoadProblem);
        return kDoesNotLoad;
    }
    if (long status = extensions_.UpdateXmodRemList(); status != 0) {
        ErrorBox(Format("PreUpdate: Cannot determine if this file contains extension modules. Error code: %ld\n\n",
                        status) +
                 "Aborting update.");
        return kNoModuleList;
    }
    if (!extensions_.IsXmodRemovingAvailable()) return 0;
    std::string temp = cfgupd::MakeTempFile();
    if (temp.empty()) {
        ErrorBox(std::string("PreUpdate: ") + kTempFileProblem);
        return kNoTempFile;
    }
    if (long status = extensions_.PreSeedUpdate(path, temp.c_str()); status != 0) {
        RemoveFile(temp);
        return status;
    }
    input = temp;
    return 0;
}

long Update::OrvaneUpdate(char *input) {
    cfgui::WaitCursor cursor;
    long status;
    {
        ProcessState kept;
        UPD_recordConversions(1);   // for WriteReport
        status = UPD_cdbupd2(input, appPath_.data(), converterSeedPath_.data());
    }
    cursor.Restore();
    if (status != 0) {
        std::string text = GetCdbconvErrorString(status).str();
        if (std::string why = scriptProblem(status, appPath_); !why.empty()) text += "\n" + why;
        cfgui::MessageBox(cfgui::ForegroundWindow(), text.c_str(), nullptr,
                          cfgui::MB_OK | cfgui::MB_ICONERROR | cfgui::MB_TASKMODAL);
    }
    return status;
}

long Update::PostUpdate() {
    if (!extensions_.IsXmodRemovingAvailable()) return 0;
    CString result;
    if (long status = extensions_.PostSeedUpdate(appPath_.c_str(), result); status != 0) {
        RemoveFile(result.str());
        return status;
    }
    std::string why;
    if (!cfgupd::ReplaceFile(result.str(), appPath_, why)) {
        // The update is undone (the application goes back under its name),
        // so the database with the modules is not kept either.
        RemoveFile(result.str());
        ErrorBox(Format("PostUpdate: %s could not be replaced by the database with the extension modules put back "
                        "(%s).",
                        appPath_.c_str(), why.c_str()));
        return kNotReplaced;
    }
    return 0;
}

CString Update::GetCdbconvErrorString(long status) { return UPD_statusText(status); }
