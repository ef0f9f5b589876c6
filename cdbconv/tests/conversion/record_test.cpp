// Converter tests, the conversion's record: a conversion that keeps one
// prints and writes exactly what one without it does (the script and the
// progress byte for byte), and the record says what the script holds; none
// is kept unless asked for.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "../support.h"
#include "cdbconv.h"

namespace {

using Json = nlohmann::ordered_json;

const fs::path kExamples = CDBCONV_EXAMPLES;

struct Converted {
    ConversionRun run;
    std::string script;  // the whole script
    std::string out;     // the whole progress, the folder and the time stamp made neutral
    std::string record;  // UPD_conversionRecord() after the call ("none" for null)
};

Converted convert(const std::string &app, bool record) {
    Scratch scratch;
    fs::path copy = scratch.path() / (app + ".cdb");
    fs::copy_file(kExamples / "apps" / (app + ".cdb"), copy);
    fs::path recordFile = scratch.path() / "record.json";
    ConversionCall call{copy.string(), copy.string(), sampleSeedArg(), "", "", {}, {}};
    call.before = [record] { UPD_recordConversions(record ? 1 : 0); };
    call.after = [recordFile] {
        const char *text = UPD_conversionRecord();
        writeFile(recordFile, text != nullptr ? text : "none");
    };
    Converted c;
    c.run = runConversion(call);
    c.script = readFile(scratch.path() / (app + ".tcf"));
    c.record = readFile(recordFile);
    std::string out = c.run.out;
    for (size_t at; (at = out.find(scratch.path().string())) != std::string::npos;)
        out.replace(at, scratch.path().string().size(), "DIR");
    c.out = std::regex_replace(out, std::regex(R"(\.cdb\.[A-Z][a-z]{2}_[A-Z][a-z]{2}_[_0-9]{2}_[0-9.]{8}_[0-9]{4})"),
                               ".cdb.STAMP");
    return c;
}

class Recorded : public ::testing::TestWithParam<const char *> {};

TEST_P(Recorded, ChangesNothingAndSaysWhatTheScriptHolds) {
    Converted plain = convert(GetParam(), false);
    Converted recorded = convert(GetParam(), true);
    ASSERT_EQ(plain.run.status, 0) << plain.run.out;
    EXPECT_EQ(plain.record, "none");
    EXPECT_EQ(recorded.run.status, 0);
    EXPECT_EQ(recorded.script, plain.script);
    EXPECT_EQ(recorded.out, plain.out);

    Json record = Json::parse(recorded.record);
    EXPECT_EQ(record["status"], 0);
    EXPECT_EQ(record["complete"], true);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = recorded.script.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(recorded.script.substr(start, end - start));
    for (const Json &c : record["changes"]) {
        if (c["outcome"] == "dropped") continue;
        long line = c["line"];
        ASSERT_LE(line, static_cast<long>(lines.size())) << c;
        EXPECT_EQ(lines[line - 1], c["statement"]) << c;
    }
    for (const Json &o : record["created"])
        EXPECT_EQ(lines[o["line"].get<long>() - 1].rfind("orvane." + o["object"].get<std::string>() + " = ", 0), 0u)
            << o;
    for (const Json &r : record["rules"]) {
        EXPECT_LE(r["firstLine"].get<long>(), r["lastLine"].get<long>()) << r;
        EXPECT_LE(r["lastLine"].get<long>(), static_cast<long>(lines.size())) << r;
    }
}

// Samples where every rule of the change phases, the memory rules, the
// platform section and the chip-support sources fire.
INSTANTIATE_TEST_SUITE_P(Samples, Recorded,
                         ::testing::Values("k95xx_blinky", "k95xx_notask", "k33xx_audio", "k8xxx_video",
                                           "changes_values", "changes_segments", "changes_heapseg", "changes_noheap",
                                           "changes_nocode", "changes_renames", "k95xx_refused", "pkb_audio",
                                           "k8977_camera", "k36xx_modem"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

}  // namespace
