// Converter layer: the generic platform part of the platform section (the
// "params" of the platform, its off-chip memory, the kept chip type and the
// memory model note). Reads GBL through the engine; writes the script and
// prints the catalog and the memory model warning; tells the conversion's
// record the platform's parameters.
#include <cstdio>
#include <cstring>

#include "device.h"
#include "device_gbl.h"
#include "platform_parts.h"
#include "problems.h"
#include "record.h"
#include "text_stream.h"

namespace {

// UPD_writePlatformSection passes this status on at once, so the component settings are not
// written after it.
constexpr int kNoClockRate = 35;

// One off-chip memory entry of the platform's "params.mem".
struct ExternalMemory {
    const char *what;  // ends the comment: " for the DSP's off-chip memory\",\n"
    const char *name;
    // Base and length stay texts, so the script shows them exactly as typed here, with their
    // leading zeros.
    const char *base;
    const char *len;
    const char *space;
};

constexpr ExternalMemory kBoardSdram[] = {
    {" for the DSP's off-chip memory\",\n", "SDRAM", "0x80000000", "0x00400000", "code/data"},
};
// The two ranges meet without overlapping: EDATA covers 0x8000 up to 0xc000, where EPROG starts
// and runs up to 0xff80.
constexpr ExternalMemory k36xxMemory[] = {
    {" for the data off-chip memory\",\n", "EDATA", "0x8000", "0x4000", "data"},
    {" for the program off-chip memory\",\n", "EPROG", "0xc000", "0x3f80", "code"},
};

template <size_t N>
void writeExternalMemory(TextStream &script, const ExternalMemory (&entries)[N]) {
    script.write("var ext_mem = [];\n");
    for (size_t i = 0; i < N; i++) {
        const ExternalMemory &entry = entries[i];
        script.writef("ext_mem[%zu] = {\n", i);
        script.write("    comment: \"This object defines space");
        script.write(entry.what);
        script.writef("    name: \"%s\",\n", entry.name);
        script.writef("    base: %s,\n", entry.base);
        script.writef("    len:  %s,\n", entry.len);
        script.writef("    space: \"%s\"\n", entry.space);
        script.write("};\n");
        UPD_recordPlatformMemory(entry.name, entry.base, entry.len, entry.space);
    }
    script.write("params.mem = ext_mem;\n\n");
}

// "params.clockRate" from GBL.MIPS: false when it holds no number.
bool writeClockRate(TextStream &script) {
    GblNumber mips = UPD_readGblNumber("MIPS");
    if (mips.kind == GblNumber::real) {
        script.writef("params.clockRate = %g;\n", static_cast<double>(mips.realValue));
        UPD_recordPlatformNumber("clockRate", static_cast<double>(mips.realValue));
        return true;
    }
    if (mips.kind == GblNumber::integer) {
        script.writef("params.clockRate = %d;\n", static_cast<int>(mips.integerValue));
        UPD_recordPlatformNumber("clockRate", static_cast<int>(mips.integerValue));
        return true;
    }
    return false;
}

// The LARGE setting goes into the script inside a comment, so the memory model stays as it is
// until the user uncomments it; the printed warning tells them so.
void writeSmallModelNote(TextStream &script) {
    script.write("/* SMALL memory model is not supported. ");
    script.write("To build for LARGE model, uncomment\n");
    script.write(" * the following statement and add '-ml' to ");
    script.write("your compiler options.\n */\n");
    script.write("/* orvane.GBL.MEMORYMODEL = \"LARGE\";*/\n\n");
    UPD_problem("\n*** Warning ***\n");
    UPD_problem("\"SMALL\" memory model for this device is not ");
    UPD_problem("supported.\nIf you want to switch memory model to ");
    UPD_problem("\"LARGE\", please uncomment the statement\nthat sets ");
    UPD_problem("orvane.GBL.MEMORYMODEL to \"LARGE\" in the generated TCF ");
    UPD_problem("script.\n\n");
}

// A model that is absent or cannot be read as text counts as not small, so no note is written.
bool usesSmallMemoryModel() {
    GblText model;
    return UPD_readGblText("MEMORYMODEL", model) == GblTextRead::found && std::strcmp(model, "SMALL") == 0;
}

}  // namespace

int UPD_writePlatform(TextStream &script, Conversion &conv) {
    const char *catalog = UPD_catalogName(conv.deviceName);
    std::printf("Catalog: %s\n", catalog);
    script.write("\n/* loading the generic platform */\n");
    script.write("var params = {};\n");
    if (!writeClockRate(script)) {
        UPD_problem("Error: cannot determine the clock rate\n");
        return kNoClockRate;
    }
    script.write("params.deviceName = \"");
    UPD_writeScriptString(script, conv.deviceName);
    script.write("\";\n");
    script.writef("params.catalogName = \"%s\";\n", catalog);
    UPD_recordPlatformText("deviceName", conv.deviceName);
    UPD_recordPlatformText("catalogName", catalog);

    if (conv.familySeed[0] != '\0') writeExternalMemory(script, kBoardSdram);
    if (UPD_startsWith(conv.deviceName, "36")) writeExternalMemory(script, k36xxMemory);
    UPD_writeRegisters(script, conv.deviceName);
    script.write("utils.loadPlatform(\"kor.platforms.generic\",");
    script.write(" params);\n\n");

    if (conv.originalChipType) {
        UPD_recordPlatformText("chipType", conv.originalChipType.get());
        script.write("orvane.GBL.CHIPTYPE = \"");
        UPD_writeScriptString(script, conv.originalChipType.get());
        script.write("\";\n\n");
        conv.originalChipType.reset();
    }
    if (std::strcmp(catalog, "kor.catalog.k3344") == 0 && usesSmallMemoryModel()) writeSmallModelNote(script);
    return 0;
}
