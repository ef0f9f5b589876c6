// The pieces of the platform section on their own: clock rate, registers,
// memory names, the kept chip type, the memory model note, the component rows
// of each seed, and texts from the database inside script strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device.h"
#include "platform.h"
#include "platform_parts.h"
#include "platform_support.h"

using namespace cdbconv;

namespace {

// Runs pieces of the platform section against small databases and compares the script and the
// printed messages with expected texts. The writePlatform and writeComponents helpers each load a
// database, fill a Conversion by hand and capture both outputs; registers, memory names and script
// strings are tested by direct calls. A LoadedApplication has to stay alive during a call that
// reads GBL fields. The expected scripts are joined from the constants shared here, so a change of
// wording in the generator is followed in one place for several tests.
const std::string kPlatformHead = "\n/* loading the generic platform */\nvar params = {};\n";
const std::string kLoad = "utils.loadPlatform(\"kor.platforms.generic\", params);\n\n";

struct Written {
    // Neither 0 nor 35, the two statuses the tests expect, so a call that never took place cannot
    // pass for a result.
    int status = -1;
    std::string script;
    std::string printed;
};

// writePlatform for `device` of `seed` on an application with `gbl`.
Written writePlatform(const char *seed, const char *device, const std::string &gbl) {
    LoadedApplication app(gbl);
    EXPECT_TRUE(app.loaded());
    Conversion conv;
    startConversion(conv, seed);
    // The device name is set directly and the device step is skipped. That lets a test pair a seed
    // with a name of its choice, even "-12", and no chip type is kept.
    std::snprintf(conv.deviceName, sizeof conv.deviceName, "%s", device);
    ScriptCapture script;
    Written out;
    // printedBy returns only the printed text, so the status leaves the lambda through the
    // captured result.
    out.printed = printedBy([&] { out.status = cdbconv::writePlatform(script.stream(), conv); });
    out.script = script.text();
    return out;
}

TEST(PlatformClockRate, FloatWithPercentGIntegerWithPercentD) {
    struct ClockCase {
        const char *mips;  // GBL field text
        const char *written;
    };
    // The form follows the type of the field, not its value. %g keeps six significant digits and
    // drops trailing zeros: 150.0 becomes 150, 1234567.0 becomes 1.23457e+06 and 0.000001 becomes
    // 1e-06. Integers are written in decimal whatever their notation, so 0x96 is 150 as well.
    const std::vector<ClockCase> cases = {
        {"MIPS :: 150.0", "150"},        {"MIPS :: 150", "150"},           {"MIPS :: 150.5", "150.5"},
        {"MIPS :: 0.000001", "1e-06"},   {"MIPS :: 1234567.0", "1.23457e+06"}, {"MIPS :: -5", "-5"},
        {"MIPS :: 0x96", "150"},
    };
    for (const ClockCase &c : cases) {
        // Device 3387 has no register rows, so the params.regs line is followed directly by the
        // load call and the catalog line is the only message.
        Written out = writePlatform("k3387", "3387", gblText({c.mips}));
        EXPECT_EQ(out.status, 0) << c.mips;
        EXPECT_EQ(out.script, kPlatformHead + "params.clockRate = " + c.written +
                                  ";\nparams.deviceName = \"3387\";\n"
                                  "params.catalogName = \"kor.catalog.k3344\";\nparams.regs = {};\n" + kLoad)
            << c.mips;
        EXPECT_EQ(out.printed, "Catalog: kor.catalog.k3344\n");
    }
}

TEST(PlatformClockRate, NoNumberStopsWith35AfterTheHead) {
    // Four ways to have no number: no GBL at all, a string that merely looks like one, a GBL
    // without the field, and nil. The string "150" is not converted.
    for (const std::string &gbl : {gblText({}), gblText({"MIPS :: \"150\""}), gblText({"CHIPTYPE :: \"3387\""}),
                                   gblText({"MIPS :: nil"})}) {
        Written out = writePlatform("k3387", "3387", gbl);
        EXPECT_EQ(out.status, 35) << gbl;
        // The head is already in the script and the catalog line already printed when the rate is
        // looked up, so a caller that gets 35 is left with the beginning of a section.
        EXPECT_EQ(out.script, kPlatformHead) << gbl;
        EXPECT_EQ(out.printed, "Catalog: kor.catalog.k3344\nError: cannot determine the clock rate\n");
    }
}

// Devices without a catalog still get their platform, with an empty catalog.
TEST(PlatformGeneric, DeviceWithoutCatalogIsWrittenWithAnEmptyOne) {
    Written out = writePlatform("k8xxx", "-12", gblText({"MIPS :: 600"}));
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.printed, "Catalog: \n");
    // Searched for rather than compared in full: this test is only about the two neighbouring
    // lines for device and catalog.
    EXPECT_NE(out.script.find("params.deviceName = \"-12\";\nparams.catalogName = \"\";\n"), std::string::npos)
        << out.script;
}

TEST(PlatformRegisters, EachTableRowAndItsMissingValue) {
    // The default of 10 appears as 0xa in the script. Only the 9579 rows expect this message; the
    // 9577 row without the field expects the plain one and no line.
    const std::string noPllcr = "Warning: GBL.PLLCR not found in the application database. Its value is set to 10.\n";
    auto notFound = [](const char *parameter) {
        return std::string("Warning: parameter GBL.") + parameter + " not found in the application database\n";
    };
    struct RegisterCase {
        const char *device;
        std::string gbl;
        std::string lines;  // after "params.regs = {};\n"
        std::string printed;
    };
    // Values are written in hexadecimal: 10.9 is cut to 10 and gives 0xa, and -1 gives 0xffffffff.
    // A zero is a value and stays 0x0, while a string such as "8" counts as missing. A missing
    // register loses only its own line, as SWCR does for 3647 while BSCR after it is still
    // written. Device names match as a whole: 8077 has an L2 line, 80771 has none. Fixed L2 texts
    // need no GBL and give no warning.
    const std::vector<RegisterCase> cases = {
        {"9579", gblText({"PLLCR :: 0x8"}), "params.regs.pllcr = 0x8;\n", ""},
        {"9579", gblText({"PLLCR :: 10.9"}), "params.regs.pllcr = 0xa;\n", ""},
        {"9579", gblText({"PLLCR :: 0"}), "params.regs.pllcr = 0x0;\n", ""},
        {"9579", gblText({"MIPS :: 100"}), "params.regs.pllcr = 0xa;\n", noPllcr},
        {"9579", gblText({"PLLCR :: \"8\""}), "params.regs.pllcr = 0xa;\n", noPllcr},
        // Other devices of the 9 table have no default.
        {"9577", gblText({"PLLCR :: 0x1f"}), "params.regs.pllcr = 0x1f;\n", ""},
        {"9577", gblText({"MIPS :: 100"}), "", notFound("PLLCR")},
        // The L2 mode texts are fixed, whatever the application holds.
        {"8977", gblText({"MIPS :: 100"}), "params.regs.l2Mode = \"SRAM\";\n", ""},
        {"8071", gblText({"L2MODEOPTS :: \"4-way cache\""}), "params.regs.l2Mode = \"SRAM\";\n", ""},
        {"8077", gblText({}), "params.regs.l2Mode = \"SRAM\";\n", ""},
        {"8079", gblText({}), "params.regs.l2Mode = \"SRAM\";\n", ""},
        {"80771", gblText({}), "", ""},
        {"8947", gblText({"L2MODEOPTS :: \"SRAM\""}), "", ""},
        {"8678", gblText({"K867XL2MODEOPTS :: \"SRAM\""}), "params.regs.l2Mode = \"4-way cache (0k)\";\n", ""},
        {"EN8672", gblText({}), "params.regs.l2Mode = \"4-way cache (0k)\";\n", ""},
        {"3349", gblText({"PLLM :: 0x8", "PLLDIV0 :: 0x1"}), "params.regs.pllm = 0x8;\nparams.regs.plldiv0 = 0x1;\n", ""},
        {"3349", gblText({"PLLDIV0 :: 3"}), "params.regs.plldiv0 = 0x3;\n", notFound("PLLM")},
        {"3342", gblText({"CLKMD :: 0x2513"}), "params.regs.clkmd = 0x2513;\n", ""},
        {"3374v2_2", gblText({"CLKMD :: 0x2513"}), "params.regs.clkmd = 0x2513;\n", ""},
        {"3374", gblText({}), "", notFound("CLKMD")},
        {"3647",
         gblText({"CLKMD :: 0x7007", "PMST :: -1", "SWWSR :: 0x7fff", "SWCR :: \"0\"", "BSCR :: 0x8806"}),
         "params.regs.clkmd = 0x7007;\nparams.regs.pmst = 0xffffffff;\nparams.regs.swwsr = 0x7fff;\n"
         "params.regs.bscr = 0x8806;\n",
         notFound("SWCR")},
        {"7374", gblText({"CLKMD :: 0x2513"}), "", ""},
        {"3387", gblText({}), "", ""},
        {"", gblText({}), "", ""},
    };
    for (const RegisterCase &c : cases) {
        SCOPED_TRACE(std::string(c.device) + " with\n" + c.gbl);
        LoadedApplication app(c.gbl);
        ASSERT_TRUE(app.loaded());
        ScriptCapture script;
        std::string printed = printedBy([&] { cdbconv::writeRegisters(script.stream(), c.device); });
        // The params.regs line is expected for every device, even an unknown or empty one, so that
        // the script always has the object.
        EXPECT_EQ(script.text(), "params.regs = {};\n" + c.lines);
        EXPECT_EQ(printed, c.printed);
    }
}

TEST(PlatformMemoryNames, OnlyTheSeedsWhoseSegmentsWereRenamed) {
    const std::string line = "environment[\"kor.orvane.oldMemoryNames\"] = true;\n";
    // The near misses show that the whole seed name is compared: k95xxx only begins like k95xx,
    // and k33ulka737 is k33ulka7374 without its last digit. No database is loaded, because the
    // seed alone decides.
    const std::vector<std::pair<const char *, bool>> cases = {
        {"k86xx", true},  {"k3349", true},       {"k33xx", true},          {"k3387", true},
        {"k36xx", true},  {"k95xx", true},       {"k33ulka7374", true},    {"k33ulka7374pg2", true},
        {"k8xxx", false}, {"k8x7x", false},      {"k8977", false},         {"k33ulka737", false},
        {"k95xxx", false}, {"", false},
    };
    for (const auto &[seed, renames] : cases) {
        ScriptCapture script;
        cdbconv::writeMemoryNames(script.stream(), seed);
        EXPECT_EQ(script.text(), renames ? line : "") << seed;
    }
}

// The chip type kept by the device step is written once after the platform
// is loaded and released; the components still know there was one.
TEST(PlatformGeneric, KeptChipTypeIsWrittenOnceAndReleased) {
    LoadedApplication app(gblText({"CHIPTYPE :: \"8977\"", "MIPS :: 600"}));
    ASSERT_TRUE(app.loaded());
    Conversion conv;
    startConversion(conv, "k8xxx");
    // Under this seed the device step turns chip type 8977 into device 8947 and keeps the original
    // name for later. An ASSERT inside the lambda leaves only the lambda, so the next line checks
    // the outcome again in the test itself.
    ASSERT_EQ(printedBy([&] { ASSERT_EQ(cdbconv::deviceName(conv), 0); }), "");
    ASSERT_STREQ(conv.deviceName, "8947");
    ScriptCapture script;
    EXPECT_EQ(printedBy([&] { EXPECT_EQ(cdbconv::writePlatform(script.stream(), conv), 0); }),
              "Catalog: kor.catalog.k8444\n");
    // The two members part here: the name is gone once it has been written, while the flag stays
    // set for writeComponents, which runs later and can no longer look at the name.
    EXPECT_FALSE(conv.originalChipType);
    EXPECT_TRUE(conv.keptOriginalChipType);
    EXPECT_EQ(script.text(), kPlatformHead +
                                 "params.clockRate = 600;\nparams.deviceName = \"8947\";\n"
                                 "params.catalogName = \"kor.catalog.k8444\";\nparams.regs = {};\n" +
                                 kLoad + "orvane.GBL.CHIPTYPE = \"8977\";\n\n");
    // A second run on the same conversion shows the release at work: the name has been used up, so
    // no CHIPTYPE line appears. The outer printedBy only keeps the messages out of the test
    // output.
    ScriptCapture again;
    printedBy([&] { cdbconv::writePlatform(again.stream(), conv); });
    EXPECT_EQ(again.text().find("CHIPTYPE"), std::string::npos);
}

TEST(PlatformGeneric, SmallMemoryModelNoteOnlyForThe3344Catalog) {
    const std::string note =
        "/* SMALL memory model is not supported. To build for LARGE model, uncomment\n"
        " * the following statement and add '-ml' to your compiler options.\n */\n"
        "/* orvane.GBL.MEMORYMODEL = \"LARGE\";*/\n\n";
    const std::string warning =
        "\n*** Warning ***\n\"SMALL\" memory model for this device is not supported.\n"
        "If you want to switch memory model to \"LARGE\", please uncomment the statement\n"
        "that sets orvane.GBL.MEMORYMODEL to \"LARGE\" in the generated TCF script.\n\n";
    struct ModelCase {
        const char *seed, *device, *model;
        bool noted;
    };
    // The note needs the exact string "SMALL": lower case does not count, nor does the integer 1.
    // The last two rows do have "SMALL", but their devices belong to other catalogs.
    const std::vector<ModelCase> cases = {
        {"k33xx", "3374v2_2", "\"SMALL\"", true}, {"k33ulka7374", "7374", "\"SMALL\"", true},
        {"k3349", "3349", "\"SMALL\"", true},     {"k33xx", "3374", "\"LARGE\"", false},
        {"k33xx", "3374", "\"small\"", false},    {"k33xx", "3374", "1", false},
        {"k36xx", "3647", "\"SMALL\"", false},    {"k8xxx", "8947", "\"SMALL\"", false},
    };
    for (const ModelCase &c : cases) {
        std::string model = std::string("MEMORYMODEL :: ") + c.model;
        // The string behind model.c_str() has to outlive this call, as gblText takes plain
        // pointers and copies them only while it builds its text.
        Written out = writePlatform(c.seed, c.device, gblText({"MIPS :: 100", model.c_str()}));
        SCOPED_TRACE(std::string(c.device) + " " + c.model);
        EXPECT_EQ(out.status, 0);
        // The size is compared first because the subtraction on the next line is unsigned: with a
        // script shorter than the note it would wrap to a huge position and compare would throw.
        bool endsWithNote = out.script.size() > note.size() &&
                            out.script.compare(out.script.size() - note.size(), note.size(), note) == 0;
        EXPECT_EQ(endsWithNote, c.noted) << out.script;
        // A search, not a full comparison: the output also holds the catalog line and, for devices
        // such as 3349 whose registers are not given here, warnings about those.
        EXPECT_EQ(out.printed.find(warning) != std::string::npos, c.noted) << out.printed;
    }
}

// A chip type that would end the script's string literal stays inside it.
TEST(PlatformGeneric, DeviceNameFromTheDatabaseStaysOneScriptString) {
    // Two levels of escapes meet here. The database text holds "86\");x(\q"; loading turns the
    // escaped quote into a plain one and leaves \q as two characters, as the check of deviceName
    // shows.
    LoadedApplication app(gblText({"CHIPTYPE :: \"86\\\");x(\\q\"", "MIPS :: 300"}));
    ASSERT_TRUE(app.loaded());
    Conversion conv;
    startConversion(conv, "k86xx");
    ASSERT_EQ(cdbconv::deviceName(conv), 0);
    ASSERT_STREQ(conv.deviceName, "86\");x(\\q");
    ScriptCapture script;
    printedBy([&] { ASSERT_EQ(cdbconv::writePlatform(script.stream(), conv), 0); });
    // The quote and the backslash each get a backslash in front, so the script reads the same
    // characters back as one string and nothing after the quote becomes a statement.
    EXPECT_NE(script.text().find("params.deviceName = \"86\\\");x(\\\\q\";\n"), std::string::npos)
        << script.text();
}

TEST(PlatformGeneric, ScriptStringEscapes) {
    // Quotes and backslashes get a backslash, and control characters, 0x7f included, become \x
    // with two lower-case hex digits: a newline is \x0a. Bytes above 0x7f pass unchanged, which
    // keeps UTF-8 text whole. The last row checks that a long text is not cut and that its final
    // quote is still escaped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"3374v2_2", "3374v2_2"},
        {"", ""},
        {"a\"b", "a\\\"b"},
        {"a\\b", "a\\\\b"},
        {"\n\t\x7f", "\\x0a\\x09\\x7f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {std::string(200, 'x') + "\"", std::string(200, 'x') + "\\\""},
    };
    for (const auto &[text, written] : cases) {
        ScriptCapture script;
        cdbconv::writeScriptString(script.stream(), text.c_str());
        EXPECT_EQ(script.text(), written) << text;
        // The column starts at 1 and grows by the bytes written, not by the characters of the
        // source: the newline, tab and 0x7f row takes three bytes in and twelve out, so it ends at
        // 13.
        EXPECT_EQ(script.stream().column(), 1 + static_cast<int>(written.size()));
    }
}

const std::string kComponentsHead =
    "\n/* enabling Orvane components */\n"
    "orvane.GBL.ENABLEINST = true;\n"
    "orvane.MEM.NOMEMORYHEAPS = false;\n"
    "orvane.QLNK.ENABLEQLNK = true;\n"
    "orvane.HST.HOSTLINKTYPE = \"QLNK\";\n"
    "orvane.TSK.ENABLETSK = true;\n"
    "orvane.GBL.ENABLEALLTRC = true;\n\n";
const std::string kEndian = "orvane.GBL.ENDIANMODE = \"little\";\n\n";
const std::string kW2 = "Warning: GBL.CHIPTYPE not found. The application database might be too old or corrupted\n";

// All three settings name the same segment; a seed row differs only in which one.
std::string heapLines(const char *segment) {
    std::string s = segment;
    return "orvane.MEM.ORVANEOBJSEG = prog.get(\"" + s + "\");\norvane.MEM.MALLOCSEG = prog.get(\"" + s +
           "\");\norvane.TSK.STACKSEG = prog.get(\"" + s + "\");\n\n";
}

struct ComponentCase {
    const char *seed;
    const char *device;
    std::string gbl;
    bool kept;             // the device step kept a chip type
    std::string body;      // after the common head; for k8977 only up to the SDRAM block
    std::string printed;
};

std::string writeComponents(const ComponentCase &c, std::string &printed) {
    LoadedApplication app(c.gbl);
    EXPECT_TRUE(app.loaded());
    Conversion conv;
    startConversion(conv, c.seed);
    std::snprintf(conv.deviceName, sizeof conv.deviceName, "%s", c.device);
    // Takes the place of the device step, which is not run here, so a case can state the flag
    // without a matching chip type name.
    conv.keptOriginalChipType = c.kept;
    if (std::strcmp(c.seed, "k8977") == 0) cdbconv::newSeedPath(conv);
    ScriptCapture script;
    printed = printedBy([&] { cdbconv::writeComponents(script.stream(), conv); });
    return script.text();
}

TEST(PlatformComponents, SeedRowsAndTheirHeapSegment) {
    const std::string idram = "orvane.IDRAM.createHeap = true;\n\norvane.IDRAM.heapSize = 0x8000;\n\n";
    const std::string daram = "orvane.DARAM.createHeap = true;\norvane.DARAM.heapSize = 0x3f80;\n\n";
    // In the k8xxx and k8x7x rows the extra GBL line follows the chip type in the database, not
    // the device name: device 8077 with chip type "other" gets only the endian line. An unknown
    // chip type is accepted silently; a missing one prints the warning, and DSPSUBTYPE does not
    // stand in for it. The remaining rows have no GBL and still expect no warning. The k8x7x rows
    // end without a heap or heap lines, while the others put the three settings on the segment
    // whose heap they create.
    const std::vector<ComponentCase> cases = {
        {"k8xxx", "8947", gblText({"CHIPTYPE :: \"8977\""}), true,
         kEndian + "orvane.GBL.K897XCONFIGUREL2 = false;\n" + idram + heapLines("IDRAM"), ""},
        {"k8xxx", "8944", gblText({"CHIPTYPE :: \"8944\""}), false,
         kEndian + "orvane.GBL.CSRPCC = \"mapped\";\n" + idram + heapLines("IDRAM"), ""},
        {"k8xxx", "8947", gblText({"CHIPTYPE :: \"custom\""}), false, kEndian + idram + heapLines("IDRAM"), ""},
        {"k8xxx", "8947", gblText({"DSPSUBTYPE :: 8944"}), false, kEndian + idram + heapLines("IDRAM"), kW2},
        {"k8x7x", "8977", gblText({"CHIPTYPE :: \"EB874\""}), false,
         kEndian + "orvane.GBL.K897XCONFIGUREL2 = false;\n", ""},
        {"k8x7x", "8077", gblText({"CHIPTYPE :: \"other\""}), false, kEndian, ""},
        {"k8x7x", "8977", gblText({}), false, kEndian, kW2},
        {"k86xx", "8678", gblText({}), false,
         kEndian + "orvane.GBL.K867XCONFIGUREL2 = true;\norvane.ISRAM.createHeap = true;\n"
                   "orvane.ISRAM.heapSize = 0x8000;\n\n" + heapLines("ISRAM"),
         ""},
        {"k36xx", "3647", gblText({}), false,
         "orvane.IDATA.createHeap = true;\norvane.IDATA.heapSize = 0x0400;\n\n" + heapLines("IDATA"), ""},
        {"k3349", "3349", gblText({}), false, daram + heapLines("DARAM"), ""},
        {"k3387", "3387", gblText({}), false, daram + heapLines("DARAM"), ""},
        {"k33ulka7374pg2", "7374", gblText({}), false,
         "orvane.MEM.SWITCHSEG = prog.get(\"SARAM\");\norvane.MEM.CINITSEG = prog.get(\"SARAM\");\n"
         "orvane.MEM.PINITSEG = prog.get(\"SARAM\");\norvane.MEM.TRCDATASEG = prog.get(\"SARAM\");\n"
         "orvane.MEM.GBLINITSEG = prog.get(\"SARAM\");\n" + daram + heapLines("DARAM"),
         ""},
    };
    for (const ComponentCase &c : cases) {
        SCOPED_TRACE(std::string(c.seed) + " " + c.device + " with\n" + c.gbl);
        std::string printed;
        // The full text is compared, so a stray line or a changed order fails as well as a missing
        // one.
        EXPECT_EQ(writeComponents(c, printed), kComponentsHead + c.body);
        EXPECT_EQ(printed, c.printed);
    }
}

// The board seed: its chip type line, then the SDRAM block that ends with the
// destroys of the family seed's on-chip segments, and no heap lines.
TEST(PlatformComponents, BoardSeedChipTypeLinesAndDestroys) {
    const std::string sdram = "orvane.SDRAM.createHeap = 1;\n";
    const std::string narrow = "orvane.MEM.instance(\"IRAM\").destroy();\n\n";
    const std::string wide =
        "orvane.MEM.instance(\"IPRAM\").destroy();\n\norvane.MEM.instance(\"IDRAM\").destroy();\n\n";
    const std::string l2 = "orvane.GBL.K897XCONFIGUREL2 = true;\n";
    const std::string csr = "orvane.GBL.CSRPCC = \"mapped\";\n";
    struct BoardCase {
        const char *device;
        std::string gbl;
        std::string line;  // between the endian line and the SDRAM block
        std::string tail;
        std::string printed;
    };
    // The chip type chooses both the line and the destroys. 8944 and 8047 get the CSRPCC line and
    // lose two segments, IPRAM and IDRAM; the other rows lose the single IRAM. EB874 gets no line
    // here, though the k8x7x seed writes one for it, and 8977 sets K897XCONFIGUREL2 to true where
    // that seed sets it to false. A DSPSUBTYPE of 8944 beside an unknown chip type changes
    // nothing.
    const std::vector<BoardCase> cases = {
        {"8977", gblText({"CHIPTYPE :: \"8977\""}), l2, narrow, ""},
        {"8077", gblText({"CHIPTYPE :: \"8077\""}), l2, narrow, ""},
        {"8944", gblText({"CHIPTYPE :: \"8944\""}), csr, wide, ""},
        {"8047", gblText({"CHIPTYPE :: \"8047\""}), csr, wide, ""},
        {"8977", gblText({"CHIPTYPE :: \"EB874\""}), "", narrow, ""},
        {"8012", gblText({"CHIPTYPE :: \"8012\""}), "", narrow, ""},
        {"8977", gblText({"CHIPTYPE :: \"custom\"", "DSPSUBTYPE :: 8944"}), "", narrow, ""},
        {"8977", gblText({}), "", narrow, kW2},
    };
    for (const BoardCase &b : cases) {
        SCOPED_TRACE(std::string(b.device) + " with\n" + b.gbl);
        std::string printed;
        // The body and printed fields stay empty because writeComponents does not read them; the
        // checks below use the BoardCase instead.
        std::string text = writeComponents({"k8977", b.device, b.gbl, false, "", ""}, printed);
        // If the SDRAM block were missing, find would give npos and substr the whole text, which
        // then differs from the expected beginning, so the check fails as it should.
        EXPECT_EQ(text.substr(0, text.find(sdram)), kComponentsHead + kEndian + b.line);
        const std::string end = "orvane.TSK.instance(\"TSK_idle\").stackMemSeg = prog.get(\"SDRAM\");\n\n" + b.tail;
        // Stops the test before the unsigned subtraction below can wrap on a text that is too
        // short.
        ASSERT_GT(text.size(), end.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
        // The family seed would place its objects in IDRAM, a segment that the wide cases have
        // just destroyed, so that line must not appear anywhere.
        EXPECT_EQ(text.find("orvane.MEM.ORVANEOBJSEG = prog.get(\"IDRAM\")"), std::string::npos);
        EXPECT_EQ(printed, b.printed);
    }
}

}  // namespace
