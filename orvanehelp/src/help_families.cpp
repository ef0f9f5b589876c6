// Help registration control: describing and registering the families' help
// plug-ins through the registry classes.
#include <filesystem>
#include <system_error>

#include "help_families.h"
#include "help_strings.h"
#include "type_library.h"

namespace orvanehelp {

namespace {
const char kSku[] = "0";
const int kHelpId = 1045;
const int kCommandId = 1;
}  // namespace

// Each row holds three string numbers, and row order is registration order. The first row, {16, 7,
// 8}, becomes family "VQ900K89XX" with "../doc/k8xorvane.hlp" and "../doc/k8xorvane.cnt".
std::vector<HelpFamilyStep> StandardHelpFamilySteps() {
    // String numbers of family, help file and contents file.
    static const int kSteps[][3] = {
        {16, 7, 8}, {17, 9, 10}, {18, 11, 12}, {14, 3, 4}, {15, 5, 6}, {13, 1, 2}};
    std::vector<HelpFamilyStep> steps;
    for (const auto &s : kSteps)
        steps.push_back({HelpString(s[0]), HelpString(s[1]), HelpString(s[2])});
    return steps;
}

// Normalising works on the text alone, so the file need not exist. The error_code overload reports
// a failed lookup of the current folder without throwing.
std::string FullPath(const std::string &path) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error) return path;
    return full.lexically_normal().string();
}

TLXRegistry::CommandToolRegistration DescribeHelpFamily(const std::string &libraryDir,
                                                        const HelpFamilyStep &step) {
    // The parts are joined without a separator, so the trailing "/" matters: "/a/bin/" gives
    // "/a/doc/k8xorvane.hlp", but "/a/bin" would give "/a/bin../doc/k8xorvane.hlp", where "bin.."
    // is an ordinary folder name.
    std::string helpPath = FullPath(libraryDir + step.helpFile);
    std::string contentsPath = FullPath(libraryDir + step.contentsFile);

    const char *clsid = MainCmdObjectClass().clsid;  // the plug-in is the command object

    TLXRegistry::CommandToolRegistration d;
    // Key name and class identifier are the same for every step; only the family and the file
    // paths differ.
    d.keyName = HelpString(kStrDisplayName);
    d.clsid = clsid;
    d.families = step.family;
    d.group.displayName = HelpString(kStrDisplayName);
    d.group.groupName = HelpString(kStrGroupName);
    d.group.groupDescription = HelpString(kStrCommandDescription);
    d.group.sku = kSku;
    d.help.present = true;
    d.help.helpFile = helpPath;
    d.help.helpId = kHelpId;
    d.help.contentsFile = contentsPath;
    d.help.indexFile = helpPath;
    d.help.indexTitle = HelpString(kStrIndexTitle);
    d.command.present = true;
    d.command.commandClsid = clsid;
    d.command.commandId = kCommandId;
    d.command.initialState = TLXRegistry::kStateNone;
    d.command.autoRun = false;
    return d;
}

// Both directions build the same full description. Steps finished before a failure stay as they
// are, and *errorText is written only on failure.
bool RegisterHelpFamilies(bool registerIt, const std::string &libraryDir,
                          const std::vector<HelpFamilyStep> &steps, std::string *errorText) {
    for (const HelpFamilyStep &step : steps) {
        TLXRegistry::CommandToolRegistration d = DescribeHelpFamily(libraryDir, step);
        std::string error;
        if (!d.Register(registerIt, error)) {
            if (errorText) *errorText = error;
            return false;
        }
    }
    return true;
}

}  // namespace orvanehelp
