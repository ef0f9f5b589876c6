// Script shell host tests: scratch folders and trace capture shared by the
// test programs. Touches only the scratch folders it makes.
#ifndef ORV_TCF_TEST_UTIL_H
#define ORV_TCF_TEST_UTIL_H

#include "gt.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tcftest {

// A folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tcf-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

    // Writes a file (folders made as needed) and returns its path.
    std::string write(const std::string &name, const std::string &text) const {
        std::string file = *this / name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Makes a symbolic link `name` to `target` (folders made as needed).
    std::string link(const std::string &name, const std::string &target) const {
        std::string file = *this / name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::filesystem::create_symlink(target, file);
        return file;
    }
    std::string mkdir(const std::string &name) const {
        std::filesystem::create_directories(*this / name);
        return *this / name;
    }

private:
    std::string path_;
};

// Collects what the trace facility prints (trace lines and reports).
inline std::string &captured() {
    static std::string text;
    return text;
}

inline int captureText(const char *format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string piece(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    std::vsnprintf(piece.data(), piece.size() + 1, format, args);
    captured() += piece;
    return n;
}

// Sends trace output into captured() with the mask `mask` for "TC".
inline void captureTraces(const char *mask) {
    GT_Hooks hooks = {captureText, nullptr, nullptr, captureText};
    GT_setHooks(&hooks);
    GT_set("TC=");
    GT_set(mask);
    captured().clear();
}

inline void stopCapturing() {
    GT_set("TC=");
    GT_setHooks(GT_serverHooks());
}

}  // namespace tcftest

#endif
