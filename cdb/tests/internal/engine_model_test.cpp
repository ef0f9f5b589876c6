// Engine tests (internal): the name table with its "YM" traces, the binding
// table under growth and removal, descriptors, and the text output stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "cdb.h"
#include "descriptors.h"
#include "gs.h"
#include "gt.h"
#include "model.h"
#include "textout.h"

namespace {

using namespace cdb;

// Each test runs between CDB_init and CDB_exit, so the engine's own current database is ready and
// no test has to create one first.
class EngineModel : public ::testing::Test {
protected:
    void SetUp() override { CDB_init(); }
    void TearDown() override {
        GT_set("*=");
        CDB_exit();
    }
    template <typename F> std::string stdoutOf(F body) {
        // Flushing before the capture keeps text buffered earlier out of the result; the flush
        // after the body pushes its last output into the capture before it is read.
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        body();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(EngineModel, PermanentAndCountedNamesWithTheirTraces) {
    GT_set("YM+01");
    std::string trace = stdoutOf([] {
        // Two enters give a count of 2, so the first removal below leaves the name findable and
        // only the second drops it.
        Name *counted = nameEnter("cnt", -1, false);
        EXPECT_EQ(nameEnter("cnt", -1, false), counted);   // count 2
        Name *permanent = nameEnter("perm", -1, true);
        EXPECT_EQ(nameEnter("perm", 4, false), permanent);   // stays permanent
        nameRemove(permanent);
        EXPECT_EQ(nameFind("perm"), permanent);
        nameRemove(counted);
        EXPECT_EQ(nameFind("cnt"), counted);
        nameRemove(counted);
        EXPECT_EQ(nameFind("cnt"), nullptr);
        nameRemoveText("never");
    });
    // Finding a name prints nothing. The "removing" line appears only for the removal that takes
    // the count to zero, not for the permanent name or the unknown one.
    EXPECT_EQ(trace,
              "YM - 0: enter('cnt', 0)\n"
              "YM - 0: enter('cnt', 0)\n"
              "YM - 0: enter('perm', 1)\n"
              "YM - 0: enter('perm', 0)\n"
              "YM - 0: YM_remove('perm')\n"
              "YM - 0: YM_remove('cnt')\n"
              "YM - 0: YM_remove('cnt')\n"
              "YM - 0: removing 'cnt' ...\n"
              "YM - 0: YM_remove('never')\n");
}

TEST_F(EngineModel, NamesAreIdentitiesAcrossGrowth) {
    // The pointers are kept while the table grows and compared afterwards, since bindings are
    // keyed by the Name pointer and not by its text.
    std::vector<Name *> names;
    for (int i = 0; i < 20000; ++i) names.push_back(nameEnter(("n" + std::to_string(i)).c_str(), -1, true));
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(nameFind(("n" + std::to_string(i)).c_str()), names[i]) << i;
    EXPECT_STREQ(names[12345]->text, "n12345");
    // Texts with embedded line ends and empty texts are names too.
    Name *empty = nameEnter("", 0, true);
    EXPECT_EQ(nameFind(""), empty);
    Name *lines = nameEnter("a\nb", 3, true);
    EXPECT_EQ(nameFind("a\nb"), lines);
}

// Random adds and removals checked against a map: pairs stay unique and
// lookups exact while the table grows and entries move on removal.
TEST_F(EngineModel, BindingTableAgreesWithAMap) {
    std::vector<Name *> names;
    for (int i = 0; i < 300; ++i) names.push_back(nameEnter(("b" + std::to_string(i)).c_str(), -1, true));
    // Only the addresses of these chars matter: they serve as seven distinct scopes, which with
    // 300 names makes 2100 possible pairs.
    static char scopes[7];
    std::map<std::pair<Name *, Scope>, Record *> expected;
    std::vector<Record> records(64);
    // The fixed seed repeats the same sequence of steps on every run, so a failing step can be
    // reproduced.
    std::mt19937 random(7);
    for (int step = 0; step < 60000; ++step) {
        Name *name = names[random() % names.size()];
        Scope scope = &scopes[random() % 7];
        auto key = std::make_pair(name, scope);
        // About a third of the steps remove, often a pair that is not bound, which must leave the
        // table as it was.
        if (random() % 3 == 0) {
            bindingRemove(name, scope);
            expected.erase(key);
        } else {
            Record *record = &records[random() % records.size()];
            BindResult result = bindingAdd(name, scope, record);
            ASSERT_EQ(result, expected.count(key) ? BIND_TAKEN : BIND_OK);
            // Like a BIND_TAKEN answer, emplace leaves an existing entry alone, so both sides keep
            // the first record given for a pair.
            expected.emplace(key, record);
        }
    }
    // Every possible pair is looked up, so an entry that outlived its removal shows up as well as
    // a lost one.
    for (Name *name : names)
        for (char &scope : scopes) {
            Binding *found = bindingFind(name, &scope);
            auto it = expected.find({name, &scope});
            if (it == expected.end()) {
                ASSERT_EQ(found, nullptr);
            } else {
                ASSERT_TRUE(found && found->record == it->second);
            }
        }
}

TEST_F(EngineModel, DescriptorsBelongToOneDatabaseAndOneLoad) {
    std::string text = "type T { global g :: 1 }";
    FILE *stream = fmemopen(text.data(), text.size(), "r");
    ASSERT_EQ(CDB_load(stream, "t.cdb"), 0);
    std::fclose(stream);
    Record *module = bindingFind(nameFind("T"), globalScope())->record;
    uint32_t desc = descOfRecord(module);
    EXPECT_NE(desc, 0u);
    EXPECT_EQ(descOfRecord(module), desc);   // made once
    EXPECT_EQ(recordOfDesc(desc), module);
    EXPECT_EQ(sequenceOfDesc(desc), nullptr);   // not a sequence
    // Kept because CDB_setHandle changes the current database, and the test must return to this
    // one before deleting the other.
    Db *first = currentDb();
    CDB_Handle other = CDB_create();
    CDB_setHandle(other);
    EXPECT_EQ(recordOfDesc(desc), nullptr);   // foreign
    CDB_setHandle(first);
    EXPECT_EQ(recordOfDesc(desc), module);
    CDB_delete(other);
    dbReset(first);
    EXPECT_EQ(recordOfDesc(desc), nullptr);   // stale after the reset
}

TEST_F(EngineModel, TextOutputStreamKeepsColumnIndentAndLines) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *file = open_memstream(&buffer, &size);
    TextOut out;
    textOutInit(&out, file);
    EXPECT_EQ(out.column, 1);
    EXPECT_EQ(out.indent, 0);
    EXPECT_EQ(out.line, 1);
    textOutWrite(&out, "ab");
    EXPECT_EQ(out.column, 3);
    // From column 3 this writes three blanks, which are the gap in "ab   c".
    textOutSetIndent(&out, 6);   // blanks up to column 6
    EXPECT_EQ(out.column, 6);
    // Three characters, the line feed among them, move the column from 6 to 9; only textOutNewline
    // advances the line and resets the column.
    textOutWrite(&out, "c\nd");   // a line feed inside a text keeps counting
    EXPECT_EQ(out.column, 9);
    EXPECT_EQ(out.line, 1);
    textOutNewline(&out);
    EXPECT_EQ(out.column, 1);
    EXPECT_EQ(out.line, 2);
    // The indent of 6 outlives the newline, so five blanks come first and "42" ends at column 8,
    // beyond the indent of 2 set next.
    textOutPrintf(&out, "%d", 42);   // indented to column 6 first
    textOutSetIndent(&out, 2);       // already past it: nothing written
    textOutNewline(&out);
    // A memory stream's buffer and size are only dependable after a flush or close, and the buffer
    // is then the caller's to free.
    std::fclose(file);
    EXPECT_EQ(std::string(buffer, size), "ab   c\nd\n     42\n");
    std::free(buffer);
}

} // namespace
