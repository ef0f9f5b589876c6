// Converter layer: the names the driver derives from its path arguments
// (installation root, folders, script name, base name, backup name). Pure text
// work plus the clock; touches no file.
#pragma once

#include <cstddef>

#include "owned_text.h"

namespace cdbconv {

// The backup time stamp: ctime text without its line end, at most this many
// characters kept (the rest of a longer text is cut).
constexpr size_t kTimeStampMax = 31;

// Turns every backslash of `text` into a slash, in place.
void slashes(char *text);
// `seed` cut at the start of its last "packages": 0, 24 when there is no
// "packages", -2 when memory runs out.
int installationRoot(const char *seed, OwnedText &root);
// The text after the last slash or backslash (the whole path without one).
const char *lastComponent(const char *path);
// The folder part of `path` (everything before its last slash; "/" for a path
// in the root folder): 0 with `folder` null when the path has no slash, -2 when
// memory runs out.
int folderOf(const char *path, OwnedText &folder);
// A copy of `name` with its last three characters replaced by "tcf" (a name
// shorter than three characters is replaced whole): 0 or -2.
int replaceLastThree(const char *name, OwnedText &out);
// The application's last path component without its extension: 0, 32 when
// the path is missing or its last component has no '.', -2.
int appBaseName(const char *path, OwnedText &base);
// The backup time stamp for the current local time into `buffer`
// (kTimeStampMax + 1 bytes): spaces become '_', colons '.'.
void timeStamp(char *buffer);
// `application` + "." + the time stamp: 0 or -2.
int backupName(const char *application, OwnedText &backup);
// `path` + "." + `stamp`, and "." + `number` after it unless it is 0: the
// backup's name and the free names beside it when that one is taken. 0 or -2.
int stampedName(const char *path, const char *stamp, int number, OwnedText &name);

}  // namespace cdbconv
