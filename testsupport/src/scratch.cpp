// Test support: scratch folders and installations (test_scratch.h). Touches
// only the folders it makes and ORVANE_REGISTRY.
#include "test_scratch.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "test_files.h"
#include "test_run.h"

namespace fs = std::filesystem;

namespace testutil {

namespace {

// Gives the owner every right on `dir` and the folders below it (never
// through a link), so that a test that took some away leaves nothing behind.
void makeRemovable(const fs::path &dir) {
    std::error_code ec;
    // Rights come before the listing: without read and search permission the iterator below could
    // neither open the folder nor look at its entries.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // The type is that of the entry itself, so a link to a folder is not entered. Plain files
        // need no change, since deleting one takes rights on its folder only.
        if (fs::symlink_status(it->path(), ec).type() == fs::file_type::directory) makeRemovable(it->path());
    }
}

// `file` with its folders made and nothing left at its name (a link there
// would otherwise be written through).
fs::path madeFor(const fs::path &file) {
    fs::create_directories(file.parent_path());
    // A missing name is no error. Where something stays, such as a folder with files in it, the
    // caller's own create or copy step throws.
    std::error_code ignored;
    fs::remove(file, ignored);
    return file;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string &tag) {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + kScratchPrefix + tag + "-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer with its own
    // NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("test setup: no scratch folder " + pattern);
    path_ = fs::canonical(name.data());
    dir_ = path_.string();
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    makeRemovable(path_);
    fs::remove_all(path_, ignored);
}

std::string ScratchFolder::write(const std::string &name, const std::string &text) const {
    std::string file = path(name);
    writeFile(file, text);
    return file;
}

std::string ScratchFolder::link(const std::string &name, const std::string &target) const {
    fs::path file = madeFor(path_ / name);
    fs::create_symlink(target, file);
    return file.string();
}

std::string ScratchFolder::mkdir(const std::string &name) const {
    fs::create_directories(path_ / name);
    return path(name);
}

// The base is built first, so registry() already has its folder. The flag tells an unset variable
// from an empty one.
Scratch::Scratch(const std::string &tag) : ScratchFolder(tag) {
    const char *old = std::getenv("ORVANE_REGISTRY");
    hadRegistry_ = old != nullptr;
    if (old) oldRegistry_ = old;
    ::setenv("ORVANE_REGISTRY", registry().c_str(), 1);
}

// Runs before the base destructor: the variable is back before the folder goes. Nested objects
// must end in reverse order to restore the right value.
Scratch::~Scratch() {
    if (hadRegistry_) ::setenv("ORVANE_REGISTRY", oldRegistry_.c_str(), 1);
    else ::unsetenv("ORVANE_REGISTRY");
}

// scratch is declared before root_ and so is ready when root_ is computed from it.
ScratchInstallation::ScratchInstallation(const std::string &folder, const std::string &tag)
    : scratch(tag), root_(folder.empty() ? scratch.path() : scratch / folder) {
    fs::create_directories(root_);
}

std::string ScratchInstallation::copy(const std::string &from, const std::string &relative) const {
    fs::path to = madeFor(root_ / relative);
    fs::copy_file(from, to);
    return to.string();
}

std::string ScratchInstallation::place(const std::string &from, const std::string &relative) const {
    fs::path to = madeFor(root_ / relative);
    std::error_code error;
    // A hard link shares its content with `from`, so changing the placed file in place changes the
    // build's file too.
    fs::create_hard_link(from, to, error);
    if (error) fs::copy_file(from, to);
    return to.string();
}

std::string ScratchInstallation::link(const std::string &target, const std::string &relative) const {
    fs::path to = madeFor(root_ / relative);
    fs::create_symlink(target, to);
    return to.string();
}

void ScratchInstallation::copyTree(const std::string &from) const {
    // Links in `from` are followed and arrive as copies of what they point to; files found only in
    // this tree stay.
    fs::copy(from, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string ScratchInstallation::stage(int seconds) const {
    RunOptions options;
    options.cwd = scratch.dir();
    options.timeoutMs = seconds * 1000;
    Result r = run({ORV_TEST_CMAKE, "--install", ORV_TEST_BUILD_DIR, "--prefix", root_.string()}, options);
    // A timeout also lands here: the killed child gives 128 + 9 = 137, and one that never started
    // gives -1 with the reason in r.err.
    return r.status == 0 ? "" : "cmake --install " ORV_TEST_BUILD_DIR " failed:\n" + r.out + r.err;
}

}  // namespace testutil
