// Converter layer: the start-up register values of the generic platform
// ("params.regs"). Reads GBL through the engine; writes the script and prints
// the missing-register warnings; tells the conversion's record each value.
#include <cstdio>
#include <cstring>

#include "device.h"
#include "device_gbl.h"
#include "platform_parts.h"
#include "problems.h"
#include "record.h"
#include "text_stream.h"

namespace {

// kind 1: a numeric register; kind 0: a mode text.
struct RegisterRow {
    int kind;
    const char *parameter;  // the GBL parameter
    const char *key;        // the key under "params.regs"
};

struct RegisterTable {
    // No length is stored for this list, so the closing null is what ends the loop in matches(); a
    // list without it would be read past its end.
    const char *const *devices;  // device names or prefixes, null-terminated
    bool prefix;                 // `devices` only have to begin the device name
    const RegisterRow *rows;
    size_t count;
};

constexpr const char *kDevices9[] = {"9", nullptr};
// Used with prefix false, so only these four full names match; a longer name beginning with "8977"
// gets no rows from this table.
constexpr const char *kDevices8x7x[] = {"8077", "8977", "8079", "8071", nullptr};
constexpr const char *kDevices86[] = {"EN86", "86", nullptr};
constexpr const char *kDevices3349[] = {"3349", nullptr};
constexpr const char *kDevicesClkmd[] = {"3342", "3374", nullptr};
constexpr const char *kDevices36[] = {"36", nullptr};

constexpr RegisterRow kRows9[] = {{1, "PLLCR", "pllcr"}};
constexpr RegisterRow kRows8x7x[] = {{0, "L2MODEOPTS", "l2Mode"}};
constexpr RegisterRow kRows86[] = {{0, "K867XL2MODEOPTS", "l2Mode"}};
constexpr RegisterRow kRows3349[] = {{1, "PLLM", "pllm"}, {1, "PLLDIV0", "plldiv0"}};
constexpr RegisterRow kRowsClkmd[] = {{1, "CLKMD", "clkmd"}};
// Rows are written in this order, one script line for each register found.
constexpr RegisterRow kRows36[] = {
    {1, "CLKMD", "clkmd"}, {1, "PMST", "pmst"}, {1, "SWWSR", "swwsr"}, {1, "SWCR", "swcr"}, {1, "BSCR", "bscr"},
};

// Takes the row count from the array type, so adding a row to a list needs no count changed by
// hand.
template <size_t N>
constexpr RegisterTable table(const char *const *devices, bool prefix, const RegisterRow (&rows)[N]) {
    return {devices, prefix, rows, N};
}

// The first table whose device names match decides; none gives no rows.
constexpr RegisterTable kTables[] = {
    table(kDevices9, true, kRows9),         table(kDevices8x7x, false, kRows8x7x),
    table(kDevices86, true, kRows86),       table(kDevices3349, false, kRows3349),
    table(kDevicesClkmd, true, kRowsClkmd), table(kDevices36, true, kRows36),
};

// Stops at the first hit, comparing by prefix or by whole name as the table says: "3678" hits "36"
// in the prefix table, while "33491" misses the exact "3349".
bool matches(const RegisterTable &table, const char *deviceName) {
    for (const char *const *device = table.devices; *device != nullptr; device++) {
        bool hit = table.prefix ? UPD_startsWith(deviceName, *device) : std::strcmp(deviceName, *device) == 0;
        if (hit) return true;
    }
    return false;
}

constexpr size_t kRecordKey = 32;   // "regs." and a register key of the tables above

// "params.regs.<key> = 0x<value>;" and the same in the record.
void writeNumber(TextStream &script, const char *key, uint32_t value) {
    script.writef("params.regs.%s = 0x%x;\n", key, static_cast<unsigned>(value));
    char dotted[kRecordKey];
    std::snprintf(dotted, sizeof dotted, "regs.%s", key);
    UPD_recordPlatformNumber(dotted, value);
}

void writeMode(TextStream &script, const char *key, const char *text) {
    script.writef("params.regs.%s = \"", key);
    UPD_writeScriptString(script, text);
    script.write("\";\n");
    char dotted[kRecordKey];
    std::snprintf(dotted, sizeof dotted, "regs.%s", key);
    UPD_recordPlatformText(dotted, text);
}

void writeRegister(TextStream &script, const RegisterRow &row, const char *deviceName) {
    int32_t value;
    if (std::strcmp(deviceName, "9579") == 0 && std::strcmp(row.parameter, "PLLCR") == 0) {
        if (UPD_readGblInteger(row.parameter, value)) {
            writeNumber(script, row.key, static_cast<uint32_t>(value));
        } else {
            writeNumber(script, row.key, 0xa);
            UPD_problem("Warning: GBL.PLLCR not found in the application ");
            UPD_problem("database. Its value is set to 10.\n");
        }
        return;
    }
    if (row.kind == 0) {
        GblText mode;
        if (std::strcmp(row.parameter, "L2MODEOPTS") == 0) {
            writeMode(script, "l2Mode", "SRAM");
        } else if (std::strcmp(row.parameter, "K867XL2MODEOPTS") == 0) {
            writeMode(script, "l2Mode", "4-way cache (0k)");
        } else if (UPD_readGblText(row.parameter, mode) == GblTextRead::found) {
            writeMode(script, row.key, mode);
        }
        return;
    }
    if (UPD_readGblInteger(row.parameter, value)) {
        writeNumber(script, row.key, static_cast<uint32_t>(value));
    } else {
        UPD_problem("Warning: parameter GBL.%s not found in ", row.parameter);
        UPD_problem("the application database\n");
    }
}

}  // namespace

// Needs the script's `params` object to exist already, as UPD_writePlatform arranges. The empty
// params.regs is written even when no table matches, and the return after the first match keeps
// later tables from adding rows.
void UPD_writeRegisters(TextStream &script, const char *deviceName) {
    script.write("params.regs = {};\n");
    for (const RegisterTable &table : kTables) {
        if (!matches(table, deviceName)) continue;
        for (size_t i = 0; i < table.count; i++) writeRegister(script, table.rows[i], deviceName);
        return;
    }
}
