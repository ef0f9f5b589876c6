// The text output stream: column, indent and line counting, padding, and
// write failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "text_stream.h"

namespace {

// A stream over a temporary file whose text can be read back.
struct Captured {
    Captured() : file(std::tmpfile()), stream(file) {}
    ~Captured() { std::fclose(file); }
    std::string text() {
        std::fflush(file);
        std::string out;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) out += static_cast<char>(c);
        return out;
    }
    FILE *file;
    TextStream stream;
};

TEST(TextStream, StartsAtColumnOneIndentZeroLineOne) {
    Captured c;
    EXPECT_EQ(c.stream.column(), 1);
    EXPECT_EQ(c.stream.indent(), 0);
    EXPECT_EQ(c.stream.line(), 1);
}

TEST(TextStream, OnlyNewlineResetsTheColumn) {
    Captured c;
    c.stream.write("ab\ncd");  // the line feed inside counts as a character
    EXPECT_EQ(c.stream.column(), 6);
    EXPECT_EQ(c.stream.line(), 1);
    c.stream.writef("%d", 42);
    EXPECT_EQ(c.stream.column(), 8);
    c.stream.newline();
    EXPECT_EQ(c.stream.column(), 1);
    EXPECT_EQ(c.stream.line(), 2);
    EXPECT_EQ(c.text(), "ab\ncd42\n");
}

TEST(TextStream, IndentPadsWithBlanks) {
    Captured c;
    c.stream.setIndent(5);  // from column 1: four blanks reach column 5
    EXPECT_EQ(c.stream.column(), 5);
    c.stream.write("x");
    c.stream.newline();
    c.stream.write("y");  // a new line is padded up to the indent first
    c.stream.writef("%s", "z");
    c.stream.setIndent(3);  // already past column 3: nothing written
    c.stream.write("w");
    c.stream.newline();
    c.stream.setIndent(0);
    c.stream.write("v");
    EXPECT_EQ(c.text(), "    x\n    yzw\nv");
    EXPECT_EQ(c.stream.line(), 3);
}

// The line feeds, those inside written and formatted texts too (a formatted
// text longer than the stream's stack buffer included), and the copy that
// holds exactly what the file got, padding included, until it is stopped.
TEST(TextStream, CountsLineFeedsAndCopiesWhatItWrites) {
    Captured c;
    std::string copy;
    c.stream.write("a\nb\n");
    EXPECT_EQ(c.stream.feeds(), 2);
    c.stream.copyInto(&copy);
    c.stream.newline();   // the column back to 1, so the indent pads
    c.stream.setIndent(3);
    c.stream.writef("%s\n%d\n", "x", 7);
    std::string longText(3000, 'y');
    c.stream.writef("%s\n", longText.c_str());
    c.stream.newline();
    c.stream.copyInto(nullptr);
    c.stream.write("after\n");
    EXPECT_EQ(c.stream.feeds(), 8);
    EXPECT_EQ(c.stream.line(), 3);   // only newline() counts lines
    EXPECT_EQ(copy, "\n  x\n7\n" + longText + "\n\n");   // from column 1 to 3: two blanks
    EXPECT_EQ(c.text(), "a\nb\n" + copy + "  after\n");   // padded, but no longer copied
}

TEST(TextStream, ReportsWritesThatDidNotComplete) {
    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    TextStream stream(full);
    EXPECT_FALSE(stream.failed());
    stream.write("text");
    EXPECT_TRUE(stream.failed());
    std::fclose(full);
}

}  // namespace
