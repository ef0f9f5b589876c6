// Test support: scratch folders under the temporary folder and scratch
// installations in them. Touches only the folders it makes and, for a
// Scratch, ORVANE_REGISTRY while it lives.
#ifndef ORV_TEST_SCRATCH_H
#define ORV_TEST_SCRATCH_H

#include <filesystem>
#include <string>

namespace testutil {

// Every scratch folder's name begins with this (a test that looks for what
// the code under test left in the temporary folder passes these over).
constexpr const char kScratchPrefix[] = "orv-test-";

// A fresh folder under $TMPDIR (else /tmp), "orv-test-TAG-XXXXXX", by its
// real path (no link in it, as the product's own paths are); removed with
// everything in it, folders made writable first, when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string &tag = "scratch");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }
    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

    // Writes a file (folders made as needed); its path.
    std::string write(const std::string &name, const std::string &text) const;
    // Makes a symbolic link `name` to `target` (folders made as needed).
    std::string link(const std::string &name, const std::string &target) const;
    // Makes a folder and those above it; its path.
    std::string mkdir(const std::string &name) const;

private:
    std::filesystem::path path_;
    std::string dir_;
};

// A scratch folder with a registry of its own: ORVANE_REGISTRY names its
// registry.db while the object lives (and is put back after), so nothing
// the test runs can touch the user's registry.
class Scratch : public ScratchFolder {
public:
    explicit Scratch(const std::string &tag = "scratch");
    ~Scratch();
    std::string registry() const { return path("registry.db"); }

private:
    std::string oldRegistry_;
    bool hadRegistry_ = false;
};

// An installation tree under a scratch folder with its own registry: the
// test fills it, in the folders of an installation (orvlayout.h), with real
// files (a program finds its installation from its own place, so it must
// lie in the tree rather than link to it) and links to what the build made.
class ScratchInstallation {
public:
    // The tree is the scratch folder's `folder` ("" the scratch folder).
    explicit ScratchInstallation(const std::string &folder = "install", const std::string &tag = "install");
    const std::filesystem::path &root() const { return root_; }
    // A path inside the tree, e.g. at("ynktools/quarn").
    std::string at(const std::string &relative) const { return (root_ / relative).string(); }
    // A copy of `from` at `relative` (folders made as needed); its path.
    std::string copy(const std::string &from, const std::string &relative) const;
    // A hard link to `from` at `relative` where the file system allows one,
    // else a copy: a real file, made cheaply; its path.
    std::string place(const std::string &from, const std::string &relative) const;
    // A symbolic link at `relative` to `target`; its path.
    std::string link(const std::string &target, const std::string &relative) const;
    // Copies the tree `from` (a whole installation) into this one.
    void copyTree(const std::string &from) const;
    // Stages this build's installation here (cmake --install, bounded wait
    // of `seconds`): "" when it worked, else what failed.
    std::string stage(int seconds) const;

    Scratch scratch;

private:
    std::filesystem::path root_;
};

}  // namespace testutil

#endif
