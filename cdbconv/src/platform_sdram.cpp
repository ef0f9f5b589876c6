// Converter layer: the off-chip SDRAM settings of the "k8977" board, which
// put every kernel section and object into SDRAM and drop the on-chip
// segments of the family seed. Writes only to the script stream.
#include <cstring>

#include "platform_parts.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

// MEM section parameters placed in SDRAM, in the order they are written.
constexpr const char *kSections[] = {
    "ORVANEOBJSEG", "MALLOCSEG",  "ARGSSEG",    "GBLINITSEG", "STACKSEG",   "TRCDATASEG",
    "SYSDATASEG",   "SYSMEMSEG",  "OBJSEG",     "ORVANESEG",  "HWISEG",     "SYSINITSEG",
    "HWIVECSEG",    "QLNKTEXTSEG", "TEXTSEG",   "SWITCHSEG",  "BSSSEG",     "FARSEG",
    "CINITSEG",     "PINITSEG",   "CONSTSEG",   "DATASEG",    "CIOSEG",
};

// Load addresses, written between ENABLELOADADDR = 1 and = 0.
constexpr const char *kLoadSections[] = {
    "LOADORVANESEG", "LOADSYSINITSEG", "LOADGBLINITSEG", "LOADTEXTSEG",   "LOADSWITCHSEG",
    "LOADTRCDATASEG", "LOADCINITSEG",  "LOADPINITSEG",   "LOADCONSTSEG",  "LOADHWISEG",
    "LOADHWIVECSEG", "LOADQLNKTEXTSEG",
};

// Module parameters (module.parameter) placed in SDRAM.
constexpr const char *kModuleSegments[] = {
    "BUF.OBJMEMSEG", "SYS.TRACESEG",  "LOG.OBJMEMSEG", "STS.OBJMEMSEG",      "CLK.OBJMEMSEG",
    "PRD.OBJMEMSEG", "SWI.OBJMEMSEG", "TSK.OBJMEMSEG", "TSK.STACKSEG",       "IDL.OBJMEMSEG",
    "SEM.OBJMEMSEG", "MBX.OBJMEMSEG", "QUE.OBJMEMSEG", "LCK.OBJMEMSEG",      "QLNK.QLNKDATASEG",
    "HST.OBJMEMSEG", "PIP.OBJMEMSEG", "SIO.OBJMEMSEG", "DIO.OBJMEMSEG",      "DHL.OBJMEMSEG",
};

// Buffers and stacks of the seed's own instances: (module, instance, parameter).
constexpr const char *kInstanceSegments[][3] = {
    {"LOG", "LOG_system", "bufSeg"},
    {"HST", "RTA_fromHost", "bufSeg"},
    {"HST", "RTA_toHost", "bufSeg"},
    {"TSK", "TSK_idle", "stackMemSeg"},
};

}  // namespace

void writeSdramBlock(TextStream &script, const char *familySeed) {
    script.write("orvane.SDRAM.createHeap = 1;\n");
    script.write("orvane.SDRAM.heapSize = 0x8000;\n");
    for (const char *section : kSections) script.writef("orvane.MEM.%s = prog.get(\"SDRAM\");\n", section);
    script.write("orvane.MEM.ENABLELOADADDR = 1;\n");
    for (const char *section : kLoadSections) script.writef("orvane.MEM.%s = prog.get(\"SDRAM\");\n", section);
    script.write("orvane.MEM.ENABLELOADADDR = 0;\n");
    for (const char *segment : kModuleSegments) script.writef("orvane.%s = prog.get(\"SDRAM\");\n", segment);
    script.write("\n");
    for (const auto &instance : kInstanceSegments) {
        script.writef("orvane.%s.instance(\"%s\").%s = ", instance[0], instance[1], instance[2]);
        script.write("prog.get(\"SDRAM\");\n");
    }
    script.write("\n");

    if (std::strcmp(familySeed, "k8x7x") == 0) {
        script.write("orvane.MEM.instance(\"IRAM\").destroy();\n\n");
    } else if (std::strcmp(familySeed, "k8xxx") == 0) {
        script.write("orvane.MEM.instance(\"IPRAM\").destroy();\n\n");
        script.write("orvane.MEM.instance(\"IDRAM\").destroy();\n\n");
    }
}

}  // namespace cdbconv
