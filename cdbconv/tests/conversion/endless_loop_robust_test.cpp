// Converter tests: an application whose values loop forever (a damaged or
// hostile database) is still converted: the converter's engine stops every
// evaluation at its step limit, so the value reads as an error and the
// conversion returns.
#include <gtest/gtest.h>

#include <string>

#include "../support.h"

namespace {

TEST(EndlessLoops, AParameterThatNeverEndsStillConverts) {
    World w;
    std::string text = fixture("app.cdb");
    const std::string length = "param len :: 0x2000";
    ASSERT_NE(text.find(length), std::string::npos);
    text.replace(text.find(length), length.size(), "param len :: while 1 { 0 }");
    writeFile(w.app, text);
    ConversionRun run = runConversion(w.call());
    ASSERT_TRUE(run.finished) << run.out;
    EXPECT_EQ(run.status, 0) << run.out;
    std::string script = readFile(w.work / "app.tcf");
    EXPECT_EQ(script.find("L0SARAM.len"), std::string::npos) << script;
}

}  // namespace
