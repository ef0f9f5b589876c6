// Reader tests: where exactly the parser's stack limit falls for nestings of
// each kind, and that a syntax error comes alone even after the names of
// earlier declarations clashed. Loads inline texts through libcdb.so.
#include <string>

#include "engine_support.h"

namespace {

using enginetest::loadText;

std::string err(int line, const std::string &message) {
    return " *** ERR t.cdb, line " + std::to_string(line) + ": " + message + "\n";
}

std::string repeat(const std::string &unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
}

// Every nesting is a global field's default.
const std::string kHead = "type T { global x :: ";

class ReaderLimits : public enginetest::EngineTest {};

// The deepest nesting that loads and what the next two levels say: the
// stack holds what an LALR(1) parser of the grammar would hold (an empty
// argument list too), and the message names the token it was taking.
TEST_F(ReaderLimits, TheStackLimitFallsAtTheSameTokenForEveryNesting) {
    struct Case {
        const char *what;
        std::string (*text)(int depth);
        int deepest;                 // loads; one and two more do not
        const char *oneMore;         // the token quoted one level deeper
        const char *twoMore;         // and two levels deeper
    };
    const Case cases[] = {
        {"parentheses", [](int k) { return kHead + repeat("(", k) + "1" + repeat(")", k) + " }"; }, 9991, ")", "1"},
        {"calls without arguments", [](int k) { return kHead + repeat("int(", k) + repeat(")", k) + " }"; },
         4995, ")", "("},
        {"prefix operators", [](int k) { return kHead + repeat("- ", k) + "1 }"; }, 9992, "1", "-"},
        {"assignments", [](int k) { return kHead + repeat("a = ", k) + "1 }"; }, 4996, "=", "="},
        // The stack stays short here; the tree's depth is what is limited.
        {"postfix operators", [](int k) { return kHead + "x" + repeat("++", k) + " }"; }, 9999, "++", "++"},
    };
    for (const Case &c : cases) {
        std::string messages;
        EXPECT_EQ(loadText(c.text(c.deepest), &messages), 0) << c.what << ": " << messages;
        EXPECT_EQ(loadText(c.text(c.deepest + 1), &messages), -1) << c.what;
        EXPECT_EQ(messages, err(1, std::string("parser stack overflow (\"") + c.oneMore + "\")")) << c.what;
        EXPECT_EQ(loadText(c.text(c.deepest + 2), &messages), -1) << c.what;
        EXPECT_EQ(messages, err(1, std::string("parser stack overflow (\"") + c.twoMore + "\")")) << c.what;
    }
}

// Names are bound as each declaration is read, but a clash is reported only
// once the whole file has parsed: a syntax error later in the file is the
// load's only message.
TEST_F(ReaderLimits, ASyntaxErrorComesAloneAfterANameClash) {
    std::string messages;
    EXPECT_EQ(loadText("type T { inst x }\nobject a :: T { }\nobject a :: T { }\ntype U { }", &messages), -1);
    EXPECT_EQ(messages, err(4, "parse error (\"}\")"));
    EXPECT_EQ(loadText("type T { inst x }\nobject a :: T { }\nobject a :: T { }\ntype U { inst y }", &messages), -1);
    EXPECT_EQ(messages, err(3, "multiple object declaration (\"a\")"));
}

} // namespace
