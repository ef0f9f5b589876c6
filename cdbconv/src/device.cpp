// Converter layer: device identification and the new seed path. Reads the
// application's GBL.CHIPTYPE and GBL.DSPSUBTYPE through the engine; prints
// the missing-value warnings and the refusals.
#include "device.h"

#include <cstdio>
#include <cstring>

#include "cdbconv.h"
#include "cdbconv_seeds.h"
#include "device_gbl.h"
#include "orvlayout.h"
#include "problems.h"

namespace cdbconv {

namespace {

using DeviceText = char[kDeviceNameSize];
static_assert(kGblTextSize == kDeviceNameSize, "a chip type that fits GBL's buffer fits the device name");

void setDevice(DeviceText &device, const char *text) {
    std::snprintf(device, kDeviceNameSize, "%s", text);
}

// "the number in decimal": an int32 needs at most 11 of the 19 characters.
void setDeviceNumber(DeviceText &device, int32_t number) {
    std::snprintf(device, kDeviceNameSize, "%d", static_cast<int>(number));
}

// Reads the chip type; when it counts (for some seeds "EB874" does not), it
// becomes the device name. A chip type too long for the device name is
// refused with its message.
ChipType takeChipType(DeviceText &device, bool refusesEB874) {
    GblText chip;
    ChipType kind = readChipType(chip);
    if (kind == ChipType::tooLong) {
        problem("Error: GBL.CHIPTYPE is longer than %zu characters.\n", kGblTextSize - 1);
        return kind;
    }
    if (kind != ChipType::counts) return kind;
    if (refusesEB874 && std::strcmp(chip, "EB874") == 0) return ChipType::notCounting;
    setDevice(device, chip);
    return kind;
}

// One device rule per seed family; 0, or UPD_NOT_SUPPORTED after a refusal.
using DeviceRule = int (*)(Conversion &conv);

int fixedDevice(Conversion &conv, const char *device) {
    setDevice(conv.deviceName, device);
    return 0;
}

int device95xx(Conversion &conv) { return fixedDevice(conv, "9579"); }
int deviceUlka(Conversion &conv) { return fixedDevice(conv, "7374"); }
int deviceWithoutLetter(Conversion &conv) { return fixedDevice(conv, conv.seedName + 1); }

int device33xx(Conversion &conv) {
    static constexpr const char *kRenamed[][2] = {
        {"3374PG1_2", "3374v1_2"}, {"3374PG2_0", "3374v2_0"},
        {"3374PG2_1", "3374v2_1"}, {"3374PG2_2", "3374v2_2"},
    };
    ChipType chip = takeChipType(conv.deviceName, false);
    if (chip == ChipType::tooLong) return UPD_NOT_SUPPORTED;
    if (chip == ChipType::counts) {
        for (const auto &rename : kRenamed)
            if (std::strcmp(conv.deviceName, rename[0]) == 0) setDevice(conv.deviceName, rename[1]);
        return 0;
    }
    int32_t subtype;
    if (!readGblInteger("DSPSUBTYPE", subtype)) {
        warnNoChipTypeOrSubtype();
        return fixedDevice(conv, "3374");
    }
    if (subtype == 3342 || subtype == 3374)
        setDeviceNumber(conv.deviceName, subtype);
    else
        setDevice(conv.deviceName, "3374");
    return 0;
}

// "k8xxx": devices the new seed knows only by their base device keep their
// chip type apart, for the platform section to set again.
int device8xxx(Conversion &conv) {
    ChipType chip = takeChipType(conv.deviceName, false);
    if (chip == ChipType::tooLong) return UPD_NOT_SUPPORTED;
    if (chip != ChipType::counts) {
        int32_t subtype;
        if (!readGblInteger("DSPSUBTYPE", subtype)) {
            warnNoChipTypeOrSubtype();
            setDevice(conv.deviceName, "8947");
        } else if (subtype == 8944 || subtype == 8644) {
            setDevice(conv.deviceName, "8947");
        } else if (subtype == 8044) {
            setDevice(conv.deviceName, "8047");
        } else {
            setDeviceNumber(conv.deviceName, subtype);
        }
    }
    const char *base = nullptr;
    if (std::strcmp(conv.deviceName, "8977") == 0)
        base = "8947";
    else if (std::strcmp(conv.deviceName, "8077") == 0 || std::strcmp(conv.deviceName, "8079") == 0)
        base = "8047";
    if (base == nullptr) return 0;
    conv.originalChipType = copyText(conv.deviceName);
    if (!conv.originalChipType) return UPD_NO_MEMORY;
    conv.keptOriginalChipType = true;
    return fixedDevice(conv, base);
}

// "k86xx" and "k36xx": the chip type, or the family's device.
int deviceByChipType(Conversion &conv, const char *familyDevice) {
    ChipType chip = takeChipType(conv.deviceName, false);
    if (chip == ChipType::tooLong) return UPD_NOT_SUPPORTED;
    if (chip == ChipType::missing) warnNoChipType();
    if (chip != ChipType::counts) setDevice(conv.deviceName, familyDevice);
    return 0;
}

int device86xx(Conversion &conv) { return deviceByChipType(conv, "8678"); }
int device36xx(Conversion &conv) { return deviceByChipType(conv, "3647"); }

// "k8x7x" and "k8977": the chip type (not "EB874"), else by subtype; the
// board seed also maps two subtypes to its devices.
int deviceBy8x7xSubtype(Conversion &conv, bool boardSeed) {
    ChipType chip = takeChipType(conv.deviceName, true);
    if (chip == ChipType::tooLong) return UPD_NOT_SUPPORTED;
    if (chip == ChipType::counts) return 0;
    int32_t subtype;
    if (!readGblInteger("DSPSUBTYPE", subtype)) {
        warnNoSubtype();
        return fixedDevice(conv, "8977");
    }
    if (boardSeed && subtype == 8944) return fixedDevice(conv, "8977");
    if (boardSeed && subtype == 8044) return fixedDevice(conv, "8077");
    setDeviceNumber(conv.deviceName, subtype);
    return 0;
}

int device8x7x(Conversion &conv) { return deviceBy8x7xSubtype(conv, false); }
int device8977(Conversion &conv) { return deviceBy8x7xSubtype(conv, true); }

struct SeedRow {
    const char *seed;
    bool prefix;  // the seed name only has to begin with `seed`
    DeviceRule rule;
};

// The first matching row decides.
constexpr SeedRow kSeedRows[] = {
    {"k95xx", false, device95xx},        {kUlkaSeed, true, deviceUlka},
    {"k33xx", false, device33xx},        {"k3349", false, deviceWithoutLetter},
    {"k3387", false, deviceWithoutLetter}, {"k8xxx", false, device8xxx},
    {"k86xx", false, device86xx},        {"k8x7x", false, device8x7x},
    {"k8977", false, device8977},        {"k36xx", false, device36xx},
};

}  // namespace

bool startsWith(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool isUlkaSeed(const char *seedName) { return startsWith(seedName, kUlkaSeed); }

int deviceName(Conversion &conv) {
    conv.deviceName[0] = '\0';
    conv.originalChipType.reset();
    conv.keptOriginalChipType = false;
    for (const SeedRow &row : kSeedRows) {
        bool matches = row.prefix ? startsWith(conv.seedName, row.seed)
                                  : std::strcmp(conv.seedName, row.seed) == 0;
        if (!matches) continue;
        int status = row.rule(conv);
        if (status == UPD_NOT_SUPPORTED) break;
        return status;
    }
    problem("Error: %s CDB is not supported.\n", conv.seedName);
    return UPD_NOT_SUPPORTED;
}

int newSeedPath(Conversion &conv) {
    conv.familySeed[0] = '\0';
    bool wide = startsWith(conv.deviceName, "894") || startsWith(conv.deviceName, "804");
    const char *seed = UPD_currentSeedName(conv.seedName, wide);
    if (std::strcmp(conv.seedName, "k8977") == 0) {
        std::strcpy(conv.familySeed, seed);
        seed = conv.familySeed;
    }
    conv.newSeed = joinText({conv.root, ORV_LAYOUT_SEEDS "/", seed, ".cdb"});
    return conv.newSeed ? 0 : UPD_NO_MEMORY;
}

}  // namespace cdbconv
