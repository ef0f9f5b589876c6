// User-interface library: reading and writing vell.ini settings, the
// user's own file first. Touches the two settings files only (and makes the
// user's settings folder when a setting must go there).
#include "settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "fileio.h"
#include "orvini.h"
#include "paths.h"

namespace cfgsettings {
namespace {

constexpr char kUserFolder[] = "orvane";  // below $XDG_CONFIG_HOME

// Four bytes are enough: the marker needs two, and a longer value cut to three characters still
// differs from it. "hello" is read as "hel", so the key is held; an empty value differs too and
// also counts as held.
bool holdsKey(const std::string &file, const char *section, const char *key) {
    // A marker no real value starts with tells an absent key from an empty one.
    constexpr char kAbsent[] = "\x01";
    char buffer[4] = "";
    GetPrivateProfileStringA(section, key, kAbsent, buffer, sizeof buffer, file.c_str());
    return std::strcmp(buffer, kAbsent) != 0;
}

bool writeOne(const std::string &file, const char *section, const char *key, const std::string &value,
              std::string &why) {
    if (WritePrivateProfileStringA(section, key, value.c_str(), file.c_str())) return true;
    // With errno still 0 the text would read as success, so EACCES stands in. Callers clear errno
    // first, so that an older error is not reported as the reason.
    why = file + ": " + std::strerror(errno != 0 ? errno : EACCES);
    return false;
}

}  // namespace

// A relative or empty XDG_CONFIG_HOME is ignored. With HOME=/home/u the file lies in
// /home/u/.config/orvane; with neither variable usable the result is "", which callers take as no
// user file.
std::string UserFile() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && config[0] == '/') {
        base = config;
    } else if (const char *home = std::getenv("HOME"); home && *home) {
        base = cfgpath::Join(home, ".config");
    } else {
        return "";
    }
    return cfgpath::Join(cfgpath::Join(base, kUserFolder), kFileName);
}

// An empty value in the user's file counts as unset here and lets the shared one through.
std::string Read(const std::string &folder, const char *section, const char *key) {
    std::string user = UserFile();
    if (!user.empty()) {
        std::string value = cfgio::ReadIniValue(user, section, key);
        if (!value.empty()) return value;
    }
    return folder.empty() ? "" : cfgio::ReadIniValue(cfgpath::Join(folder, kFileName), section, key);
}

// Returns the path of the file written, or "" with the reason in `why`. The shared file is tried
// first, except when the user's file already holds the key: Read prefers that file, so a new
// shared value could stay hidden behind the old one.
std::string Write(const std::string &folder, const char *section, const char *key, const std::string &value,
                  std::string &why) {
    std::string user = UserFile();
    std::string shared = folder.empty() ? "" : cfgpath::Join(folder, kFileName);
    std::string sharedWhy;
    if (!shared.empty() && (user.empty() || !holdsKey(user, section, key))) {
        errno = 0;
        if (writeOne(shared, section, key, value, sharedWhy)) return shared;
    }
    if (user.empty()) {
        why = sharedWhy.empty() ? "no settings file can be written (HOME is not set)" : sharedWhy;
        return "";
    }
    std::error_code error;
    // The error is not looked at: if the folder could not be made, the write below fails and gives
    // the reason.
    std::filesystem::create_directories(std::filesystem::path(user).parent_path(), error);
    errno = 0;
    std::string userWhy;
    if (writeOne(user, section, key, value, userWhy)) return user;
    // `sharedWhy` is empty when the shared file was not tried; otherwise both reasons are given,
    // the shared file's first.
    why = sharedWhy.empty() ? userWhy : sharedWhy + "; " + userWhy;
    return "";
}

}  // namespace cfgsettings
