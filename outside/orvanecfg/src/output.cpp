// Generator library: output files written whole (orvfile.h).
#include "output.h"

#include <cstring>

namespace orvanecfg {

namespace {

// Wraps the platform's whole-file writer so that a failed open or commit, reported there as an
// error number, reaches the caller as "path: system text".
std::string reason(const std::string &path, int error) { return path + ": " + std::strerror(error); }

}  // namespace

// path_ must stay declared first: it copies the argument before the move.
OutputFile::OutputFile(std::string path) : path_(path), file_(std::move(path)) {}

bool OutputFile::open(std::string &error) {
    int failed = file_.Open();
    if (failed != 0) error = reason(path_, failed);
    return failed == 0;
}

bool OutputFile::commit(std::string &error) {
    int failed = file_.Commit();
    if (failed != 0) error = reason(path_, failed);
    return failed == 0;
}

}  // namespace orvanecfg
