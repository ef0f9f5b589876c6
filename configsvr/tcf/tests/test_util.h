// Script shell host tests: trace capture shared by the test programs, and
// the scratch folders of the shared test support. Touches only the trace
// hooks.
#ifndef ORV_TCF_TEST_UTIL_H
#define ORV_TCF_TEST_UTIL_H

#include "gt.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tcftest {

using testutil::ScratchFolder;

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
