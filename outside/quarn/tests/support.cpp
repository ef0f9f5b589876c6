// Quarn tests: child processes (support.h).
#include "support.h"

namespace qtest {

Result run(const std::vector<std::string> &args, const fs::path &cwd,
           const std::map<std::string, std::string> &env, int seconds) {
    testutil::RunOptions options;
    options.cwd = cwd.string();
    options.env = env;
    // The product is computed as int, so 300 seconds become 300000 ms and anything above 2147483
    // seconds would overflow.
    options.timeoutMs = seconds * 1000;
    options.ownGroup = true;
    return testutil::run(args, options);
}

std::map<std::string, std::string> childEnvironment(const ScratchFolder &scratch) {
    // The registry and the log lie inside `scratch`, so children given the same folder share both;
    // Qt's offscreen platform needs no display.
    return {
        {"ORVANE_REGISTRY", (scratch / "registry.db").string()},
        {"ORVANE_UI_LOG", (scratch / "ui.log").string()},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"ASAN_OPTIONS", testutil::kJvmAsanOptions},
    };
}

}  // namespace qtest
