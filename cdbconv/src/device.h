// Converter layer: device identification and the new seed path, worked out
// while the application database is loaded. Reads GBL through the engine.
#pragma once

#include "conversion.h"

// Works out conv.deviceName from the seed name and the application's GBL:
// 0, 34 for a seed this converter does not support (with its message), -2.
int UPD_deviceName(Conversion &conv);
// Works out conv.newSeed (and conv.familySeed for "k8977"): 0 or -2.
int UPD_newSeedPath(Conversion &conv);
