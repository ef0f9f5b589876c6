// User-interface library: path helpers shared by the library's classes
// (internal). Paths are plain UTF-8 texts written with "/".
#pragma once

#include <string>

namespace cfgpath {

// `path` with every backslash turned into "/" (Windows-made texts).
std::string ForwardSlashes(std::string path);
// True when `path` names an existing file or folder.
bool Exists(const std::string &path);
// The absolute, normalised form of an existing `path` with links resolved;
// empty when it does not exist.
std::string Real(const std::string &path);
// `folder` + "/" + `name`, with exactly one "/" between them.
std::string Join(const std::string &folder, const std::string &name);
// Everything up to and including the last "/" of `path` ("" without one).
std::string FolderOf(const std::string &path);

}  // namespace cfgpath
