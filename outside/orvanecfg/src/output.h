// Generator library: an output file written beside its final name and
// renamed over it only when complete, so a failed run leaves no file half
// written. Touches the file system only.
#pragma once

#include <cstdio>
#include <string>

namespace orvanecfg {

class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();   // a file never committed is removed
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Creates the temporary file beside the final one; false with `error` set.
    bool open(std::string &error);
    FILE *stream() { return stream_; }
    // Flushes, closes and renames over the final name; false with `error` set.
    bool commit(std::string &error);
    const std::string &path() const { return path_; }

private:
    std::string path_;
    std::string temporary_;
    FILE *stream_ = nullptr;
};

}  // namespace orvanecfg
