// Platform descriptions and the feature file: the "!NAME" and
// "!DESCRIPTION" tags and the "!FEATURE" lines as tables of lines, the
// first tag of a file winning, and files with huge lines or no line end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "tci.h"

using namespace cfgdlg;

namespace {

TEST(Tci, NameTagGivesTheTextAfterItsClosingBang) {
    struct Case {
        const char *line;
        bool tagged;
        const char *name;
    };
    const Case cases[] = {
        {"// !NAME! halvik.evm9579", true, "halvik.evm9579"},
        {"\t// !NAME!   halvik.evm9579  \t", true, "halvik.evm9579"},
        {"!NAME!a.b", true, "a.b"},
        {"// !NAME! a!b", true, "a!b"},                     // only the closing "!" of the tag counts
        {"// !NAME halvik.evm9579", true, "// !NAME halvik.evm9579"},  // no "!" after: the line
        {"/* !NAME! a.b */", true, "a.b */"},               // a comment end stays part of the name
        {"// !name! a.b", false, ""},                       // tags are case-sensitive
        {"// NAME! a.b", false, ""},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        std::string name;
        EXPECT_EQ(NameOfLine(c.line, name), c.tagged) << c.line;
        if (c.tagged) {
            EXPECT_EQ(name, c.name) << c.line;
        }
    }
}

TEST(Tci, DescriptionTagGivesKeyAndText) {
    struct Case {
        const char *line;
        bool tagged;
        const char *key;
        const char *description;
    };
    const Case cases[] = {
        {"/* !DESCRIPTION 8XXX! Evaluation board */", true, "8XXX", "Evaluation board"},
        {"// !DESCRIPTION K36XX!text", true, "36XX", "text"},
        {"/* !DESCRIPTION 9XXX! one */ two */", true, "9XXX", "one  two"},
        {"/* !DESCRIPTION 9XXX!   */", true, "9XXX", ""},
        {"/* !DESCRIPTION 9XXX! a ! b */", true, "9XXX", "a ! b"},
        // Without the closing "!": the first four characters and the line.
        {"/* !DESCRIPTION 33XX Quillon board */", true, "/* !", "/* !DESCRIPTION 33XX Quillon board"},
        {"!DESCRIPTION", true, "!DES", "!DESCRIPTION"},
        {"// !description 8XXX! x", false, "", ""},
    };
    for (const Case &c : cases) {
        std::string key, description;
        EXPECT_EQ(DescriptionOfLine(c.line, key, description), c.tagged) << c.line;
        if (!c.tagged) continue;
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(description, c.description) << c.line;
    }
}

TEST(Tci, FeatureLines) {
    struct Case {
        const char *line;
        FeatureLine::Kind kind;
        const char *name;
        const char *script;
    };
    const Case cases[] = {
        {"// !FEATURE Task Manager! bios.enableTasks(prog)", FeatureLine::Feature, "Task Manager",
         "bios.enableTasks(prog)"},
        {"!FEATURE  Logs (Requires Task Manager) ! bios.LOG.create(\"trace\") ", FeatureLine::Feature,
         "Logs (Requires Task Manager)", "bios.LOG.create(trace)"},
        {"!FEATURE Empty!", FeatureLine::Feature, "Empty", ""},
        {"!FEATURE a!b!c", FeatureLine::Feature, "a", "b!c"},
        {"// !FEATURE no bang here", FeatureLine::Corrupt, "", ""},
        {"// a comment", FeatureLine::None, "", ""},
        {"!feature x! y", FeatureLine::None, "", ""},
    };
    for (const Case &c : cases) {
        FeatureLine f = FeatureOfLine(c.line);
        EXPECT_EQ(f.kind, c.kind) << c.line;
        EXPECT_EQ(f.name, c.name) << c.line;
        EXPECT_EQ(f.script, c.script) << c.line;
    }
}

TEST(Tci, RequiredFeatureIsBetweenRequiresAndTheNextParenthesis) {
    struct Case {
        const char *name;
        const char *required;
    };
    const Case cases[] = {
        {"Real-Time Data (Requires Real-Time Analysis)", "Real-Time Analysis"},
        {"Logs (fast) (Requires Tasks)", "Tasks"},  // the ")" after "Requires " ends it
        {"Logs (Requires Tasks) (Requires Clock)", "Tasks"},
        {"Logs (Requires Tasks", ""},
        {"Logs Requires)", ""},                     // "Requires" without its blank
        {"Logs (requires Tasks)", ""},
        {"(Requires )", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(RequiredFeature(c.name), c.required) << c.name;
}

TEST(Tci, TheFirstTaggedLineOfAFileWins) {
    Scratch dir;
    fs::path file = dir / "platform.tci";
    writeFile(file,
              "/*\r\n * header\r\n */\r\n// !NAME! first.name\r\n/* !DESCRIPTION 8XXX! First one. */\r\n"
              "// !NAME! second.name\r\n/* !DESCRIPTION 9XXX! Second one. */\r\n");
    EXPECT_EQ(ReadPlatformName(file.string()), "first.name");
    std::string key, description;
    ReadPlatformDescription(file.string(), key, description);
    EXPECT_EQ(key, "8XXX");
    EXPECT_EQ(description, "First one.");

    EXPECT_EQ(ReadPlatformName((dir / "missing.tci").string()), "");
    ReadPlatformDescription((dir / "missing.tci").string(), key, description);
    EXPECT_EQ(key, "");
    EXPECT_EQ(description, "");
    EXPECT_EQ(ReadPlatformName(dir.path().string()), "");  // a folder reads as nothing
}

TEST(Tci, HugeLinesAndMissingLineEndsAreReadInBoundedPieces) {
    Scratch dir;
    const std::string huge(3 * kMaxLine, 'x');
    const std::string early = "// !NAME! early.tag " + huge;
    struct Case {
        std::string text;
        std::string name;
    };
    const Case cases[] = {
        // A huge line before the tag: passed over, the next line is read.
        {huge + "\n// !NAME! after.huge\n", "after.huge"},
        // The tag early in a huge line without any line end: the name is
        // what is kept of the line after the tag.
        {early, early.substr(10, kMaxLine - 10)},
        // The tag past what is kept of a line is not seen.
        {huge + " !NAME! too.late\n", ""},
        // No line end at all, short.
        {"// !NAME! no.newline", "no.newline"},
    };
    for (const Case &c : cases) {
        fs::path file = dir / "platform.tci";
        writeFile(file, c.text);
        EXPECT_EQ(ReadPlatformName(file.string()), c.name) << c.text.substr(0, 40);
    }

    // Every line of a file without line ends comes out once.
    fs::path file = dir / "lines.tci";
    writeFile(file, "a\r\n\nb\rc");
    LineReader reader(file.string());
    ASSERT_TRUE(reader.IsOpen());
    std::string line;
    std::vector<std::string> lines;
    while (reader.Next(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b\rc"}));
}

}  // namespace
