// Converter layer: device identification and the new seed path. Reads the
// application's GBL.CHIPTYPE through the engine; writes nothing but progress.
// For now the device comes from the seed's family and a chip type that counts;
// sub-type rules and the chip-type warnings join later.
#include "device.h"

#include <cstdio>
#include <cstring>

#include "cdb.h"

namespace {

constexpr const char kUlkaSeed[] = "k33ulka7374";  // seeds that begin so are one family

// One supported seed: the device it stands for when the application names
// no chip type of its own (null: the seed name without its first letter).
struct SeedFamily {
    const char *seed;
    const char *defaultDevice;
    bool chipTypeCounts;  // an application chip type names the device
    bool refusesEB874;    // the chip type "EB874" does not count
};

constexpr SeedFamily kFamilies[] = {
    {"k95xx", "9579", false, false}, {"k33xx", "3374", true, false},
    {"k3349", nullptr, false, false}, {"k3387", nullptr, false, false},
    {"k8xxx", "8947", true, false},  {"k86xx", "8678", true, false},
    {"k8x7x", "8977", true, true},   {"k8977", "8977", true, true},
    {"k36xx", "3647", true, false},
};

bool startsWith(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The application's GBL.CHIPTYPE when it is a text that names a device.
bool readChipType(const SeedFamily &family, char *chip) {
    CDB_Elem gbl, field;
    CDB_Value value;
    if (CDB_find("GBL", nullptr, &gbl) != 0 || CDB_find("CHIPTYPE", &gbl, &field) != 0 ||
        CDB_get(&gbl, &field, &value) != 0 || value.tag != CDB_TAG_STRING || value.sval == nullptr)
        return false;
    const char *text = value.sval;
    if (text[0] == '\0' || std::strlen(text) >= kDeviceNameSize) return false;
    if (std::strcmp(text, "custom") == 0 || std::strcmp(text, "other") == 0) return false;
    if (family.refusesEB874 && std::strcmp(text, "EB874") == 0) return false;
    std::strcpy(chip, text);
    return true;
}

}  // namespace

int UPD_deviceName(Conversion &conv) {
    if (startsWith(conv.seedName, kUlkaSeed)) {
        std::strcpy(conv.deviceName, "7374");
        return 0;
    }
    for (const SeedFamily &family : kFamilies) {
        if (std::strcmp(conv.seedName, family.seed) != 0) continue;
        if (family.defaultDevice == nullptr)
            std::strcpy(conv.deviceName, conv.seedName + 1);
        else if (!family.chipTypeCounts || !readChipType(family, conv.deviceName))
            std::strcpy(conv.deviceName, family.defaultDevice);
        return 0;
    }
    std::printf("Error: %s CDB is not supported.\n", conv.seedName);
    return 34;
}

int UPD_newSeedPath(Conversion &conv) {
    const char *seed = conv.seedName;
    conv.familySeed[0] = '\0';
    if (std::strcmp(seed, "k8977") == 0) {
        bool wide = startsWith(conv.deviceName, "894") || startsWith(conv.deviceName, "804");
        std::strcpy(conv.familySeed, wide ? "k8xxx" : "k8x7x");
        seed = conv.familySeed;
    } else if (startsWith(seed, kUlkaSeed)) {
        seed = kUlkaSeed;
    }
    conv.newSeed = UPD_joinText({conv.root, "packages/kor/orvane/config/cdb/", seed, ".cdb"});
    return conv.newSeed ? 0 : -2;
}
