// Update tests: the scratch installation (scratch_install.h).
#include "scratch_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "orvlayout.h"

// Set at program start, in no fixed order against constants of other source files. Such constants
// are built from UPDATE_EXAMPLES directly, as kXmods is.
const fs::path kExamples = UPDATE_EXAMPLES;

namespace {

// The built files the installation's vell/bin gets ("|"-separated).
std::vector<fs::path> builtFiles() {
    std::vector<fs::path> files;
    std::istringstream list(UPDATE_BUILT_FILES);
    for (std::string file; std::getline(list, file, '|');) files.emplace_back(file);
    return files;
}

}  // namespace

// The built files are real files in the tree (a link would be followed back
// to the build and the catalogue would find the build's folders).
ScratchInstall::ScratchInstall()
    : bin(root() / ORV_LAYOUT_VELL_BIN),
      seeds(root() / ORV_LAYOUT_SEEDS),
      apps(scratch / "apps") {
    // Has to come first: the test Quarn and the built files are then put into the copied tree.
    copyTree((kExamples / "install").string());
    copy(UPDATE_TEST_QUARN, ORV_LAYOUT_QUARN);
    fs::create_directories(bin);
    fs::create_directories(apps);
    for (const fs::path &file : builtFiles()) place(file, ORV_LAYOUT_VELL_BIN "/" + file.filename().string());
}

// Folders in `sample` are dropped: "xmods/k95xx_filtered.cdb" becomes apps/k95xx_filtered.cdb. The
// copy throws if that file exists, so tests that use a sample again empty apps/ first.
std::string ScratchInstall::app(const std::string &sample) const {
    fs::path copy = apps / fs::path(sample).filename();
    fs::copy_file(kExamples / "apps" / sample, copy);
    return copy.string();
}

std::string ScratchInstall::app(const std::string &name, const std::string &text) const {
    writeFile(apps / name, text);
    return (apps / name).string();
}

// The program is started from the installation's own bin folder, since the library beside it
// decides which installation is found. A timeout is recorded as a failure, and the result is still
// returned.
testutil::Result ScratchInstall::runHere(const std::string &program, const std::vector<std::string> &args) const {
    std::vector<std::string> argv = {(bin / program).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::Result result = run(argv, "", 60000);
    EXPECT_FALSE(result.timedOut) << program;
    return result;
}

testutil::Result ScratchInstall::probe(const std::vector<std::string> &args) const {
    return runHere("cfglaunch_update_probe", args);
}

testutil::Result ScratchInstall::cfgupdate(const std::vector<std::string> &args) const {
    return runHere("cfgupdate", args);
}

// Read from the source tree and not from the scratch copy, so it shows the bytes before any
// update.
std::vector<std::pair<std::string, std::string>> ScratchInstall::sampleSeeds() {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto &entry : fs::directory_iterator(kExamples / "install" / ORV_LAYOUT_SEEDS))
        found.emplace_back(entry.path().filename().string(), readFile(entry.path()));
    // A directory is listed in no particular order.
    std::sort(found.begin(), found.end());
    return found;
}

// rfind(prefix, 0) matches at the start of the name only.
std::vector<std::string> leftovers(const fs::path &temp) {
    std::vector<std::string> found;
    for (const auto &entry : fs::directory_iterator(temp))
        if (entry.path().filename().string().rfind(testutil::kScratchPrefix, 0) != 0) found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}
