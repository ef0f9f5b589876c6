// Converter tests, user changes: sample applications of the sample
// installation converted through the shipped library; the change section of
// each script and what the apply phase printed are compared with golden files
// (golden/changes/<app>.tcf and <app>.out). ORV_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support.h"

namespace {

const fs::path kExamples = CDBCONV_EXAMPLES;
const fs::path kGolden = fs::path(CDBCONV_FIXTURES).parent_path() / "golden/changes";

const std::string kSectionStart = "/* applying user changes */\n";
const std::string kTrailerStart = "// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!\n";
const std::string kApplyStart = "Applying changes\n";
const std::string kApplyEnd = "Saving original ";

// The text from `start` (included) up to `end` (excluded); "" when either is missing.
std::string between(const std::string &text, const std::string &start, const std::string &end) {
    size_t from = text.find(start);
    if (from == std::string::npos) return "";
    size_t to = text.find(end, from);
    return to == std::string::npos ? "" : text.substr(from, to - from);
}

struct SampleRun {
    ConversionRun run;
    std::string section;  // the change section of the script
    std::string printed;  // what the apply phase printed
};

SampleRun convertSample(const std::string &app) {
    Scratch scratch;
    fs::path copy = scratch.path() / (app + ".cdb");
    fs::copy_file(kExamples / "apps" / (app + ".cdb"), copy);
    ConversionCall call{copy.string(), copy.string(), sampleSeedArg(), "", "", {}, {}};
    SampleRun sample;
    sample.run = runConversion(call);
    sample.section = between(readFile(scratch.path() / (app + ".tcf")), kSectionStart, kTrailerStart);
    sample.printed = between(sample.run.out, kApplyStart, kApplyEnd);
    return sample;
}

void expectGolden(const std::string &name, const std::string &actual) {
    fs::path golden = kGolden / name;
    const char *update = std::getenv("ORV_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") writeFile(golden, actual);
    ASSERT_TRUE(fs::exists(golden)) << "no golden file " << golden;
    EXPECT_EQ(readFile(golden), actual) << "golden file " << golden;
}

struct Sample {
    const char *app;
    const char *shows;
};

// Every rule of the change phases and of the memory rules fires in one of these.
const Sample kSamples[] = {
    {"k95xx_plain", "an application equal to its original seed: GBL values only"},
    {"k95xx_blinky", "changes of every kind; a removed segment; a new one with a heap"},
    {"k95xx_notask", "no task module: task defaults, hooks, idle calibration"},
    {"k33xx_audio", "ARGSSIZE 0x10 on a 3374 replayed as 8"},
    {"k33ulka7374_stream", "ARGSSIZE 0x10 on the 7374 board (no \"33\" device) replayed as 8"},
    {"k86xx_radio", "a renamed module and parameter (IOM.USEIOM)"},
    {"k8xxx_video", "renamed instances; an HST channel of a DHL driver"},
    {"changes_values", "value forms, formats, texts that try to end their literal, type change, dropped field"},
    {"changes_segments", "segments turned data and code, the 95xx object memory, a removed code segment"},
    {"changes_heapseg", "removed M1SARAM (destroys M0SARAM); malloc() without a segment"},
    {"changes_noheap", "MALLOCSEG and SEGZERO both MEM_NULL"},
    {"changes_nocode", "a removed segment while no other code segment exists"},
    {"changes_renames", "renamed references, a refused instance, a reference that never resolves"},
    {"changes_argssize", "ARGSSIZE written although equal to the new seed's value"},
    {"k95xx_refused", "values the new seed's Set and Writable refuse, dropped; a log type it no longer lists"},
};

class ChangeSection : public ::testing::TestWithParam<Sample> {};

TEST_P(ChangeSection, MatchesGolden) {
    const Sample &sample = GetParam();
    SCOPED_TRACE(sample.shows);
    SampleRun converted = convertSample(sample.app);
    ASSERT_TRUE(converted.run.finished);
    ASSERT_EQ(converted.run.status, 0) << converted.run.out;
    ASSERT_FALSE(converted.section.empty()) << converted.run.out;
    expectGolden(std::string(sample.app) + ".tcf", converted.section);
    expectGolden(std::string(sample.app) + ".out", converted.printed);
}

INSTANTIATE_TEST_SUITE_P(Samples, ChangeSection, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample> &info) { return std::string(info.param.app); });

// The new seeds have real-time analysis, all trace events, heaps and the
// task manager off; the script switches them on before any user change, and
// the apply phase judges the changes on the seed as the script leaves it.
TEST(ChangesOnTheComponentsTheScriptEnables, AreKeptAndJudgedWithThemOn) {
    struct Case {
        const char *app, *line, *why;
    } cases[] = {
        {"changes_values", "orvane.GBL.ENABLEINST = 0;\n", "the user's analysis off, though the new seed's default"},
        {"k95xx_blinky", "orvane.tskBlink = orvane.TSK.create(\"tskBlink\");\n", "a new task, with the manager on"},
        {"k95xx_blinky", "orvane.EXTRAM.createHeap = 1;\n", "a heap, writable with heaps on"},
        {"changes_noheap", "orvane.MEM.NOMEMORYHEAPS = 1;\n", "the heap rules, which act only with heaps on"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        SampleRun converted = convertSample(c.app);
        ASSERT_EQ(converted.run.status, 0) << converted.run.out;
        EXPECT_NE(converted.section.find(c.line), std::string::npos) << converted.section;
    }
}

}  // namespace
