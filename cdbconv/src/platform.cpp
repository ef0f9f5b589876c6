// Converter layer: the platform section of the script, its first section:
// the memory-name environment line, the generic platform and the component
// settings. Reads the application's GBL through the engine; writes the script.
#include "platform.h"

#include <cstring>

#include "device.h"
#include "platform_parts.h"
#include "record.h"
#include "text_stream.h"

namespace cdbconv {

void writeMemoryNames(TextStream &script, const char *seedName) {
    static constexpr const char *kRenamingSeeds[] = {"k86xx", "k3349", "k33xx", "k3387", "k36xx", "k95xx"};
    bool renames = isUlkaSeed(seedName);
    for (const char *seed : kRenamingSeeds) renames |= std::strcmp(seedName, seed) == 0;
    if (renames) script.write("environment[\"kor.orvane.oldMemoryNames\"] = true;\n");
}

int writePlatformSection(Conversion &conv) {
    {
        RuleLines lines(*conv.script, "platform");
        writeMemoryNames(*conv.script, conv.seedName);
        if (int status = writePlatform(*conv.script, conv); status != 0) return status;
    }
    RuleLines lines(*conv.script, "components");
    writeComponents(*conv.script, conv);
    return 0;
}

}  // namespace cdbconv
