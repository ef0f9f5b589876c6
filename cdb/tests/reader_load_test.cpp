// Reader tests: what a load builds, seen through the public interface.
// Fixtures are small .cdb texts in fixtures/reader/ or inline strings read
// through fmemopen; values are read with CDB_find / CDB_get / CDB_prop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cdb.h"

namespace {

// CDB_FIXTURES is a string set by the build. The slash at the end lets a file name be appended
// directly, and the bare value serves as the path of a folder in one test.
const std::string kFixtures = std::string(CDB_FIXTURES) + "/reader/";

// Loads a text and returns the status. Standard error is captured even when the caller passes no
// messages, so expected errors do not clutter the test output. A given string is overwritten, not
// extended.
int loadText(const std::string &text, std::string *messages = nullptr) {
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    testing::internal::CaptureStderr();
    int status = CDB_load(stream, "t.cdb");
    std::string captured = testing::internal::GetCapturedStderr();
    if (messages) *messages = captured;
    std::fclose(stream);
    return status;
}

// The number of "#" trace results printed, which counts evaluations.
int traceCount(const std::string &messages) {
    // Each search starts one character after the last hit, so the loop always moves on and ends at
    // npos. Text without a marker gives 0.
    int count = 0;
    for (size_t at = messages.find("==> "); at != std::string::npos; at = messages.find("==> ", at + 1))
        ++count;
    return count;
}

class ReaderLoad : public ::testing::Test {
protected:
    void SetUp() override { CDB_init(); }
    void TearDown() override { CDB_exit(); }

    // A name that is not found fails the test but does not stop it; the caller then goes on with
    // whatever the zeroed element holds. Without a scope the global names are searched.
    CDB_Elem find(const char *name, CDB_Elem *scope = nullptr) {
        CDB_Elem out{};
        EXPECT_EQ(CDB_find(name, scope, &out), 0) << name;
        return out;
    }

    // OWNER.FIELD read through the interface; the fields of the result.
    CDB_Value get(const char *owner, const char *field, std::string *stderrText = nullptr) {
        // Fields are named in the module, so for an instance the lookup goes through its type,
        // while the value is still read from the instance itself. get("w", "id") finds w, steps to
        // its module, finds id there and then reads it for w.
        CDB_Elem ownerElem = find(owner);
        CDB_Elem module = ownerElem;
        if (ownerElem.kind == CDB_KIND_INSTANCE) CDB_getType(&ownerElem, &module);
        CDB_Elem fieldElem = find(field, &module);
        CDB_Value value{};
        // Started after the lookups, so the text holds only what the read itself prints, such as
        // trace lines.
        if (stderrText) testing::internal::CaptureStderr();
        EXPECT_EQ(CDB_get(&ownerElem, &fieldElem, &value), 0);
        if (stderrText) *stderrText = testing::internal::GetCapturedStderr();
        return value;
    }

    // The elements are taken by value because the interface wants pointers to non-const ones. The
    // owner is where the property is looked up and self is what it is computed for, so they may
    // differ, as in Label of MEM for SEG0.
    CDB_Value prop(const char *name, CDB_Elem owner, CDB_Elem self) {
        CDB_Value value{};
        EXPECT_EQ(CDB_prop(name, &owner, &self, &value), 0) << name;
        return value;
    }

    void expectInt(const CDB_Value &value, int expected, const char *what) {
        EXPECT_EQ(value.tag, CDB_TAG_INTEGER) << what;
        EXPECT_EQ(value.ival, expected) << what;
    }
    // The tag check is fatal so that sval is not read as a string for another kind of value. It
    // only leaves this helper; the calling test goes on.
    void expectString(const CDB_Value &value, const char *expected, const char *what) {
        ASSERT_EQ(value.tag, CDB_TAG_STRING) << what;
        EXPECT_STREQ(value.sval, expected) << what;
    }
};

TEST_F(ReaderLoad, TheExampleFileLoadsByName) {
    ASSERT_EQ(CDB_namedLoad((kFixtures + "example.cdb").c_str()), 0);
    expectInt(get("SEG0", "base"), 256, "SEG0.base");
    expectInt(get("SEG0", "len"), 260, "SEG0.len");
    expectInt(get("MEM", "SEGCOUNT"), 0, "MEM.SEGCOUNT");
    CDB_Elem mem = find("MEM");
    CDB_Elem seg0 = find("SEG0");
    expectString(prop("Label", mem, seg0), "item", "inherited Label");
    expectString(prop("Name", mem, mem), "segment", "Name");
    CDB_Elem len = find("len", &mem);
    CDB_Value five{CDB_TAG_INTEGER, 5, 0, nullptr, 0};
    // Arguments are bound before the property is read and are not part of the call. The second
    // bind, with a count of 0, takes them away again so they cannot reach later reads.
    CDB_bind(1, &five);
    expectInt(prop("Check", len, seg0), 1, "len.Check(5)");
    CDB_bind(0, nullptr);
}

// The two codes carry the meaning here. After the second good load A is CDB_NOTFOUND, because a
// database is there without it. After the failed load B is CDB_NOTLOADED, because the old content
// is gone and nothing has taken its place. The next good load works as usual.
TEST_F(ReaderLoad, ALoadReplacesTheDatabaseAndAFailedOneLeavesItUnloaded) {
    ASSERT_EQ(loadText("type A { global x :: 1 }"), 0);
    ASSERT_EQ(loadText("type B { global y :: 2 }"), 0);
    CDB_Elem out;
    EXPECT_EQ(CDB_find("A", nullptr, &out), CDB_NOTFOUND);
    expectInt(get("B", "y"), 2, "B.y");

    ASSERT_EQ(loadText("type C { }"), -1);
    EXPECT_EQ(CDB_find("B", nullptr, &out), CDB_NOTLOADED);
    ASSERT_EQ(loadText("type D { global z :: 3 }"), 0);
    expectInt(get("D", "z"), 3, "D.z after a failed load");
}

// Unlike a failed parse, a file that cannot be opened must be noticed before the old content is
// dropped. The folder checks this more sharply, since on Linux opening it for reading can succeed.
TEST_F(ReaderLoad, ANamedLoadThatCannotOpenChangesNothing) {
    ASSERT_EQ(loadText("type A { global x :: 1 }"), 0);
    EXPECT_EQ(CDB_namedLoad((kFixtures + "missing.cdb").c_str()), -1);
    EXPECT_EQ(CDB_namedLoad(kFixtures.c_str()), -1);   // a folder
    EXPECT_EQ(CDB_namedLoad(nullptr), -1);
    expectInt(get("A", "x"), 1, "A.x still there");
}

TEST_F(ReaderLoad, NoStreamOrNoDatabaseGivesMinusOne) {
    EXPECT_EQ(CDB_load(nullptr, "t.cdb"), -1);
    CDB_exit();
    EXPECT_EQ(loadText("type A { global x }"), -1);
    EXPECT_EQ(CDB_namedLoad((kFixtures + "example.cdb").c_str()), -1);
    // Balances the CDB_exit above, so that the one in TearDown has a start to match.
    CDB_init();
}

TEST_F(ReaderLoad, AcceptedShapes) {
    struct Case {
        const char *what;
        const char *text;
    };
    // Each of these has to load without printing anything. The class named twice must be copied
    // once only, since a second copy of x would be a field clash. In the case with one name for
    // both, isa T means the class, not the module itself.
    const Case cases[] = {
        {"an instance with an empty body", "type T { inst x }\nobject o :: T { }"},
        {"a class and a module of the same name", "class T { global c :: 1 }\ntype T { isa T global x }"},
        {"a comment left open after a complete file", "type T { global x :: 1 }\n/* open"},
        {"a // comment ending the file with its line end", "type T { global x }\n// end\n"},
        {"members without separators", "type T{global a::1 global b::=2{prop P::3 prop Q::4}inst c prop R::5}"},
        {"field properties without a default", "type T { inst x { prop P :: 1 } }"},
        {"declarations in any order", "object o :: T { param x :: 1 }\ntype T { isa C }\nclass C { inst x }"},
        {"a class named twice in one module", "class C { inst x }\ntype T { isa C isa C }"},
    };
    for (const Case &c : cases) {
        std::string messages;
        EXPECT_EQ(loadText(c.text, &messages), 0) << c.what;
        EXPECT_EQ(messages, "") << c.what;
    }
}

TEST_F(ReaderLoad, DefaultsAndParametersOfFields) {
    // Only o sets none, so p shows the field without a default. The derived default reads another
    // field of the same instance: 1 + 1 gives 2.
    ASSERT_EQ(loadText("type T { inst none inst plain :: 1 inst derived :: = .plain + 1 }\n"
                       "object o :: T { param none :: 5 }\nobject p :: T { }"),
              0);
    EXPECT_EQ(get("p", "none").tag, CDB_TAG_NIL);   // no "::": no default, reads nil
    expectInt(get("o", "none"), 5, "o.none");
    expectInt(get("p", "plain"), 1, "p.plain");
    expectInt(get("p", "derived"), 2, "p.derived");
}

// A "#" prints a trace line when its operand is evaluated, so counting these lines shows when each
// expression runs. The load runs #1 and #4 only. The default #3 is replaced by the parameter and
// never runs, and #2 waits for the first read of late.
TEST_F(ReaderLoad, ParametersAreComputedAtLoadAndDefaultsOnFirstRead) {
    std::string messages;
    ASSERT_EQ(loadText("type T { inst early inst late :: #2 inst again :: = #3 }\n"
                       "object o :: T { param early :: #1 param again :: #4 }",
                       &messages),
              0);
    EXPECT_EQ(traceCount(messages), 2);   // the two parameters, nothing else

    std::string reads;
    expectInt(get("o", "early"), 1, "o.early");
    expectInt(get("o", "again", &reads), 4, "o.again");
    EXPECT_EQ(traceCount(reads), 0);      // a derived field's parameter is kept too
    expectInt(get("o", "late", &reads), 2, "o.late");
    EXPECT_EQ(traceCount(reads), 1);      // the default, on its first read
    expectInt(get("o", "late", &reads), 2, "o.late again");
    EXPECT_EQ(traceCount(reads), 0);
}

// WIDE and NARROW take in the same classes but differ in their own members, so one inherited name
// can give different results in each. An instance field without a value, such as c of w, reads as
// nil.
TEST_F(ReaderLoad, ClassesAreCopiedIntoEachModuleOnce) {
    ASSERT_EQ(CDB_namedLoad((kFixtures + "inherit.cdb").c_str()), 0);
    expectInt(get("WIDE", "own2"), 20, "WIDE.own2");
    expectInt(get("WIDE", "version"), 7, "WIDE.version");
    expectInt(get("NARROW", "version"), 7, "NARROW.version");
    expectInt(get("w", "id"), 100, "w.id");
    expectInt(get("w", "level"), 200, "w.level");
    EXPECT_EQ(get("w", "c").tag, CDB_TAG_NIL);
    expectInt(get("n", "id"), 1, "n.id");

    CDB_Elem wide = find("WIDE");
    CDB_Elem narrow = find("NARROW");
    expectString(prop("Kind", wide, wide), "mid", "the class copied first wins");
    expectString(prop("Kind", narrow, narrow), "narrow", "the module's own property wins");
    expectString(prop("Only", wide, wide), "base only", "nested class");
    expectString(prop("Tag", narrow, narrow), "tagged", "Tag");

    // Own fields first, then inherited ones in the order they were copied.
    std::string fields;
    // CDB_scan starts the listing and returns the number of entries; CDB_next then delivers them
    // one by one until it no longer returns more than 0. The count is compared with the names, so
    // both have to agree on five.
    int count = CDB_scan(CDB_KIND_INSTFIELD, &wide);
    CDB_Elem field;
    while (CDB_next(CDB_KIND_INSTFIELD, &field) > 0) fields += std::string(field.name) + " ";
    EXPECT_EQ(count, 5);
    EXPECT_EQ(fields, "a b c level id ");
}

TEST_F(ReaderLoad, ClassChainsAndCyclesEndWithoutRecursion) {
    // Each class names the next; the last one carries the field.
    std::string chain;
    // C0 to C19999 each name the next class and C20000 holds the field, so T only gets it if all
    // 20000 steps are followed. Copying by one nested call per class would use that much call
    // stack.
    const int length = 20000;
    for (int i = 0; i < length; ++i)
        chain += "class C" + std::to_string(i) + " { isa C" + std::to_string(i + 1) + " }\n";
    chain += "class C" + std::to_string(length) + " { global deepest :: 42 }\ntype T { isa C0 }\n";
    ASSERT_EQ(loadText(chain), 0);
    expectInt(get("T", "deepest"), 42, "field at the end of the chain");

    // Classes that name each other are copied once each.
    ASSERT_EQ(loadText("class A { isa B global a :: 1 }\nclass B { isa A global b :: 2 }\ntype T { isa A }"), 0);
    expectInt(get("T", "a"), 1, "T.a");
    expectInt(get("T", "b"), 2, "T.b");
}

// Two layers of escapes apply: the C++ literal is resolved first, so \\\" here is \" in the loaded
// text. There only an escaped quote and an escaped backslash are reduced; a backslash before n
// stays as two characters.
TEST_F(ReaderLoad, LexicalFormsReadAsTheirValues) {
    ASSERT_EQ(loadText("type T {\n"
                       "  global quote :: \"say \\\"hi\\\"\"\n"
                       "  global tail :: \"dir\\\\\"\n"
                       "  global newline :: \"a\\nb\"\n"
                       "  global twoLines :: \"a\nb\"\n"
                       "  global hex :: 0x1F\n"
                       "  global octal :: 017\n"
                       "  global fraction :: .5\n"
                       "  global power :: 2e3\n"
                       "  global ops :: ($a = 1, $a <<= 4, $a >>= 1, $a |= 1, $a)\n"
                       "  global compare :: (2 <= 3) + (3 >= 3) * 2 + (1 != 2) * 4\n"
                       "  global extern :: @c_symbol\n"
                       "}"),
              0);
    expectString(get("T", "quote"), "say \"hi\"", "quote");
    expectString(get("T", "tail"), "dir\\", "two backslashes at the end");
    expectString(get("T", "newline"), "a\\nb", "backslash n stays");
    expectString(get("T", "twoLines"), "a\nb", "line end in a string");
    expectInt(get("T", "hex"), 31, "hex");
    expectInt(get("T", "octal"), 15, "octal");
    CDB_Value fraction = get("T", "fraction");
    EXPECT_EQ(fraction.tag, CDB_TAG_FLOAT);
    EXPECT_FLOAT_EQ(fraction.fval, 0.5f);
    CDB_Value power = get("T", "power");
    EXPECT_EQ(power.tag, CDB_TAG_FLOAT);
    EXPECT_FLOAT_EQ(power.fval, 2000.0f);
    // Starting from 1, shifting left by 4 gives 16, shifting right by 1 gives 8, and the or with 1
    // gives 9. Each assignment operator has to be read as one token for this to parse.
    expectInt(get("T", "ops"), 9, "longest operator match");
    // The comparisons are weighted 1, 2 and 4, so 7 means all three are true and any other sum
    // shows which one failed.
    expectInt(get("T", "compare"), 7, "comparisons");
    CDB_Value symbol = get("T", "extern");
    ASSERT_EQ(symbol.tag, CDB_TAG_EXTERN);
    EXPECT_STREQ(symbol.sval, "c_symbol");
}

// nested(2, 2) gives "type T { global x :: ((7)) global y :: 1+1+1 }". The deeper text is only
// loaded, not read, because computing a tree takes depth of its own. With a chain of 1000 the sum
// is 1 + 1000 = 1001.
TEST_F(ReaderLoad, NestingUpToTheParserStackLoads) {
    auto nested = [](int depth, int chain) {
        std::string text = "type T { global x :: ";
        for (int i = 0; i < depth; ++i) text += "(";
        text += "7";
        for (int i = 0; i < depth; ++i) text += ")";
        text += " global y :: 1";
        for (int i = 0; i < chain; ++i) text += "+1";
        return text + " }";
    };
    // Trees as deep as the parser's stack allows are read.
    EXPECT_EQ(loadText(nested(9900, 9900)), 0);
    // ...and computed, as far as the evaluator goes.
    ASSERT_EQ(loadText(nested(1000, 1000)), 0);
    expectInt(get("T", "x"), 7, "deep parentheses");
    expectInt(get("T", "y"), 1001, "long chain");
}

TEST_F(ReaderLoad, ExternNamesAreListedOnceInOrderOfFirstUse) {
    // beta comes first from the field, then alpha from the property. In U only gamma is new, so
    // the repeated names change neither the order nor the count of 3.
    ASSERT_EQ(loadText("type T { global a :: @beta prop P :: @alpha }\n"
                       "object o :: T { }\ntype U { global b :: {@alpha, @gamma, @beta} }"),
              0);
    std::string names;
    int count = CDB_scan(CDB_KIND_EXTERN, nullptr);
    CDB_Elem entry;
    while (CDB_next(CDB_KIND_EXTERN, &entry) > 0) names += std::string(entry.name) + " ";
    EXPECT_EQ(count, 3);
    EXPECT_EQ(names, "beta alpha gamma ");
}

// Every prefix and a run of byte mutations of a real file: each loads or
// fails with its messages, never anything worse (run under the sanitizers too).
TEST_F(ReaderLoad, DamagedFilesLoadOrFailCleanly) {
    FILE *file = std::fopen((kFixtures + "inherit.cdb").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string good;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) good.append(chunk, n);
    std::fclose(file);

    // A good load needs no further check. A failed one has to give -1 and at least one message of
    // a known form. The fatal checks leave only this lambda, so the remaining texts are still
    // tried.
    auto check = [&](const std::string &text, const std::string &what) {
        std::string messages;
        int status = loadText(text, &messages);
        if (status == 0) return;
        ASSERT_EQ(status, -1) << what;
        ASSERT_FALSE(messages.empty()) << what;
        EXPECT_TRUE(messages.find(" *** ERR t.cdb, line ") != std::string::npos ||
                    messages.find("input in flex scanner failed") != std::string::npos)
            << what << ": " << messages;
    };
    // Cuts the file at lengths 0, 3, 6 and so on, beginning with the empty text.
    for (size_t cut = 0; cut <= good.size(); cut += 3) check(good.substr(0, cut), "prefix " + std::to_string(cut));

    unsigned seed = 12345;
    // The seed is fixed and unsigned arithmetic wraps, so every run makes the same edits and the
    // round number in a failure is enough to repeat it. Results lie between 0 and 32767.
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7fff; };
    // The literal is split because a hex escape takes in all hex digits that follow, and the a
    // would become part of it. The zero byte is one of the choices: sizeof counts it, and the - 1
    // below leaves out only the final terminator.
    const char bytes[] = "{}()[].,;:=$@#\"\\/*\n\0\xff" "aZ9";
    for (int round = 0; round < 400; ++round) {
        std::string text = good;
        // Makes one to three edits, each replacing, inserting or erasing one byte. Every round
        // starts from the good text, so damage does not add up. The text must not become empty, as
        // its size is the divisor for the position.
        for (int edits = 1 + next() % 3; edits > 0; --edits) {
            size_t at = next() % text.size();
            char byte = bytes[next() % (sizeof bytes - 1)];
            switch (next() % 3) {
            case 0: text[at] = byte; break;
            case 1: text.insert(at, 1, byte); break;
            default: text.erase(at, 1); break;
            }
        }
        check(text, "mutation round " + std::to_string(round));
    }
}

} // namespace
