// Whole conversions of the sample applications against the sample
// installation: the platform section of each script (from its start up to
// the user changes) and what the device and platform steps print, compared
// byte for byte with tests/golden/platform/<app>.tcf and <app>.out.
// ORVANE_UPDATE_GOLDEN=1 rewrites the golden files from the current output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../support.h"

namespace {

const fs::path kExamples = CDBCONV_EXAMPLES;
const fs::path kGolden = fs::path(CDBCONV_FIXTURES).parent_path() / "golden" / "platform";
const std::string kChanges = "\n/* applying user changes */\n";

// The progress text between loading the application and the PKB step: the
// device warnings, the device name, the catalog and the platform warnings.
std::string platformProgress(const std::string &out) {
    const std::string from = "Loading application CDB file\n";
    size_t start = out.find(from);
    if (start == std::string::npos) return "(no application loaded)\n" + out;
    start += from.size();
    size_t end = out.find("Generating PKB files\n", start);
    return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

struct SampleRun {
    ConversionRun run;
    std::string script;  // "" when no script was left
    std::vector<std::string> files;
};

// Converts a copy of examples/apps/<sample>.cdb in a scratch folder.
SampleRun convertSample(const Scratch &scratch, const std::string &sample) {
    const fs::path app = scratch.path() / (fs::path(sample).filename().string() + ".cdb");
    fs::copy_file(kExamples / "apps" / (sample + ".cdb"), app);
    SampleRun out;
    out.run = runConversion({app.string(), app.string(), sampleSeedArg(), "", "", {}, {}});
    fs::path script = app;
    script.replace_extension(".tcf");
    if (fs::exists(script)) out.script = readFile(script);
    for (const auto &entry : fs::directory_iterator(scratch.path())) out.files.push_back(entry.path().filename());
    return out;
}

void expectGolden(const std::string &name, const std::string &text) {
    const fs::path file = kGolden / name;
    if (std::getenv("ORVANE_UPDATE_GOLDEN") != nullptr) writeFile(file, text);
    ASSERT_TRUE(fs::exists(file)) << "no golden file " << file;
    EXPECT_EQ(text, readFile(file)) << "differs from " << file;
}

class PlatformGolden : public testing::TestWithParam<const char *> {};

TEST_P(PlatformGolden, SectionAndProgressAsWritten) {
    const std::string sample = GetParam();
    Scratch scratch;
    SampleRun out = convertSample(scratch, sample);
    ASSERT_TRUE(out.run.finished);
    ASSERT_EQ(out.run.status, 0) << out.run.out;
    size_t changes = out.script.find(kChanges);
    ASSERT_NE(changes, std::string::npos) << out.script;
    expectGolden(sample + ".tcf", out.script.substr(0, changes));
    expectGolden(sample + ".out", platformProgress(out.run.out));
}

// Every seed family, every register table and every component row.
INSTANTIATE_TEST_SUITE_P(Samples, PlatformGolden,
                         testing::Values("k95xx_plain", "k95xx_blinky", "platform_k95xx_pll", "k33xx_audio",
                                         "platform_k33xx_subtype", "k33ulka7374_codec", "k3349_sensor",
                                         "k3387_motor", "k8xxx_video", "platform_k8xxx_csr", "k86xx_radio",
                                         "k8x7x_imaging", "k8977_camera", "k8977_gateway",
                                         "platform_k8977_legacy", "k36xx_modem", "platform_k36xx_base"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// Refusals of the device and platform steps leave the folder as it was.
TEST(PlatformRefusals, UnsupportedSeedAndMissingClockRate) {
    struct Refusal {
        const char *sample;
        int status;
        std::string progress;
    };
    const std::vector<Refusal> refusals = {
        {"unsupported/platform_k54xx_tone", 34, "Error: k54xx CDB is not supported.\n"},
        {"unsupported/platform_k3387_noclock", 35,
         "Device name: 3387\nCatalog: kor.catalog.k3344\nError: cannot determine the clock rate\n"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.sample);
        Scratch scratch;
        SampleRun out = convertSample(scratch, r.sample);
        ASSERT_TRUE(out.run.finished);
        EXPECT_EQ(out.run.status, r.status);
        EXPECT_EQ(platformProgress(out.run.out), r.progress);
        const std::string app = fs::path(r.sample).filename().string() + ".cdb";
        EXPECT_EQ(out.files, std::vector<std::string>{app});
        EXPECT_EQ(readFile(scratch.path() / app), readFile(kExamples / "apps" / (std::string(r.sample) + ".cdb")));
    }
}

}  // namespace
