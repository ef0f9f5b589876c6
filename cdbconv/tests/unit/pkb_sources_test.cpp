// The PKB sources of an application: the files as a whole (golden texts),
// when they are left behind and when not, the GBL settings they depend on,
// where they go, and the statuses 1, 3 and 4.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../support.h"
#include "gs.h"
#include "pkb.h"
#include "pkb_generate.h"
#include "pkb_module_set.h"
#include "pkb_support.h"

using namespace cdbconv;

namespace {

// The expected texts are compared whole, so a change to the generated layout, even to a blank
// line, needs the golden files changed with it.
std::string golden(const std::string &name) { return readFile(fs::path(CDBCONV_FIXTURES) / "../golden/pkb" / name); }

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A chip-support module with one handle after `gbl` (a GBL module or nothing).
std::string withHandle(const std::string &gbl) {
    // An empty gbl gives a database with no GBL module at all. The instance gpio0 asks for a
    // handle but no structure, which is enough for the header to be kept and holds its
    // declarations down to one extern line and the init function.
    return gbl + R"(
type PKB { prop Visible :: 0 }
type GPIO {
    prop IsContainedIn :: PKB
    prop IsConfObj :: 1
    prop cHandleType :: "GPIO_Handle"
    prop cHandle :: 1
}
object gpio0 :: GPIO {}
)";
}

// The banner both files begin with, for the application app.cdb.
const std::string kBanner =
    "/*   PKB configuration is no longer supported.    */\n"
    "/*   Your PKB configuration has been saved here as part  */\n"
    "/*   of the process of converting cdb to tcf.    */\n"
    "/* INPUT app.cdb */\n\n";

// The header written for withHandle(): `define` is the CHIP line (or ""),
// `init` the declaration of the init function.
std::string handleHeader(const std::string &define, const std::string &init) {
    // An empty define drops its two line ends as well, so the banner is then followed directly by
    // the include heading. GPIO names no header file, hence no include line under that heading.
    return kBanner + (define.empty() ? "" : define + "\n\n") +
           "/*  Include Header Files  */\n\n"
           "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n"
           "extern GPIO_Handle gpio0;\n" +
           init + "\n\n#ifdef __cplusplus\n}\n#endif /* extern \"C\" */\n";
}

TEST(PkbSources, WholeFilesMatchTheirGoldenTexts) {
    for (const std::string name : {"serial", "steps"}) {
        Scratch scratch;
        PkbRun run = pkbGenerate(pkbFixture(name + ".cdb"), scratch.path().string());
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.c, golden(name + "_pkb.c")) << name;
        EXPECT_EQ(run.h, golden(name + "_pkb.h")) << name;
    }
}

TEST(PkbSources, GblSettingsDecideTheChipDefineAndTheFarInit) {
    // DSPTYPE chooses between these two: the integers 28 and 55 give the near form, while 89, a
    // missing setting and the string "28" give the far one.
    const std::string far = "extern far void pkbCfgInit();", near = "extern void pkbCfgInit();";
    // CHIPTYPE may be a string or an integer, so "9579" and 6711 both end up in the name of the
    // define, while 2.5 and nil give none. SUPPORTPKB suppresses the define when it is the integer
    // 0, but not when it is 1 or the string "no". It does not affect the init function: with
    // DSPTYPE 28 that is still near.
    const struct {
        const char *gbl;
        std::string define, init;
    } cases[] = {
        {"", "", far},  // no GBL at all: DSPTYPE missing
        {"type GBL { global CHIPTYPE :: \"9579\" }", "#define CHIP_9579 1", far},
        {"type GBL { global CHIPTYPE :: 6711 global DSPTYPE :: 89 }", "#define CHIP_6711 1", far},
        {"type GBL { global CHIPTYPE :: \"3374PG2_2\" global DSPTYPE :: 55 }", "#define CHIP_3374PG2_2 1", near},
        {"type GBL { global DSPTYPE :: \"28\" }", "", far},  // not an integer: cannot be read as one
        {"type GBL { global CHIPTYPE :: \"9579\" global SUPPORTPKB :: 0 global DSPTYPE :: 28 }", "", near},
        {"type GBL { global CHIPTYPE :: \"9579\" global SUPPORTPKB :: 1 }", "#define CHIP_9579 1", far},
        {"type GBL { global CHIPTYPE :: \"9579\" global SUPPORTPKB :: \"no\" }", "#define CHIP_9579 1", far},
        {"type GBL { global CHIPTYPE :: 2.5 }", "", far},
        {"type GBL { global CHIPTYPE :: nil }", "", far},
        {"type GBL { inst CHIPTYPE :: \"9579\" inst DSPTYPE :: 28 }", "", far},  // instance fields are not settings
    };
    for (const auto &c : cases) {
        Scratch scratch;
        PkbRun run = pkbGenerate(withHandle(c.gbl), scratch.path().string());
        EXPECT_EQ(run.status, 0) << c.gbl;
        // Comparing the whole header also catches a setting that disturbs another part, such as a
        // stray blank line where the define is left out.
        EXPECT_EQ(run.h, handleHeader(c.define, c.init)) << c.gbl;
    }
}

TEST(PkbSources, NoFilesWithoutAStructureOrHandle) {
    // Output needs an instance of a module in the set that answers 1 to IsConfObj, and a type text
    // whose cStruct or cHandle is the integer 1. Each text breaks this rule somewhere. The
    // prologue in the second one shows that template output alone does not keep the files.
    const char *cases[] = {
        // no chip-support module at all
        "type GBL { global CHIPTYPE :: \"9579\" }",
        // the set is there, but nothing is configured
        R"(type PKB { prop Visible :: 0 }
           type ADC { prop IsContainedIn :: PKB prop IsConfObj :: 1 prop cStructType :: "ADC_Config"
                      prop cStruct :: 0 prop cHandleType :: "ADC_Handle" prop cHandle :: 0
                      prop cGenCPrologue :: "/* ADC */\n" }
           object adc0 :: ADC {})",
        // structure and handle asked for, but the instance is not configured
        R"(type PKB { prop Visible :: 0 }
           type ADC { prop IsContainedIn :: PKB prop IsConfObj :: 0 prop cStructType :: "ADC_Config"
                      prop cStruct :: 1 prop cHandleType :: "ADC_Handle" prop cHandle :: 1 }
           object adc0 :: ADC {})",
        // "cStruct" must answer the integer 1, and a type must be a text
        R"(type PKB { prop Visible :: 0 }
           type ADC { prop IsContainedIn :: PKB prop IsConfObj :: 1 prop cStructType :: "ADC_Config"
                      prop cStruct :: "1" prop cHandleType :: @ADC_Handle prop cHandle :: 1 }
           object adc0 :: ADC {})",
        // a module outside the set is not looked at
        R"(type PKB { prop Visible :: 0 }
           type ADC { prop IsContainedIn :: GBL prop IsConfObj :: 1
                      prop cHandleType :: "ADC_Handle" prop cHandle :: 1 }
           type GBL { global CHIPTYPE :: "9579" }
           object adc0 :: ADC {})",
        // a module without instances
        R"(type PKB { prop Visible :: 0 }
           type ADC { prop IsContainedIn :: PKB prop IsConfObj :: 1
                      prop cHandleType :: "ADC_Handle" prop cHandle :: 1 })",
    };
    for (const char *text : cases) {
        Scratch scratch;
        PkbRun run = pkbGenerate(text, scratch.path().string());
        // Having nothing to save is a normal outcome, so the status is 0 and not an error.
        EXPECT_EQ(run.status, 0) << text;
        EXPECT_FALSE(run.hasC || run.hasH) << text;
        // This goes further than hasC and hasH: no file may remain under any other name either.
        EXPECT_TRUE(fs::is_empty(scratch.path())) << text;
    }
}

TEST(PkbSources, TwoModulesWithOneHeaderIncludeItOnce) {
    Scratch scratch;
    // The text expected below runs from the include heading to the C++ guard, so a second include
    // line between them would break the match.
    PkbRun run = pkbGenerate(pkbFixture("serial.cdb"), scratch.path().string());
    // UART and UARTDMA both name pkb_uart.h; WATCHDOG is outside the set
    EXPECT_TRUE(contains(run.h, "/*  Include Header Files  */\n#include <pkb_uart.h>\n\n#ifdef __cplusplus\n"))
        << run.h;
}

TEST(PkbSources, StructureMembersCarryTheirLabels) {
    Scratch scratch;
    // The labels line up: a member without a comma gets one more space, so 0x0003 with its comma
    // and 8 spaces takes the same 15 columns as 0x0000 with 9. The unlabelled 0x1B ends at its
    // comma, with no trailing spaces.
    PkbRun run = pkbGenerate(pkbFixture("serial.cdb"), scratch.path().string());
    // a label follows the comma of its member; the last member has none
    EXPECT_TRUE(contains(run.c, "UART_Config uartConsole = {\n"
                                "    0x0003,        /*  LCR  */\n"
                                "    0x1B,\n"
                                "    0x0000         /*  DLH  */\n"
                                "};\n\n"))
        << run.c;
}

TEST(PkbSources, CommentBlockListsVisibleLabelledParameters) {
    Scratch scratch;
    PkbRun run = pkbGenerate(pkbFixture("comment.cdb"), scratch.path().string());
    ASSERT_EQ(run.status, 0);
    // Labels are padded or cut to 55 characters and followed by a space and the value, so the
    // longest one stops at "characters of i" and its value still starts in the common column. The
    // err value brings an extra line end, which leaves the blank line after it. No member is
    // written here, so the structure's braces enclose just an empty line.
    EXPECT_TRUE(contains(run.c, "/* MCBSP_Config mcbsp0\n"
                                " * without a format                                        0x12\n"
                                " * visible answers 1                                       0x2\n"
                                " * four hex digits                                         0x002a\n"
                                " * format answers an integer                               7\n"
                                " * format with a string conversion                         8\n"
                                " * a string value                                          port A\n"
                                " * an extern value                                         _mcbspIsr\n"
                                " * an err value                                            <err>\n\n"
                                " * a label much longer than the fifty-five characters of i 0x9\n"
                                " */\n"
                                "MCBSP_Config mcbsp0 = {\n\n};\n\n"))
        << run.c;
}

TEST(PkbSources, APathWithoutAFolderWritesIntoTheCurrentDirectory) {
    Scratch scratch;
    // The third argument is the application's path, here a bare file name. The golden texts must
    // still match, so the contents may not depend on a folder being given.
    PkbRun run = pkbGenerate(pkbFixture("serial.cdb"), scratch.path().string(), "app.cdb");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.c, golden("serial_pkb.c"));
    EXPECT_EQ(run.h, golden("serial_pkb.h"));
}

TEST(PkbSources, BackslashesSeparateFoldersToo) {
    Scratch scratch;
    fs::create_directory(scratch.path() / "sub");
    PkbDb db(pkbFixture("serial.cdb"));
    // To a POSIX file system a backslash is an ordinary character in a name, so the writer has to
    // treat it as a separator itself to reach the folder sub. The slashes from scratch.path() stay
    // in the same string, which makes this a mixed path.
    std::string application = scratch.path().string() + "\\sub\\app.cdb";
    EXPECT_EQ(writePkbSourcesInPlace(application.c_str()), 0);
    EXPECT_EQ(readFile(scratch.path() / "sub/appcfg_pkb.c"), golden("serial_pkb.c"));
    EXPECT_EQ(readFile(scratch.path() / "sub/appcfg_pkb.h"), golden("serial_pkb.h"));
}

TEST(PkbSources, FilesThatCannotBeOpenedGiveStatus3AndLeaveNothing) {
    Scratch scratch;
    PkbDb db(pkbFixture("serial.cdb"));
    // The parent folder does not exist, and the writer must not create it: the scratch folder has
    // to stay empty.
    std::string missing = (scratch.path() / "missing/app.cdb").string();
    EXPECT_EQ(writePkbSourcesInPlace(missing.c_str()), 3);
    EXPECT_TRUE(fs::is_empty(scratch.path()));

    // the header's name is taken by a folder: the C file made first goes again
    fs::create_directory(scratch.path() / "appcfg_pkb.h");
    std::string application = (scratch.path() / "app.cdb").string();
    EXPECT_EQ(writePkbSourcesInPlace(application.c_str()), 3);
    // The folder that occupies the header's name is still there, so the check is for the C file
    // and not for an empty scratch folder.
    EXPECT_FALSE(fs::exists(scratch.path() / "appcfg_pkb.c"));
}

TEST(PkbSources, AWriteErrorGivesStatus3) {
    Scratch scratch;
    PkbDb db(pkbFixture("serial.cdb"));
    // On Linux /dev/full can be opened, but writing to it fails with ENOSPC. The error therefore
    // comes after a successful open, unlike in the test above, and with buffered output it may not
    // show before a flush or the close.
    fs::create_symlink("/dev/full", scratch.path() / "appcfg_pkb.c");
    std::string application = (scratch.path() / "app.cdb").string();
    EXPECT_EQ(writePkbSourcesInPlace(application.c_str()), 3);
    // A failed generation puts nothing in place.
    EXPECT_FALSE(fs::exists(scratch.path() / "appcfg_pkb.h"));
}

// ALPHA's structure is written before the template `failing` of `property`.
std::string failingTemplate(const char *property) {
    // The raw string keeps \0 as a backslash and a zero for the database parser; in an ordinary
    // literal it would end the text there. Of the two properties named after it, ALPHA defines
    // cMode but not cMissing, so evaluating the arguments fails.
    return std::string(R"(
type PKB { prop Visible :: 0 }
type ALPHA {
    prop IsContainedIn :: PKB
    prop IsConfObj :: 1
    prop cStructType :: "ALPHA_Config"
    prop cStruct :: 1
    prop cMode :: .mode
    prop )") + property + R"( :: "%1d\0 cMode cMissing"
    inst mode :: 3 { prop cGen :: 1 }
}
object a1 :: ALPHA {}
)";
}

TEST(PkbSources, ATemplateWhoseArgumentFailsGivesStatus4) {
    // The flag follows the order of generation. The prologue and instance templates run before the
    // structures, so a failure there leaves nothing worth keeping; the epilogues and the four
    // function templates run after ALPHA's structure is written, so both files stay although the
    // status is 4.
    const struct {
        const char *property;
        bool kept;  // a structure was written before
    } cases[] = {
        {"cGenCPrologue", false}, {"cGenHPrologue", false}, {"cGenCInst", false}, {"cGenHInst", false},
        {"cGenCEpilogue", true},  {"cGenHEpilogue", true},  {"cGenFxnPrologue", true},
        {"cGenFxnPreInst", true}, {"cGenFxnPostInst", true}, {"cGenFxnEpilogue", true},
    };
    for (const auto &c : cases) {
        Scratch scratch;
        PkbRun run = pkbGenerate(failingTemplate(c.property), scratch.path().string());
        EXPECT_EQ(run.status, 4) << c.property;
        EXPECT_EQ(run.hasC, c.kept) << c.property;
        EXPECT_EQ(run.hasH, c.kept) << c.property;
        // generation ends at the template: the header is never closed
        if (c.kept) {
            // The init function is declared near the end of the header, so its absence shows that
            // generation stopped at the template.
            EXPECT_FALSE(contains(run.h, "pkbCfgInit")) << c.property;
        }
    }
}

TEST(PkbSources, InstancesRemovedByATemplateAreSkipped) {
    // The template runs for gpioA first, removes gpioB, which is next in line, and yields the text
    // after the comma. The walk must then go on to gpioC, whose %0s prints its own name. The
    // removed instance must be missing from the later handle declarations too.
    const char *text = R"(
type PKB { prop Visible :: 0 }
type GPIO {
    prop IsContainedIn :: PKB
    prop IsConfObj :: 1
    prop cHandleType :: "GPIO_Handle"
    prop cHandle :: 1
    prop cGenCInst :: if (self == gpioA) { remove(gpioB), "/* gpioB removed */\n" } else { "/* %0s */\n" }
}
object gpioA :: GPIO {}
object gpioB :: GPIO {}
object gpioC :: GPIO {}
)";
    Scratch scratch;
    PkbRun run = pkbGenerate(text, scratch.path().string());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.c, "/* gpioB removed */\n/* gpioC */\n/*  Config Structures */")) << run.c;
    EXPECT_TRUE(contains(run.h, "extern GPIO_Handle gpioA;\nextern GPIO_Handle gpioC;\n")) << run.h;
}

// PKB and `count` modules inside it, each with a handle.
std::string manyModules(int count) {
    std::string text = "type PKB { prop Visible :: 0 }\n";
    for (int i = 0; i < count; i++) {
        std::string n = std::to_string(i);
        // Each module names a header of its own, so the include list shows which modules made it
        // into the table.
        text += "type M" + n + " { prop IsContainedIn :: PKB prop IsConfObj :: 1 prop cHandleType :: \"H" + n +
                "\" prop cHandle :: 1 prop cHeaderName :: \"pkb_m" + n + ".h\" }\nobject m" + n + " :: M" + n +
                " {}\n";
    }
    return text;
}

TEST(PkbSources, AFullModuleTableGivesStatus1) {
    Scratch scratch;
    // PKB needs a slot too, so 102 modules, M0 to M101, fill the table of 103 exactly. The blank
    // line after pkb_m101.h shows that it is the last include.
    PkbRun fits = pkbGenerate(manyModules(kMaxPkbModules - 1), scratch.path().string());
    EXPECT_EQ(fits.status, 0);
    EXPECT_TRUE(contains(fits.h, "#include <pkb_m101.h>\n\n")) << fits.h;

    Scratch other;
    // One module more makes 104 names for 103 slots. That ends generation with status 1, and
    // neither file is kept.
    PkbRun full = pkbGenerate(manyModules(kMaxPkbModules), other.path().string());
    EXPECT_EQ(full.status, 1);
    EXPECT_FALSE(full.hasC || full.hasH);

    // what the header held before it was deleted
    PkbDb db(manyModules(kMaxPkbModules));
    // Calling the generator directly on captured streams shows the text that the run above no
    // longer has on disk. Both captures are declared before gen, which holds pointers to their
    // streams.
    PkbCapture c, h;
    PkbGeneration gen;
    gen.c = &c.stream;
    gen.h = &h.stream;
    gen.fileName = "app.cdb";
    gen.configName = "appcfg";
    EXPECT_EQ(cdbconv::generatePkb(gen), 1);
    EXPECT_EQ(h.text(), kBanner + "/*  Error in generation  */\n/*  Include files may be incorrect  */\n");
    // The flag stays false because generation stopped before a structure or handle was written.
    EXPECT_FALSE(gen.generated);
}

TEST(PkbSources, EveryAllocationFailureEndsCleanly) {
    const std::string expectC = golden("serial_pkb.c"), expectH = golden("serial_pkb.h");
    bool sawTable = false;
    // Each turn lets one more allocation succeed before the failure, starting with none, so the
    // failure moves through the whole run. The loop has no condition of its own: it ends at the
    // first run in which no failure was injected.
    for (long failAt = 0;; failAt++) {
        Scratch scratch;
        PkbDb db(pkbFixture("serial.cdb"));
        std::string application = (scratch.path() / "app.cdb").string();
        // The database is loaded before this, so the failures fall on the writer and not on the
        // parsing of the fixture.
        GS_failAfter(failAt, 1);
        int status = writePkbSourcesInPlace(application.c_str());
        // The count is read before the next call changes the injection settings, and injection is
        // switched off before the checks below run.
        long injected = GS_failuresInjected();
        GS_failAfter(-1, 0);
        SCOPED_TRACE("failure after " + std::to_string(failAt) + " allocations");
        // No failure was reached, so failAt has passed the last allocation. This run must give the
        // normal result, which also shows that the failed runs before it left no lasting damage.
        if (injected == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(readFile(scratch.path() / "appcfg_pkb.c"), expectC);
            EXPECT_EQ(readFile(scratch.path() / "appcfg_pkb.h"), expectH);
            break;
        }
        // A run may still end with 0 despite an injected failure; the file contents are not
        // compared in that case. Otherwise 1 and -2 are the accepted results, and both must leave
        // the folder empty.
        EXPECT_TRUE(status == 0 || status == 1 || status == -2) << status;
        sawTable |= status == 1;
        if (status != 0) {
            EXPECT_TRUE(fs::is_empty(scratch.path()));
        }
        // This bounds the loop should the injected count never come down to zero; a failed ASSERT
        // leaves the test.
        ASSERT_LT(failAt, 10000);
    }
    // At least one failure must have surfaced as status 1, the same status a full module table
    // gives; otherwise the sweep would pass without having reached that path.
    EXPECT_TRUE(sawTable);
}

}  // namespace
