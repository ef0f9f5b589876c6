// User-interface library: CDspInfo, the device family catalogue. Finds the
// library's own file (dladdr), derives the installation root from it and
// reads per-family seed folders from vell.ini through the platform INI
// layer. Reads files only; never changes the current directory.
#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "orvlayout.h"
#include "settings.h"
#include "paths.h"
#include "uiservices.h"

namespace {

struct FamilyRow {
    const char *family;
    const char *seedDir;       // below the installation root
    const char *helpFile;      // below the installation root
    const char *resourceFile;  // below the installation root
};

constexpr const char kSeeds[] = "/" ORV_LAYOUT_SEEDS;
constexpr const char kResources[] = "/" ORV_LAYOUT_VELL_BIN "/orvaneres.dll";

// The families, in the order every caller sees them.
constexpr FamilyRow kFamilies[] = {
    {"VQ900K95XX", kSeeds, "/" ORV_LAYOUT_HELP_DOC "/k95xorvane.hlp", kResources},
    {"VQ900K36XX", kSeeds, "/" ORV_LAYOUT_HELP_DOC "/k36xorvane.hlp", kResources},
    {"VQ900K33XX", kSeeds, "/" ORV_LAYOUT_HELP_DOC "/k33xorvane.hlp", kResources},
    {"VQ900K89XX", kSeeds, "/" ORV_LAYOUT_HELP_DOC "/k8xorvane.hlp", kResources},
    {"VQ900K86XX", kSeeds, "/" ORV_LAYOUT_HELP_DOC "/k8xorvane.hlp", kResources},
    {"VQ900K80XX", kSeeds, "/" ORV_LAYOUT_HELP_DOC "/k8xorvane.hlp", kResources},
};

constexpr const char kSeedSection[] = "Current seed path";

constexpr const char kUnknownFamily[] =
    "CDspInfo::FindProductSeedPath() Unable to open file due to invalid registry entries!";

// An address inside this library, for dladdr.
void anchor() {}

const VELL_DspInfo *findExact(const VELL_DspInfoList &list, const char *family) {
    if (!family) return nullptr;
    for (const VELL_DspInfo &info : list)
        if (std::strcmp(info.family, family) == 0) return &info;
    return nullptr;
}

}  // namespace

CDspInfo::CDspInfo() { InitDspInfo(); }

CDspInfo::~CDspInfo() = default;

// The library's folder (with its trailing "/") from the path the library
// was loaded from, and the installation root six folders above it.
void CDspInfo::InitInstallDirectories() {
    Dl_info info{};
    std::string library;
    if (dladdr(reinterpret_cast<void *>(&anchor), &info) != 0 && info.dli_fname)
        library = info.dli_fname;
    std::string real = cfgpath::Real(library);
    if (!real.empty()) library = real;
    moduleDir_ = cfgpath::FolderOf(library);

    std::string up = moduleDir_.str() + ORV_LAYOUT_UP_TO_ROOT;
    std::string root = cfgpath::Real(up);
    if (root.empty()) {
        // A folder on the way cannot be read: normalise the text alone.
        root = std::filesystem::path(up).lexically_normal().string();
        while (root.size() > 1 && root.back() == '/') root.pop_back();
    }
    installRoot_ = root;
}

void CDspInfo::InitDspInfo() {
    InitInstallDirectories();
    const std::string root = installRoot_.str();
    list_.reserve(sizeof kFamilies / sizeof kFamilies[0]);
    for (const FamilyRow &row : kFamilies) {
        VELL_DspInfo info;
        info.family = row.family;
        info.seedPath = GetIniSeedPath(row.family);
        if (info.seedPath.IsEmpty()) info.seedPath = cfgpath::Join(root, row.seedDir);
        info.helpFile = cfgpath::Join(root, row.helpFile);
        info.resourceFile = cfgpath::Join(root, row.resourceFile);
        info.helpFileAlt = info.helpFile;
        list_.push_back(info);
    }
}

CString CDspInfo::GetIniSeedPath(const char *family) const {
    return cfgsettings::Read(moduleDir_.str(), kSeedSection, family);
}

CString CDspInfo::FindDspName(const char *device) const {
    std::string name = device ? device : "";
    const char *digits;
    if (name.find("95") != std::string::npos) digits = "95";
    else if (name.find("36") != std::string::npos) digits = "36";
    else if (name.find("33") == std::string::npos) digits = "89";
    else digits = "33";
    for (const VELL_DspInfo &info : list_)
        if (std::strstr(info.family, digits)) return info.family;
    return CString();
}

const char *CDspInfo::FindProductSeedPath(const char *family) const {
    if (family) {
        for (const VELL_DspInfo &info : list_)
            if (strcasecmp(info.family, family) == 0) return info.seedPath;
    }
    cfgui::MessageBox(nullptr, kUnknownFamily, nullptr, cfgui::MB_OK);
    return nullptr;
}

const VELL_DspInfoList &CDspInfo::GetDspInfoList() const { return list_; }

CString CDspInfo::GetHelpFile(const char *family) const {
    const VELL_DspInfo *info = findExact(list_, family);
    return info ? info->helpFile : CString();
}

CString CDspInfo::GetResourceFile(const char *family) const {
    const VELL_DspInfo *info = findExact(list_, family);
    return info ? info->resourceFile : CString();
}

CString CDspInfo::GetInstallRoot() const { return installRoot_; }

CString CDspInfo::GetModuleInstallDir() const { return moduleDir_; }
