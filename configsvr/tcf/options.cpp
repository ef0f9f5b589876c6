// Script shell host: the virtual machine's option list (class path, library
// path, the shell's system properties, the hooks). Reads the host's folders
// and environment variables through the caller; creates no virtual machine.
#include "tcf_internal.h"

#include "gs.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace tcf {

namespace {

// Turns the host's attributes, two environment variables and fixed hooks into the option texts for
// the virtual machine. scanOptions must run first: the flags it leaves in PassedOptions tell
// buildOptions which environment settings the caller already supplied. buildOptions then joins the
// path helpers' results in a fixed order. A text over its limit is left out or ends its list
// early, without an error. The library path and YNKPATH texts are also copied into GS_ blocks that
// last until freeOwnedOptions.
constexpr const char *kKorRootOption = "-Dconfig.korRoot=";
constexpr const char *kYnkPathOption = "-DYNKPATH=";

bool startsWith(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Folders count as well as files, unlike isFile; korRootOption needs that because its path names a
// folder.
bool pathExists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Copies the terminating NUL too. The caller owns the block and frees it with GS_free; null means
// the allocation failed.
char *ownedCopy(const std::string &text) {
    char *copy = static_cast<char *>(GS_alloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// With `debug`, every "js.jar" becomes "jsd.jar" when that can be found.
std::vector<const char *> jarList(const TCF_Attrs &attrs) {
    // Holds borrowed pointers to the attributes' names or to literals, so the list must not
    // outlive `attrs`. A null jar array gives an empty list.
    std::vector<const char *> jars;
    for (const char *const *jar = attrs.jars; jar != nullptr && *jar != nullptr; jar++)
        jars.push_back(*jar);
    // One search decides for the whole list; without a jsd.jar the plain js.jar stays.
    if (attrs.debug == 1 && findFile("jsd.jar", attrs.dirs) != nullptr) {
        for (const char *&jar : jars)
            if (std::strcmp(jar, "js.jar") == 0) jar = "jsd.jar";
    }
    return jars;
}

// Found jars, each followed by ":", while the text stays short enough; the
// first jar that does not fit ends the list.
std::string classPath(const TCF_Attrs &attrs) {
    std::string path;
    for (const char *jar : jarList(attrs)) {
        const char *found = findFile(jar, attrs.dirs);
        if (found == nullptr) continue;
        // The 1 counts the colon. With 1500 characters so far, a 37-character name fits (1538),
        // while one of 38 reaches 1539 and stops the loop.
        if (path.size() + std::strlen(found) + 1 >= kClassPathLimit) {
            if (GT_query(&trace, 6)) GT_trace(&trace, "truncating CLASSPATH: not enough space\n");
            break;
        }
        // Copies the name now, because the next findFile call overwrites the static buffer behind
        // `found`.
        path += found;
        path += ':';
    }
    // The caller's class path is added whole or not at all, even after the jar list was cut short.
    // It needs no separator, since a jar before it left its colon.
    if (attrs.classPath != nullptr && path.size() + std::strlen(attrs.classPath) < kClassPathLimit)
        path += attrs.classPath;
    if (GT_query(&trace, 1)) GT_trace(&trace, "default class path = %s\n", path.c_str());
    return path;
}

// libPath, rootDir, then config.jar's folder and its ../bin (where the
// installation keeps the Java bridge library), then "." unless rootDir is.
std::string libraryPath(const TCF_Attrs &attrs, const char *rootDir) {
    std::string path;
    if (attrs.libPath != nullptr) {
        path += attrs.libPath;
        path += ':';
    }
    path += rootDir;
    path += ':';
    if (const char *jar = findFile("config.jar", attrs.dirs)) {
        std::string found = jar;
        size_t slash = found.rfind('/');
        // "/opt/x/config.jar" gives "/opt/x" and so adds "/opt/x:/opt/x/../bin:". A bare name
        // gives ".", and a file directly under the root gives "/" rather than an empty folder.
        std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : found.substr(0, slash);
        path += dir + ":" + dir + "/../bin:";
    }
    if (std::strcmp(rootDir, ".") != 0) path += '.';
    if (GT_query(&trace, 1)) GT_trace(&trace, "default library path = %s\n", path.c_str());
    return path;
}

// Every folder followed by ";" while the option stays short enough.
std::string configPathOption(const TCF_Attrs &attrs) {
    std::string option = "-Dconfig.path=";
    for (const char *const *dir = attrs.dirs; dir != nullptr && *dir != nullptr; dir++) {
        // The size includes the 14 characters of "-Dconfig.path=", so folders and semicolons share
        // at most 1652. The first folder that does not fit ends the list, keeping the search order
        // without gaps.
        if (option.size() + std::strlen(*dir) + 1 >= kConfigPathLimit) break;
        option += *dir;
        option += ';';
    }
    return option;
}

// The first folder of KOR_DIR, when it exists and the option fits.
bool korRootOption(EnvFxn env, std::string &option) {
    const char *value = env("KOR_DIR");
    if (value == nullptr) return false;
    // "/a;/b" gives "/a"; a value without a semicolon is taken whole. An empty value fails the
    // existence check below.
    std::string first(value, std::strcspn(value, ";"));
    option = kKorRootOption + first;
    // The prefix takes 17 characters and the NUL one, so the folder may have up to 1650. `option`
    // is already written when this returns false, so callers must test the result before using it.
    return option.size() + 1 <= kKorRootLimit && pathExists(first);
}

}  // namespace

// Keeps the caller's pointers without copying, so the option texts must stay valid until
// buildOptions has run. Earlier contents of `passed` are discarded.
const char *scanOptions(const char *const *options, PassedOptions &passed) {
    passed = PassedOptions{};
    for (const char *const *option = options; option != nullptr && *option != nullptr; option++) {
        if (startsWith(*option, kKorRootOption)) passed.korRootGiven = true;
        if (startsWith(*option, kYnkPathOption)) passed.ynkPathGiven = true;
        // The bare prefix has already set korRootGiven above, so dropping it here leaves the
        // machine with no root option at all, not even one from KOR_DIR.
        if (std::strcmp(*option, kKorRootOption) == 0) continue;  // only suppresses the root option
        passed.options.push_back(*option);
    }
    // Counted after the bare root option is dropped: 53 remaining options pass and 54 are refused.
    if (passed.options.size() > static_cast<size_t>(kMaxPassedOptions)) return "too many options for JVM";
    return nullptr;
}

void freeOwnedOptions(OwnedOptions &owned) {
    GS_free(owned.libraryPath);
    GS_free(owned.ynkPath);
    // Resetting the pointers keeps a second call from freeing the same blocks again.
    owned = OwnedOptions{};
}

jint JNICALL vmMessage(FILE *, const char *format, va_list args) {
    return std::vfprintf(stderr, format, args);
}

// `owned` must arrive empty, since its pointers are overwritten without being freed. On an error
// return `out` is only partly filled.
const char *buildOptions(const char *script, const TCF_Attrs &attrs, const PassedOptions &passed,
                         EnvFxn env, OwnedOptions &owned, std::vector<VmOption> &out) {
    const char *rootDir = attrs.rootDir != nullptr ? attrs.rootDir : ".";
    const char *gopts = attrs.gopts != nullptr ? attrs.gopts : "";
    out.clear();
    for (const char *option : passed.options) out.push_back({option, nullptr});
    out.push_back({"-Djava.class.path=" + classPath(attrs), nullptr});

    owned.libraryPath = ownedCopy("-Djava.library.path=" + libraryPath(attrs, rootDir));
    if (owned.libraryPath == nullptr) return "can't create JVM library path";
    out.push_back({owned.libraryPath, nullptr});

    out.push_back({std::string("-Dconfig.scriptName=") + (script ? script : ""), nullptr});
    out.push_back({std::string("-Dconfig.rootDir=") + rootDir, nullptr});
    out.push_back({configPathOption(attrs), nullptr});

    std::string korRoot;
    if (!passed.korRootGiven && korRootOption(env, korRoot)) out.push_back({korRoot, nullptr});

    // A variable that is set but empty still yields "-DYNKPATH=". Unlike the library path, a
    // failed copy here only drops the option and creation goes on.
    const char *ynkPath = passed.ynkPathGiven ? nullptr : env("YNKPATH");
    if (ynkPath != nullptr) {
        owned.ynkPath = ownedCopy(std::string(kYnkPathOption) + ynkPath);
        if (owned.ynkPath != nullptr) {
            out.push_back({owned.ynkPath, nullptr});
        } else if (GT_query(&trace, 6)) {
            GT_trace(&trace, "ignoring YNKPATH environment variable: out of memory\n");
        }
    }

    // An overlong text is omitted entirely rather than cut, so the machine never receives half an
    // option.
    if (std::strlen(gopts) < kGoptsLimit) out.push_back({std::string("-Dconfig.gopts=") + gopts, nullptr});

    // For the hooks the name alone is the option text, and the function travels in extraInfo. Exit
    // and abort are listed only when the caller supplied them.
    out.push_back({"vfprintf", reinterpret_cast<void *>(&vmMessage)});
    if (attrs.exitFxn != nullptr) out.push_back({"exit", reinterpret_cast<void *>(attrs.exitFxn)});
    if (attrs.abortFxn != nullptr) out.push_back({"abort", reinterpret_cast<void *>(attrs.abortFxn)});
    return nullptr;
}

}  // namespace tcf
