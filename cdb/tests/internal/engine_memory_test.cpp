// Engine tests (internal): running out of memory at every allocation of a
// property call, a value store or an instance creation leaves the database
// consistent; and the exact names of "new" from a fresh counter.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdb.h"
#include "eval.h"
#include "gs.h"
#include "memory.h"

namespace {

const char *const kDatabase =
    "type C {\n"
    "  inst v :: 1\n"
    "  inst w :: .v + 1\n"
    "  inst s :: \"s\"\n"
    "  prop Make :: (new(C), new(C))\n"
    "  prop MakeAndDrop :: ($a = new(C), remove(o1), remove($a), $a.w)\n"
    "  prop Count :: ($a = 0, scan ($b; C) { $a += 1 }, $a)\n"
    "}\n"
    "object o1 :: C { }\n"
    "object o2 :: C { param v :: 5 }\n";

class EngineMemory : public ::testing::Test {
protected:
    size_t baseline = 0;
    void SetUp() override {
        baseline = GS_size();
        cdb::memSetBlockPerAllocation(true);   // so that every allocation can fail
        CDB_init();
        CDB_setDiagLevel(0);
        std::string text = kDatabase;
        FILE *stream = fmemopen(text.data(), text.size(), "r");
        ASSERT_EQ(CDB_load(stream, "t.cdb"), 0);
        std::fclose(stream);
        CDB_setDiagLevel(0);
    }
    void TearDown() override {
        GS_failAfter(-1, 0);
        CDB_exit();
        cdb::memSetBlockPerAllocation(false);
        EXPECT_EQ(GS_size(), baseline) << "blocks left behind";
    }
    CDB_Elem find(const char *name, CDB_Elem *scope = nullptr) {
        CDB_Elem out{};
        EXPECT_EQ(CDB_find(name, scope, &out), 0) << name;
        return out;
    }
    // Every listed instance is found by name and all its fields read.
    int checkInstances() {
        CDB_Elem c = find("C");
        int count = CDB_scan(CDB_KIND_INSTANCE, &c);
        std::vector<CDB_Elem> instances;
        CDB_Elem out{};
        while (CDB_next(CDB_KIND_INSTANCE, &out) > 0) instances.push_back(out);
        EXPECT_EQ(int(instances.size()), count);
        CDB_Elem fields[] = {find("v", &c), find("w", &c), find("s", &c)};
        for (CDB_Elem &instance : instances) {
            CDB_Elem again{};
            EXPECT_EQ(CDB_find(instance.name, nullptr, &again), 0) << instance.name;
            EXPECT_EQ(again.desc, instance.desc);
            for (CDB_Elem &field : fields) {
                CDB_Value value{};
                EXPECT_EQ(CDB_get(&instance, &field, &value), 0);
                EXPECT_NE(value.tag, CDB_TAG_NIL) << instance.name << "." << field.name;
            }
        }
        return count;
    }
};

// Each allocation of the call fails in turn: the call answers 0 with a value
// (err where it could not finish), and what it made is whole or absent.
TEST_F(EngineMemory, PropertyCallsSurviveEveryFailedAllocation) {
    for (const char *property : {"Make", "MakeAndDrop"}) {
        for (long after = 0;; ++after) {
            int before = checkInstances();
            CDB_Elem c = find("C"), o2 = find("o2");
            CDB_Value out{};
            GS_failAfter(after, 1);
            int status = CDB_prop(property, &c, &o2, &out);
            long injected = GS_failuresInjected();
            GS_failAfter(-1, 0);
            EXPECT_EQ(status, 0) << property << " " << after;
            int now = checkInstances();
            EXPECT_LE(now, before + 2) << property << " " << after;
            // The counting script still walks every instance.
            CDB_Value count{};
            ASSERT_EQ(CDB_prop("Count", &c, &o2, &count), 0);
            EXPECT_EQ(count.ival, now);
            if (injected == 0) {
                EXPECT_GT(after, 5) << "the call should need some allocations";
                break;
            }
            if (std::string(property) == "MakeAndDrop") {
                // Put o1 back for the next round if it was removed.
                CDB_Elem o1{};
                if (CDB_find("o1", nullptr, &o1) != 0) {
                    ASSERT_EQ(CDB_new("o1", &c, &o1), 0);
                }
            }
        }
    }
}

// Each walk fails the first, second, ... allocation of the call until a run
// meets no injected failure: a run that met one fails with -2 and changes
// nothing, one that met none succeeds, and the walk has met at least one.
TEST_F(EngineMemory, FailedCreationsAndStoresChangeNothing) {
    CDB_Elem c = find("C"), o1 = find("o1"), s = find("s", &c);
    long failedRuns = 0;
    for (long after = 0;; ++after) {
        ASSERT_LT(after, 100) << "CDB_new never ran without an injected failure";
        CDB_Elem out{};
        GS_failAfter(after, -1);
        int status = CDB_new("made", &c, &out);
        long injected = GS_failuresInjected();
        GS_failAfter(-1, 0);
        if (injected == 0) {
            EXPECT_EQ(status, 0) << after;
            ASSERT_EQ(CDB_rem(&out), 0);
            break;
        }
        failedRuns++;
        EXPECT_EQ(status, CDB_NOMEMORY) << after;
        CDB_Elem none{};
        EXPECT_EQ(CDB_find("made", nullptr, &none), CDB_NOTFOUND) << after;
        EXPECT_EQ(checkInstances(), 2);
    }
    EXPECT_GT(failedRuns, 0) << "CDB_new allocates nothing the walk could fail";
    CDB_Value one{};
    one.tag = CDB_TAG_INTEGER;
    one.ival = 1;
    ASSERT_EQ(CDB_set(&o1, &s, &one), 0);
    for (int tag : {CDB_TAG_EXTERN, CDB_TAG_STRING}) {
        failedRuns = 0;
        for (long after = 0;; ++after) {
            ASSERT_LT(after, 100) << "CDB_set never ran without an injected failure, tag " << tag;
            CDB_Value text{};
            text.tag = tag;
            text.sval = "fresh_symbol";
            GS_failAfter(after, -1);
            int status = CDB_set(&o1, &s, &text);
            long injected = GS_failuresInjected();
            GS_failAfter(-1, 0);
            CDB_Value back{};
            ASSERT_EQ(CDB_get(&o1, &s, &back), 0);
            // Either the text made it in, or -2 and the cell keeps its value.
            if (injected == 0) {
                EXPECT_EQ(status, 0) << after;
                EXPECT_EQ(back.tag, tag) << after;
                EXPECT_STREQ(back.sval, "fresh_symbol") << after;
            } else {
                failedRuns++;
                EXPECT_EQ(status, CDB_NOMEMORY) << after;
                EXPECT_EQ(back.tag, CDB_TAG_INTEGER) << after;
                EXPECT_EQ(back.ival, 1) << after;
            }
            ASSERT_EQ(CDB_set(&o1, &s, &one), 0);
            EXPECT_EQ(CDB_scan(CDB_KIND_EXTERN, nullptr), 0) << after;
            if (injected == 0) break;
        }
        EXPECT_GT(failedRuns, 0) << "storing a text of tag " << tag << " allocates nothing the walk could fail";
    }
}

TEST_F(EngineMemory, NewNamesFromAFreshCounter) {
    cdb::gNewCounter = 0;
    CDB_Elem c = find("C"), o1 = find("o1");
    CDB_Value out{};
    ASSERT_EQ(CDB_prop("Make", &c, &o1, &out), 0);
    EXPECT_STREQ(out.sval, "C_1");
    CDB_Elem first{};
    EXPECT_EQ(CDB_find("C_0", nullptr, &first), 0);
    cdb::gNewCounter = 0xa;
    ASSERT_EQ(CDB_prop("Make", &c, &o1, &out), 0);
    EXPECT_STREQ(out.sval, "C_b");
}

} // namespace
