// Platform layer, file module internals: shared by its files only. The
// registry of open temporaries (for interruptions) and the temporary names.
#pragma once

#include <string>

namespace orvplat::file {

// Remembers a temporary to remove on an interruption (until Forget).
void RememberTemporary(const std::string &path);
// Forgets a temporary (removed, renamed or kept by its owner).
void ForgetTemporary(const std::string &path);

// A new temporary name beside `target`: "." + its name + ".orv<pid>-XXXXXX"
// with six random characters in place of the X.
std::string TemporaryNameFor(const std::string &target);
// Creates `path` (which must not exist) with mode 0600, remembered for
// interruptions: its descriptor, or -1 with errno.
int CreateTemporary(const std::string &path);

// rename() that refuses an existing `to` (EEXIST), with no fault point: 0
// or errno.
int PlaceNoReplace(const std::string &from, const std::string &to);

// Removes the temporaries in `folder` whose names begin with `prefix` and
// whose making process is gone.
void SweepStale(const std::string &folder, const std::string &prefix);

// Syncs the folder of `path`, so that a rename in it outlasts a power cut
// (best effort: a folder that cannot be synced is no failure).
void SyncFolder(const std::string &path);

// The folder of a path ("." when it has none) and its last component.
std::string FolderOf(const std::string &path);
std::string NameOf(const std::string &path);

// 0666 less the process's umask, read without changing the umask.
unsigned NewFileMode();

}  // namespace orvplat::file
