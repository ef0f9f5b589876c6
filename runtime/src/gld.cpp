// Runtime layer: dynamic library loader over dlopen/dlsym/dlclose. Keeps the
// caller's search path text (not a copy) and traces under "GD".
#include "gld.h"
#include "gt.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxCandidate = 1024;  // longer candidates are skipped, as on the original host

int useCount;
const char *searchPath;                 // the caller's text
GT_Obj traceGD;

// A name without a directory and without a suffix names lib<name>.so.
std::string libraryFileName(const char *name) {
    if (std::strchr(name, '/') != nullptr || std::strchr(name, '.') != nullptr) return name;
    return std::string("lib") + name + ".so";
}

bool fileExists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Walks the ";"-list: leading and repeated semicolons are skipped, an empty
// element ends the search, over-long candidates are skipped.
bool searchPathFor(const std::string &name, std::string &found) {
    if (searchPath == nullptr) return false;
    const char *p = searchPath;
    while (*p == ';') p++;
    while (*p != '\0') {
        const char *end = std::strchr(p, ';');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len == 0) return false;
        if (len + 1 + name.size() <= kMaxCandidate) {
            std::string candidate(p, len);
            candidate += '/';
            candidate += name;
            if (GT_query(&traceGD, 1)) GT_trace(&traceGD, "looking for %s ...\n", candidate.c_str());
            if (fileExists(candidate)) {
                found = candidate;
                return true;
            }
        }
        p += len;
        while (*p == ';') p++;
    }
    return false;
}

}  // namespace

extern "C" {

void GLD_init(void) {
    if (useCount++ == 0) {
        GT_init();
        GT_create(&traceGD, "GD");
    }
}

void GLD_exit(void) {
    if (useCount > 0) useCount--;
}

void GLD_setpath(const char *path) {
    if (GT_query(&traceGD, 0)) GT_trace(&traceGD, "GLD_setpath(%s)\n", path ? path : "(null)");
    searchPath = path;
}

GLD_Handle GLD_create(const char *name) {
    if (GT_query(&traceGD, 0)) GT_trace(&traceGD, "GLD_create(%s)\n", name ? name : "(null)");
    if (name == nullptr || *name == '\0') return nullptr;
    std::string file = libraryFileName(name);
    std::string candidate;
    if (searchPathFor(file, candidate)) return dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

const char *GLD_error(void) { return dlerror(); }

void *GLD_getFxn(GLD_Handle lib, const char *fxn) {
    if (GT_query(&traceGD, 0))
        GT_trace(&traceGD, "GLD_getFxn(0x%lx, %s)\n", reinterpret_cast<unsigned long>(lib),
                 fxn ? fxn : "(null)");
    if (lib == nullptr || fxn == nullptr) return nullptr;
    return dlsym(lib, fxn);
}

void GLD_delete(GLD_Handle lib) {
    if (GT_query(&traceGD, 0))
        GT_trace(&traceGD, "GLD_delete(0x%lx)\n", reinterpret_cast<unsigned long>(lib));
    if (lib != nullptr) dlclose(lib);
}

}  // extern "C"
