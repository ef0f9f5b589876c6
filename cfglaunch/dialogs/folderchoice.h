// User-interface library, folder dialog: what a confirmed or typed choice
// means, apart from the widgets that show it. Internal to the library;
// pure text rules, touches nothing.
#pragma once

#include <string>
#include <vector>

namespace cfgdlg {

// The result of the folder dialog.
struct FolderChoice {
    std::string folder;         // the chosen folder; "" until chosen
    bool platformFile = false;  // the user chose (or typed) platform.tci
};

// The confirm button: the folder shown, or, with exactly one item of the
// list selected, that subfolder of it (which clears the platform flag); a
// selected platform.tci (any letter case) keeps the folder shown and sets
// the platform flag.
void ConfirmFolder(const std::string &shown, const std::vector<std::string> &selected, FolderChoice &choice);

// The file-name box changed: a text that is platform.tci (any letter case)
// chooses the folder shown and sets the platform flag; anything else
// changes nothing.
void FileNameTyped(const std::string &shown, const std::string &text, FolderChoice &choice);

}  // namespace cfgdlg
