// Generator library: an output file written whole through the platform's
// file module (orvfile.h): beside its final name and renamed over it only
// when complete, so a failed run leaves no file half written. Touches the
// file system only.
#pragma once

#include <cstdio>
#include <string>

#include "orvfile.h"

namespace orvanecfg {

class OutputFile {
public:
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Creates the temporary file beside the final one; false with `error` set.
    bool open(std::string &error);
    FILE *stream() { return file_.Stream(); }
    // Flushes, syncs and renames over the final name; false with `error` set.
    bool commit(std::string &error);
    const std::string &path() const { return path_; }

private:
    std::string path_;
    orvplat::WholeFile file_;   // a file never committed is removed
};

}  // namespace orvanecfg
