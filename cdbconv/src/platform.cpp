// Converter layer: the platform section of the script, its first section:
// the memory-name environment line, the generic platform and the component
// settings. Reads the application's GBL through the engine; writes the script.
#include "platform.h"

#include <cstring>

#include "device.h"
#include "platform_parts.h"
#include "record.h"
#include "text_stream.h"

void UPD_writeMemoryNames(TextStream &script, const char *seedName) {
    static constexpr const char *kRenamingSeeds[] = {"k86xx", "k3349", "k33xx", "k3387", "k36xx", "k95xx"};
    bool renames = UPD_isUlkaSeed(seedName);
    for (const char *seed : kRenamingSeeds) renames |= std::strcmp(seedName, seed) == 0;
    if (renames) script.write("environment[\"kor.orvane.oldMemoryNames\"] = true;\n");
}

int UPD_writePlatformSection(Conversion &conv) {
    {
        RuleLines lines(*conv.script, "platform");
        UPD_writeMemoryNames(*conv.script, conv.seedName);
        if (int status = UPD_writePlatform(*conv.script, conv); status != 0) return status;
    }
    RuleLines lines(*conv.script, "components");
    UPD_writeComponents(*conv.script, conv);
    return 0;
}
