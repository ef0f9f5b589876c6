// Script shell host: finding the files the host needs (jars, quarnini.tcf,
// the virtual machine library) in the host's folders. Reads file attributes
// only.
#include "tcf_internal.h"

#include <sys/stat.h>

namespace tcf {

// Resolves a file name against a null-terminated list of folders by asking stat about one
// candidate after another. The first one that exists and is no directory wins. The result lives in
// one static string, so a later successful findFile changes the text behind an earlier pointer; a
// caller that needs it longer must copy it.
bool isFile(const char *path) {
    struct stat st;
    return path != nullptr && ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

const char *findFile(const char *name, const char *const *dirs) {
    static std::string found;
    if (GT_query(&trace, 0))
        GT_trace(&trace, "findFile(%s, 0x%lx)\n", name ? name : "(null)",
                 reinterpret_cast<unsigned long>(dirs));
    if (name == nullptr || *name == '\0') return nullptr;
    if (name[0] == '/' && isFile(name)) {
        found = name;
        if (GT_query(&trace, 1)) GT_trace(&trace, "found %s\n", found.c_str());
        return found.c_str();
    }
    // An absolute name that was not found is tried here too: "/x" with folder "." becomes ".//x".
    for (const char *const *dir = dirs; dir != nullptr && *dir != nullptr; dir++) {
        std::string candidate = std::string(*dir) + "/" + name;
        if (GT_query(&trace, 1)) GT_trace(&trace, "    testing %s ...\n", candidate.c_str());
        if (isFile(candidate.c_str())) {
            found = candidate;
            if (GT_query(&trace, 1)) GT_trace(&trace, "    found %s\n", found.c_str());
            return found.c_str();
        }
    }
    if (GT_query(&trace, 1)) GT_trace(&trace, "    file '%s' not found.\n", name);
    return nullptr;
}

}  // namespace tcf
