// Script shell host internals: the host and shell records, the trace object,
// the file search, the option builder and the JNI string conversions. Shared
// by configsvr/tcf/*.cpp and the host's own tests; no other code includes it.
#ifndef ORV_TCF_INTERNAL_H
#define ORV_TCF_INTERNAL_H

#include "gld.h"
#include "gt.h"
#include "tcf.h"

#include <jni.h>

#include <string>
#include <vector>

struct TCF_Host {
    JavaVM *vm;
    GLD_Handle lib;           // the virtual machine library
    char **dirs;              // copy of the attributes' dirs, null-terminated
    int shells;               // shells started and not yet stopped
    char *libraryPathOption;  // "-Djava.library.path=...", owned
    char *ynkPathOption;      // "-DYNKPATH=...", owned, or null
    int16_t debug;
    int16_t verbose;
    int16_t noInit;
    char *gopts;              // copy
};

struct TCF_Shell {
    TCF_Host *host;
    JNIEnv *env;              // of the thread that started the shell
    jobject object;           // global reference to the config/Shell object
    jmethodID processLine;
    jmethodID getOutput;
    jmethodID exit;
};

namespace tcf {

extern GT_Obj trace;  // "TC"

// Limits of the option texts; they keep the lengths the original host's
// fixed buffers allowed, so an installation sees the same options here.
constexpr int kMaxPassedOptions = TCF_MAX_OPTIONS;  // tcf.h
constexpr size_t kClassPathLimit = 1539;  // the class path stays shorter than this
constexpr size_t kConfigPathLimit = 1667; // "-Dconfig.path=..." stays shorter than this
constexpr size_t kKorRootLimit = 1668;    // "-Dconfig.korRoot=..." and its NUL fit in this
constexpr size_t kGoptsLimit = 1635;      // config.gopts is passed when shorter than this

// Finds a file (not a folder): an absolute name as it is when it exists,
// else below each of `dirs` in order. The result lives in one static buffer
// that the next search overwrites; null when nothing is found.
const char *findFile(const char *name, const char *const *dirs);
// True when `path` names an existing file that is not a folder.
bool isFile(const char *path);

// The options of the attributes that go to the virtual machine, and what
// they supply themselves.
struct PassedOptions {
    std::vector<const char *> options;
    bool korRootGiven = false;
    bool ynkPathGiven = false;
};
// Scans the attributes' options; an error text when there are too many.
const char *scanOptions(const char *const *options, PassedOptions &passed);

// One option for JNI_CreateJavaVM.
struct VmOption {
    std::string text;
    void *extraInfo;
};

// Option texts the host keeps (GS_ blocks); null when not made.
struct OwnedOptions {
    char *libraryPath = nullptr;
    char *ynkPath = nullptr;
};
void freeOwnedOptions(OwnedOptions &owned);

// Reads an environment variable; std::getenv in the host, a table in tests.
using EnvFxn = const char *(*)(const char *name);

// Builds the virtual machine's option list in its fixed order (the passed
// options, class path, library path, config.* properties, KOR_DIR, YNKPATH,
// gopts, the hooks). `attrs.dirs` is where files are looked for. Null, or an
// error text ("can't create JVM library path").
const char *buildOptions(const char *script, const TCF_Attrs &attrs, const PassedOptions &passed,
                         EnvFxn env, OwnedOptions &owned, std::vector<VmOption> &out);

// The virtual machine's "vfprintf" hook: its messages go to standard error.
jint JNICALL vmMessage(FILE *stream, const char *format, va_list args);

// Makes the environment's LC_CTYPE a UTF-8 locale when it is not one, so
// that the virtual machine created next reads file names as UTF-8 (LC_ALL,
// which would override it, is spread over the other LC_ variables). The
// locale chosen, or null when nothing was changed.
const char *useUtf8FileNames();

// Live records: handles that are not (or no longer) live are refused.
bool isLiveHost(const TCF_Host *host);
bool isLiveShell(const TCF_Shell *shell);
void addShell(TCF_Shell *shell);
void removeShell(TCF_Shell *shell);
// Stops every shell of `host` that is still started.
void stopShellsOf(TCF_Host *host);

// A Java string of the bytes under the text rule (orvtext.h); null with an
// exception pending when the virtual machine cannot make it.
jstring javaString(JNIEnv *env, const char *bytes, size_t length);
// The UTF-8 form of a Java string (a lone surrogate becomes U+FFFD).
std::string utf8String(JNIEnv *env, jstring text);
// The virtual machine reads the values of -D options in its own way (a byte
// that is no part of valid UTF-8 as U+FFFD): each such property is set again
// with its text read by the text rule, so that environment[...] holds the
// same characters as every other text the host hands over.
void setPropertyTexts(JNIEnv *env, const std::vector<VmOption> &options);
// Gives config.ShellFiles the text rule's decoder for the script files it
// reads (its native decode(byte[])); a shell class without it goes on
// without (traced).
void registerFileDecoder(JNIEnv *env);

}  // namespace tcf

#endif
