// Reader tests (internal): loads that run out of memory at every allocation,
// the blocks the scanner and parser hold, and the header texts a named load
// keeps. Links the static engine so the runtime's failure injection reaches it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdb.h"
#include "gs.h"
#include "model.h"

namespace {

int loadText(const std::string &text, std::string *messages) {
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    testing::internal::CaptureStderr();
    int status = CDB_load(stream, "t.cdb");
    *messages = testing::internal::GetCapturedStderr();
    std::fclose(stream);
    return status;
}

// A file that reaches every part of the reader: a string longer than the
// scanner's buffer, nesting deeper than the parser's first stack, classes,
// instances, parameters and extern names.
std::string everyPartOfTheReader() {
    std::string text = "class C { global g :: 1 inst i :: @sym prop P :: \"p\" }\n"
                       "type T { isa C global big :: \"" + std::string(20000, 'b') + "\"\n"
                       " inst deep :: ";
    for (int i = 0; i < 300; ++i) text += "(";
    text += "5";
    for (int i = 0; i < 300; ++i) text += ")";
    text += "\n inst x :: 2 }\n";
    for (int i = 0; i < 8; ++i)
        text += "object o" + std::to_string(i) + " :: T { param x :: " + std::to_string(i) + " }\n";
    return text;
}

// The value of o7.x, or -1 when it cannot be read.
int valueOfO7() {
    CDB_Elem o7, t, x;
    if (CDB_find("o7", nullptr, &o7) || CDB_find("T", nullptr, &t) || CDB_find("x", &t, &x)) return -1;
    CDB_Value value{};
    if (CDB_get(&o7, &x, &value) || value.tag != CDB_TAG_INTEGER) return -1;
    return value.ival;
}

bool wellFormed(const std::string &messages) {
    if (messages.empty()) return false;
    size_t start = 0;
    while (start < messages.size()) {
        size_t end = messages.find('\n', start);
        if (end == std::string::npos) return false;
        std::string line = messages.substr(start, end - start);
        bool known = line.rfind(" *** ERR t.cdb, line ", 0) == 0 ||
                     line == "input in flex scanner failed" ||
                     line == "can't create binding for type; out of memory" ||
                     line == "can't reset database; out of memory";
        if (!known) return false;
        start = end + 1;
    }
    return true;
}

class ReaderMemory : public ::testing::Test {
protected:
    size_t baseline = 0;
    void SetUp() override {
        baseline = GS_size();
        cdb::memSetBlockPerAllocation(true);   // so that every allocation can fail
        CDB_init();
    }
    void TearDown() override {
        GS_failAfter(-1, 0);
        CDB_exit();
        cdb::memSetBlockPerAllocation(false);
        EXPECT_EQ(GS_size(), baseline) << "blocks left behind";
    }

    // Makes allocation number `after` (and `count` more) fail in one load;
    // false once a load ran without meeting an injected failure.
    bool loadFailingAt(long after, long count, const std::string &text) {
        GS_failAfter(after, count);
        std::string messages;
        int status = loadText(text, &messages);
        long injected = GS_failuresInjected();
        GS_failAfter(-1, 0);
        if (injected == 0) {
            EXPECT_EQ(status, 0) << "no failure injected at " << after;
            return false;
        }
        if (status != 0) {
            EXPECT_EQ(status, -1) << after;
            EXPECT_TRUE(wellFormed(messages)) << "failure at " << after << ":\n" << messages;
            CDB_Elem out;
            EXPECT_EQ(CDB_find("T", nullptr, &out), CDB_NOTLOADED) << after;
        }
        // Whatever happened, the database takes the next load.
        EXPECT_EQ(loadText(text, &messages), 0) << "reload after a failure at " << after;
        EXPECT_EQ(valueOfO7(), 7) << "after a failure at " << after;
        return true;
    }
};

TEST_F(ReaderMemory, EveryAllocationOfALoadMayFail) {
    const std::string text = everyPartOfTheReader();
    long after = 0;
    while (loadFailingAt(after, 1, text)) ++after;
    EXPECT_GT(after, 200);   // every token, node and record is an allocation of its own
}

TEST_F(ReaderMemory, AllAllocationsFailFromSomePointOn) {
    const std::string text = everyPartOfTheReader();
    long after = 0;
    while (loadFailingAt(after, -1, text)) ++after;
}

TEST_F(ReaderMemory, FailedLoadsGiveBackTheScannerAndParserBlocks) {
    std::string messages;
    std::string deep = "type T { global x :: ";
    for (int i = 0; i < 20000; ++i) deep += "(";
    EXPECT_EQ(loadText(deep, &messages), -1);   // parser stack overflow
    EXPECT_EQ(loadText("type T { global s :: \"" + std::string(100000, 's') + " }", &messages), -1);
    EXPECT_EQ(loadText("type T { global x :: 1 } }", &messages), -1);
    // TearDown checks that nothing stays allocated once the database is gone.
}

TEST_F(ReaderMemory, ANamedLoadKeepsTheToolAndVersionTexts) {
    const std::string fixture = std::string(CDB_FIXTURES) + "/reader/example.cdb";
    ASSERT_EQ(CDB_namedLoad(fixture.c_str()), 0);
    cdb::Db *db = cdb::currentDb();
    EXPECT_STREQ(db->toolText, "demo writer 1.0\n");
    EXPECT_STREQ(db->versionText, "demo.cdb 5.00\n");

    // A file that cannot be opened changes nothing; a stream load keeps the texts.
    EXPECT_EQ(CDB_namedLoad((fixture + ".missing").c_str()), -1);
    std::string messages;
    ASSERT_EQ(loadText("type T { global x }", &messages), 0);
    EXPECT_STREQ(db->toolText, "demo writer 1.0\n");
    EXPECT_STREQ(db->versionText, "demo.cdb 5.00\n");
}

} // namespace
