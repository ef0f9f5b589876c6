// User-interface library, folder dialog: the rules of a confirmed or typed
// choice. Text work, and stat() on a typed folder.
#include "folderchoice.h"

#include <sys/stat.h>

#include <filesystem>

#include "paths.h"
#include "platforms.h"

namespace cfgdlg {

void ConfirmFolder(const std::string &shown, const std::vector<std::string> &selected, FolderChoice &choice) {
    std::string folder = shown;
    if (selected.size() == 1) {
        // A subfolder chosen after platform.tci was typed is not a platform
        // file: the flag follows the choice confirmed.
        bool platformFile = IsPlatformFileName(selected[0]);
        if (!platformFile) folder = cfgpath::Join(shown, selected[0]);
        choice.platformFile = platformFile;
    }
    choice.folder = WithoutTrailingSlashes(folder);
}

void FileNameTyped(const std::string &shown, const std::string &text, FolderChoice &choice) {
    if (!IsPlatformFileName(text)) return;
    choice.folder = WithoutTrailingSlashes(shown);
    choice.platformFile = true;
}

bool IsTypedPath(const std::string &typed) { return !typed.empty() && !IsPlatformFileName(typed); }

bool ConfirmTypedPath(const std::string &shown, const std::string &typed, FolderChoice &choice,
                      std::string &problem) {
    std::string path = !typed.empty() && typed[0] == '/' ? typed : cfgpath::Join(shown, typed);
    path = std::filesystem::path(path).lexically_normal().string();
    std::string last = path.substr(cfgpath::FolderOf(path).size());
    bool platformFile = IsPlatformFileName(last);
    std::string folder = WithoutTrailingSlashes(platformFile ? cfgpath::FolderOf(path) : path);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        problem = "The folder " + folder + " does not exist.";
        return false;
    }
    choice.folder = folder;
    choice.platformFile = platformFile;
    return true;
}

}  // namespace cfgdlg
