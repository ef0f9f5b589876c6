// User-interface library, new-configuration dialogs: where platforms lie
// and what their names mean — the search for platform folders below a
// folder, the check of a logical name against its folder, the import search
// path, family keys and tab labels. Internal to the library; reads folders,
// changes nothing.
#pragma once

#include <functional>
#include <string>

namespace cfgdlg {

// The file name that makes a folder a platform folder.
inline constexpr char kPlatformFile[] = "platform.tci";

// Whether `name` is "platform.tci" in any letter case.
bool IsPlatformFileName(const std::string &name);

// The platform file of `folder`: folder + "/platform.tci", else a regular
// file in it whose name is "platform.tci" in other letter case (files made
// where names ignore case keep their spelling); "" when there is none.
std::string PlatformFileIn(const std::string &folder);

// `folder` without trailing "/" (the root "/" stays).
std::string WithoutTrailingSlashes(std::string folder);

// A logical name with its dots read as folder separators ("a.b" -> "a/b").
std::string NameAsPath(const std::string &name);

// The name check: the logical name, dots read as "/", must end the folder
// path, ignoring letter case, at its first occurrence, and that occurrence
// must begin a folder name (the start of the path or after a "/").
bool NameMatchesFolder(const std::string &name, const std::string &folder);

// The root the platform's logical name is found from: the folder text
// before the first occurrence of the name as a path (letter case counts,
// beginning a folder name), without trailing "/"; "" when it does not
// occur. A platform right below "/" gives "/".
std::string ImportSearchPath(const std::string &name, const std::string &folder);

// The family key of a catalogue family: without the family prefix
// "VQ900"; anything holding "K8" becomes "K8XXX", then anything holding
// "K9" becomes "K9XXX"; a leading "K" is dropped ("VQ900K95XX" -> "9XXX").
std::string FamilyKeyOf(const std::string &family);

// Called for each platform folder found, with the folder and its platform
// file; returning false stops the search.
using PlatformFound = std::function<bool(const std::string &folder, const std::string &file)>;

// Looks for platform folders at and below `root`, depth first: a folder's
// own platform file first, then its subfolders in name order (letter case
// ignored, as the system this comes from lists them). Folders whose names
// start with "." (hidden) are neither listed nor entered, nor are /dev and
// the kernel's pseudo file systems (/proc, /sys, ...); a folder reached
// twice (through a symbolic link) is searched and reported once. A folder that cannot be
// read is passed over. Throws std::bad_alloc when memory runs out.
void SearchForPlatforms(const std::string &root, const PlatformFound &found);

}  // namespace cfgdlg
