// Converter layer: the pieces of the platform section, in the order the
// section writes them. Each reads the application's GBL through the engine
// and writes only to the script stream it is given (and progress or warnings
// to standard output).
#pragma once

#include "conversion.h"

namespace cdbconv {

class TextStream;

// The device catalog package for a device name ("" when none applies); a
// static text.
const char *catalogName(const char *deviceName);

// The environment line that keeps the old memory names, for the seeds whose
// new seeds renamed them; nothing for other seeds.
void writeMemoryNames(TextStream &script, const char *seedName);

// The generic platform: clock rate, device, catalog, off-chip memory,
// registers, the kept chip type (released here) and the memory model note:
// 0, or 35 when GBL.MIPS gives no clock rate.
int writePlatform(TextStream &script, Conversion &conv);

// "params.regs" and one line per register of the device's table.
void writeRegisters(TextStream &script, const char *deviceName);

// The component and heap settings that the old seeds had as defaults.
void writeComponents(TextStream &script, const Conversion &conv);
// Apply phase, first: the optional components that the script switches on
// before any user change and that the new seeds have off (real-time
// analysis, all trace events, heaps, tasks), stored in the loaded new seed,
// so each change is judged and compared on the seed as the script leaves
// it. Fields the seed lacks are skipped.
void applyComponents();

// The off-chip SDRAM settings of the "k8977" board, ending with the destroys
// of the family seed's on-chip segments.
void writeSdramBlock(TextStream &script, const char *familySeed);

// `text` inside a script string literal: backslashes, quotes and control
// characters escaped, every other byte as it is.
void writeScriptString(TextStream &script, const char *text);

}  // namespace cdbconv
