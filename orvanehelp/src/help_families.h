// Help registration control: the help plug-ins of the device families, one
// command tool per family in the IDE's hive, registered and unregistered in
// a fixed order after the COM class.
#ifndef ORVANEHELP_HELP_FAMILIES_H
#define ORVANEHELP_HELP_FAMILIES_H

#include <string>
#include <vector>

#include "tlx_registry.h"

namespace orvanehelp {

// One step: a family and its help and contents files, relative to the
// library's folder.
struct HelpFamilyStep {
    std::string family, helpFile, contentsFile;
};

// The six families in the order they are registered, from the string table.
std::vector<HelpFamilyStep> StandardHelpFamilySteps();

// The steps this library registers (family_steps.cpp: the standard ones; a
// test library links its own).
std::vector<HelpFamilyStep> HelpFamilySteps();

// The description of one family's help plug-in; `libraryDir` is the
// library's folder with its trailing "/".
TLXRegistry::CommandToolRegistration DescribeHelpFamily(const std::string &libraryDir,
                                                        const HelpFamilyStep &step);

// Registers (or unregisters) the steps in order, stopping at the first
// failure: false then, with the failed step's error in *errorText.
bool RegisterHelpFamilies(bool registerIt, const std::string &libraryDir,
                          const std::vector<HelpFamilyStep> &steps, std::string *errorText);

// `path` made absolute (from the current folder) and normalised ("." and
// ".." resolved by name, symbolic links kept); `path` itself when that fails.
std::string FullPath(const std::string &path);

}  // namespace orvanehelp

#endif
