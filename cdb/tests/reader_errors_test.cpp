// Reader tests: every load message with its exact line on standard error.
// Loads inline texts through the public interface (libcdb.so); a failed load
// gives -1 and leaves the database not loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdb.h"

namespace {

// Pairs the status of one CDB_load with all it wrote to standard error, so that a test can check
// both for the same load.
struct LoadResult {
    int status;
    std::string messages;
};

// Reads the text through a memory stream, which uses the string's own bytes, so the string has to
// outlive the stream. The cast is needed because fmemopen takes a non-const buffer, but mode "r"
// only reads it. The given name is what the messages show in place of a path.
LoadResult loadCapturing(const std::string &text, const char *name = "t.cdb") {
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    // The capture covers the load alone. GoogleTest allows one standard error capture at a time,
    // so it has to be fetched before the next load starts another.
    testing::internal::CaptureStderr();
    int status = CDB_load(stream, name);
    std::string messages = testing::internal::GetCapturedStderr();
    // The stream stays the caller's: it is closed here after both good and failed loads, so
    // CDB_load must leave it open.
    std::fclose(stream);
    return {status, messages};
}

std::string err(int line, const std::string &message) {
    return " *** ERR t.cdb, line " + std::to_string(line) + ": " + message + "\n";
}

// The label names the case when a check fails. The messages are the complete expected output,
// compared as a whole, so an extra message fails the case just as a missing one does.
struct ErrorCase {
    const char *what;
    std::string text;
    std::string messages;
};

// The calls in SetUp and TearDown are balanced, and all loads within one test go to the same
// database.
class ReaderErrors : public ::testing::Test {
protected:
    void SetUp() override { CDB_init(); }
    void TearDown() override { CDB_exit(); }

    // Every text here has to fail. The lookup of "T" tells an unloaded database from a loaded one
    // that merely lacks the name: the first gives CDB_NOTLOADED, the second CDB_NOTFOUND. It
    // therefore also works for texts that declare no T. The checks are not fatal, so one bad case
    // does not hide the rest.
    void expectAll(const std::vector<ErrorCase> &cases) {
        for (const ErrorCase &c : cases) {
            LoadResult result = loadCapturing(c.text);
            EXPECT_EQ(result.status, -1) << c.what;
            EXPECT_EQ(result.messages, c.messages) << c.what;
            CDB_Elem out;
            EXPECT_EQ(CDB_find("T", nullptr, &out), CDB_NOTLOADED) << c.what;
        }
    }
};

// The message quotes the token the parser could not accept, which may come after the real mistake:
// a name such as round is only refused at the "}" where its call should have begun. At the end of
// the input there is no token to quote, so the text is different.
TEST_F(ReaderErrors, SyntaxErrorsNameTheTokenAndTheLine) {
    expectAll({
        {"empty module body", "type T { }", err(1, "parse error (\"}\")")},
        {"empty class body", "class C {\n}", err(2, "parse error (\"}\")")},
        {"empty file", "", err(1, "unexpected end of file")},
        {"header lines only", "//! tool 1\n//# seed 5.00\n", err(3, "unexpected end of file")},
        {"file ends in a declaration", "type T { global x :: 1 }\ntype U {", err(2, "unexpected end of file")},
        {"file ends in an expression", "type T {\n global x :: (1\n", err(3, "unexpected end of file")},
        {"file ends in a comment", "type T { global x :: 1 /* }", err(1, "unexpected end of file")},
        {"// on the last line without a line end", "type T { global x :: 1 }\n// end",
         err(2, "parse error (\"/\")")},
        {"$ and a letter past j", "type T { global x :: $k }", err(1, "parse error (\"$\")")},
        {"$ alone", "type T { global x :: $ }", err(1, "parse error (\"$\")")},
        {"$10 is $1 then 0", "type T { global x :: $10 }", err(1, "parse error (\"0\")")},
        {"0x is 0 then x", "type T { global x :: 0x }", err(1, "parse error (\"x\")")},
        {"1. is 1 then a point", "type T { global x :: 1. }", err(1, "parse error (\"}\")")},
        {"illegal character", "type T { global x :: `1 }", err(1, "parse error (\"`\")")},
        {"byte above 127", "type T { global x :: \xe9 }", err(1, "parse error (\"\xe9\")")},
        {"quote opening no string", "type T { global x :: \"abc }", err(1, "parse error (\"\"\")")},
        {"string where a name belongs", "type \"T\" { global x }", err(1, "parse error (\"T\")")},
        {"reserved word as a type name", "type if { global x }", err(1, "parse error (\"if\")")},
        {"built-in name as a field name", "type T { global int }", err(1, "parse error (\"int\")")},
        {"built-in name not called", "type T { global x :: round }", err(1, "parse error (\"}\")")},
        {"call of an identifier", "type T { global x :: f(1) }", err(1, "parse error (\"(\")")},
        {"property without expression", "type T { prop P :: 1 prop Q }", err(1, "parse error (\"}\")")},
        {"object without ::", "object o T { }", err(1, "parse error (\"T\")")},
        {"trailing comma", "type T { global x :: {1, } }", err(1, "parse error (\"}\")")},
        {"comments do not nest", "/* a /* b */ c */ type T { global x }", err(1, "parse error (\"c\")")},
        {"no longer operator", "type T { global x :: 1 ** 2 }", err(1, "parse error (\"*\")")},
        {"scan needs a local register", "type T { prop P :: scan ($1; nil) { 1 } }",
         err(1, "parse error (\"$1\")")},
        {"stray brace after a complete file", "type T { global x :: 1 }\n\n\n}",
         err(4, "parse error (\"}\")")},
        {"lines counted in comments, not in strings",
         "/*\n\n*/ type T { global s :: \"a\nb\" global x :: ! }", err(3, "parse error (\"}\")")},
        {"carriage returns are blanks", "type T {\r\n global x :: 1\r\n }\r\n}\r\n",
         err(4, "parse error (\"}\")")},
    });
}

// Together with NestingUpToTheParserStackLoads in the load tests this brackets the limit: 9900
// parentheses load, 10000 do not. The quoted token is an opening one, because the stack runs out
// on the way in, before any closing token is read.
TEST_F(ReaderErrors, NestingBeyondTheParserStackOverflows) {
    // Puts depth copies of open before a 1 and as many of close after it: depth 2 with parentheses
    // gives "type T { global x :: ((1)) }". Prefix operators pass an empty close.
    auto nested = [](const std::string &open, int depth, const std::string &close) {
        std::string text = "type T { global x :: ";
        for (int i = 0; i < depth; ++i) text += open;
        text += "1";
        for (int i = 0; i < depth; ++i) text += close;
        return text + " }";
    };
    // A 1 followed by 20000 additions. The load tests accept a chain of 9900, so the limit on tree
    // depth lies between these two lengths.
    std::string chain = "type T { global x :: 1";
    for (int i = 0; i < 20000; ++i) chain += "+1";
    chain += " }";
    expectAll({
        {"parentheses", nested("(", 10000, ")"), err(1, "parser stack overflow (\"(\")")},
        {"prefix operators", nested("- ", 10000, ""), err(1, "parser stack overflow (\"-\")")},
        {"sequence literals", nested("{", 10000, "}"), err(1, "parser stack overflow (\"{\")")},
        // A left-grouping chain keeps the stack short but the tree deep.
        {"long operator chain", chain, err(1, "parser stack overflow (\"+\")")},
    });
}

TEST_F(ReaderErrors, DeclarationPassReportsNameClashes) {
    // A clash does not stop this pass, but it stops the load before the next one. That is why the
    // last case expects nothing about the class Missing or the type X, although both are
    // undefined.
    expectAll({
        {"two objects", "type T { inst x }\nobject a :: T { }\nobject a :: T { }",
         err(3, "multiple object declaration (\"a\")")},
        {"object after a module of its name", "type T { inst x }\nobject T :: T { }",
         err(2, "multiple object declaration (\"T\")")},
        {"module after an object of its name", "object T :: T { }\ntype T { inst x }",
         err(2, "multiple type declaration (\"T\")")},
        {"two modules; members of the second not bound",
         "type T { global x }\ntype T { inst y\n inst y }", err(2, "multiple type declaration (\"T\")")},
        {"two classes", "class C { global x }\nclass C { global y }",
         err(2, "multiple type declaration (\"C\")")},
        {"two properties", "type T { prop P :: 1\n prop P :: 2 }",
         err(2, "multiple property declaration (\"T.P\")")},
        {"two properties of a field", "type T { global x {\n prop P :: 1\n prop P :: 2 } }",
         err(3, "multiple property declaration (\"x.P\")")},
        {"global and instance field", "type T { global x\n inst x }",
         err(2, "multiple field declaration (\"T.x\")")},
        {"properties are bound before fields", "type T { global x\n prop x :: 1 }",
         err(1, "multiple field declaration (\"T.x\")")},
        {"every clash of the pass is reported",
         "type T { inst x }\nobject a :: T { }\nobject a :: T { }\ntype T { inst y }",
         err(3, "multiple object declaration (\"a\")") + err(4, "multiple type declaration (\"T\")")},
        {"later passes do not run", "type T { isa Missing }\nobject o :: X { }\nobject o :: X { }",
         err(3, "multiple object declaration (\"o\")")},
    });
}

TEST_F(ReaderErrors, ModulePassReportsInheritance) {
    expectAll({
        {"undefined class", "type T {\n isa C }", err(2, "undefined class (\"C\")")},
        {"a module is no class", "type M { global x }\ntype T { isa M }", err(2, "undefined class (\"M\")")},
        {"undefined class of a class", "class C { isa D }\ntype T { isa C }", err(1, "undefined class (\"D\")")},
        {"inherited field clashes with an own one", "class C {\n global x }\ntype T { global x isa C }",
         err(2, "multiple field declaration (\"T.x\")")},
        {"two classes bring the same field",
         "class C { inst x }\nclass D {\n inst x }\ntype T { isa C isa D }",
         err(3, "multiple field declaration (\"T.x\")")},
        {"instances are not built after it", "type T { isa C }\nobject o :: X { }",
         err(1, "undefined class (\"C\")")},
    });
}

// The type of an object has to be a module, and a param has to name one of its instance fields.
// Messages name the type, not the object. The first bad parameter ends the work on that object but
// not the pass: o has two unknown parameters, y and z, and only T.y is reported, yet p is still
// checked.
TEST_F(ReaderErrors, InstancePassReportsTypesAndParameters) {
    expectAll({
        {"undefined type", "object o :: X { }", err(1, "undefined type (\"X\")")},
        {"a class is no type", "class C { inst x }\nobject o :: C { }", err(2, "undefined type (\"C\")")},
        {"an instance is no type", "type T { inst x }\nobject a :: T { }\nobject o :: a { }",
         err(3, "undefined type (\"a\")")},
        {"parameter for a global field", "type T { global g }\nobject o :: T { param g :: 1 }",
         err(2, "undefined instance field (\"T.g\")")},
        {"parameter for no field", "type T { inst x }\nobject o :: T {\n param y :: 1 }",
         err(3, "undefined instance field (\"T.y\")")},
        {"parameter for a property", "type T { inst x prop P :: 1 }\nobject o :: T { param P :: 1 }",
         err(2, "undefined instance field (\"T.P\")")},
        {"two parameters for one field", "type T { inst x }\nobject o :: T { param x :: 1\n param x :: 2 }",
         err(3, "multiple parameter (\"T.x\")")},
        {"one message per instance, every instance checked",
         "type T { inst x }\nobject o :: T { param y :: 1 param z :: 2 }\n"
         "object p :: T { param x :: 1 param x :: 2 }",
         err(2, "undefined instance field (\"T.y\")") + err(3, "multiple parameter (\"T.x\")")},
    });
}

// Reading a stream opened for writing fails with an error instead of an end of file. The standard
// fatal error routine of flex would end the process; here the load has to return -1 to its caller,
// with the bare flex message that has no file name or line.
TEST_F(ReaderErrors, AFailedReadEndsTheLoadWithoutLocation) {
    FILE *stream = std::fopen("/dev/null", "w");   // open, but not for reading
    ASSERT_NE(stream, nullptr);
    testing::internal::CaptureStderr();
    int status = CDB_load(stream, "t.cdb");
    std::string messages = testing::internal::GetCapturedStderr();
    std::fclose(stream);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(messages, "input in flex scanner failed\n");
}

TEST_F(ReaderErrors, TheLineCounterStartsAgainForEveryLoad) {
    EXPECT_EQ(loadCapturing("type T {\n\n\n }").messages, err(4, "parse error (\"}\")"));
    EXPECT_EQ(loadCapturing("type T { }").messages, err(1, "parse error (\"}\")"));
    // ...and so does the scanner's state: a comment left open does not carry over.
    EXPECT_EQ(loadCapturing("type T { global x :: 1 } /* open").status, 0);
    // If the open comment were still in force, this text would be swallowed as part of it and the
    // brace could not be the token reported.
    EXPECT_EQ(loadCapturing("type U { }").messages, err(1, "parse error (\"}\")"));
}

// A quoted token or name longer than 64 characters is cut to its first 64
// and "...": a message stays one short line whatever the file holds.
TEST_F(ReaderErrors, LongQuotedTextsAreCut) {
    // These two lengths sit on both sides of the limit: 64 characters stay whole, 65 are cut. The
    // last letter differs from the others, so its loss shows in the result. Each name of a
    // "type.field" pair is cut separately, so such a pair takes at most 67 + 1 + 67 = 135
    // characters.
    const std::string exact(64, 'n');
    const std::string longer = exact + "o";
    const std::string huge(5 << 20, 'x');
    const std::string cut = exact + "...";
    expectAll({
        {"64 characters are quoted whole", "type T { global x :: 1 " + exact + " }",
         err(1, "parse error (\"" + exact + "\")")},
        {"a 5 MB token", "type T { global x :: 1 " + huge + " }",
         err(1, "parse error (\"" + std::string(64, 'x') + "...\")")},
        {"a long string token", "type T { global x :: 1 \"" + longer + "\" }",
         err(1, "parse error (\"" + cut + "\")")},
        {"both names of a pass message", "type " + longer + " { inst " + longer + " inst " + longer + " }",
         err(1, "multiple field declaration (\"" + cut + "." + cut + "\")")},
        {"a pass message's single name", "object o :: " + longer + " { }",
         err(1, "undefined type (\"" + cut + "\")")},
    });
}

TEST_F(ReaderErrors, MessagesUseTheGivenName) {
    // The expected line is written out because err always uses t.cdb. The folder part of the name
    // is kept as given.
    EXPECT_EQ(loadCapturing("type T { }", "dir/app.cdb").messages,
              " *** ERR dir/app.cdb, line 1: parse error (\"}\")\n");
}

} // namespace
