// User-interface library, new-configuration dialogs: the platform search
// below a folder and the rules on logical names. Reads folders (opendir,
// stat, statfs); changes nothing.
#include "platforms.h"

#include <dirent.h>
#include <linux/magic.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>
#include <vector>

#include "paths.h"

namespace cfgdlg {
namespace {

constexpr char kFamilyPrefix[] = "VQ900";

std::string lower(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isDirectory(const std::string &path, struct stat &st) {
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// File systems the kernel makes up as it is read (process, device and
// system views): no platform lies there, and their links lead back into
// the rest of the tree (/proc/<pid>/cwd), so a search never enters them.
constexpr unsigned long kPseudoFileSystems[] = {
    PROC_SUPER_MAGIC,  SYSFS_MAGIC,     DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    DEBUGFS_MAGIC,     TRACEFS_MAGIC,   SECURITYFS_MAGIC,   SELINUX_MAGIC,      BPF_FS_MAGIC,
    PSTOREFS_MAGIC,    EFIVARFS_MAGIC,  BINFMTFS_MAGIC,     NSFS_MAGIC,         0x62656570 /* configfs */,
    0x65735543 /* fusectl */,
};

// The device folder is an ordinary memory file system: known by its place.
constexpr char kDeviceFolder[] = "/dev";

using FolderId = std::pair<dev_t, ino_t>;

// Whether the folder `path` (whose identity is `id`) is one a search never
// enters: on a pseudo file system, or the device folder `devices`.
bool isPseudoFolder(const std::string &path, const FolderId &id, const FolderId &devices) {
    if (id == devices) return true;
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return false;
    for (unsigned long magic : kPseudoFileSystems)
        if (static_cast<unsigned long>(fs.f_type) == magic) return true;
    return false;
}

bool isRegularFile(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names in a folder, sorted with letter case ignored (then by case),
// without "." and "..". The folder is closed before the caller goes on, so
// a deep tree never holds more than one folder open.
std::vector<std::string> namesIn(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) return names;
    try {
        while (struct dirent *entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
    } catch (...) {
        ::closedir(dir);
        throw;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        int order = strcasecmp(a.c_str(), b.c_str());
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

// Where `needle` first occurs in `haystack` at the start of a folder name.
size_t findAtFolderStart(const std::string &haystack, const std::string &needle) {
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        if (at == 0 || haystack[at - 1] == '/') return at;
    return std::string::npos;
}

// The platform file among the `names` of `folder` (see PlatformFileIn).
std::string platformFileAmong(const std::string &folder, const std::vector<std::string> &names) {
    std::string exact = cfgpath::Join(folder, kPlatformFile);
    if (isRegularFile(exact)) return exact;
    for (const std::string &name : names) {
        if (!IsPlatformFileName(name)) continue;
        std::string path = cfgpath::Join(folder, name);
        if (isRegularFile(path)) return path;
    }
    return "";
}

}  // namespace

bool IsPlatformFileName(const std::string &name) { return strcasecmp(name.c_str(), kPlatformFile) == 0; }

std::string PlatformFileIn(const std::string &folder) { return platformFileAmong(folder, namesIn(folder)); }

std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string NameAsPath(const std::string &name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

bool NameMatchesFolder(const std::string &name, const std::string &folder) {
    std::string needle = lower(NameAsPath(name));
    std::string path = lower(folder);
    if (needle.empty()) return false;
    size_t at = findAtFolderStart(path, needle);
    return at != std::string::npos && at + needle.size() == path.size();
}

std::string ImportSearchPath(const std::string &name, const std::string &folder) {
    std::string needle = NameAsPath(name);
    if (needle.empty()) return "";
    size_t at = findAtFolderStart(folder, needle);
    if (at == std::string::npos) return "";
    std::string root = folder.substr(0, at);
    if (root == "/") return root;
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

std::string FamilyKeyOf(const std::string &family) {
    const size_t prefix = sizeof kFamilyPrefix - 1;
    std::string key = family.size() > prefix ? family.substr(prefix) : "";
    if (key.find("K8") != std::string::npos) key = "K8XXX";
    if (key.find("K9") != std::string::npos) key = "K9XXX";
    if (!key.empty() && key[0] == 'K') key.erase(0, 1);
    return key;
}

void SearchForPlatforms(const std::string &root, const PlatformFound &found) {
    struct stat st;
    if (root.empty() || !isDirectory(root, st)) return;
    // Folders still to search, the next one last; a folder's subfolders are
    // pushed in reverse name order so that they come out in name order,
    // each searched whole before the next (depth first, without recursion).
    std::vector<std::string> pending{WithoutTrailingSlashes(root)};
    std::set<FolderId> seen;
    FolderId devices{};
    if (isDirectory(kDeviceFolder, st)) devices = {st.st_dev, st.st_ino};
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        if (!isDirectory(folder, st) || !seen.insert({st.st_dev, st.st_ino}).second) continue;
        if (isPseudoFolder(folder, {st.st_dev, st.st_ino}, devices)) continue;
        std::vector<std::string> names = namesIn(folder);
        std::string file = platformFileAmong(folder, names);
        if (!file.empty() && !found(folder, file)) return;
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            if ((*name)[0] == '.') continue;  // hidden
            std::string path = cfgpath::Join(folder, *name);
            struct stat sub;
            if (isDirectory(path, sub)) pending.push_back(path);
        }
    }
}

}  // namespace cfgdlg
