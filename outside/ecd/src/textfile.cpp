// Extension library, file layer: whole files in and out (see textfile.h),
// through the platform's file module (orvfile.h). Touches only the files it
// is named and the temporary beside the one it replaces.
#include "textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ecd.h"
#include "orvfile.h"

namespace ecd {

int readWhole(const char *path, std::string &text, bool *missing) {
    if (missing) *missing = false;
    int error = orvplat::ReadWholeFile(path, kMaxFileSize, text);
    if (error == ENOENT && missing) {
        *missing = true;
        return ECD_OK;
    }
    if (error == ENOMEM) return ECD_ENOMEM;
    if (error != 0) std::fprintf(stderr, "ecd: cannot read %s: %s\n", path, std::strerror(error));
    return error == 0 ? ECD_OK : ECD_EREAD;
}

int writeWhole(const char *path, const std::string &text) {
    int error = orvplat::WriteWholeFile(path, text);
    if (error == 0) return ECD_OK;
    // The status says only that the write failed; the reason goes to standard error.
    std::fprintf(stderr, "ecd: cannot write %s: %s\n", path, std::strerror(error));
    return ECD_EWRITE;
}

void removeQuietly(const char *path) { orvplat::RemoveFile(path); }

}  // namespace ecd
