// User-interface library, New Orvane Configuration dialog: the starter
// script of a new configuration and its options file. Internal to the
// library; creates files only under names that do not exist yet.
#pragma once

#include <string>
#include <vector>

namespace cfgdlg {

// The text of a starter script for `platform` with the enabled feature
// scripts (none: no feature comment), as the file holds it: a text file
// whose lines end in a carriage return and a line feed.
std::string StarterScriptText(const std::string &platform, const std::vector<std::string> &features);

// Names are 1 to 4 hexadecimal digits, as temporary names are: each of
// them is tried once before the folder counts as full.
inline constexpr unsigned kScriptNames = 0xFFFF;

// Writes the starter script into `directory` ("" : the current folder)
// under a new name NAME.tcf (NAME hexadecimal, 1 to `names`; or
// `fixedName` when one is given, a file name without "/") whose options
// file NAME.tco is free too: the script goes to a temporary beside its name
// and is put in place with a rename that refuses an existing file, then the
// options file is written (with `importPath`, through CTcfOptsUtil), so no
// file is ever replaced and no script stands half written. The script's
// path, or "" after the failure was shown ("Unable to Create Tcf File" for
// the script, with a second line "FOLDER: reason"; the options file
// reports its own, and the script stays).
std::string CreateStarterScript(const std::string &directory, const std::string &platform,
                                const std::vector<std::string> &features, const std::string &importPath,
                                unsigned names = kScriptNames, const std::string &fixedName = "");

}  // namespace cfgdlg
