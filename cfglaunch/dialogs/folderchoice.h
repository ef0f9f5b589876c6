// User-interface library, folder dialog: what a confirmed or typed choice
// means, apart from the widgets that show it. Internal to the library;
// text rules, and a look at whether a typed folder exists (changes nothing).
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

// A path typed into the file-name box and confirmed: absolute, or relative
// to the folder shown; "." and ".." are resolved in the text. A path whose
// last part is platform.tci (any letter case) chooses the folder that holds
// it with the platform flag, any other path that folder itself. False, with
// `problem` saying why and the choice unchanged, when that folder does not
// exist.
bool ConfirmTypedPath(const std::string &shown, const std::string &typed, FolderChoice &choice,
                      std::string &problem);

// Whether a typed text is a path to be confirmed by ConfirmTypedPath
// rather than the bare name platform.tci (which FileNameTyped takes) or
// nothing at all.
bool IsTypedPath(const std::string &typed);

}  // namespace cfgdlg
