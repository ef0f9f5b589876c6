// User-interface library, services layer: the private runtime folder Qt
// wants ($XDG_RUNTIME_DIR). Header only, for the library and its programs;
// touches the environment and makes the one folder.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace cfgui {

// Without a desktop session XDG_RUNTIME_DIR is unset, and every Qt program
// says so on standard error ("QStandardPaths: XDG_RUNTIME_DIR not set,
// defaulting to ...") before it uses the folder it would default to. This
// makes that folder ($TMPDIR or /tmp, "runtime-" and the user's name, mode
// 0700) and names it, so Qt is content and says nothing. A folder there
// that is not the user's own and private is left alone: Qt then says what
// is wrong with it, as it should. Call before the QApplication is made.
inline void PrepareQtRuntimeFolder() {
    const char *set = std::getenv("XDG_RUNTIME_DIR");
    if (set && *set) return;
    const char *tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const struct passwd *user = ::getpwuid(::geteuid());
    std::string name = user && user->pw_name ? user->pw_name : std::to_string(::geteuid());
    std::string folder = base + "/runtime-" + name;
    ::mkdir(folder.c_str(), 0700);
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

}  // namespace cfgui
