// User-interface library, folder dialog: the rules of a confirmed or typed
// choice. Pure text work.
#include "folderchoice.h"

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

}  // namespace cfgdlg
