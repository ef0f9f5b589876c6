// PKB sources written by whole conversions through the shipped library: the
// sample application's pair against golden texts, no files without
// chip-support configuration, an application path without a folder, and a
// failing template argument ending the conversion with status 4.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support.h"

namespace {

const fs::path kExamples = CDBCONV_EXAMPLES;
const fs::path kGolden = fs::path(CDBCONV_FIXTURES).parent_path() / "golden/pkb";

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(PkbConversion, SampleApplicationGivesItsGoldenSources) {
    Scratch scratch;
    fs::path app = scratch.path() / "pkb_audio.cdb";
    fs::copy_file(kExamples / "apps/pkb_audio.cdb", app);
    ConversionRun run = runConversion({app.string(), app.string(), sampleSeedArg(), "", "", {}, {}});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "\nGenerating PKB files\nUnloading the application CDB file\n")) << run.out;
    EXPECT_EQ(readFile(scratch.path() / "pkb_audiocfg_pkb.c"), readFile(kGolden / "pkb_audiocfg_pkb.c"));
    EXPECT_EQ(readFile(scratch.path() / "pkb_audiocfg_pkb.h"), readFile(kGolden / "pkb_audiocfg_pkb.h"));
}

// Chip-support modules added to the conversion fixture's application: a
// handle, and a template `property` that names a missing argument property
// (none when empty).
std::string withChipSupport(const std::string &property = "") {
    std::string text = fixture("app.cdb") + R"(
type PKB { prop Visible :: 0 }
type GPIO {
    prop Visible :: 0
    prop IsContainedIn :: PKB
    prop IsConfObj :: 1
    prop cHandleType :: "GPIO_Handle"
    prop cHandle :: 1
)";
    if (!property.empty()) text += "    prop " + property + " :: \"%1s\\0 cMissing\"\n";
    return text + "}\nobject gpio0 :: GPIO {}\n";
}

TEST(PkbConversion, OnlyChipSupportConfigurationLeavesFiles) {
    World plain;
    ConversionRun run = runConversion(plain.call());
    EXPECT_EQ(run.status, 0) << run.out;
    for (const std::string &name : plain.workFiles()) EXPECT_FALSE(contains(name, "_pkb.")) << name;

    World configured;
    writeFile(configured.app, withChipSupport());
    run = runConversion(configured.call());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(readFile(configured.work / "appcfg_pkb.h"), "extern GPIO_Handle gpio0;\n"));
    EXPECT_TRUE(contains(readFile(configured.work / "appcfg_pkb.c"), "/*  Handles  */\nGPIO_Handle gpio0;\n"));
}

TEST(PkbConversion, AnApplicationWithoutAFolderWritesBesideIt) {
    World w;
    writeFile(w.app, withChipSupport());
    ConversionCall call = w.call();
    call.input = call.application = "app.cdb";
    call.cwd = w.work.string();
    ConversionRun run = runConversion(call);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(readFile(w.work / "appcfg_pkb.c"), "/* INPUT app.cdb */\n"));
    EXPECT_TRUE(fs::exists(w.work / "appcfg_pkb.h"));
}

TEST(PkbConversion, AFailingTemplateArgumentEndsTheConversionWith4) {
    const struct {
        const char *property;
        std::vector<std::string> files;  // the work folder afterwards
    } cases[] = {
        // nothing generated yet: both sources go again
        {"cGenCPrologue", {"app.cdb"}},
        // the handle was written: the sources stay for the user to see
        {"cGenFxnPostInst", {"app.cdb", "appcfg_pkb.c", "appcfg_pkb.h"}},
    };
    for (const auto &c : cases) {
        World w;
        std::string text = withChipSupport(c.property);
        writeFile(w.app, text);
        ConversionRun run = runConversion(w.call());
        EXPECT_EQ(run.status, 4) << c.property;
        EXPECT_TRUE(contains(run.out, "Generating PKB files\n")) << run.out;
        EXPECT_FALSE(contains(run.out, "Unloading the application CDB file")) << run.out;
        EXPECT_EQ(w.workFiles(), c.files) << c.property;
        EXPECT_EQ(readFile(w.app), text) << c.property;
        EXPECT_EQ(w.quarnLog(), "") << c.property;
    }
}

// Sources the user edited (the generated file asks for it) are never lost:
// one that differs from what is generated is kept beside it, named with the
// backup's time stamp, and the conversion says so; one that is the same
// needs no copy.
TEST(PkbConversion, AnEditedSourceIsKeptBesideTheNewOne) {
    World first;
    writeFile(first.app, withChipSupport());
    ASSERT_EQ(runConversion(first.call()).status, 0);
    const std::string generated = readFile(first.work / "appcfg_pkb.c");

    World w;
    writeFile(w.app, withChipSupport());
    const std::string edited = "/* mine: the #error line is gone */\n";
    writeFile(w.work / "appcfg_pkb.c", edited);
    writeFile(w.work / "appcfg_pkb.h", readFile(first.work / "appcfg_pkb.h"));
    ConversionRun run = runConversion(w.call());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(w.work / "appcfg_pkb.c"), generated);
    std::string backup, copy;
    for (const std::string &name : w.workFiles()) {
        if (name.rfind("app.cdb.", 0) == 0) backup = name;
        if (name.rfind("appcfg_pkb.c.", 0) == 0) copy = name;
        EXPECT_EQ(name.rfind("appcfg_pkb.h.", 0), std::string::npos) << "the same header needs no copy";
    }
    ASSERT_FALSE(copy.empty()) << run.out;
    EXPECT_EQ(copy.substr(13), backup.substr(8)) << "the backup's time stamp";
    EXPECT_EQ(readFile(w.work / copy), edited);
    const std::string note = "Warning: " + (w.work / "appcfg_pkb.c").string() +
                             " differs from what the conversion generates; your version is saved in " +
                             (w.work / copy).string() + "\n";
    EXPECT_TRUE(contains(run.out, note)) << run.out;
    EXPECT_TRUE(contains(run.err, note)) << run.err;
}

// A conversion that fails leaves the sources as they were.
TEST(PkbConversion, AFailedConversionLeavesTheSourcesAlone) {
    World w;
    writeFile(w.app, withChipSupport());
    writeFile(w.work / "appcfg_pkb.c", "mine\n");
    fs::remove(w.newSeed());   // the conversion fails after the sources were generated
    ASSERT_EQ(runConversion(w.call()).status, 25);
    EXPECT_EQ(readFile(w.work / "appcfg_pkb.c"), "mine\n");
    EXPECT_FALSE(fs::exists(w.work / "appcfg_pkb.h"));
}

}  // namespace
