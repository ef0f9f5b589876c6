// Sample installation tests: staging the installation and running its
// programs (staged_install.h).
#include "staged_install.h"

#include <gtest/gtest.h>

#include "orvlayout.h"

namespace extest {

namespace {
const int kStageWait = 300;   // seconds for cmake --install of the whole build
}

// tree_ is declared before problem_, so it is fully built when stage() runs; a failure is only
// kept as text, which StagedTest::SetUp asserts on before each test.
StagedInstall::StagedInstall() : tree_("install", "examples"), problem_(tree_.stage(kStageWait)) {}

StagedInstall *StagedTest::staged = nullptr;

std::string StagedInstall::currentSeed(const std::string &name) const {
    // ORV_LAYOUT_SEEDS must be a string literal, as it is joined to the slash at compile time.
    return at(ORV_LAYOUT_SEEDS "/" + name);
}

fs::path StagedInstall::folder(const std::string &name) const {
    fs::path made = tree_.scratch / "work" / name;
    fs::create_directories(made);
    return made;
}

Result StagedInstall::run(const std::vector<std::string> &args, const fs::path &cwd) const {
    return qtest::run(args, cwd, qtest::childEnvironment(tree_.scratch), kRunWait);
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final line end adds no empty last line, but blank lines inside are kept: "a\r\n\nb" gives
    // "a", "", "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // An unterminated last line runs to the end; start then becomes size + 1, which still ends
        // the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace extest
