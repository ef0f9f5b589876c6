// User-interface library: Update's version checks (IsUpdateRequired and the
// steps it runs). Reads version lines through the engine (CDB_getVersion)
// and seed folders through the device family catalogue; changes no file,
// but for what a killed earlier update left (update_journal.h).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CfgLaunch.h"
#include "boxes.h"
#include "cdb.h"
#include "cdbconv_seeds.h"
#include "paths.h"
#include "update_journal.h"

namespace {

// CDB_getVersion writes at most 79 characters and the terminating NUL.
constexpr size_t kVersionBuffer = 80;

// Why a version line could not be used, by FindFileVersion's code.
const char *reason(long code) {
    switch (code) {
    case Update::kCannotOpen: return "Failed to open file.";
    case Update::kNoVersion: return "Version string not found.";
    default: return "Bad version string.";
    }
}

// A version split at its dots: parts one to three and the number of dots
// (counted up to three).
struct VersionParts {
    std::string part[3];
    int dots = 0;
};

// "5.10.2" gives 5, 10, 2; "5.10" gives 5, "", 10; "5" gives "", "", 5; at a
// third dot the split stops and part three stays empty.
VersionParts split(const std::string &version) {
    VersionParts parts;
    size_t start = 0;
    for (;;) {
        size_t dot = version.find('.', start);
        if (dot == std::string::npos) {
            parts.part[2] = version.substr(start);
            break;
        }
        if (++parts.dots == 3) break;
        parts.part[parts.dots - 1] = version.substr(start, dot - start);
        start = dot + 1;
    }
    return parts;
}

// A part as atoi reads it (an empty part is 0), compared as unsigned.
unsigned number(const std::string &part) {
    return static_cast<unsigned>(static_cast<int>(std::strtol(part.c_str(), nullptr, 10)));
}

}  // namespace

Update::Update(const char *appPath) : appPath_(appPath ? appPath : "") {}

Update::~Update() = default;

const char *Update::GetDspName() const { return dspName_; }

const char *Update::GetSeedPath() const { return newSeedPath_; }

long Update::FindFileVersion() {
    char version[kVersionBuffer] = "";
    if (CDB_getVersion(appPath_.c_str(), version) != CDB_OK) return kCannotOpen;
    if (version[0] == '\0') return kNoVersion;
    char seed[kVersionBuffer], word[kVersionBuffer], family[kVersionBuffer];
    int words = std::sscanf(version, "%79s %79s %79s", seed, word, family);
    if (words == 3) dspName_ = family;
    else if (words == 2) dspName_ = CDspInfo().FindDspName(seed);
    else return kBadVersion;
    seedFileName_ = seed;
    appVersion_ = word;
    return 0;
}

long Update::FindSeedInfo() {
    CDspInfo catalogue;
    productSeedDir_ = catalogue.FindProductSeedPath(dspName_);
    return productSeedDir_.IsEmpty() ? kNoSeeds : 0;
}

// The installed seed of the application's seed name, or, when there is
// none of that name, the current seed the converter puts in its place
// (k8977.cdb is now a family seed; its versions are the family's).
long Update::FindSeedVersion() {
    newSeedPath_ = cfgpath::Join(productSeedDir_.str(), seedFileName_.str());
    const std::string name = seedFileName_.str();
    const std::string suffix = ".cdb";
    if (!cfgpath::Exists(newSeedPath_.str()) && name.size() > suffix.size() &&
        strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0) {
        std::string base = name.substr(0, name.size() - suffix.size());
        std::string current = UPD_currentSeedName(base.c_str(), false);
        if (current != base) newSeedPath_ = cfgpath::Join(productSeedDir_.str(), current + suffix);
    }
    char version[kVersionBuffer] = "";
    if (CDB_getVersion(newSeedPath_, version) != CDB_OK) return kCannotOpen;
    if (version[0] == '\0') return kNoVersion;
    char seed[kVersionBuffer], word[kVersionBuffer];
    if (std::sscanf(version, "%79s %79s", seed, word) < 2) return kBadVersion;
    newSeedVersion_ = word;
    return 0;
}

long Update::IsUpdateRequired() {
    boxTexts_.clear();
    cfgupd::CollectBoxes collect(boxTexts_);
    long required = UpdateRequired();
    upToDate_ = required == kUpToDate;
    return required;
}

long Update::UpdateRequired() {
    // A killed earlier update is finished or rolled back first, so that the
    // versions compared are those of the application as it stands.
    cfgupd::RecoverInterruptedUpdate(appPath_);
    if (long code = FindFileVersion(); code != 0) {
        cfgupd::PlainBox("Error retrieving version in file " + appPath_ + ": " + reason(code));
        return kErrorShown;
    }
    if (FindSeedInfo() == kNoSeeds) {
        cfgupd::PlainBox("No seeds found for this architecture.");
        return kErrorShown;
    }
    if (long code = FindSeedVersion(); code != 0) {
        cfgupd::PlainBox("Error retrieving version in file " + seedFileName_.str() + ": " + reason(code));
        return kErrorShown;
    }
    if (strcasecmp(appVersion_, newSeedVersion_) != 0 && IsDevelopmentCDBFile() == 0) return kRequired;
    return kUpToDate;
}

// 1 when the application's version is at least the seed's (a development
// database), else 0; versions with different numbers of dots give 0.
int Update::IsDevelopmentCDBFile() {
    VersionParts app = split(appVersion_.str()), seed = split(newSeedVersion_.str());
    if (app.dots != seed.dots) return 0;
    for (int i = 0; i < 2; ++i) {
        unsigned a = number(app.part[i]), s = number(seed.part[i]);
        if (a < s) return 0;
        if (a > s) return 1;
    }
    return number(app.part[2]) >= number(seed.part[2]) ? 1 : 0;
}
