// User-interface library: path helpers shared by the library's classes.
// Reads the file system (stat, realpath); changes nothing.
#include "paths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace cfgpath {

// Path helpers that split and join at '/' only, so a path with backslashes has to be converted
// first. Failed lookups come back as false or an empty string.
std::string ForwardSlashes(std::string path) {
    for (char &c : path)
        if (c == '\\') c = '/';
    return path;
}

bool Exists(const std::string &path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string Real(const std::string &path) {
    if (path.empty()) return "";
    // Given a null buffer, realpath allocates the result, so it is freed after the copy.
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return "";
    std::string result = resolved;
    std::free(resolved);
    return result;
}

// Slashes at the seam become one: "/a//" and "/b" give "/a/b". An empty folder gives "/b", an
// absolute path.
std::string Join(const std::string &folder, const std::string &name) {
    size_t end = folder.size();
    while (end > 0 && folder[end - 1] == '/') --end;
    size_t start = 0;
    while (start < name.size() && name[start] == '/') ++start;
    return folder.substr(0, end) + "/" + name.substr(start);
}

std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace cfgpath
