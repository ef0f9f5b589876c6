// User-interface library, options file utility: reads an options file
// whole (bounded) and replaces one whole, through the platform's file
// module (orvfile.h). Touches only the file it is given and its temporary.
#include "optsfile.h"

#include <sys/stat.h>

#include <cerrno>

#include "orvfile.h"
#include "paths.h"

namespace cfgopts {
namespace {

// A missing file counts as "not found" only when its folder exists; a
// missing folder is a failure to open, as on the system this comes from.
bool folderExists(const std::string &path) {
    std::string folder = cfgpath::FolderOf(path);
    struct stat st;
    return ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ReadResult ReadWhole(const std::string &path, std::string &text) {
    switch (orvplat::ReadWholeFile(path, size_t(kMaxOptionsFile), text)) {
    case 0: return ReadResult::Read;
    case ENOENT: return folderExists(path) ? ReadResult::NotFound : ReadResult::OpenFailed;
    case EFBIG: case ENOMEM: return ReadResult::TooLarge;
    default: return ReadResult::OpenFailed;
    }
}

bool Replace(const std::string &path, const std::string &text) { return orvplat::WriteWholeFile(path, text) == 0; }

}  // namespace cfgopts
