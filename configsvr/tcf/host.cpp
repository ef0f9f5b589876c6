// Script shell host: the layer's start and stop, and the host (TCF_create,
// TCF_delete): finds the Java runtime in the host's folders, loads it through
// the loader and creates the one virtual machine of the process (under a
// UTF-8 character type, locale.cpp).
#include "tcf_internal.h"

#include "gs.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tcf {

GT_Obj trace;

namespace {

const char *const kDefaultDirs[] = {".", nullptr};
const char *const kDefaultJars[] = {"js.jar", "config.jar", "xbean.jar", nullptr};

// Where an installation's Java runtime keeps its virtual machine library,
// in the order tried; the first one found is used, with no fall-back.
const char *const kVmLibraries[] = {
    "jre/lib/client/libjvm.so",
    "jre/lib/server/libjvm.so",
    "jre/lib/amd64/server/libjvm.so",
    nullptr,
};

constexpr const char *kAlreadyCreated = "JVM already created in this process";
constexpr const char *kCreateFailed = "create of JVM failed";

using CreateJavaVM = jint(JNICALL *)(JavaVM **vm, void **env, void *args);

int initCount;
bool vmCreated;  // a process can create its virtual machine only once
std::vector<TCF_Host *> liveHosts;
std::vector<TCF_Shell *> liveShells;

const char *processEnv(const char *name) { return std::getenv(name); }

bool sameHooks(const GT_Hooks &a, const GT_Hooks &b) {
    return a.print == b.print && a.timeFormat == b.timeFormat && a.time == b.time && a.error == b.error;
}

const char *fail(const char **error, const char *text) {
    if (error != nullptr) *error = text;
    return text;
}

char *copyText(const char *text) {
    size_t size = std::strlen(text) + 1;
    char *copy = static_cast<char *>(GS_alloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

// The host's own copy of the folder list; false when memory runs out.
bool copyDirs(TCF_Host *host, const char *const *dirs) {
    size_t count = 0;
    while (dirs != nullptr && dirs[count] != nullptr) count++;
    host->dirs = static_cast<char **>(GS_alloc((count + 1) * sizeof(char *)));
    if (host->dirs == nullptr) return false;
    for (size_t i = 0; i < count; i++) {
        host->dirs[i] = copyText(dirs[i]);
        if (host->dirs[i] == nullptr) return false;
    }
    return true;
}

void freeHost(TCF_Host *host) {
    for (char **dir = host->dirs; dir != nullptr && *dir != nullptr; dir++) GS_free(*dir);
    GS_free(host->dirs);
    GS_free(host->libraryPathOption);
    GS_free(host->ynkPathOption);
    GS_free(host->gopts);
    if (host->lib != nullptr) GLD_delete(host->lib);
    GS_free(host);
}

// Loads the library and creates the virtual machine with the options.
const char *createVM(TCF_Host *host, const char *library, const std::vector<VmOption> &options) {
    host->lib = GLD_create(library);
    if (host->lib == nullptr) {
        if (GT_query(&trace, 1)) GT_trace(&trace, "Can't load Java VM dll\n");
        return kCreateFailed;
    }
    auto create = reinterpret_cast<CreateJavaVM>(GLD_getFxn(host->lib, "JNI_CreateJavaVM"));
    if (create == nullptr) {
        if (GT_query(&trace, 1)) GT_trace(&trace, "Can't locate JNI_CreateJavaVM() function\n");
        return kCreateFailed;
    }
    std::vector<JavaVMOption> vmOptions(options.size());
    for (size_t i = 0; i < options.size(); i++) {
        vmOptions[i].optionString = const_cast<char *>(options[i].text.c_str());
        vmOptions[i].extraInfo = options[i].extraInfo;
        if (GT_query(&trace, 1))
            GT_trace(&trace, "JVM option[%d] = %s\n", static_cast<int>(i), options[i].text.c_str());
    }
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_TRUE;
    // The virtual machine's threads outlive DestroyJavaVM, so its library
    // must stay mapped when the host lets go of it.
    if (void *pin = dlopen(library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(pin);
    useUtf8FileNames();
    JNIEnv *env = nullptr;
    jint status = create(&host->vm, reinterpret_cast<void **>(&env), &args);
    if (status < 0) {
        host->vm = nullptr;
        if (GT_query(&trace, 1)) GT_trace(&trace, "Can't create Java VM (status = %d)\n", status);
        return status == JNI_EEXIST ? kAlreadyCreated : kCreateFailed;
    }
    vmCreated = true;
    if (env != nullptr) setPropertyTexts(env, options);
    return nullptr;
}

// Steps of TCF_create after the host record exists: the script, the copied
// attributes, the option list, the library, the machine. An error text, or
// null.
const char *buildHost(TCF_Host *host, const char *script, TCF_Attrs attrs, const PassedOptions &passed) {
    if (script != nullptr && *script != '\0' && !isFile(script)) return "specified script is not a file";
    if (attrs.verbose == 1) GT_set("TC+7");
    host->debug = attrs.debug;
    host->verbose = attrs.verbose;
    host->noInit = attrs.noInit;
    if (!copyDirs(host, attrs.dirs)) return "out of memory";
    host->gopts = copyText(attrs.gopts != nullptr ? attrs.gopts : "");
    if (host->gopts == nullptr) return "out of memory";
    attrs.dirs = host->dirs;
    std::vector<VmOption> options;
    OwnedOptions owned;
    const char *text = buildOptions(script, attrs, passed, processEnv, owned, options);
    host->libraryPathOption = owned.libraryPath;
    host->ynkPathOption = owned.ynkPath;
    if (text != nullptr) return text;
    for (const char *const *candidate = kVmLibraries; *candidate != nullptr; candidate++) {
        if (const char *library = findFile(*candidate, host->dirs))
            return createVM(host, std::string(library).c_str(), options);
    }
    return "can't find JVM";
}

}  // namespace

bool isLiveHost(const TCF_Host *host) {
    return host != nullptr && std::find(liveHosts.begin(), liveHosts.end(), host) != liveHosts.end();
}

bool isLiveShell(const TCF_Shell *shell) {
    return shell != nullptr && std::find(liveShells.begin(), liveShells.end(), shell) != liveShells.end();
}

void addShell(TCF_Shell *shell) { liveShells.push_back(shell); }

void removeShell(TCF_Shell *shell) {
    liveShells.erase(std::remove(liveShells.begin(), liveShells.end(), shell), liveShells.end());
}

void stopShellsOf(TCF_Host *host) {
    std::vector<TCF_Shell *> started;
    for (TCF_Shell *shell : liveShells)
        if (shell->host == host) started.push_back(shell);
    for (TCF_Shell *shell : started) TCF_stop(shell);
}

}  // namespace tcf

using namespace tcf;

extern "C" {

const TCF_Attrs TCF_ATTRS = {
    kDefaultDirs, kDefaultJars, nullptr, ".", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, "",
};

void TCF_init(void) {
    if (initCount++ == 0) {
        GS_init();
        GT_init();
        GLD_init();
        GT_create(&trace, "TC");
        // The server's reports go to standard error, unless the program
        // has chosen hooks of its own.
        if (sameHooks(*GT_hooks(), *GT_engineHooks())) GT_setHooks(GT_serverHooks());
    }
    if (GT_query(&trace, 0)) GT_trace(&trace, "TCF_init(): %d\n", initCount);
}

void TCF_exit(void) {
    if (initCount == 0) return;
    initCount--;
    if (GT_query(&trace, 0)) GT_trace(&trace, "TCF_exit(): (init count = %d)\n", initCount);
    if (initCount == 0) {
        GS_exit();
        GLD_exit();
    }
}

const char *const *TCF_vmLibraries(void) { return kVmLibraries; }

TCF_Host *TCF_create(const char *script, const TCF_Attrs *attributes, const char **error) {
    if (error != nullptr) *error = nullptr;
    if (vmCreated) {
        if (GT_query(&trace, 1))
            GT_trace(&trace, "Can't create Java VM: this process has already created one\n");
        fail(error, kAlreadyCreated);
        return nullptr;
    }
    TCF_Attrs attrs = attributes != nullptr ? *attributes : TCF_ATTRS;
    PassedOptions passed;
    if (const char *text = scanOptions(attrs.options, passed)) {
        fail(error, text);
        return nullptr;
    }
    auto *host = static_cast<TCF_Host *>(GS_alloc(sizeof(TCF_Host)));
    if (host == nullptr) {
        fail(error, "out of memory");
        return nullptr;
    }
    if (const char *text = buildHost(host, script, attrs, passed)) {
        freeHost(host);
        fail(error, text);
        return nullptr;
    }
    liveHosts.push_back(host);
    return host;
}

void TCF_delete(TCF_Host *host) {
    if (!isLiveHost(host)) return;
    stopShellsOf(host);
    liveHosts.erase(std::remove(liveHosts.begin(), liveHosts.end(), host), liveHosts.end());
    GS_free(host->libraryPathOption);
    GS_free(host->ynkPathOption);
    host->libraryPathOption = host->ynkPathOption = nullptr;
    JavaVM *vm = host->vm;
    if (vm->DestroyJavaVM() != JNI_OK) {
        // The machine stays; at least this thread lets go of it.
        vm->DetachCurrentThread();
        if (GT_query(&trace, 1))
            GT_trace(&trace, "TCF_delete: Could not destroy or detach 0x%lx.\n",
                     reinterpret_cast<unsigned long>(vm));
    }
    freeHost(host);
}

}  // extern "C"
