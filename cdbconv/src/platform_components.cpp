// Converter layer: the component section of the platform section: the kernel
// components every script enables, the settings each seed family had as
// defaults, and the heap segment. Reads GBL.CHIPTYPE through the engine for
// the "k8" seeds; writes the script and prints the missing chip type warning.
// In the apply phase it gives the new seed the same component switches.
#include <cstring>

#include "changes_engine.h"
#include "device.h"
#include "device_gbl.h"
#include "platform_parts.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

// The kernel components every converted script switches on first: the
// script's line and, for the four optional features that the new seeds have
// off, the field (module and script name) and the value the line gives it,
// which the apply phase gives the new seed too. The link and the host link
// type are left to the seeds as they are (the segment rules switch the link).
struct Component {
    const char *line;
    const char *module, *field;  // null: the apply phase leaves it to the seed
    int32_t value;
};
constexpr Component kComponents[] = {
    {"orvane.GBL.ENABLEINST = true;\n", "GBL", "ENABLEINST", 1},
    {"orvane.MEM.NOMEMORYHEAPS = false;\n", "MEM", "NOMEMORYHEAPS", 0},
    {"orvane.QLNK.ENABLEQLNK = true;\n", nullptr, nullptr, 0},
    {"orvane.HST.HOSTLINKTYPE = \"QLNK\";\n", nullptr, nullptr, 0},
    {"orvane.TSK.ENABLETSK = true;\n", "TSK", "ENABLETSK", 1},
    {"orvane.GBL.ENABLEALLTRC = true;\n\n", "GBL", "ENABLEALLTRC", 1},
};

// The global field of `module` that scripts call `name`.
bool findScriptField(CDB_Elem &module, const char *name, CDB_Elem &out) {
    for (CDB_Elem field : scanAll(CDB_KIND_GLOBAL, &module)) {
        if (std::strcmp(scriptName(field, module), name) != 0) continue;
        out = field;
        return true;
    }
    return false;
}

// Hands each text to the stream in list order and adds nothing between them, so every entry must
// carry its own "\n"; a second "\n" at the end of an entry leaves a blank line after the block.
void writeLines(TextStream &script, std::initializer_list<const char *> lines) {
    for (const char *line : lines) script.write(line);
}

// Points five MEM sections at SARAM; shared by the "k33xx" row and the Ulka row, which both follow
// it with writeDaramHeap.
void writeSaramSegments(TextStream &script) {
    writeLines(script, {
        "orvane.MEM.SWITCHSEG = prog.get(\"SARAM\");\n",
        "orvane.MEM.CINITSEG = prog.get(\"SARAM\");\n",
        "orvane.MEM.PINITSEG = prog.get(\"SARAM\");\n",
        "orvane.MEM.TRCDATASEG = prog.get(\"SARAM\");\n",
        "orvane.MEM.GBLINITSEG = prog.get(\"SARAM\");\n",
    });
}

void writeDaramHeap(TextStream &script) {
    writeLines(script, {"orvane.DARAM.createHeap = true;\n", "orvane.DARAM.heapSize = 0x3f80;\n\n"});
}

// The chip type as the "k8" rows judge it: whether it counts, and its text.
struct ChipReading {
    ChipType kind;
    // Starts empty, so the comparisons in write8Family have a terminated text to work on.
    GblText text = "";
};

ChipReading readChip() {
    ChipReading chip;
    chip.kind = readChipType(chip.text);
    if (chip.kind == ChipType::tooLong) chip.kind = ChipType::counts;  // it exists and names something
    if (chip.kind == ChipType::missing) warnNoChipType();
    return chip;
}

// The "k8" rows after the endian line; returns the heap segment or null.
const char *write8Family(TextStream &script, const Conversion &conv) {
    script.write("orvane.GBL.ENDIANMODE = \"little\";\n\n");
    if (std::strcmp(conv.seedName, "k8xxx") == 0) {
        if (readChip().kind == ChipType::counts)
            script.write(conv.keptOriginalChipType ? "orvane.GBL.K897XCONFIGUREL2 = false;\n"
                                                   : "orvane.GBL.CSRPCC = \"mapped\";\n");
        writeLines(script, {"orvane.IDRAM.createHeap = true;\n\n", "orvane.IDRAM.heapSize = 0x8000;\n\n"});
        return "IDRAM";
    }
    if (std::strcmp(conv.seedName, "k8977") == 0) {
        ChipReading chip = readChip();
        if (chip.kind == ChipType::counts && std::strcmp(chip.text, "EB874") != 0) {
            if (startsWith(chip.text, "897") || startsWith(chip.text, "807"))
                script.write("orvane.GBL.K897XCONFIGUREL2 = true;\n");
            else if (startsWith(chip.text, "894") || startsWith(chip.text, "804"))
                script.write("orvane.GBL.CSRPCC = \"mapped\";\n");
        }
        writeSdramBlock(script, conv.familySeed);
        return nullptr;
    }
    if (std::strcmp(conv.seedName, "k8x7x") == 0) {
        if (readChip().kind == ChipType::counts) script.write("orvane.GBL.K897XCONFIGUREL2 = false;\n");
    }
    return nullptr;
}

void write36Family(TextStream &script, const char *deviceName) {
    writeLines(script, {"orvane.IDATA.createHeap = true;\n", "orvane.IDATA.heapSize = 0x0400;\n\n"});
    // Prefixes do not count here: only the exact name "3678" gets the section moves and the
    // destroys, other devices of this seed stop after the IDATA heap.
    if (std::strcmp(deviceName, "3678") != 0) return;
    writeLines(script, {
        "orvane.MEM.ORVANESEG = prog.get(\"IPROG\");\n",
        "orvane.MEM.SYSINITSEG = prog.get(\"IPROG\");\n",
        "orvane.MEM.HWISEG = prog.get(\"IPROG\");\n",
        "orvane.MEM.TEXTSEG = prog.get(\"IPROG\");\n\n",
    });
    // The sections above are moved to IPROG before these segments go. Each destroy is wrapped in a
    // script-side test, because whether the segment exists is decided when the script runs, not
    // here.
    for (const char *segment : {"SARAM03", "SARAM47", "DARAM47"}) {
        script.writef("if (\"%s\" in orvane.MEM.instances()) {\n", segment);
        script.writef("    orvane.%s.destroy();\n}\n\n", segment);
    }
}

}  // namespace

void writeComponents(TextStream &script, const Conversion &conv) {
    const char *seed = conv.seedName;
    script.write("\n/* enabling Orvane components */\n");
    for (const Component &c : kComponents) script.write(c.line);

    // Each row whose seed matches writes its lines; "k86xx" is also a "k8" seed.
    const char *heap = nullptr;
    if (std::strcmp(seed, "k33xx") == 0) {
        writeSaramSegments(script);
        writeLines(script, {
            "orvane.SARAM_A.destroy();\n",
            "orvane.SARAM_B.destroy();\n",
            "orvane.SARAM.base = 0x08000;\n",
            "orvane.SARAM.len =  0x20000;\n",
        });
        writeDaramHeap(script);
        heap = "DARAM";
    }
    if (isUlkaSeed(seed)) {
        writeSaramSegments(script);
        writeDaramHeap(script);
        heap = "DARAM";
    }
    if (std::strcmp(seed, "k3349") == 0 || std::strcmp(seed, "k3387") == 0) {
        writeDaramHeap(script);
        heap = "DARAM";
    }
    if (startsWith(seed, "k8")) heap = write8Family(script, conv);
    if (std::strcmp(seed, "k86xx") == 0) {
        writeLines(script, {
            "orvane.GBL.K867XCONFIGUREL2 = true;\n",
            "orvane.ISRAM.createHeap = true;\n",
            "orvane.ISRAM.heapSize = 0x8000;\n\n",
        });
        heap = "ISRAM";
    }
    if (std::strcmp(seed, "k95xx") == 0) {
        writeLines(script, {
            "orvane.M0SARAM.createHeap = true;\n",
            "orvane.M0SARAM.heapSize = 0x0200;\n\n",
            "orvane.L0SARAM.createHeap = true;\n",
            "orvane.L0SARAM.heapSize = 0x0200;\n\n",
        });
        heap = "L0SARAM";
    }
    if (std::strcmp(seed, "k36xx") == 0) {
        write36Family(script, conv.deviceName);
        heap = "IDATA";
    }

    if (heap == nullptr) return;
    script.writef("orvane.MEM.ORVANEOBJSEG = prog.get(\"%s\");\n", heap);
    script.writef("orvane.MEM.MALLOCSEG = prog.get(\"%s\");\n", heap);
    script.writef("orvane.TSK.STACKSEG = prog.get(\"%s\");\n\n", heap);
}

void applyComponents() {
    for (const Component &c : kComponents) {
        CDB_Elem module, field;
        if (c.module == nullptr || !findModule(c.module, module) || !findScriptField(module, c.field, field))
            continue;
        CDB_Value value = integerValue(c.value);
        CDB_set(&module, &field, &value);
    }
}

}  // namespace cdbconv
