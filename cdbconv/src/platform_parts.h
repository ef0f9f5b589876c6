// Converter layer: the pieces of the platform section, in the order the
// section writes them. Each reads the application's GBL through the engine
// and writes only to the script stream it is given (and progress or warnings
// to standard output).
#pragma once

#include "conversion.h"

class TextStream;

// The device catalog package for a device name ("" when none applies); a
// static text.
const char *UPD_catalogName(const char *deviceName);

// The environment line that keeps the old memory names, for the seeds whose
// new seeds renamed them; nothing for other seeds.
void UPD_writeMemoryNames(TextStream &script, const char *seedName);

// The generic platform: clock rate, device, catalog, off-chip memory,
// registers, the kept chip type (released here) and the memory model note:
// 0, or 35 when GBL.MIPS gives no clock rate.
int UPD_writePlatform(TextStream &script, Conversion &conv);

// "params.regs" and one line per register of the device's table.
void UPD_writeRegisters(TextStream &script, const char *deviceName);

// The component and heap settings that the old seeds had as defaults.
void UPD_writeComponents(TextStream &script, const Conversion &conv);
// Apply phase, first: the optional components that the script switches on
// before any user change and that the new seeds have off (real-time
// analysis, all trace events, heaps, tasks), stored in the loaded new seed,
// so each change is judged and compared on the seed as the script leaves
// it. Fields the seed lacks are skipped.
void UPD_applyComponents();

// The off-chip SDRAM settings of the "k8977" board, ending with the destroys
// of the family seed's on-chip segments.
void UPD_writeSdramBlock(TextStream &script, const char *familySeed);

// `text` inside a script string literal: backslashes, quotes and control
// characters escaped, every other byte as it is.
void UPD_writeScriptString(TextStream &script, const char *text);
