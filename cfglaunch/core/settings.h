// User-interface library: the settings file vell.ini (internal). Each
// setting is looked for in the user's own settings file first
// ($XDG_CONFIG_HOME/orvane/vell.ini, else ~/.config/orvane/vell.ini), then
// in the vell.ini of the settings folder (the one beside the library).
#pragma once

#include <string>

namespace cfgsettings {

// The settings file's name.
inline constexpr char kFileName[] = "vell.ini";

// The user's own settings file; "" when neither XDG_CONFIG_HOME nor HOME
// names a folder.
std::string UserFile();

// The value of `key` in `section`: the user's file's, else that of
// `folder`/vell.ini ("" : only the user's file); "" when neither has one.
std::string Read(const std::string &folder, const char *section, const char *key);

// Writes a setting where Read finds it next time: into the user's file when
// that holds the key already, else into `folder`/vell.ini, and into the
// user's file (its folders made) when that one cannot be written. The file
// written, or "" with `why` saying what failed.
std::string Write(const std::string &folder, const char *section, const char *key, const std::string &value,
                  std::string &why);

}  // namespace cfgsettings
