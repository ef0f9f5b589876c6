// Update tests: the scratch installation (scratch_install.h).
#include "scratch_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

// Builds a private copy of the sample installation in a scratch folder, puts the built programs
// into its bin folder and runs them from there. The constructor does all the set-up; app() then
// adds databases to work on, and probe() and cfgupdate() start a program through runHere.
// sampleSeeds() and leftovers() return sorted lists, because directory order is not fixed and
// tests compare them whole.
const fs::path kExamples = UPDATE_EXAMPLES;

namespace {

// The built files the installation's vell/bin gets ("|"-separated).
std::vector<fs::path> builtFiles() {
    std::vector<fs::path> files;
    std::istringstream list(UPDATE_BUILT_FILES);
    for (std::string file; std::getline(list, file, '|');) files.emplace_back(file);
    return files;
}

// A real file in the scratch tree (a link would be followed back to the
// build and the catalogue would find the build's folders): a hard link when
// the file system allows it, else a copy.
void place(const fs::path &from, const fs::path &to) {
    // The error_code form keeps a failed link, for example across file systems, from throwing, so
    // the copy can follow.
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error) fs::copy_file(from, to);
}

}  // namespace

ScratchInstall::ScratchInstall()
    : root(scratch / "install"),
      bin(root / "packages/kor/orvane/config/vell/bin"),
      seeds(root / "packages/kor/orvane/config/cdb"),
      apps(scratch / "apps") {
    fs::copy(kExamples / "install", root, fs::copy_options::recursive);
    // The sample's own file has to go first, as copy_file refuses to overwrite.
    fs::remove(root / "ynktools/quarn");
    fs::copy_file(UPDATE_TEST_QUARN, root / "ynktools/quarn");
    fs::create_directories(bin);
    fs::create_directories(apps);
    for (const fs::path &file : builtFiles()) place(file, bin / file.filename());
}

// The copy keeps only the file name, so "xmods/a.cdb" lands as "a.cdb" directly in `apps`, and two
// samples of the same name would collide.
std::string ScratchInstall::app(const std::string &sample) const {
    fs::path copy = apps / fs::path(sample).filename();
    fs::copy_file(kExamples / "apps" / sample, copy);
    return copy.string();
}

std::string ScratchInstall::app(const std::string &name, const std::string &text) const {
    writeFile(apps / name, text);
    return (apps / name).string();
}

testutil::Result ScratchInstall::runHere(const std::string &program, const std::vector<std::string> &args) const {
    std::vector<std::string> argv = {(bin / program).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::Result result = run(argv, "", 60000);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
    // caller still gets the result after a timeout.
    EXPECT_FALSE(result.timedOut) << program;
    return result;
}

testutil::Result ScratchInstall::probe(const std::vector<std::string> &args) const {
    return runHere("cfglaunch_update_probe", args);
}

testutil::Result ScratchInstall::cfgupdate(const std::vector<std::string> &args) const {
    return runHere("cfgupdate", args);
}

std::vector<std::pair<std::string, std::string>> ScratchInstall::sampleSeeds() {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto &entry : fs::directory_iterator(kExamples / "install/packages/kor/orvane/config/cdb"))
        found.emplace_back(entry.path().filename().string(), readFile(entry.path()));
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> leftovers(const fs::path &temp) {
    std::vector<std::string> found;
    // rfind from position 0 matches at the start of the name alone, so this skips entries
    // beginning with that prefix and reports the rest, folders included.
    for (const auto &entry : fs::directory_iterator(temp))
        if (entry.path().filename().string().rfind("orvplat-test-", 0) != 0) found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}
